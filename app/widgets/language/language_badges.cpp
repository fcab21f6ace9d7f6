#include "widgets/language/language_badges.hpp"

#include "data/language_display.hpp"
#include "l10n/localization.hpp"
#include "widgets/language/language_flags.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvello::app {

QString languageShortLabel(const AppLocalizations& texts, const QString& code) {
    try {
        return localizedLanguageShortLabel(texts.interfaceTexts(), code);
    } catch (...) {
        return languageFamilyForDisplay(code).toUpper();
    }
}

QString languagePillName(const AppLocalizations& texts, const QString& code, bool capitals) {
    const QString name = localizedLanguageName(texts.interfaceTexts(), code);
    return capitals ? QLocale(texts.localeName()).toUpper(name) : name;
}

namespace {

QString stageKey(const QString& stage) {
    return stage.trimmed().toLower();
}

QRgb withAlpha(QRgb argb, double alpha) {
    return qRgba(qRed(argb), qGreen(argb), qBlue(argb), qRound(alpha * 255));
}

// A box painted behind its layout: fill, 1 px border and corner radius.
class Tile final : public QWidget {
  public:
    Tile(QRgb fill, double radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens::color(fill_));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

  private:
    QRgb fill_;
    double radius_;
};

}  // namespace

std::optional<QString> languageStageLabel(const AppLocalizations& texts, const QString& stage) {
    const QString key = stageKey(stage);
    if (key == QLatin1String("supported")) return texts.languageStageSupported();
    if (key == QLatin1String("early")) return texts.languageStageEarly();
    if (key == QLatin1String("limited")) return texts.languageStageLimited();
    if (key == QLatin1String("planned")) return texts.languageStagePlanned();
    return std::nullopt;
}

std::optional<StageTone> stageTone(const QString& stage) {
    const QString key = stageKey(stage);
    if (key == QLatin1String("supported")) return StageTone{0xFF16D488, 0xFF0E8A5A, 0xFF16D488};
    if (key == QLatin1String("early")) return StageTone{0xFF2F6FBB, 0xFF2F6FBB, 0xFF5B8CFF};
    if (key == QLatin1String("limited")) return StageTone{0xFFF0B429, 0xFF8A5D00, 0xFFF0B429};
    if (key == QLatin1String("planned")) return StageTone{0xFFB5B1A8, 0xFF5E5A4F, 0xFFA8A496};
    return std::nullopt;
}

LanguageStageBadge::LanguageStageBadge(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), tone_(stageTone(config_.stage)) {
    setObjectName(QStringLiteral("language-stage-badge-") + stageKey(config_.stage));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(6, 1, 6, 1);
    const StageTone tone = tone_.value_or(StageTone{});
    text_ = new TvText(
        {.text = {},
         .style = tokens::TvTextStyle{}.withSize(10).withHeight(1.4).withWeight(700),
         .color =
             [tone](const tokens::TvTheme& t) { return t.scheme.isDark() ? tone.textDark : tone.textLight; },
         .elide = true},
        this);
    box->addWidget(text_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Nothing to show for an unknown stage: the badge takes no room at all.
    if (!tone_) setVisible(false);
    retranslate();
}

void LanguageStageBadge::retranslate() {
    if (!tone_) return;
    if (const LocalizationScope* scope = LocalizationScope::nearest(this)) {
        const std::optional<QString> label = languageStageLabel(scope->catalogue(), config_.stage);
        text_->setText(label.value_or(QString()));
        setAccessibleName(text_->shownText());
    }
}

void LanguageStageBadge::showEvent(QShowEvent*) {
    retranslate();
}

void LanguageStageBadge::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::ParentChange) retranslate();
    QWidget::changeEvent(e);
}

QRgb LanguageStageBadge::fillColor() const {
    if (!tone_) return 0;
    return withAlpha(tone_->base, tokens::schemeOf(this).isDark() ? 0.18 : 0.14);
}

QRgb LanguageStageBadge::borderColor() const {
    return tone_ ? withAlpha(tone_->base, 0.45) : 0;
}

void LanguageStageBadge::paintEvent(QPaintEvent*) {
    if (!tone_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tokens::color(borderColor()), 1));
    p.setBrush(tokens::color(fillColor()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

PracticeLevelBadge::PracticeLevelBadge(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    const QString code = config_.languageCode.trimmed();
    if (!config_.targetProficiencyLevel || !config_.practiceLevelForL2 || code.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    setObjectName(QStringLiteral("practice-level-badge-") + config_.languageCode);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(5, 1, 5, 1);
    text_ = new TvText(
        {.style = tokens::tvMonoStyle().withSize(9).withHeight(1.3).withLetterSpacing(0.4).withWeight(800),
         .color = onSurfaceVariant()},
        this);
    box->addWidget(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sub_ = config_.targetProficiencyLevel->listen([this](const QString&) { refresh(); });
    refresh();
}

QString PracticeLevelBadge::shownLevel() const {
    return text_ ? text_->config().text : QString();
}

void PracticeLevelBadge::refresh() {
    text_->setText(config_.practiceLevelForL2(config_.languageCode.trimmed()));
    setAccessibleName(text_->config().text);
    adjustSize();
}

void PracticeLevelBadge::paintEvent(QPaintEvent*) {
    if (!text_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    p.setPen(QPen(tokens::color(scheme.outlineVariant), 1));
    p.setBrush(tokens::color(scheme.surfaceContainerHighest));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

LanguageCodeBadge::LanguageCodeBadge(Config config, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    flag_ = new LanguageFlagIcon({.languageCode = config.code, .width = 18, .height = 12}, this);
    row->addWidget(flag_, 0, Qt::AlignVCenter);
    text_ = new TvText({.text = config.label,
                        .style = tokens::tvMonoStyle().withSize(11).withWeight(800),
                        .color = fixedColor(config.color)},
                       this);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LanguageCardNameHeader::LanguageCardNameHeader(Config config, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    tile_ = new Tile(config.tileColor.value_or(tokens::TvBrand::of(parent).accent), config.tileRadius, this);
    tile_->setObjectName(config.tileKey);
    tile_->setFixedSize(qRound(config.tileWidth), qRound(config.tileHeight));
    auto* inTile = new QHBoxLayout(tile_);
    inTile->setContentsMargins(0, 0, 0, 0);
    badge_ =
        new LanguageCodeBadge({.code = config.code, .label = config.codeLabel, .color = 0xFF0A3A2A}, tile_);
    inTile->addWidget(badge_, 0, Qt::AlignCenter);
    row->addWidget(tile_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (trailing) {
        row->addStretch(1);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }
    column->addLayout(row);
    name_ =
        new TvText({.text = config.name,
                    .style = config.nameStyle.value_or(tokens::TvTextStyle{}.withSize(14).withWeight(700)),
                    .color = onSurface(),
                    .wrap = true,
                    .maxLines = 2,
                    .elide = true},
                   this);
    column->addWidget(name_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

}  // namespace tarvello::app
