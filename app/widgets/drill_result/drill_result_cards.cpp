/*
 * Turns the rows of a scored drill take into a results view: a headline card, a
 * target-versus-learner pair and a panel that sets both beside a scoreboard. Free functions pick
 * the wording, colours and slips from the rows, and the widgets lay out what those return. Wording
 * and hero colours follow the policy's thresholds, while the pair's slips follow the fixed
 * cut-offs kPairSlipBelow and kPairOffBelow, so the two can disagree on how many rows slipped.
 * Content is built once, in the constructors; later resize events change only arrangement and
 * caption eliding.
 */
#include "widgets/drill_result/drill_result_cards.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "engine/scoring/pronunciation_score_band.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/drill_look.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

namespace tarvello::app {

using namespace drill_look;

namespace {

// Whatever falls outside the good band, near misses included, counts as slipped in the headline.
bool isGood(int score, const PronunciationScoreThresholds& t) {
    return pronunciationScoreBandFor(score, true, t) == PronunciationScoreBand::good;
}

QLabel* cardLabel(const QString& text, const QString& css, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(css);
    return l;
}

// With no default case, an enumerator added later without a case here would end up on the muted
// return below, the same as unscored.
QColor bandColor(PhonemeVisual visual) {
    switch (visual) {
        case PhonemeVisual::good:
            return kGood;
        case PhonemeVisual::near:
            return kNear;
        case PhonemeVisual::off:
            return kOff;
        case PhonemeVisual::unscored:
            break;
    }
    return kMuted;
}

// A marker of the pair's legend: a thin underline (the target) or a filled bar.
class LegendDot final : public QWidget {
  public:
    LegendDot(QColor color, bool dashed, QWidget* parent) : QWidget(parent), color_(color), dashed_(dashed) {
        setFixedSize(14, 10);
    }

  protected:
    // In the fixed 14×10 box the underline is one unbroken pixel row at y = 8, while the bar fills
    // y = 2 to 8. The dashed flag chooses between these two shapes; no dash pattern is drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (dashed_)
            p.fillRect(QRectF(0, height() - 2, width(), 1), color_);
        else
            p.fillRect(QRectF(0, 2, width(), height() - 4), color_);
    }

  private:
    QColor color_;
    bool dashed_;
};

// One slip of the per-error row: a tile, the word and its note, tinted near or off.
class PerErrorChip final : public QWidget {
  public:
    // Near or off is settled once, from the score, so the tile, the tint and the outline agree.
    // The row is read only during construction; paintEvent needs nothing but off_.
    PerErrorChip(const DrillScoreRow& row, QWidget* parent)
        : QWidget(parent), off_(pairSlipIsOff(row.score)) {
        const LibraryPalette& palette = LibraryPalette::of(parent);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(8);
        // Top alignment keeps the tile level with the word when the note below it wraps onto more
        // lines.
        layout->addWidget(
            new viz::Phoneme(row.phoneme, off_ ? viz::PhonemeKind::off : viz::PhonemeKind::near, 28, this), 0,
            Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        col->addWidget(cardLabel(row.word,
                                 QStringLiteral("color:%1;font-family:Inter;font-size:13px;font-weight:600;")
                                     .arg(libraryCss(palette.ink)),
                                 this));
        auto* note = cardLabel(
            drillNoteText(AppLocalizations::of(parent ? parent : this), row),
            QStringLiteral("color:%1;font-family:Inter;font-size:11px;").arg(libraryCss(palette.inkMuted)),
            this);
        note->setWordWrap(true);
        col->addWidget(note);
        layout->addLayout(col, 1);
        // Published as a dynamic property because the class is local to this source file: code
        // elsewhere can read the state through QObject without naming the type.
        setProperty("off", off_);
    }
    bool isOff() const { return off_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        const PhonemeVisual visual = off_ ? PhonemeVisual::off : PhonemeVisual::near;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A 1 px pen is centred on its path, so half a pixel of inset keeps the whole outline
        // inside the widget; on the bare rect its outer half would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path,
                   QColor::fromRgba(phonemeVisualTint(visual, palette.surface.rgba(), palette.isDark())));
        p.setPen(QPen(bandColor(visual), 1));
        p.drawPath(path);
    }

  private:
    bool off_;
};

// Makes one pill button for the pair's strip. An empty onTap yields a disabled button with no
// connection, so a caller leaves an action out by passing no callback rather than by hiding the
// chip.
QToolButton* playChip(const QString& label, bool emphasised, const std::function<void()>& onTap,
                      const QString& key, const LibraryPalette& palette, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    b->setText(label);
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setEnabled(static_cast<bool>(onTap));
    // Spliced in right before the background rule in both style sheets, so it must end with a
    // semicolon. The four values go in through one multi-argument arg() call, which never rescans
    // inserted text for place markers.
    const QString base = QStringLiteral(
        "font-family:Inter;font-size:13px;font-weight:600;border-radius:15px;"
        "padding:6px 14px;");
    if (emphasised)
        b->setStyleSheet(
            QStringLiteral("QToolButton{%1background:%2;color:#0A3A2A;border:1px solid %2;}"
                           "QToolButton:disabled{background:%3;color:%4;border-color:%3;}")
                .arg(base, kGood.name(), libraryCss(palette.sunken), libraryCss(palette.inkMuted)));
    else
        b->setStyleSheet(
            QStringLiteral("QToolButton{%1background:transparent;color:%2;border:1px solid %3;}"
                           "QToolButton:disabled{color:%4;}")
                .arg(base, libraryCss(palette.ink), libraryCss(palette.line), libraryCss(palette.inkMuted)));
    // The lambda keeps its own copy of onTap, since the reference parameter may be gone by the
    // time of a click.
    if (onTap) QObject::connect(b, &QToolButton::clicked, b, [onTap] { onTap(); });
    return b;
}

}  // namespace

// Joins all but the last word with commas and leaves the final conjunction to the catalogue:
// think, three, things becomes the arguments "think, three" and "things". One word comes back as
// it is, and an empty list gives an empty string, because value(0) tolerates a missing index where
// last() would not.
QString joinDrillWords(const AppLocalizations& t, const QStringList& words) {
    if (words.size() <= 1) return words.value(0);
    return t.drillWordsAnd(QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")),
                           words.last());
}

// Counts rows, not distinct words, so a word with two slipped rows adds two here although the
// description names it once. The empty case has to be tested first: with no rows nothing has
// slipped, and the text would otherwise claim a clean take.
QString heroScoreHeadline(const AppLocalizations& t, const QString& phoneme, const QList<DrillScoreRow>& rows,
                          const PronunciationScoreThresholds& thresholds) {
    const qsizetype n = rows.size();
    if (n == 0) return t.drillHeadlineNone(phoneme);
    const qsizetype slipped = std::count_if(
        rows.begin(), rows.end(), [&](const DrillScoreRow& r) { return !isGood(r.score, thresholds); });
    if (slipped > 0) return t.drillHeadlineSlipped(slipped, n, phoneme);
    return t.drillHeadlineClean(phoneme);
}

QString heroScoreDescription(const AppLocalizations& t, const QString& phoneme,
                             const QList<DrillScoreRow>& rows,
                             const PronunciationScoreThresholds& thresholds) {
    // A word left out was not said badly: it is told as left out and gets no tongue instruction;
    // the words said are judged on their own, each named once.
    const auto wordsWhere = [&](const auto& keep) {
        // Words keep the order of their first matching row. Duplicates are dropped within one list
        // only, so a word with both a left-out row and a said row can appear in both lists.
        QStringList words;
        for (const DrillScoreRow& r : rows)
            if (keep(r) && !words.contains(r.word)) words << r.word;
        return words;
    };
    const QStringList leftOut = wordsWhere([](const DrillScoreRow& r) { return r.leftOut(); });
    const auto saidAtOrBelow = [&](int limit) {
        return wordsWhere([&](const DrillScoreRow& r) { return !r.leftOut() && r.score <= limit; });
    };
    QString said;
    // Only the more serious group is told. If the floor were 40 and the ceiling 60, said words
    // scoring 35 and 55 would give the "back" sentence naming just the first; the second is named
    // only when no said word is at 40 or below. Both limits are inclusive.
    if (const QStringList back = saidAtOrBelow(thresholds.wrongSoundCapFloor); !back.isEmpty())
        said = t.drillDescriptionBack(joinDrillWords(t, back));
    else if (const QStringList soft = saidAtOrBelow(thresholds.evidenceCapCeiling); !soft.isEmpty())
        said = t.drillDescriptionSoft(joinDrillWords(t, soft));
    if (leftOut.isEmpty()) return said.isEmpty() ? t.drillDescriptionLanded(phoneme) : said;
    const QString told = t.drillDescriptionLeftOut(joinDrillWords(t, leftOut));
    // Left-out words come first, then the advice on the words that were said. When nothing said
    // needs advice, the left-out sentence stands alone and the landed praise is not added.
    return said.isEmpty() ? told : told + QLatin1Char(' ') + said;
}

// Shared by the hero card's constructor, which takes the ink, and its paintEvent, which takes fill
// and outline. The tint is mixed against the current surface colour, so the same score gives a
// different fill in another theme.
HeroScorePalette heroScorePalette(std::optional<int> score, const PronunciationScoreThresholds& thresholds,
                                  const LibraryPalette& palette) {
    const PhonemeVisual visual = phonemeVisualForScore(score, thresholds);
    return {QColor::fromRgba(phonemeVisualTint(visual, palette.surface.rgba(), palette.isDark())),
            palette.ink, bandColor(visual)};
}

// Takes the first three slips in row order, not the three worst. The comparison is strict: a score
// equal to kPairSlipBelow is no slip.
QList<DrillScoreRow> pairSlipRows(const QList<DrillScoreRow>& rows) {
    QList<DrillScoreRow> slips;
    for (const DrillScoreRow& r : rows) {
        if (slips.size() == 3) break;
        if (r.score < kPairSlipBelow) slips.append(r);
    }
    return slips;
}

// Uses the same cut-off as pairSlipRows but without its limit of three, so with five slips the
// errors button says five while three chips are shown. Change the two conditions together.
int pairErrorCount(const QList<DrillScoreRow>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const DrillScoreRow& r) { return r.score < kPairSlipBelow; }));
}

bool pairSlipIsOff(int score) {
    return score < kPairOffBelow;
}

// A NaN width fails every comparison and would fall to the stacked form, hence the explicit test;
// non-finite widths count as wide. The boundary itself is side by side.
bool exerciseResultsSideBySide(double w) {
    return !std::isfinite(w) || w >= ExerciseResultsPanel::kSideBySideFrom;
}

// --- hero --------------------------------------------------------------------------------------------

HeroScoreCard::HeroScoreCard(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-hero-score"));
    const LibraryPalette& palette = LibraryPalette::of(parent ? parent : this);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const HeroScorePalette colors = heroScorePalette(config_.score, config_.policy.thresholds, palette);
    main_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    main_->setContentsMargins(22, 18, 22, 18);
    main_->setSpacing(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    main_->addLayout(row, 1);
    // A missing score shows a dash, which keeps it distinct from a real score of 0.
    auto* score = cardLabel(config_.score ? QString::number(*config_.score) : QStringLiteral("—"),
                            QStringLiteral("color:%1;font-family:Inter;font-size:52px;font-weight:800;")
                                .arg(libraryCss(colors.ink)),
                            this);
    // resizeEvent finds the label by this name and uses the result without a null check, so the
    // two strings must stay identical.
    score->setObjectName(QStringLiteral("drill-hero-score-value"));
    row->addWidget(score, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* headline = cardLabel(heroScoreHeadline(t, config_.phoneme, config_.rows, config_.policy.thresholds),
                               QStringLiteral("color:%1;font-family:Inter;font-size:18px;font-weight:700;")
                                   .arg(libraryCss(colors.ink)),
                               this);
    headline->setObjectName(QStringLiteral("drill-hero-headline"));
    headline->setWordWrap(true);
    col->addWidget(headline);
    auto* description = cardLabel(
        heroScoreDescription(t, config_.phoneme, config_.rows, config_.policy.thresholds),
        QStringLiteral("color:%1;font-family:Inter;font-size:14px;").arg(libraryCss(palette.inkSoft)), this);
    description->setObjectName(QStringLiteral("drill-hero-description"));
    description->setWordWrap(true);
    col->addWidget(description);
    row->addLayout(col, 1);
    tileRow_ = new QWidget(this);
    auto* tiles = new QHBoxLayout(tileRow_);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(4);
    // At most six tiles, in row order; mid() simply returns fewer when there are fewer rows. The
    // headline and description still work from the full list.
    for (const DrillScoreRow& r : config_.rows.mid(0, 6)) {
        tiles->addWidget(new viz::Phoneme(r.phoneme, tileKind(r.kind), 28, tileRow_));
        ++tiles_;
    }
    // Keeps the tiles packed to the left when the row is stacked under the words and gets the full
    // width.
    tiles->addStretch(1);
    main_->addWidget(tileRow_, 0, Qt::AlignVCenter);
}

// The tiles go under the words once beside them they would squeeze the words to a sliver.
void HeroScoreCard::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Least width left for the headline and description. The literal 18 in the sum is the spacing
    // set in the constructor between score and words. With tiles 188 wide and a score 60 wide, the
    // sum is 44 + 14 + 188 + 60 + 18 + 220 = 544: at 544 the tiles stay beside, at 543 they drop
    // below.
    const int minWords = 220;
    const QMargins m = main_->contentsMargins();
    const int beside = m.left() + m.right() + main_->spacing() + tileRow_->sizeHint().width() +
                       findChild<QWidget*>(QStringLiteral("drill-hero-score-value"))->sizeHint().width() +
                       18 + minWords;
    const auto direction = width() < beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // The choice rests on the width and on size hints that the direction does not alter, so it
    // cannot flip back and forth. Returning here also spares a new layout pass on every resize
    // step.
    if (main_->direction() == direction) return;
    main_->setDirection(direction);
    updateGeometry();
}

void HeroScoreCard::paintEvent(QPaintEvent*) {
    const HeroScorePalette colors =
        heroScorePalette(config_.score, config_.policy.thresholds, LibraryPalette::of(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half of the 1.5 px pen, so the outline is not clipped at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    p.fillPath(path, colors.fill);
    p.setPen(QPen(colors.outline, 1.5));
    p.drawPath(path);
}

// --- the pair ----------------------------------------------------------------------------------------

// The legend takes a line of its own once the caption beside it would be cut.
void TargetVsYouPair::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const QMargins m = layout()->contentsMargins();
    const QFontMetrics metrics = caption_->fontMetrics();
    // Measured from the full captionText_, never from what the label shows now; otherwise an
    // elided caption would seem to fit and the layout would swing back. With a 300 px caption, a
    // 200 px legend, margins of 36 and spacing of 8, the header stacks below 546. At 500 the
    // caption still fits whole in its 464 of room; at 320 only 284 remain and it is elided to 282.
    const int oneLine = metrics.horizontalAdvance(captionText_) + 2;
    const int beside = m.left() + m.right() + oneLine + header_->spacing() + legend_->sizeHint().width();
    const auto direction = width() < beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Alone on its line a caption wider than the card ends in "…", said whole in its tooltip.
    const int room = width() - m.left() - m.right();
    const QString shown = direction == QBoxLayout::TopToBottom && oneLine > room
                              ? TvText::elidedAtWord(metrics, captionText_, room - 2)
                              : captionText_;
    // Done before the direction check below, because a card that is already stacked still needs a
    // new elision as it narrows or widens. The comparison avoids needless relayouts from setting
    // the same text.
    if (caption_->text() != shown) {
        caption_->setText(shown);
        caption_->setToolTip(shown == captionText_ ? QString() : captionText_);
    }
    if (header_->direction() == direction) return;
    header_->setDirection(direction);
    // The card's own layout keeps what it measured of the header until told.
    layout()->invalidate();
    updateGeometry();
}

// Stacks header, target lane, learner lane, slip chips and play strip in one column. A lane that
// cannot be built is replaced by an unavailable label, so the column keeps its order whatever the
// config lacks.
TargetVsYouPair::TargetVsYouPair(TargetVsYouConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-target-vs-you"));
    QWidget* scope = parent ? parent : this;
    const AppLocalizations& t = AppLocalizations::of(scope);
    const LibraryPalette& palette = LibraryPalette::of(scope);
    const QList<DrillScoreRow>& rows = config_.scoreModel.rows;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    header_ = new QBoxLayout(QBoxLayout::LeftToRight);
    header_->setSpacing(8);
    caption_ = new ExerciseEyebrow(t.drillPairCaption(), this, false);
    // Read back from the label rather than from the catalogue, so that resizeEvent measures the
    // text in the form the label holds.
    captionText_ = caption_->text();
    header_->addWidget(caption_, 1);
    const QString legendCss =
        QStringLiteral("color:%1;font-family:Inter;font-size:11px;").arg(libraryCss(palette.inkMuted));
    const std::tuple<QColor, bool, QString> legend[] = {{palette.inkMuted, true, t.drillLegendTarget()},
                                                        {kGoodDark, false, t.drillLegendYours()},
                                                        {kOff, false, t.drillLegendSlip()}};
    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("drill-pair-legend"));
    auto* legendRow = new QHBoxLayout(legend_);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(8);
    for (const auto& [colour, dashed, label] : legend) {
        legendRow->addWidget(new LegendDot(colour, dashed, legend_));
        legendRow->addWidget(cardLabel(label, legendCss, legend_));
    }
    header_->addWidget(legend_, 0, Qt::AlignLeft);
    column->addLayout(header_);

    // The sound to focus on is that of the first scored row, or else the label of the first
    // expected segment. With neither, it stays unset instead of becoming an empty string.
    std::optional<QString> focus;
    if (!rows.isEmpty())
        focus = rows.first().phoneme;
    else if (!config_.scoreModel.expectedSegs.empty())
        focus = config_.scoreModel.expectedSegs.front().label;
    if (config_.synthesizer) {
        reference_ = new ReferenceWordWave(
            {.word = config_.word,
             .ipa = config_.ipa,
             .locale = config_.language,
             .renderText = config_.speechText.isEmpty() ? std::optional<QString>{}
                                                        : std::optional<QString>{config_.speechText},
             .semanticKey = config_.semanticKey,
             .focusPhoneme = focus,
             .height = 132,
             .synthesizer = config_.synthesizer,
             .host = config_.targetPlayer},
            this);
        reference_->setObjectName(QStringLiteral("drill-pair-target-lane"));
        column->addWidget(reference_);
    } else {
        column->addWidget(drillLaneUnavailable(t.wordCoachNative(), this));
    }

    const QString you = t.waveformYou();
    // Without a recorded take there is nothing to play or draw, so learner_ is created only in the
    // other branch; code that uses it must allow for that.
    if (!config_.takeAudioPath) {
        QLabel* unavailable = drillLaneUnavailable(you, this);
        unavailable->setObjectName(QStringLiteral("drill-pair-you-unavailable"));
        column->addWidget(unavailable);
    } else {
        WaveformHostConfig c;
        c.segments = config_.scoreModel.userSegs;
        c.duration = config_.takeDuration;
        c.wavPath = config_.takeAudioPath;
        c.player = config_.takePlayer;
        c.density = viz::ChromeDensity::micro;
        c.presentation = viz::WaveformPresentation::detailed;
        c.laneLabel = you;
        c.showPitch = false;
        c.labels.restartTooltip = t.wordCoachRestartWord();
        c.labels.cycleTooltip = t.wordCoachPlayWord();
        learner_ = new WaveformReviewWithEnvelope(std::move(c), this);
        learner_->setObjectName(QStringLiteral("drill-pair-you-lane"));
        column->addWidget(learner_);
    }

    const QList<DrillScoreRow> slips = pairSlipRows(rows);
    // Skipped when there are no slips, as an empty row would still take up the column's spacing.
    // The equal stretch of 1 lets one, two or three chips share the full width evenly.
    if (!slips.isEmpty()) {
        auto* slipRow = new QHBoxLayout;
        slipRow->setSpacing(8);
        for (int i = 0; i < slips.size(); ++i) {
            auto* chip = new PerErrorChip(slips[i], this);
            chip->setObjectName(QStringLiteral("drill-pair-slip-%1").arg(i));
            slipRow->addWidget(chip, 1);
        }
        column->addLayout(slipRow);
    }

    auto* strip = new QHBoxLayout;
    strip->setSpacing(8);
    chips_ << playChip(t.drillPlayTarget(), false, config_.onPlayTarget, QStringLiteral("drill-play-target"),
                       palette, this)
           << playChip(t.drillPlayYours(), false, config_.onPlayYours, QStringLiteral("drill-play-yours"),
                       palette, this)
           << playChip(QStringLiteral("▶ A↔B"), true, config_.onPlayYours, QStringLiteral("drill-play-ab"),
                       palette, this)
           << playChip(t.drillPlayErrors(pairErrorCount(rows)), false, config_.onPlayErrors,
                       QStringLiteral("drill-play-errors"), palette, this);
    for (QAbstractButton* chip : chips_) strip->addWidget(chip);
    strip->addStretch(1);
    column->addLayout(strip);
}

void TargetVsYouPair::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, palette.surface);
    p.setPen(QPen(palette.line, 1));
    p.drawPath(path);
}

// --- results panel -----------------------------------------------------------------------------------

ExerciseResultsPanel::ExerciseResultsPanel(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exercise-results-panel"));
    // The arrangement follows the width the panel is given, never the side-by-side minimum.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A copy, taken on purpose before config.pair is moved into the pair below: the scoreboard on
    // the right still reads the rows after that move.
    const DrillScoreModel model = config.pair.scoreModel;
    left_ = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left_);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(16);
    leftColumn->addWidget(new HeroScoreCard(
        {.score = model.overall, .phoneme = config.phoneme, .rows = model.rows, .policy = config.policy},
        left_));
    pair_ = new TargetVsYouPair(std::move(config.pair), left_);
    leftColumn->addWidget(pair_);
    leftColumn->addStretch(1);

    right_ = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(16);
    auto* boardBody = new QWidget(right_);
    auto* boardColumn = new QVBoxLayout(boardBody);
    boardColumn->setContentsMargins(0, 0, 0, 0);
    boardColumn->setSpacing(12);
    boardColumn->addWidget(new ExerciseEyebrow(config.scoreboardCaption, boardBody));
    boardColumn->addWidget(new PerPhonemeScoreboard(
        {.rows = model.rows, .policy = config.policy, .onTapRow = config.onTapRow}, right_));
    rightColumn->addWidget(new ExerciseCard(boardBody, {18, 18, 18, 18}, right_));
    // Optional. Adding it to the layout reparents it to right_, so the panel takes over its
    // ownership.
    if (config.trailing) rightColumn->addWidget(config.trailing);
    rightColumn->addStretch(1);

    // Starts in the side-by-side form. arrange() does nothing when the wanted form equals
    // sideBySide_, so what is built here must match that field's initial value, or the first
    // resize could leave the wrong arrangement in place.
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(20);
    row_->addWidget(left_, 5);
    row_->addWidget(right_, 0);
    // Side by side, the right column is pinned and the left one takes the rest: a 900 px panel
    // leaves 900 − 320 − 20 = 560 for the left.
    right_->setFixedWidth(320);
}

void ExerciseResultsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Switches form only when the width crosses the boundary. Direction, spacing, width limits and
// stretch belong together, so a change to one form needs its counterpart in the other and in the
// constructor.
void ExerciseResultsPanel::arrange(int width) {
    const bool side = exerciseResultsSideBySide(width);
    if (side == sideBySide_) return;
    sideBySide_ = side;
    row_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row_->setSpacing(side ? 20 : 16);
    if (side) {
        right_->setFixedWidth(320);
    } else {
        // setFixedWidth() set both the minimum and the maximum, so both must be released; lifting
        // only one would still hold the stacked column at 320 as a lower or upper limit.
        right_->setMinimumWidth(0);
        right_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Stretch acts along the current direction. Kept at 5 when stacked, it would hand spare height
    // to the left column and push the scoreboard down.
    row_->setStretch(0, side ? 5 : 0);
}

}  // namespace tarvello::app
