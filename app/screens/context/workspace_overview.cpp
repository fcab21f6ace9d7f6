/*
 * Builds the widgets that show practised workspaces: large cards for the overview, small cards for
 * the quick switcher, and a panel for a failed load. Summaries come in through the constructors,
 * which fill the layouts once; there is no method here to update a card, so changed data needs new
 * widgets. Being active is decided by comparing the workspace id with the active id, and it steers
 * colours, opacity and whether a tap counts. A tap on a small card runs through its callback to
 * the wrap, which passes the summary on to onSelect. Borders and backgrounds are painted by hand,
 * with theme colours read at paint time.
 */
#include "screens/context/workspace_overview.hpp"
#include "widgets/rewards/language_card_frames.hpp"

#include "data/language_display.hpp"
#include "l10n/localization.hpp"
#include "screens/context/language_pair_views.hpp"
#include "widgets/context/context_accent.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace tarvello::app {

namespace {
// Tile colour of a card that is not active; the active one uses the accent.
constexpr QRgb kPaleGreen = 0xFFD8FBE8;

tokens::TvTextStyle mono(double size, int weight = 400, double spacing = 0) {
    tokens::TvTextStyle s;
    s.family = tokens::kFamilyMono;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    return s;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A fixed-size icon. Without a colour of its own it takes the theme's muted text colour on every
// paint, so a repaint after a theme change shows the new one.
class Glyph final : public QWidget {
  public:
    Glyph(ContextGlyph g, int size, std::optional<QRgb> c) : g_(g), c_(c) { setFixedSize(size, size); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintContextGlyph(p, g_, rect(),
                          QColor::fromRgba(c_.value_or(tokens::tvThemeOf(this).scheme.onSurfaceVariant)));
    }

  private:
    ContextGlyph g_;
    std::optional<QRgb> c_;
};
}  // namespace

QString workspaceScoreText(const AppLocalizations& texts, const WorkspaceSummary& summary) {
    if (!summary.recentAverageScore) return texts.workspaceCardNoScore();
    // lround rounds halves away from zero, so 72.5 gives "73" and 72.49 gives "72".
    return QString::number(std::lround(*summary.recentAverageScore));
}

// A negative width means "not known yet" and gives the fixed 188, as does 420 or more. Below 420
// the card takes the whole width, so 300 gives 300 and each card fills its line.
int quickCardWidth(int availableWidth) {
    return availableWidth < 0 || availableWidth >= 420 ? 188 : availableWidth;
}

// Chooses the border in a fixed order: a frame that the lookup knows, then the accent if the card
// is active, else the theme's outline. A framed card that is active therefore keeps its frame
// colour, but still gets the selected background and the accent tile.
WorkspaceCard::WorkspaceCard(const WorkspaceSummary& summary, bool active, SettingsStore* store,
                             const CardFrameLookup& frames, QWidget* parent)
    : QWidget(parent), active_(active) {
    // Set before the children are made, because the keys of the tile, the score and the totals are
    // built from this name.
    setObjectName(QStringLiteral("workspace-card-") + qs(summary.workspaceId));
    setFixedWidth(180);
    std::optional<LanguageCardFrame> frame;
    // The lookup may be empty, and calling an empty std::function throws, so it is tested along
    // with the id. An id the lookup does not know leaves frame unset, and the card falls through
    // to the next case.
    if (summary.equippedFrameId && frames) frame = frames(*summary.equippedFrameId);
    if (frame) {
        border_ = frame->border;
        borderWidth_ = frame->width;
        // Tells paintEvent to use the stored border_. While themed_ is still true the outline
        // colour is taken from the current theme at each paint.
        themed_ = false;
    } else if (active) {
        border_ = kContextAccent;
        borderWidth_ = 1.4;
        themed_ = false;
    }
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const QString l1 = qs(summary.l1Code), l2 = qs(summary.l2Code);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    tokens::TvTextStyle nameStyle;
    nameStyle.size = 14;
    nameStyle.weight = 600;
    column->addWidget(
        new LanguageCardNameHeader({.code = l2,
                                    .codeLabel = LanguagePairMenu::shortLabel(texts, l2),
                                    .name = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), l2),
                                    .tileKey = objectName() + QStringLiteral("-tile"),
                                    .tileColor = active ? kContextAccent : kPaleGreen,
                                    .nameStyle = nameStyle}));
    auto* from = new QHBoxLayout;
    from->addWidget(new TvText({.text = texts.workspaceCardFrom(languagePillName(texts, l1, true)),
                                .style = mono(10),
                                .color = onSurfaceVariant(),
                                .elide = true}),
                    1);
    // There may be no level badge for this language; then nothing is added and the text has the
    // whole row. The stretch of 1 on the text lets it take the spare width and be cut short when a
    // badge needs room.
    if (QWidget* level = practiceLevelBadgeFor(store, l2)) from->addWidget(level);
    column->addLayout(from);
    auto* score = new TvText({.text = workspaceScoreText(texts, summary),
                              .style = tokens::TvTextStyle{}.withSize(30).withWeight(800)});
    score->setObjectName(objectName() + QStringLiteral("-score"));
    column->addWidget(score);
    column->addWidget(new TvText(
        {.text = texts.workspaceCardScoreLabel(), .style = mono(9, 400, 1.2), .color = onSurfaceVariant()}));
    column->addWidget(
        new TvText({.text = texts.workspaceCardStreak(summary.streakDays), .style = mono(10, 600)}));
    column->addWidget(new LanguageXpProgress(
        {.xp = summary.pathXp, .workspaceId = qs(summary.workspaceId), .languageCode = l2}));
    // Joins the two counts into one line, such as "4 SLIPS/WK · 13 TAKES", which is cut short if
    // the card is too narrow.
    auto* totals =
        new TvText({.text = texts.workspaceCardSlips(int(summary.recentErrorCount)) + QStringLiteral(" · ") +
                            texts.workspaceCardTakes(int(summary.captureCount)),
                    .style = mono(10),
                    .color = onSurfaceVariant(),
                    .elide = true});
    totals->setObjectName(objectName() + QStringLiteral("-totals"));
    column->addWidget(totals);
    // The effect dims the whole card, children included, not just the painted background. The card
    // takes ownership of it in setGraphicsEffect. The opacity follows active_, which the
    // initialiser list has already set.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(targetOpacity());
    setGraphicsEffect(effect);
}

void WorkspaceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    // The pen is centred on the path, so half its width would fall outside the widget and be
    // clipped. A 2 wide border is moved in by 1 and then covers the outermost 2 units exactly.
    const double inset = borderWidth_ / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
    // Filled before the outline is drawn, since the fill reaches the middle of the border and
    // would cover its inner half.
    p.fillPath(path, QColor::fromRgba(active_ ? selectedLanguageSurface(scheme) : scheme.surface));
    p.setPen(QPen(QColor::fromRgba(themed_ ? scheme.outlineVariant : border_), borderWidth_));
    p.drawPath(path);
}

// Adapts the shared frame styles to the form the cards expect. An unknown id stays "no value",
// which a card treats as having no frame, so an id that is no longer known does no harm to the
// display.
CardFrameLookup languageCardFrameLookup() {
    return [](const std::string& frameId) -> std::optional<LanguageCardFrame> {
        const auto style = languageCardFrameStyle(frameId);
        if (!style) return std::nullopt;
        return LanguageCardFrame{style->border.rgba(), style->borderWidth};
    };
}

// Makes one card for each summary in the given order, with no filter and no upper limit, unlike
// the quick switcher. If no workspace id equals activeId, no card is active. An empty lookup is
// replaced by the built-in frame styles.
CrossLanguageOverview::CrossLanguageOverview(const WorkspaceSummaries& summaries, const QString& activeId,
                                             SettingsStore* store, CardFrameLookup frames, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cross-language-overview"));
    auto* flow = new FlowLayout(this, 16, 16, false);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& s : summaries)
        flow->addWidget(new WorkspaceCard(s, qs(s.workspaceId) == activeId, store,
                                          frames ? frames : languageCardFrameLookup(), this));
}

// A small card for one language pair. An inactive card reacts to taps and shows an arrow and a
// hand cursor; the active one shows a check mark and ignores taps.
QuickLanguagePairCard::QuickLanguagePairCard(const WorkspaceSummary& summary, bool active,
                                             const QString& keyPrefix, SettingsStore* store,
                                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), active_(active), onTap_(std::move(onTap)) {
    setObjectName(keyPrefix + u'-' + qs(summary.workspaceId));
    if (!active) setCursor(Qt::PointingHandCursor);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const QString l1 = qs(summary.l1Code), l2 = qs(summary.l2Code);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new LanguagePairBadges({.nativeCode = l1, .practiceCode = l2}, parent));
    auto* name = new QHBoxLayout;
    name->addWidget(new TvText({.text = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), l2),
                                .style = tokens::TvTextStyle{}.withSize(13).withWeight(600),
                                .color = onSurfaceVariant(),
                                .elide = true}),
                    1);
    if (QWidget* level = practiceLevelBadgeFor(store, l2)) name->addWidget(level);
    column->addLayout(name);
    column->addWidget(new LanguageXpProgress(
        {.xp = summary.pathXp, .workspaceId = qs(summary.workspaceId), .languageCode = l2}));
    // The column and the name row were filled before they belonged to a widget. Adding the column
    // to the card's own layout is what makes the card the parent of the widgets inside.
    row->addLayout(column, 1);
    row->addWidget(active ? new Glyph(ContextGlyph::check, 16, kContextAccent)
                          : new Glyph(ContextGlyph::arrowForward, 16, {}));
}

void QuickLanguagePairCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    QPainterPath path;
    // Half of the 1 wide pen, so the outline stays inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path,
               QColor::fromRgba(active_ ? selectedLanguageSurface(scheme) : scheme.surfaceContainerLow));
    p.setPen(QPen(QColor::fromRgba(active_ ? kContextAccent : scheme.outlineVariant), 1));
    p.drawPath(path);
}

void QuickLanguagePairCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even if the pointer has since moved
    // away. Testing the position lets a user cancel by sliding off the card before letting go.
    if (!active_ && onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

// The parameter is moved into config_ in the initialiser list, so the body has to read config_ and
// not config.
QuickLanguagePairCardWrap::QuickLanguagePairCardWrap(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.keyPrefix + QStringLiteral("-wrap"));
    const WorkspaceSummaries kept = LanguagePairMenu::practiced(config_.summaries);
    // With nothing left to offer, the wrap gets no layout and no title and takes no room. cards_
    // stays empty, which sizeHint relies on.
    if (kept.empty()) {
        setFixedSize(0, 0);
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new TvText({.text = config_.title, .style = tokens::TvTextStyle{}.withSize(14).withWeight(800)}));
    auto* holder = new QWidget(this);
    auto* flow = new FlowLayout(holder, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    // The limit applies after filtering, so dropped entries do not use up any of the six places.
    // Of eight practised pairs the first six are shown.
    for (std::size_t i = 0; i < kept.size() && i < 6; ++i) {
        // A copy, because kept ends with the constructor while the tap callback needs the summary
        // for as long as the card lives.
        const WorkspaceSummary s = kept[i];
        const bool active = qs(s.workspaceId) == config_.activeId;
        auto* card = new QuickLanguagePairCard(
            s, active, config_.keyPrefix, config_.store,
            [this, s] {
                // Capturing this is sound because the cards sit in holder, a child of the wrap,
                // and go with it. onSelect may be empty, in which case a tap does nothing.
                if (config_.onSelect) config_.onSelect(s);
            },
            holder);
        cards_.push_back(card);
        flow->addWidget(card);
    }
    column->addWidget(holder);
    // The wrap has not been given its width yet, so the cards start at 188 and the first size hint
    // is worked out from that. resizeEvent then fits them to the real width.
    fitCards(-1);
}

// Reports zero for an empty wrap; otherwise the layout decides.
QSize QuickLanguagePairCardWrap::sizeHint() const {
    return cards_.isEmpty() ? QSize(0, 0) : QWidget::sizeHint();
}

// Gives all cards the same width. A width of 419 makes each 419 wide, one per line; 420 brings
// them back to 188, so two fit side by side with the gap of 8.
void QuickLanguagePairCardWrap::fitCards(int width) {
    const int w = quickCardWidth(width);
    for (auto* card : cards_) card->setFixedWidth(w);
}

void QuickLanguagePairCardWrap::resizeEvent(QResizeEvent* event) {
    // width() already holds the new size when this event arrives, so the cards are fitted to it
    // and not to the old one.
    fitCards(width());
    QWidget::resizeEvent(event);
}

// Equal stretches above and below keep the headline and the button in the middle of whatever
// height the panel gets.
WorkspaceLoadError::WorkspaceLoadError(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspace-load-error"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(new TvText({.text = texts.homeErrorHeadline(),
                                 .style = tokens::TvTextStyle{}.withSize(16),
                                 .color = onSurfaceVariant(),
                                 .alignment = Qt::AlignCenter}));
    // The callback is moved into the button, and the panel keeps no copy or state of its own. A
    // tap does not hide the panel; taking it away after a retry is up to whoever created it.
    auto* retry = new TvButton({.onPressed = std::move(onRetry),
                                .label = texts.modelUpgradeRetry(),
                                .kind = TvButtonKind::ghost,
                                .shrinkWrap = true,
                                .key = QStringLiteral("workspace-load-error-retry")});
    outer->addWidget(retry, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

}  // namespace tarvello::app
