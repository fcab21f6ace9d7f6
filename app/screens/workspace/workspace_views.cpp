#include "screens/workspace/workspace_views.hpp"

#include "data/language_display.hpp"
#include "data/phoneme_contrast.hpp"
#include "data/phoneme_definition.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/language/ipa_vowel_chart_view.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

namespace {

const QSet<QString>& vowelSectionTitles() {
    static const QSet<QString> kTitles{QStringLiteral("Vowels"), QStringLiteral("Rounded vowels"),
                                       QStringLiteral("Nasal vowels"), QStringLiteral("Rhotic vowels"),
                                       QStringLiteral("Diphthongs")};
    return kTitles;
}

tokens::TvTextStyle ipaStyle(double size) {
    return tokens::tvIpaStyle().withSize(size);
}

ColorRole secondaryText() {
    return [](const tokens::TvTheme& t) { return t.scheme.onSurfaceVariant; };
}

TvText* text(const QString& s, tokens::TvTextStyle style, QWidget* parent, ColorRole color = {},
             bool wrap = false) {
    return new TvText({.text = s, .style = style, .color = std::move(color), .wrap = wrap}, parent);
}

// A rounded box painted behind its children.
class Panel final : public QWidget {
  public:
    Panel(QRgb fill, std::optional<QRgb> border, double borderWidth, double radius, QWidget* parent)
        : QWidget(parent), fill_(fill), border_(border), borderWidth_(borderWidth), radius_(radius) {}
    // 0 fill: the scheme's surface; 0 border: its outline.
    QRgb fill() const { return fill_ ? fill_ : tokens::schemeOf(this).surface; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setBrush(QColor::fromRgba(fill()));
        if (border_)
            p.setPen(QPen(QColor::fromRgba(*border_ ? *border_ : s.outlineVariant), borderWidth_));
        else
            p.setPen(Qt::NoPen);
        const double inset = border_ ? borderWidth_ / 2 : 0;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    }

  private:
    QRgb fill_;
    std::optional<QRgb> border_;
    double borderWidth_;
    double radius_;
};

// A scrolling column with the page's margins; the holder adds to the returned layout.
QVBoxLayout* scrollingColumn(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // One column: the content wraps to the page's width instead of scrolling sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setObjectName(page->objectName() + QStringLiteral("-scroll"));
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

// Eyebrow over title, with an optional filled button at the right; on a narrow page the button
// goes under the title, so neither is cut.
class HeaderRow final : public QWidget {
  public:
    explicit HeaderRow(QWidget* parent)
        : QWidget(parent), box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {}
    QBoxLayout* box() const { return box_; }
    void setAction(QWidget* action) {
        action_ = action;
        box_->addWidget(action, 0, Qt::AlignRight | Qt::AlignBottom);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!action_) return;
        const bool stacked = width() < kStackedBelow;
        if (stacked == (box_->direction() == QBoxLayout::TopToBottom)) return;
        box_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        box_->setAlignment(action_, stacked ? Qt::AlignLeft : Qt::AlignRight | Qt::AlignBottom);
    }

  private:
    static constexpr int kStackedBelow = 560;
    QBoxLayout* box_;
    QWidget* action_ = nullptr;
};

QWidget* header(const QString& eyebrow, const QString& title, TvButton* action, QWidget* parent) {
    auto* row = new HeaderRow(parent);
    QBoxLayout* h = row->box();
    h->setContentsMargins(0, 0, 0, 8);
    h->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        text(eyebrow, tokens::tvMonoStyle().withSize(11).withLetterSpacing(1.2), row, secondaryText(), true));
    texts->addWidget(text(title, tokens::tvTheme().text.headlineSmall.withWeight(700), row, {}, true));
    h->addLayout(texts, 1);
    if (action) {
        action->setParent(row);
        row->setAction(action);
    }
    return row;
}

QString displayName(const QWidget* context, const QString& language) {
    return localizedPracticeLanguageDisplayName(AppLocalizations::of(context).interfaceTexts(), language);
}

}  // namespace

QRgb phonemeSlipFill(int slips, QRgb surface) {
    if (slips >= 5) return kSlipsManyFill;
    if (slips >= 1) return kSlipsSomeFill;
    return surface;
}

std::vector<std::pair<QString, QList<PhonemeInventoryEntry>>> consonantSections(
    const PhonemeInventory& inventory) {
    auto sections = inventory.groupedBySection();
    std::erase_if(sections, [](const auto& s) { return vowelSectionTitles().contains(s.first); });
    return sections;
}

std::optional<QString> firstLanguageNote(const QString& symbol, const QString& firstLanguage) {
    for (const PhonemeDef& row : phonemeDefinitions()) {
        if (row.symbol != symbol) continue;
        const auto note = row.firstLanguageNoteFor(firstLanguage.trimmed().toLower());
        if (!note || note->trimmed().isEmpty()) return std::nullopt;
        return note;
    }
    return std::nullopt;
}

PhonemeCell::PhonemeCell(QString symbol, bool missing, int slips, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      missing_(missing),
      slips_(slips),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("phoneme-cell-") + symbol_);
    setFixedSize(44, 44);
    setAccessibleName(symbol_);
    setAccessibleDescription(AppLocalizations::of(parent ? parent : this).problemSoundsSlips(slips_));
    if (onTap_) setCursor(Qt::PointingHandCursor);
}

QRgb PhonemeCell::fillColor() const {
    return phonemeSlipFill(slips_, tokens::schemeOf(this).surface);
}

QRgb PhonemeCell::borderColor() const {
    return missing_ ? kMissingRed : tokens::schemeOf(this).outlineVariant;
}

void PhonemeCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = borderWidth() / 2;
    p.setBrush(QColor::fromRgba(fillColor()));
    p.setPen(QPen(QColor::fromRgba(borderColor()), borderWidth()));
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    QFont f(tokens::kFamilyIpa);
    f.setPixelSize(16);
    p.setFont(f);
    // The light fills keep a dark symbol in either theme.
    const auto& s = tokens::schemeOf(this);
    p.setPen(QColor::fromRgba(slips_ > 0 ? 0xFF1B1B1F : s.onSurface));
    p.drawText(rect(), Qt::AlignCenter, symbol_);
}

void PhonemeCell::mouseReleaseEvent(QMouseEvent* event) {
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    if (onTap_ && event->button() == Qt::LeftButton && box.contains(event->position())) onTap_();
}

PhonemeMapScreen::PhonemeMapScreen(PairViewConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("phoneme-map-screen"));
    const auto& l10n = AppLocalizations::of(parent ? parent : this);
    const PhonemeInventory inventory = canonicalPhonemeInventoryFor(config_.targetLanguage, config_.accent);
    missing_ = phonemesMissingInL1(config_.firstLanguage, config_.accent, config_.targetLanguage);
    const QString language = displayName(parent ? parent : this, config_.targetLanguage);
    const QSet<QString> missing(missing_.begin(), missing_.end());
    const auto drillOf = [this](const QString& symbol) -> std::function<void()> {
        if (!config_.drill) return {};
        return [drill = config_.drill, symbol] { drill(symbol); };
    };

    QVBoxLayout* column = scrollingColumn(this);
    QWidget* content = column->parentWidget();
    TvButton* drillMissing = nullptr;
    if (!missing_.isEmpty() && config_.drill)
        drillMissing = new TvButton({.onPressed = drillOf(missing_.first()),
                                     .label = l10n.phonemeMapDrillMissing(missing_.size()),
                                     .kind = TvButtonKind::primary,
                                     .key = QStringLiteral("phoneme-map-drill-missing")});
    column->addWidget(header(l10n.phonemeMapEyebrow(),
                             l10n.phonemeMapTitle(language, inventory.entries.size()), drillMissing,
                             content));

    // The legend: missing (red on light red) and shared (outline on surface).
    auto* legend = new QWidget(content);
    auto* legendFlow = new FlowLayout(legend, 16, 8, false);
    legendFlow->setContentsMargins(0, 0, 0, 0);
    const auto swatch = [legend](QRgb fill, std::optional<QRgb> border, const QString& label) {
        auto* item = new QWidget(legend);
        auto* h = new QHBoxLayout(item);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* box = new Panel(fill, border, 1.5, 4, item);
        box->setFixedSize(14, 14);
        h->addWidget(box);
        h->addWidget(text(label, tokens::tvMonoStyle().withSize(11), item, secondaryText()));
        return item;
    };
    legendFlow->addWidget(swatch(kSlipsManyFill, kMissingRed, l10n.phonemeMapLegendMissing()));
    legendFlow->addWidget(swatch(0, QRgb(0), l10n.phonemeMapLegendShared()));
    legend->setObjectName(QStringLiteral("phoneme-map-legend"));
    column->addWidget(legend);

    const auto heading = [&](const QString& s) {
        auto* t = text(s, tokens::tvTheme().text.titleMedium.withWeight(700), content);
        t->setContentsMargins(0, 12, 0, 0);
        column->addWidget(t);
    };
    heading(l10n.phonemeMapConsonants());
    for (const auto& [title, entries] : consonantSections(inventory)) {
        sections_ << title;
        column->addWidget(
            text(localeUpperCase(l10n.localeName(), localizedSectionTitle(l10n.interfaceTexts(), title)),
                 tokens::tvMonoStyle().withSize(11).withLetterSpacing(1.2), content, secondaryText()));
        auto* cells = new QWidget(content);
        cells->setObjectName(QStringLiteral("phoneme-map-section-") + title);
        auto* flow = new FlowLayout(cells, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const PhonemeInventoryEntry& e : entries)
            flow->addWidget(new PhonemeCell(e.symbol, missing.contains(e.symbol),
                                            config_.slips.value(e.symbol, 0), drillOf(e.symbol), cells));
        column->addWidget(cells);
    }

    heading(l10n.phonemeMapVowels());
    auto* chart = new IpaVowelChart(
        {.l1Code = config_.firstLanguage, .l2Code = config_.targetLanguage, .accentCode = config_.accent},
        content);
    chart->setObjectName(QStringLiteral("phoneme-map-vowel-chart"));
    chart->setMaximumWidth(640);
    column->addWidget(chart);

    heading(l10n.phonemeMapContamination(config_.firstLanguage.trimmed().toUpper()));
    if (missing_.isEmpty()) {
        auto* none = text(l10n.phonemeMapNoContamination(language), tokens::tvTheme().text.bodyMedium,
                          content, secondaryText(), true);
        none->setObjectName(QStringLiteral("phoneme-map-no-contamination"));
        column->addWidget(none);
    } else {
        auto* cards = new QWidget(content);
        cards->setObjectName(QStringLiteral("phoneme-map-contamination"));
        auto* flow = new FlowLayout(cards, 12, 12, false);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& symbol : missing_) {
            auto* card = new Panel(0, kMissingRed, 1.2, 12, cards);
            card->setObjectName(QStringLiteral("phoneme-map-card-") + symbol);
            card->setFixedWidth(220);
            auto* v = new QVBoxLayout(card);
            v->setContentsMargins(14, 12, 14, 8);
            v->setSpacing(6);
            v->addWidget(text(symbol, ipaStyle(22), card));
            if (const auto note = firstLanguageNote(symbol, config_.firstLanguage)) {
                auto* n = text(*note, tokens::tvTheme().text.bodySmall, card, secondaryText(), true);
                n->setObjectName(QStringLiteral("phoneme-map-card-note"));
                v->addWidget(n);
            }
            v->addWidget(new TvButton({.onPressed = drillOf(symbol),
                                       .label = l10n.phonemeMapDrill(),
                                       .kind = TvButtonKind::ghost,
                                       .size = TvButtonSize::sm,
                                       .key = QStringLiteral("phoneme-map-card-drill-") + symbol},
                                      card),
                         0, Qt::AlignLeft);
            flow->addWidget(card);
        }
        column->addWidget(cards);
    }
    column->addStretch(1);
}

PhonemeCell* PhonemeMapScreen::cell(const QString& symbol) const {
    return dynamic_cast<PhonemeCell*>(findChild<QWidget*>(QStringLiteral("phoneme-cell-") + symbol));
}

ProblemSoundsScreen::ProblemSoundsScreen(PairViewConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("problem-sounds-screen"));
    const auto& l10n = AppLocalizations::of(parent ? parent : this);
    sounds_ = problemSoundsFor(config_.firstLanguage, config_.accent, config_.targetLanguage, config_.slips);
    const QString language = displayName(parent ? parent : this, config_.targetLanguage);
    const QString l1 = config_.firstLanguage.trimmed().toUpper();
    const auto drillOf = [this](const QString& symbol) -> std::function<void()> {
        if (!config_.drill) return {};
        return [drill = config_.drill, symbol] { drill(symbol); };
    };
    QVBoxLayout* column = scrollingColumn(this);
    QWidget* content = column->parentWidget();
    TvButton* high = nullptr;
    if (!sounds_.isEmpty() && config_.drill)
        high = new TvButton({.onPressed = drillOf(sounds_.first().symbol),
                             .label = l10n.problemSoundsDrillHigh(),
                             .kind = TvButtonKind::primary,
                             .key = QStringLiteral("problem-sounds-drill-high")});
    column->addWidget(
        header(l10n.problemSoundsEyebrow(l1, language), l10n.problemSoundsTitle(), high, content));
    if (sounds_.isEmpty()) {
        auto* none = text(l10n.phonemeMapNoContamination(language), tokens::tvTheme().text.bodyMedium,
                          content, secondaryText(), true);
        none->setObjectName(QStringLiteral("problem-sounds-none"));
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    hero_ = l10n.problemSoundsHero(sounds_.size(), language, l1, totalProblemSlips(sounds_));
    auto* hero = new Panel(0xFF0E8A5A, std::nullopt, 0, 16, content);
    hero->setObjectName(QStringLiteral("problem-sounds-hero"));
    auto* hv = new QVBoxLayout(hero);
    hv->setContentsMargins(20, 18, 20, 18);
    hv->addWidget(text(
        hero_, tokens::tvTheme().text.bodyLarge.withSize(18).withWeight(600), hero,
        [](const tokens::TvTheme&) { return QRgb(0xFFFBFAF6); }, true));
    column->addWidget(hero);
    column->addSpacing(4);
    for (const ProblemSound& sound : sounds_) {
        auto* row = new Panel(0, QRgb(0), 1, 12, content);
        row->setObjectName(QStringLiteral("problem-sound-") + sound.symbol);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(14, 10, 10, 10);
        h->setSpacing(12);
        auto* symbol = text(sound.symbol, ipaStyle(22), row);
        symbol->setFixedWidth(40);
        h->addWidget(symbol);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(2);
        if (sound.contaminationHint)
            middle->addWidget(
                text(*sound.contaminationHint, tokens::tvTheme().text.bodyMedium, row, {}, true));
        auto* slips = text(l10n.problemSoundsSlips(sound.slips),
                           tokens::tvMonoStyle().withSize(11).withWeight(600), row,
                           sound.slips > 0 ? ColorRole([](const tokens::TvTheme&) { return kMissingRed; })
                                           : secondaryText());
        slips->setObjectName(QStringLiteral("problem-sound-slips"));
        middle->addWidget(slips);
        h->addLayout(middle, 1);
        h->addWidget(new TvButton({.onPressed = drillOf(sound.symbol),
                                   .label = l10n.phonemeMapDrill(),
                                   .kind = TvButtonKind::ghost,
                                   .size = TvButtonSize::sm,
                                   .key = QStringLiteral("problem-sound-drill-") + sound.symbol},
                                  row),
                     0, Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(row);
    }
    column->addStretch(1);
}

}  // namespace tarvello::app
