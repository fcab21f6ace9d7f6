#include "widgets/script_card/script_practice_card.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "data/ipa_validation.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/reading_aid_views.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

constexpr QRgb kBadgeInk = 0xFF1B5E3A;
constexpr QRgb kBadgeFill = 0xFFDDF3E6;

// A small monospace tag: green on pale green, or outlined on the highest surface container.
class CardTag final : public QWidget {
  public:
    CardTag(const QString& text, bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 6, 2);
        text_ = new TvText({.text = text,
                            .style = tokens::tvMonoStyle().withSize(10).withWeight(700),
                            .color = outlined ? onSurfaceVariant() : fixedColor(kBadgeInk)},
                           this);
        row->addWidget(text_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    TvText* text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        if (outlined_) {
            p.setPen(QPen(tokens::color(scheme.outlineVariant), 1));
            p.setBrush(tokens::color(scheme.surfaceContainerHighest ? scheme.surfaceContainerHighest
                                                                    : scheme.surface));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens::color(kBadgeFill));
        }
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

  private:
    bool outlined_;
    TvText* text_;
};

}  // namespace

QString scriptCardMetaText(const AppLocalizations& texts, int readAloudSeconds, int wordCount) {
    return texts.scriptCardMeta(QLocale(texts.localeName()).toString(readAloudSeconds / 60.0, 'f', 1),
                                wordCount);
}

std::optional<QString> scriptProvenanceLabel(const AppLocalizations& texts, const QString& provenance) {
    if (provenance == QLatin1String("generated")) return texts.scriptProvenanceGenerated();
    if (provenance == QLatin1String("curated")) return texts.scriptProvenancePublicDomain();
    return std::nullopt;
}

QStringList scriptHitChipLabels(const QMap<QString, int>& hits) {
    QStringList labels;
    for (auto it = hits.cbegin(); it != hits.cend() && labels.size() < 3; ++it)
        labels << phonemeDisplayLabel(it.key()) + QStringLiteral("×") + QString::number(it.value());
    return labels;
}

ScriptPracticeCard::ScriptPracticeCard(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("script-practice-card"));
    setAttribute(Qt::WA_StyledBackground, false);
    const auto& text = tokens::tvTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = makeReadingAidText({.text = config_.title,
                                      .languageCode = config_.languageCode,
                                      .style = text.titleMedium.withWeight(700),
                                      .store = config_.settings},
                                     this);
    title->setObjectName(QStringLiteral("script-card-title"));
    head->addWidget(title, 1);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    if (const auto provenance = scriptProvenanceLabel(texts, config_.provenance)) {
        auto* badge = new CardTag(*provenance, true, this);
        badge->setObjectName(QStringLiteral("script-card-provenance"));
        head->addWidget(badge, 0, Qt::AlignTop);
    }
    auto* level = new CardTag(config_.levelLabel, false, this);
    level->setObjectName(QStringLiteral("script-card-level"));
    level_ = level->text();
    head->addWidget(level, 0, Qt::AlignTop);
    column->addLayout(head);

    if (!config_.summary.trimmed().isEmpty()) {
        auto* summary = makeReadingAidText({.text = config_.summary,
                                            .languageCode = config_.languageCode,
                                            .style = text.bodyMedium,
                                            .store = config_.settings},
                                           this);
        summary->setObjectName(QStringLiteral("script-card-summary"));
        column->addWidget(summary);
    }

    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    auto* minutes =
        new TvText({.text = scriptCardMetaText(texts, config_.readAloudSeconds, config_.wordCount),
                    .style = text.bodySmall,
                    .color = onSurfaceVariant()},
                   this);
    minutes->setObjectName(QStringLiteral("script-card-meta"));
    meta->addWidget(minutes);
    meta->addStretch(1);
    int chip = 0;
    for (const QString& label : scriptHitChipLabels(config_.phonemeHits)) {
        auto* tag = new CardTag(label, false, this);
        tag->setObjectName(QStringLiteral("script-card-hit-%1").arg(chip++));
        meta->addWidget(tag);
    }
    column->addLayout(meta);

    if (config_.child) {
        config_.child->setParent(this);
        column->addWidget(config_.child, 1);
    }
    if (config_.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(config_.title);
    }
}

ScriptPracticeCard* ScriptPracticeCard::bundled(const BundledScript& script, std::function<void()> onTap,
                                                std::optional<QRgb> background, QWidget* child,
                                                QWidget* parent) {
    return new ScriptPracticeCard({.title = script.script.title,
                                   .summary = script.summary,
                                   .languageCode = script.language,
                                   .levelLabel = script.level,
                                   .readAloudSeconds = script.durationSecTarget,
                                   .wordCount = countReadingUnits(script.script.text),
                                   .phonemeHits = script.phonemeHits,
                                   .provenance = script.provenance,
                                   .onTap = std::move(onTap),
                                   .background = background,
                                   .child = child},
                                  parent);
}

void ScriptPracticeCard::setLevelLabel(const QString& label) {
    if (level_->config().text == label) return;
    config_.levelLabel = label;
    level_->setText(label);
    if (level_->parentWidget()) level_->parentWidget()->adjustSize();
}

QString ScriptPracticeCard::levelLabel() const {
    return level_->config().text;
}

void ScriptPracticeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    p.setPen(QPen(tokens::color(scheme.outlineVariant), 1));
    p.setBrush(tokens::color(config_.background.value_or(scheme.surface)));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void ScriptPracticeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (config_.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        config_.onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ScriptPracticeCard::keyPressEvent(QKeyEvent* event) {
    if (config_.onTap &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        config_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tarvello::app
