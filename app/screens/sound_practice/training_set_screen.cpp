/*
 * Shows one planned training set as a header, a scrolling list of cards and a footer strip, built
 * once in the constructor from config_.set. The header's start button and the cards' clicks end in
 * startItem, which checks the index and hands the chosen item to config_.start; going back uses
 * config_.back or, without it, the shell's navigator. The free functions make the localized words
 * for header, footer and badges and hold no state. The click handlers keep positions in config_'s
 * item list, not copies of the items.
 */
#include "screens/sound_practice/training_set_screen.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "data/ipa_validation.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// The badge and hit colours are 0xAARRGGBB values with full alpha and stay the same in light and
// dark themes, whereas the card and footer surfaces take theirs from the current scheme when they
// paint.
constexpr QRgb kBadgeFill = 0xFFD8FBE8;
constexpr QRgb kBadgeInk = 0xFF0E6B45;
constexpr QRgb kHitInk = 0xFF12A06A;

tokens::TvTextStyle setTextStyle(const QString& family, double size, int weight) {
    return tokens::TvTextStyle{family, size, weight, 0, 1.3, {}};
}

// The small pale-green tag naming an item's kind.
class KindBadge final : public QWidget {
  public:
    // The word is looked up before the body runs because the width is measured from it: 40 px of
    // text gives max(64, 56) = 64 px, 70 px gives 86.
    KindBadge(TrainingSetItemKind kind, QWidget* parent)
        : QWidget(parent), text_(trainingSetKindBadge(AppLocalizations::of(parent), kind)) {
        setObjectName(QStringLiteral("training-set-badge"));
        // As wide as its word needs (a longer language's), never narrower than the English tag.
        setFixedSize(std::max(64, QFontMetrics(badgeFont()).horizontalAdvance(text_) + 16), 24);
        setAccessibleName(text_);
    }
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kBadgeFill));
        p.drawRoundedRect(rect(), 6, 6);
        p.setFont(badgeFont());
        // The pen has been off since the fill, and drawText draws with the pen, so without this
        // the word would not appear.
        p.setPen(QColor::fromRgba(kBadgeInk));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    // The constructor measures with this font and paintEvent draws with it; a change made for one
    // alone would cut the word off or leave it loose in its tag.
    static QFont badgeFont() {
        QFont f(tokens::kFamilyMono);
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        return f;
    }

    QString text_;
};

// One item: the whole card starts it.
class ItemCard final : public QAbstractButton {
  public:
    ItemCard(const TrainingSetItem& item, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("training-set-item-") + item.id);
        // The button has no text of its own, since the words are child widgets, so the accessible
        // name has to be set by hand.
        setAccessibleName(item.title);
        setCursor(Qt::PointingHandCursor);
        // A button keeps at least its size hint across; the card gives way to the list's width
        // and its title wraps instead (its height follows from its width).
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        row->addWidget(new KindBadge(item.kind, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new TvText(
            {.text = item.title, .style = setTextStyle(tokens::kFamilyInter, 15, 700), .wrap = true}, this);
        title->setObjectName(QStringLiteral("training-set-item-title"));
        texts->addWidget(title);
        auto* subtitle = new TvText({.text = item.subtitle,
                                     .style = setTextStyle(tokens::kFamilyInter, 13, 400),
                                     .color = onSurfaceVariant(),
                                     .wrap = true,
                                     .maxLines = 2,
                                     .elide = true},
                                    this);
        subtitle->setObjectName(QStringLiteral("training-set-item-subtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        QStringList hits;
        for (const auto& hit : item.hits) hits << phonemeHitDisplayLabel(hit.first, hit.second);
        // Without hits no label is added, so the row does not spend its 14 px spacing on an empty
        // column.
        if (!hits.isEmpty()) {
            auto* label = new TvText({.text = hits.join(QStringLiteral("  ")),
                                      .style = setTextStyle(tokens::kFamilyMono, 13, 600),
                                      .color = fixedColor(kHitInk),
                                      .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                     this);
            label->setObjectName(QStringLiteral("training-set-item-hits"));
            row->addWidget(label, 0, Qt::AlignVCenter);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& scheme = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(isDown()       ? scheme.surfaceContainerHigh
                                    : underMouse() ? scheme.surfaceContainer
                                                   : scheme.surfaceContainerLow));
        // The half-pixel inset centres the 1 px outline on pixel centres: on a 200 px wide card it
        // runs from 0.5 to 199.5 and is not clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
};

// The strip under the list: a top rule over the surface container colour.
class FooterStrip final : public QWidget {
  public:
    FooterStrip(const QString& text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("training-set-footer"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 10, 24, 10);
        label_ = new TvText(
            {.text = text, .style = setTextStyle(tokens::kFamilyMono, 12, 500), .color = onSurfaceVariant()},
            this);
        label_->setObjectName(QStringLiteral("training-set-footer-text"));
        row->addWidget(label_);
        row->addStretch(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& scheme = tokens::schemeOf(this);
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(scheme.surfaceContainer));
        p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(scheme.outlineVariant));
    }

  private:
    TvText* label_;
};

}  // namespace

// Adding 59 before the division rounds up: 60 s gives 119 / 60 = 1, 61 s gives 120 / 60 = 2. The
// clamp turns 0 into 1 and 6000 s, which is 100 minutes, into 99.
int trainingSetMinutes(int seconds) {
    const int minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
    return std::clamp(minutes, 1, 99);
}

QString trainingSetEyebrow(const AppLocalizations& texts, const TrainingSet& set) {
    return texts.trainingSetEyebrow(trainingSetMinutes(set.estimatedSeconds()));
}

// The slashes are added here, so targetSounds holds bare symbols: r and l become "/r/ /l/". A set
// without target sounds passes an empty string to the catalogue.
QString trainingSetFooter(const AppLocalizations& texts, const TrainingSet& set) {
    QStringList targets;
    for (const QString& sound : set.targetSounds)
        targets << QStringLiteral("/") + sound + QStringLiteral("/");
    return texts.trainingSetFooter(static_cast<int>(set.items.size()), targets.join(QLatin1Char(' ')));
}

QString trainingSetKindBadge(const AppLocalizations& texts, TrainingSetItemKind kind) {
    switch (kind) {
        case TrainingSetItemKind::phonemeDrill:
            return texts.trainingSetKindDrill();
        case TrainingSetItemKind::minimalPair:
            return texts.trainingSetKindPair();
        case TrainingSetItemKind::scriptReading:
            return texts.trainingSetKindScript();
        case TrainingSetItemKind::pastedText:
            return texts.trainingSetKindPaste();
    }
    // Reached for a value outside the cases above; the badge is then an empty tag of 64 px.
    // Leaving out a default case lets compilers warn when a new kind is not handled.
    return {};
}

TrainingSetScreen::TrainingSetScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("training-set-screen"));
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // An empty set gets a button without a handler. Otherwise the button starts index 0, the same
    // path as a click on the first card.
    auto* start = new TvButton({.onPressed = config_.set.items.isEmpty()
                                                 ? std::function<void()>{}
                                                 : std::function<void()>([this] { startItem(0); }),
                                .label = t.commonStartDrill(),
                                .prefixIcon = TvIcon::play,
                                .key = QStringLiteral("training-set-start")});
    // The back handler holds a guarded pointer, so a call after the screen is gone does nothing.
    QPointer<TrainingSetScreen> self(this);
    header_ = new DesktopHeader({.eyebrow = trainingSetEyebrow(t, config_.set),
                                 .title = config_.set.title,
                                 .actions = {start},
                                 .back =
                                     [self] {
                                         if (!self) return;
                                         // Leaves at once, so nothing reads the screen after a
                                         // callback that may have closed it.
                                         if (self->config_.back) return self->config_.back();
                                         ShellNavigator* nav = ShellNavigator::of(self);
                                         // With no navigator, or no page on it, back does nothing.
                                         if (nav && nav->pageCount() > 0) nav->pop();
                                     }},
                                this);
    header_->setObjectName(QStringLiteral("training-set-header"));
    column->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("training-set-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(24, 8, 24, 24);
    items->setSpacing(10);
    for (int i = 0; i < config_.set.items.size(); ++i) {
        auto* card = new ItemCard(config_.set.items[i], list);
        // The index is captured by value; it stays right because the items are not changed after
        // construction.
        connect(card, &QAbstractButton::clicked, this, [this, i] { startItem(i); });
        items->addWidget(card);
    }
    items->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(new FooterStrip(trainingSetFooter(t, config_.set), this));
}

// An index out of range or a missing start callback is ignored. The callback receives a reference
// into config_, valid as long as the screen lives, so whatever outlasts the screen needs its own
// copy.
void TrainingSetScreen::startItem(int index) {
    if (index < 0 || index >= config_.set.items.size() || !config_.start) return;
    config_.start(config_.set.items[index]);
}

}  // namespace tarvello::app
