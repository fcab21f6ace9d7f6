/*
 * Builds three review widgets from plain config and analysis values: a take's intonation as marks
 * or a contour, its tones as a flow of syllable cards, and the cards that choose the notation. The
 * intonation panel rebuilds its whole body when a resize takes it across its compact width; the
 * other two are filled once in their constructors. Each works out its height for a given width
 * from its column layout. A choice leaves the display cards through a callback, and the cards
 * themselves do not change on a tap.
 */
#include "widgets/review/intonation_panels.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "tv_viz/viz/intonation_chart.hpp"
#include "tv_viz/viz/intonation_marks.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/review/intonation_review.hpp"
#include "widgets/review/prosody_drawing.hpp"
#include "widgets/review/review_texts.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

using tokens::TvTextStyle;

namespace {

TvTextStyle smallCaps() {
    return TvTextStyle{}.withSize(12).withWeight(600).withLetterSpacing(1.0);
}

TvText* title(const QString& text) {
    return new TvText({text, smallCaps(), onSurfaceVariant(), 1.0, false, 0, false, true});
}

TvText* muted(const QString& text, double size = 14) {
    return new TvText({text, TvTextStyle{}.withSize(size), onSurfaceVariant(), 1.0, true});
}

// A rounded card with a fill and a 1-wide border from the theme.
class OutlinedCard : public QWidget {
  public:
    OutlinedCard(bool selected, double radius, QWidget* parent = nullptr)
        : QWidget(parent), selected_(selected), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double bw = selected_ ? 2 : 1;
        p.setPen(QPen(QColor::fromRgba(selected_ ? s.primary : s.outlineVariant), bw));
        p.setBrush(QColor::fromRgba(selected_ ? s.primaryContainer : s.surfaceContainerLow));
        // The stroke is centred on the path, so the rectangle is drawn in by half the border, 1
        // when selected and 0.5 otherwise; on the bare rectangle the outer half would be cut off
        // at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), radius_, radius_);
    }

  private:
    bool selected_;
    double radius_;
};

}  // namespace

// ---- intonation panel -------------------------------------------------------------------

IntonationPanel::IntonationPanel(IntonationPanelConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The wide form is built first, before any size is known, and a later resize corrects it.
    // `compact_` must not start out equal to false, or the early return would leave the panel
    // empty.
    rebuild(false);
}

// Replaces the whole body for the wide or compact form and names the panel after the state it ends
// in: off, unavailable or chart. Returning early on an unchanged form keeps `resizeEvent` cheap,
// as most of its calls do not cross the limit.
void IntonationPanel::rebuild(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    // The body goes first, taking its children with it, and then the old layout, because a widget
    // that still has a layout does not accept another.
    delete body_;
    delete layout();
    auto* v = reviewColumn(this);
    body_ = new QWidget(this);
    v->addWidget(body_);
    auto* b = reviewColumn(body_);
    const auto t = reviewTextsOf(parentWidget() ? parentWidget() : this);
    if (config_.mode == IntonationDisplayMode::off) {
        setObjectName(QStringLiteral("intonation-panel-off"));
        return;
    }
    b->addWidget(title(t->intonationPanelTitle()));
    b->addSpacing(8);
    // This return also guards what follows: `config_.analysis` is dereferenced unchecked below, so
    // a notice has to come back whenever there is no analysis.
    if (const auto notice = intonationUnavailableNotice(*t, config_.analysis, config_.f0Hz)) {
        setObjectName(QStringLiteral("intonation-panel-unavailable"));
        setAccessibleName(t->intonationPanelTitle() + QStringLiteral(": ") + *notice);
        b->addWidget(muted(*notice));
        return;
    }
    setObjectName(QStringLiteral("intonation-panel-chart"));
    const IntonationPanelPlan plan = planIntonationPanel(config_.mode, compact, config_.alignments,
                                                         config_.f0Hz, config_.hopMs, config_.words);
    if (plan.rendering == IntonationRendering::marks) {
        viz::IntonationMarksConfig mc;
        mc.marks = {plan.marks.begin(), plan.marks.end()};
        mc.mode = toVizMode(config_.mode);
        mc.markHeight = plan.bandHeight;
        mc.compact = compact;
        auto* marks = new viz::IntonationMarks(mc);
        marks->setObjectName(QStringLiteral("intonation-panel-marks"));
        b->addWidget(marks);
    } else {
        auto* chart = new viz::IntonationChart(plan.chart);
        chart->setObjectName(QStringLiteral("intonation-panel-contour"));
        chart->setMinimumHeight(int(plan.chart.height));
        b->addWidget(chart);
    }
    const auto terminal = intonationTerminalCopy(*t, config_.analysis->terminal);
    // Looked up only when there is a terminal text, so an expectation is not shown without the
    // observation it belongs to.
    const auto expected =
        terminal ? intonationExpectedCopy(*t, config_.analysis->declaredIntent) : std::nullopt;
    // Collects the parts of the accessible name, joined at the end in this order: title, chart
    // description, observed movement and, if there is one, the expectation.
    QStringList label{t->intonationPanelTitle(), t->intonationChartSemantics()};
    if (terminal) {
        label << *terminal;
        if (expected) label << *expected;
        b->addSpacing(8);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("intonation-observation"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        // Rising and falling have their own arrows; any other movement that has a text gets the
        // level one.
        const QString arrow = config_.analysis->terminal == TerminalMovement::rising ? QStringLiteral("↗")
                              : config_.analysis->terminal == TerminalMovement::falling ? QStringLiteral("↘")
                                                                                        : QStringLiteral("→");
        h->addWidget(new TvText({arrow, TvTextStyle{}.withSize(16), onSurfaceVariant()}), 0, Qt::AlignTop);
        h->addWidget(new TvText({expected ? *terminal + u' ' + *expected : *terminal,
                                 TvTextStyle{}.withSize(14), onSurface(), 1.0, true}),
                     1);
        b->addWidget(row);
    }
    setAccessibleName(label.join(QStringLiteral(". ")));
}

int IntonationPanel::heightForWidth(int width) const {
    // Measures the body as it stands: asking for 400 while the wide form is shown does not switch
    // to the compact one. Zero covers a panel with no layout.
    return layout() ? layout()->totalHeightForWidth(width) : 0;
}

QSize IntonationPanel::sizeHint() const {
    return QSize(640, heightForWidth(640));
}

void IntonationPanel::resizeEvent(QResizeEvent*) {
    rebuild(width() < 480);
}

// ---- tone observation -------------------------------------------------------------------

namespace {

// A card 120 wide with 12 of padding leaves 96 for the texts and the contour. Syllables without a
// sandhi note get no gap for it, so cards can differ in height.
QWidget* syllableCard(const AppLocalizations& t, const ToneSyllableObservation& s) {
    auto* card = new OutlinedCard(false, 12);
    card->setFixedWidth(120);
    auto* v = reviewColumn(card);
    v->setContentsMargins(12, 12, 12, 12);
    const ToneSyllableTexts texts = toneSyllableTexts(t, s.target);
    auto centred = [](TvText* text, const char* key) {
        auto c = text->config();
        c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        text->setConfig(c);
        if (key) text->setObjectName(QString::fromLatin1(key));
        return text;
    };
    v->addWidget(centred(muted(texts.pinyin), "tone-observe-pinyin"));
    v->addSpacing(4);
    v->addWidget(centred(new TvText({s.target.hanzi, TvTextStyle{}.withSize(24), onSurface()}), nullptr));
    v->addSpacing(4);
    v->addWidget(centred(muted(texts.reference), "tone-observe-reference"));
    if (texts.sandhiNote) {
        v->addSpacing(4);
        v->addWidget(centred(new TvText({*texts.sandhiNote, TvTextStyle{}.withSize(11).withHeight(1.25),
                                         onSurfaceVariant(), 1.0, true}),
                             "tone-observe-sandhi"));
    }
    v->addSpacing(8);
    viz::IntonationChartConfig chart;
    const qsizetype n = s.contourSemitones.size();
    // Positions are spread evenly over 0 to 1: three samples land on 0, 0.5 and 1. A lone sample
    // is put at 0, since n - 1 would make the divisor zero; with no samples the chart is given
    // none.
    for (qsizetype k = 0; k < n; ++k)
        chart.samples.push_back({n == 1 ? 0.0 : double(k) / double(n - 1), s.contourSemitones[k]});
    chart.height = 44;
    chart.compact = true;
    auto* c = new viz::IntonationChart(chart);
    c->setFixedHeight(44);
    v->addWidget(c);
    return card;
}

}  // namespace

ToneObservePanel::ToneObservePanel(std::optional<ToneAnalysis> analysis, QWidget* parent) : QWidget(parent) {
    const auto t = reviewTextsOf(parent);
    auto* v = reviewColumn(this);
    v->addWidget(title(t->toneObserveTitle()));
    v->addSpacing(8);
    // An analysis without syllables counts as unavailable as well, so the flow below has at least
    // one card.
    const bool available = analysis && !analysis->unavailableReason && !analysis->syllables.isEmpty();
    if (!available) {
        setObjectName(QStringLiteral("tone-observe-unavailable"));
        // The analysis's own reason is preferred; no analysis, or one with neither syllables nor a
        // reason, gets the general text.
        const QString reason =
            analysis && analysis->unavailableReason
                ? t->interfaceTexts().text(toneUnavailableTextKey(*analysis->unavailableReason))
                : t->toneObserveUnavailable();
        setAccessibleName(t->toneObserveTitle() + QStringLiteral(": ") + reason);
        auto* text = muted(reason);
        text->setObjectName(QStringLiteral("tone-observe-reason"));
        v->addWidget(text);
        return;
    }
    setObjectName(QStringLiteral("tone-observe-panel"));
    setAccessibleName(t->toneObserveTitle() + QStringLiteral(". ") + t->toneObserveSemantics());
    v->addWidget(muted(t->toneObserveIntro()));
    v->addSpacing(12);
    auto* wrap = new QWidget;
    auto* flow = new FlowLayout(wrap, 8, 8, false);
    for (const ToneSyllableObservation& s : analysis->syllables) flow->addWidget(syllableCard(*t, s));
    v->addWidget(wrap);
}

int ToneObservePanel::heightForWidth(int width) const {
    // Relies on the column the constructor makes before its branches part, so there is no null
    // check.
    return layout()->totalHeightForWidth(width);
}

// ---- notation cards ---------------------------------------------------------------------

namespace {

// One fixed sample, built on the first call and shared, so the cards differ in notation and not in
// the phrase drawn. The list is static, which keeps the returned reference valid after the call.
const QList<viz::IntonationWordMark>& previewMarks() {
    static const QList<viz::IntonationWordMark> marks{
        {QStringLiteral("one"), 2.0, -1.0, 3.0, 1.5, 0.7, false, true, 0, false},
        {QStringLiteral("two"), -1.0, 2.0, 3.0, 0.5, 0.45, false, true, 0, false},
        {QStringLiteral("three"), 2.0, 1.0, 4.0, 2.5, 1.0, true, true, 0, true},
    };
    return marks;
}

QWidget* notationCard(const IntonationDisplayOption& option, bool selected,
                      const std::function<void(IntonationDisplayMode)>& onTap) {
    class Card final : public OutlinedCard {
      public:
        Card(bool selected, std::function<void()> tap) : OutlinedCard(selected, 8), tap_(std::move(tap)) {}

      protected:
        void mouseReleaseEvent(QMouseEvent*) override {
            if (tap_) tap_();
        }

      private:
        std::function<void()> tap_;
    };
    // The mode and the callback are copied into the card, because `option` belongs to a list that
    // ends with the constructor calling this.
    auto* card = new Card(selected, [onTap, v = option.value] {
        if (onTap) onTap(v);
    });
    card->setObjectName(QStringLiteral("intonation-mode-card-") + wireName(option.value));
    card->setAccessibleName(option.label);
    card->setFixedWidth(146);
    auto* v = reviewColumn(card);
    v->setContentsMargins(8, 8, 8, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(
        new TvText({option.label, TvTextStyle{}.withSize(14).withWeight(600),
                    selected ? ColorRole([](const tokens::TvTheme& t) { return t.scheme.onPrimaryContainer; })
                             : onSurface(),
                    1.0, true, 2, true}),
        1);
    if (selected) head->addWidget(new TvText({QStringLiteral("✓"), TvTextStyle{}.withSize(16), onSurface()}));
    v->addLayout(head);
    v->addSpacing(4);
    auto* preview = new QWidget;
    // A fixed height keeps the preview of the off card, which holds a single symbol, as tall as
    // those with word bands.
    preview->setFixedHeight(28);
    auto* row = new QHBoxLayout(preview);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    if (option.value == IntonationDisplayMode::off) {
        row->addWidget(new TvText({QStringLiteral("⊘"), TvTextStyle{}.withSize(20), onSurfaceVariant()}));
    } else {
        for (const auto& mark : previewMarks())
            row->addWidget(new viz::IntonationWordBand({mark, toVizMode(option.value), 38, 28}));
    }
    row->addStretch();
    v->addWidget(preview);
    return card;
}

}  // namespace

IntonationDisplayCards::IntonationDisplayCards(IntonationDisplayMode current,
                                               std::function<void(IntonationDisplayMode)> onChanged,
                                               bool showHeader, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("review-view-intonation-control"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const auto t = reviewTextsOf(parent);
    // Two modes are in play: the cards and the hint follow `shown`, while the switch below follows
    // `current` as passed in.
    const IntonationDisplayMode shown = shownIntonationMode(current);
    auto* v = reviewColumn(this);
    if (showHeader) {
        auto* head = new QHBoxLayout;
        head->addWidget(new TvText(
            {t->reviewIntonationDisplayLabel(), TvTextStyle{}.withSize(16).withWeight(600), onSurface()}));
        head->addStretch(1);
        const bool on = current != IntonationDisplayMode::off;
        head->addWidget(new LabeledToggle({on,
                                           [onChanged, current](bool value) {
                                               // The switch reports a mode, not a bool:
                                               // `intonationModeForSwitch` works it out from the
                                               // new state and from `current`, captured by value as
                                               // it was when the cards were built.
                                               if (onChanged)
                                                   onChanged(intonationModeForSwitch(current, value));
                                           },
                                           QString(), QString(), QString(),
                                           QStringLiteral("review-view-intonation-toggle")}));
        v->addLayout(head);
        v->addSpacing(8);
    }
    const QList<IntonationDisplayOption> options = intonationDisplayOptions(*t);
    auto* wrap = new QWidget;
    // At most four cards share a row: four of 146 take 584 before gaps, and a fifth would need
    // 730.
    wrap->setMaximumWidth(620);
    auto* flow = new FlowLayout(wrap, 8, 8, false);
    QString hint;
    for (const IntonationDisplayOption& o : options) {
        flow->addWidget(notationCard(o, o.value == shown, onChanged));
        // If no option equals `shown`, no card is selected and the description below is empty.
        if (o.value == shown) hint = o.hint;
    }
    v->addWidget(wrap);
    v->addSpacing(4);
    auto* description = muted(hint);
    description->setObjectName(QStringLiteral("review-view-intonation-description"));
    v->addWidget(description);
}

int IntonationDisplayCards::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

}  // namespace tarvello::app
