/*
 * Checks the path from raw pitch to the intonation view: frequencies and word alignments become
 * word marks, the marks decide between a word-anchored band and a chart, and neighbouring marks
 * are joined by bridges. Further tests cover link arcs, prosody cues and tone texts, comparing
 * exact geometry, colours and English wording. The helpers build small inputs by hand, with pitch
 * given in semitones so that the expected levels can be read straight from the test. The
 * localisation object is the one thing shared between tests, and they only read it.
 */
#include "widgets/review/intonation_review.hpp"

#include <QApplication>

#include <cmath>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "widgets/review/prosody_drawing.hpp"

namespace tarvello::app {
namespace {

using M = IntonationDisplayMode;

// The static keeps the texts alive until the program ends, so the returned reference stays valid
// across tests and the lookup runs once.
const AppLocalizations& en() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// Times are in milliseconds. Several tests rely on the end being exclusive: with a 10 ms hop, 0 to
// 30 covers frames 0, 1 and 2, and frame 3 belongs to the next span.
PhonemeAlignment span(int word, int start, int end) {
    PhonemeAlignment a;
    a.wordIndex = word;
    a.startMs = start;
    a.endMs = end;
    return a;
}

// 100 Hz is the median; each frame of 10 ms.
QList<double> hz(std::initializer_list<double> semitones) {
    QList<double> out;
    // Twelve semitones double the frequency: 0 gives 100 Hz and 12 gives 200 Hz. NaN becomes 0,
    // the value that marks an unvoiced frame.
    for (double s : semitones) out << (std::isnan(s) ? 0.0 : 100.0 * std::pow(2.0, s / 12.0));
    return out;
}

TEST(IntonationModes, WireNamesSwitchAndOptions) {
    struct Row {
        const char* wire;
        M mode;
    };
    // Names match by exact case. Pattern7 with a capital is as unknown as the empty name, and both
    // fall back to stylized.
    for (const Row& r : {Row{"wave", M::wave}, Row{"pattern7", M::pattern7}, Row{"Pattern7", M::stylized},
                         Row{"", M::stylized}, Row{"hat", M::hat}, Row{"off", M::off}}) {
        EXPECT_EQ(intonationDisplayModeFromWire(QString::fromLatin1(r.wire)), r.mode) << r.wire;
    }
    // Switching on keeps a mode that can be shown with the text, such as dots, but replaces off by
    // pattern7 and wave by continuous.
    EXPECT_EQ(intonationModeForSwitch(M::off, true), M::pattern7);
    EXPECT_EQ(intonationModeForSwitch(M::dots, true), M::dots);
    EXPECT_EQ(intonationModeForSwitch(M::wave, true), M::continuous);
    EXPECT_EQ(intonationModeForSwitch(M::hat, false), M::off);
    // Switching off does not remember the earlier mode: hat goes to off and comes back as
    // pattern7.
    EXPECT_EQ(intonationModeForSwitch(intonationModeForSwitch(M::hat, false), true), M::pattern7);
    EXPECT_FALSE(isTextAnchored(M::contour));
    EXPECT_TRUE(isTextAnchored(M::continuous));

    const auto options = intonationDisplayOptions(en());
    // The size must hold before front and back are read, hence the ASSERT. The default of the
    // switch, pattern7, leads the list and off closes it.
    ASSERT_EQ(options.size(), 8);
    EXPECT_EQ(options.front().value, M::pattern7);
    EXPECT_EQ(options.front().label, QStringLiteral("Melody + emphasis"));
    EXPECT_EQ(options.back().value, M::off);
    EXPECT_EQ(options.back().hint, QStringLiteral("Hide the intonation view."));
}

TEST(IntonationWordMarks, SentenceEnds) {
    struct Row {
        const char* word;
        bool ends;
    };
    // Trailing spaces, closing brackets and curly quotes after the mark are looked through, but a
    // straight apostrophe is not, so the last row is false. A dot inside a word, as in e.g, does
    // not count either.
    const Row rows[] = {{"end.", true},  {"really?", true}, {"wow!", true},     {"…", true},
                        {"well…", true}, {"(yes.)", true},  {"“done.”", true},  {"好。", true},
                        {"吗？", true},  {"   ", false},    {"", false},        {"so,", false},
                        {"e.g", false},  {"done.  ", true}, {"quoted.'", false}};
    for (const Row& r : rows) EXPECT_EQ(wordEndsSentence(QString::fromUtf8(r.word)), r.ends) << r.word;
}

TEST(IntonationWordMarks, LevelsProminenceAndSentences) {
    // Word 0: frames 0..2 rising, word 1 frames 3..5 falling and ending the sentence,
    // word 2 (second sentence) frames 6..8, word 3 aligned with start == end only.
    const QList<double> f0 = hz({-2, 0, 2, 4, 1, -1, 0, 0, 0});
    const QStringList words{"one", "two.", "three?", "four"};
    // The last span starts and ends at 90 ms. It names word 3 but covers no frame, which is how a
    // word can be listed and still count as unaligned.
    const QList<PhonemeAlignment> al{span(0, 0, 30), span(1, 30, 60), span(2, 60, 90), span(3, 90, 90)};
    const auto marks = buildIntonationWordMarks(al, f0, 10, words);
    ASSERT_EQ(marks.size(), 4);
    // Start and end are the first and last voiced frames of the word in time order, not its lowest
    // and highest: word 0 holds -2, 0, 2, and word 1 would end at -1 although it peaks at 4.
    EXPECT_NEAR(*marks[0].startSemitones, -2, 1e-9);
    EXPECT_NEAR(*marks[0].endSemitones, 2, 1e-9);
    EXPECT_NEAR(*marks[0].medianSemitones, 0, 1e-9);
    EXPECT_NEAR(*marks[1].peakSemitones, 4, 1e-9);
    EXPECT_EQ(marks[0].sentenceIndex, 0);
    EXPECT_FALSE(marks[0].endsSentence);
    EXPECT_TRUE(marks[1].endsSentence);
    // The index advances after the word that ends a sentence, so two. still belongs to sentence 0
    // and three? opens sentence 1.
    EXPECT_EQ(marks[2].sentenceIndex, 1);
    EXPECT_TRUE(marks[2].endsSentence);
    // Raw prominence: word 0 = 2 + 4 = 6, word 1 = 4 + 5 = 9 (the sentence's).
    EXPECT_NEAR(marks[0].prominence, 6.0 / 9.0, 1e-9);
    // In those sums the first term is the word's peak and the second its range: 2 and -2 to 2 for
    // word 0, 4 and 4 down to -1 for word 1. Dividing by the sentence's largest sum makes its
    // strongest word exactly 1.
    EXPECT_DOUBLE_EQ(marks[1].prominence, 1.0);
    EXPECT_TRUE(marks[1].isPeak);
    EXPECT_FALSE(marks[0].isPeak);
    // A flat sentence at the median has no prominence.
    EXPECT_DOUBLE_EQ(marks[2].prominence, 0.0);
    // The largest sum is 0 in this sentence, so the division has to be avoided, and the sentence
    // still gets a peak word.
    EXPECT_TRUE(marks[2].isPeak);
    // A word whose alignments are all empty: no span, no levels.
    EXPECT_FALSE(marks[3].aligned);
    EXPECT_FALSE(marks[3].medianSemitones.has_value());
    // The unaligned word is still counted in the text: three? closed sentence 1, so four starts
    // sentence 2.
    EXPECT_EQ(marks[3].sentenceIndex, 2);
}

TEST(IntonationWordMarks, TiesEdgesAndFallbacks) {
    const QStringList words{"a", "b"};
    // Equal peaks: the first is the sentence peak.
    const auto tie = buildIntonationWordMarks({span(0, 0, 20), span(1, 20, 40)}, hz({3, 3, 3, 3}), 10, words);
    // Both words have identical frames, so order alone decides; two peaks in one sentence would
    // break the rule of a single peak.
    ASSERT_EQ(tie.size(), 2);
    EXPECT_TRUE(tie[0].isPeak);
    EXPECT_FALSE(tie[1].isPeak);
    // Two frames suffice; one does not; nor does a hop of 0 or no alignment.
    EXPECT_EQ(buildIntonationWordMarks({span(0, 0, 20)}, hz({1, 2}), 10, words).size(), 2);
    EXPECT_TRUE(buildIntonationWordMarks({span(0, 0, 20)}, hz({1}), 10, words).isEmpty());
    EXPECT_TRUE(buildIntonationWordMarks({span(0, 0, 20)}, hz({1, 2}), 0, words).isEmpty());
    EXPECT_TRUE(buildIntonationWordMarks({}, hz({1, 2}), 10, words).isEmpty());
    // Word 5 does not exist in a list of two, so its span is dropped, and with no usable span left
    // the result is empty.
    EXPECT_TRUE(buildIntonationWordMarks({span(5, 0, 20)}, hz({1, 2}), 10, words).isEmpty());
    // No voiced frame inside any span: bare marks.
    const auto bare = buildIntonationWordMarks({span(1, 0, 20)}, {0, 0, 120, 130}, 10, words);
    // There is one mark per word whatever was aligned. Word 1 spans frames 0 and 1, both unvoiced,
    // and the voiced 120 and 130 lie after its end.
    ASSERT_EQ(bare.size(), 2);
    EXPECT_TRUE(bare[1].aligned);
    EXPECT_FALSE(bare[1].medianSemitones.has_value());
    EXPECT_FALSE(bare[0].aligned);
}

TEST(IntonationPanelPlan, ChartFallbackLabelsAndEnvelope) {
    const QStringList words{"a", "b"};
    const QList<PhonemeAlignment> al{span(0, 0, 20), span(1, 20, 40)};
    const QList<double> f0 = hz({1, 2, 3, 4});
    const auto marks = planIntonationPanel(M::arrows, false, al, f0, 10, words);
    EXPECT_EQ(marks.rendering, IntonationRendering::marks);
    // The band height depends on the mode: hat needs 52 where arrows take 30.
    EXPECT_EQ(marks.bandHeight, 30);
    EXPECT_EQ(planIntonationPanel(M::hat, false, al, f0, 10, words).bandHeight, 52);
    // Word-anchored without pitch in any word: the chart.
    const auto fallback =
        planIntonationPanel(M::pattern7, false, {span(0, 0, 20)}, {0, 0, 150, 160}, 10, words);
    // The only span covers the two unvoiced frames, so no word has a level to anchor to although
    // the take does hold pitch.
    EXPECT_EQ(fallback.rendering, IntonationRendering::chart);
    EXPECT_EQ(fallback.chart.height, 200);
    ASSERT_TRUE(fallback.chart.labels.has_value());
    ASSERT_EQ(fallback.chart.labels->size(), 1u);
    // Four frames of 10 ms make a 40 ms take. The word runs from 0 to 20 ms, its centre is 10 ms,
    // and 10 / 40 = 0.25. Word b has no alignment and so gets no label.
    EXPECT_DOUBLE_EQ(fallback.chart.labels->front().position, 0.25);
    EXPECT_TRUE(fallback.chart.labels->front().emphasised);
    EXPECT_TRUE(fallback.chart.envelope.empty());
    const auto wave = planIntonationPanel(M::wave, true, al, f0, 10, words);
    EXPECT_EQ(wave.rendering, IntonationRendering::chart);
    // A chart that was asked for is 132 high and carries an envelope, while the fallback chart
    // above is 200 high, has labels and leaves the envelope empty.
    EXPECT_EQ(wave.chart.height, 132);
    EXPECT_FALSE(wave.chart.labels.has_value());
    EXPECT_EQ(wave.chart.envelope.size(), 96u);
    EXPECT_EQ(planIntonationPanel(M::off, false, al, f0, 10, words).rendering, IntonationRendering::off);

    const auto samples = intonationChartSamples(f0);
    ASSERT_EQ(samples.size(), 4u);
    // Times are spread from 0 to 1 over the samples, so the last of four is exactly 1. A single
    // sample has no interval to divide by and sits at 0.
    EXPECT_DOUBLE_EQ(samples[3].t, 1.0);
    EXPECT_DOUBLE_EQ(intonationChartSamples({200}).front().t, 0.0);
    const auto env = voicedEnvelope({0, 100});
    // The two frames are resampled to 96 points that keep both ends: unvoiced 0 first, voiced 1
    // last. One frame cannot be resampled and gives no envelope.
    ASSERT_EQ(env.size(), 96u);
    EXPECT_DOUBLE_EQ(env.front(), 0.0);
    EXPECT_DOUBLE_EQ(env.back(), 1.0);
    EXPECT_TRUE(voicedEnvelope({100}).empty());
}

TEST(IntonationPanelTexts, UnavailableTerminalAndExpected) {
    ProsodyAnalysis a;
    // An empty result means there is nothing to excuse and the view can be shown. It takes both an
    // analysis without a reason and some pitch; lacking either gives the general notice.
    EXPECT_EQ(intonationUnavailableNotice(en(), a, {100}), std::nullopt);
    EXPECT_EQ(intonationUnavailableNotice(en(), a, {}), en().intonationUnavailable());
    EXPECT_EQ(intonationUnavailableNotice(en(), std::nullopt, {100}), en().intonationUnavailable());
    // A stated reason wins even though pitch is present, and it brings its own wording instead of
    // the general notice.
    a.unavailableReason = ProsodyUnavailableReason::tooShort;
    EXPECT_EQ(intonationUnavailableNotice(en(), a, {100}),
              QStringLiteral("This take is too short to look at pitch."));
    EXPECT_EQ(intonationTerminalCopy(en(), TerminalMovement::unavailable), std::nullopt);
    EXPECT_EQ(intonationTerminalCopy(en(), TerminalMovement::rising),
              QStringLiteral("Your pitch rose at the end of this take."));
    EXPECT_EQ(intonationExpectedCopy(en(), std::nullopt), std::nullopt);
    EXPECT_TRUE(
        intonationExpectedCopy(en(), IntonationIntent::question)->startsWith(u"This prompt is a question"));
}

// ---- bridges, links, ribbon, arrows and cue texts ---------------------------------------

viz::IntonationWordMark mark(std::optional<double> start, std::optional<double> end,
                             std::optional<double> centre, int sentence = 0, bool ends = false) {
    // The peak, the prominence and the peak flag keep their defaults, since the bridge tests
    // depend on levels, sentence and alignment.
    viz::IntonationWordMark m;
    m.startSemitones = start;
    m.endSemitones = end;
    m.medianSemitones = centre;
    m.sentenceIndex = sentence;
    m.endsSentence = ends;
    m.aligned = true;
    return m;
}

TEST(IntonationBridges, LevelsInsetsAndRules) {
    // Half of the 30 px band less a 1 px margin leaves 14 px for 7 semitones, so y = 15 - 2 ×
    // level. Levels beyond 7 either way are held at the margin: 12 lands on 1 and -9 on 29.
    EXPECT_DOUBLE_EQ(intonationLevelY(0, 30), 15);
    EXPECT_DOUBLE_EQ(intonationLevelY(7, 30), 1);
    EXPECT_DOUBLE_EQ(intonationLevelY(-7, 30), 29);
    EXPECT_DOUBLE_EQ(intonationLevelY(12, 30), 1);
    EXPECT_DOUBLE_EQ(intonationLevelY(-9, 30), 29);

    // The values are left, top, width, height and text width. The text is centred in its column,
    // so a's text runs from 10 to 110 and b's from 136 to 176.
    const WordColumn a{0, 0, 120, 60, 100};
    const WordColumn b{126, 0, 60, 60, 40};
    const auto ma = mark(0, 7, 1);
    const auto mb = mark(-7, 0, std::nullopt);
    // pattern7 joins the end level of the first word, 7, to the start level of the second, -7. The
    // band's top, 10, is added to both heights.
    const auto bridge = intonationBridge(M::pattern7, a, b, ma, mb, 30, 10);
    ASSERT_TRUE(bridge.has_value());
    // Inset 14 (capped) from the right of a 100-wide text centred in 120; 8.8 into b's text.
    EXPECT_DOUBLE_EQ(bridge->start.x(), 110 - 14);
    EXPECT_DOUBLE_EQ(bridge->start.y(), 10 + 1);
    // 8.8 is 22 % of b's 40 px text. The same share of a's 100 px would be 22, which is why the
    // cap of 14 applies there.
    EXPECT_DOUBLE_EQ(bridge->end.x(), 126 + 10 + 8.8);
    EXPECT_DOUBLE_EQ(bridge->end.y(), 10 + 29);

    // Hat uses the centre levels and smaller insets; b has none here.
    EXPECT_FALSE(intonationBridge(M::hat, a, b, ma, mb, 30, 0).has_value());
    // The levels are now the centres, 1 and -7. The inset of 5.6 is 14 % of b's text, and a's 14
    // is capped at 8.
    const auto hat = intonationBridge(M::hat, a, b, ma, mark(0, 0, -7), 30, 0);
    ASSERT_TRUE(hat.has_value());
    EXPECT_DOUBLE_EQ(hat->start.x(), 110 - 8);
    EXPECT_NEAR(hat->end.x(), 126 + 10 + 5.6, 1e-9);
    EXPECT_NEAR(hat->start.y(), intonationLevelY(1, 30), 1e-9);

    // A different top means the second word wrapped to the next row, where a bridge would cut
    // across the text.
    WordColumn wrapped = b;
    wrapped.top = 72;
    EXPECT_FALSE(intonationBridge(M::pattern7, a, wrapped, ma, mb, 30, 0).has_value());
    // Neither the end of a sentence nor a change of sentence index may be bridged; the two are
    // tested apart because either one alone must stop it.
    EXPECT_FALSE(intonationBridge(M::pattern7, a, b, mark(0, 1, 1, 0, true), mb, 30, 0).has_value());
    EXPECT_FALSE(intonationBridge(M::pattern7, a, b, ma, mark(0, 1, 1, 1), 30, 0).has_value());
    EXPECT_FALSE(intonationBridge(M::dots, a, b, ma, mb, 30, 0).has_value());
    EXPECT_FALSE(intonationBridge(M::continuous, a, b, std::nullopt, mb, 30, 0).has_value());
}

TEST(LinkArcs, ColoursDashesAndBlockedStroke) {
    const WordColumn a{0, 0, 100, 80, 100};
    const WordColumn b{106, 0, 50, 70, 50};
    TranscriptWordLink link;
    link.tone = TranscriptLinkTone::good;
    link.verdict = TranscriptLinkVerdict::made;
    const auto made = linkArc(link, a, b, 10);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->color, 0xFF16D488u);
    EXPECT_FALSE(made->dashed);
    EXPECT_FALSE(made->blockStroke.has_value());
    // Starts 12 % in from word a's right end, at the top of the shorter word's link band.
    EXPECT_DOUBLE_EQ(made->arc.elementAt(0).x, 88);
    // Word a is 80 high and b is 70, so the arc starts at 70 - 10 = 60, clear of the taller word's
    // lower edge.
    EXPECT_DOUBLE_EQ(made->arc.elementAt(0).y, 60);
    link.verdict = TranscriptLinkVerdict::optional;
    link.tone = TranscriptLinkTone::neutral;
    EXPECT_TRUE(linkArc(link, a, b, 10)->dashed);
    EXPECT_EQ(linkArc(link, a, b, 10)->color, 0xFFB5B1A8u);
    link.verdict = TranscriptLinkVerdict::blocked;
    // The stroke that blocks a link is coloured by its tone: red for this neutral one, green once
    // the tone is good.
    EXPECT_EQ(linkArc(link, a, b, 10)->blockColor, 0xFFFF5B5Bu);
    link.tone = TranscriptLinkTone::good;
    EXPECT_EQ(linkArc(link, a, b, 10)->blockColor, 0xFF16D488u);
    // Without a link band there is no room for an arc, so nothing is returned.
    EXPECT_FALSE(linkArc(link, a, b, 0).has_value());
}

// The terminal and the observed event are deliberately different, so a text built from this cue
// shows which of the two it was taken from.
TranscriptProsodyCue reviewCue(ExpectedPitchEvent expected, ProsodyResultStatus status,
                               std::optional<ProsodyRibbonPosition> position = ProsodyRibbonPosition::end,
                               ProsodyVerdictMode verdict = ProsodyVerdictMode::compare) {
    TranscriptProsodyCue cue;
    cue.punctuation = QStringLiteral("?");
    SentenceProsodyReview r;
    r.target.sentenceIndex = 0;
    r.target.expectedEvent = expected;
    r.target.anchor = ProsodyEventAnchor::sentenceEnd;
    r.target.verdictMode = verdict;
    r.observation.terminalEvent = ObservedPitchEvent::boundaryLevel;
    r.observation.observedEvent = ObservedPitchEvent::nuclearRiseFall;
    r.status = status;
    cue.review = r;
    cue.position = position;
    return cue;
}

TEST(ProsodyCues, ArrowRuleRibbonAndColours) {
    using E = ExpectedPitchEvent;
    using S = ProsodyResultStatus;
    using P = ProsodyRibbonPosition;
    // An arrow needs four things together: the flag, the compare mode, a boundary rise or fall,
    // and a place where the ribbon ends. The end, a single segment and no position at all qualify;
    // the middle does not.
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::boundaryRise, S::match), true), QStringLiteral("↗"));
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::boundaryFall, S::match, P::single), true), QStringLiteral("↘"));
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::boundaryFall, S::match, std::nullopt), true),
              QStringLiteral("↘"));
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::boundaryRise, S::match), false), std::nullopt);
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::boundaryRise, S::match, P::middle), true), std::nullopt);
    EXPECT_EQ(
        prosodyTargetArrow(reviewCue(E::boundaryRise, S::match, P::end, ProsodyVerdictMode::observe), true),
        std::nullopt);
    EXPECT_EQ(prosodyTargetArrow(reviewCue(E::nuclearRiseFall, S::match), true), std::nullopt);
    EXPECT_EQ(prosodyTargetArrow(std::nullopt, true), std::nullopt);

    EXPECT_EQ(prosodyResultColor(S::partialMatch), 0xFFF0B429u);
    EXPECT_EQ(prosodyResultColor(S::observeOnly), 0xFFB5B1A8u);
    EXPECT_EQ(prosodyResultColor(std::nullopt), std::nullopt);

    // Without a status the segment is dashed, thinner and translucent, and a width of 5 is raised
    // to 8 so that it stays visible.
    const auto grey = ribbonSegmentSpec(P::start, std::nullopt, 5);
    EXPECT_TRUE(grey.dashed);
    EXPECT_EQ(grey.width, 8);
    EXPECT_EQ(grey.height, 3);
    // QColor::rgb leaves the alpha out, so the colour is compared exactly here and the alpha
    // separately with a tolerance.
    EXPECT_EQ(grey.color.rgb(), QColor::fromRgba(0xFFB5B1A8).rgb());
    EXPECT_NEAR(grey.color.alphaF(), 0.48, 0.01);
    EXPECT_EQ(grey.key, QStringLiteral("prosody-ribbon-start"));
    const auto solid = ribbonSegmentSpec(P::end, S::needsWork, 40);
    EXPECT_FALSE(solid.dashed);
    EXPECT_EQ(solid.height, 4);
    EXPECT_EQ(solid.width, 40);
}

TEST(ProsodyCues, TooltipAndDialogTexts) {
    TranscriptProsodyCue pause;
    pause.punctuation = QStringLiteral(",");
    // A cue without a review is treated as a pause. An unmeasured pause shows a dash, so it cannot
    // be mistaken for one of 0 ms.
    EXPECT_EQ(prosodyCueTooltip(pause, en()), QStringLiteral("Expected: Pause\nObserved: —"));
    pause.pauseMs = 420;
    EXPECT_EQ(prosodyCueTooltip(pause, en()), QStringLiteral("Expected: Pause\nObserved: 420 ms"));
    EXPECT_EQ(prosodyCueTooltip(std::nullopt, en()), QString());

    using E = ExpectedPitchEvent;
    using S = ProsodyResultStatus;
    // Sentence index 0 is shown as Sentence 1.
    EXPECT_EQ(
        prosodyCueTooltip(reviewCue(E::boundaryRise, S::needsWork), en()),
        QStringLiteral("Sentence 1\nExpected: rise at this sentence boundary\nObserved: Level boundary\n"
                       "Result: Try finishing this sentence higher"));
    struct Row {
        E expected;
        S status;
        const char* observed;
        const char* result;
    };
    // Boundary expectations are answered with the terminal event, the others with the observed
    // one. A partial match replaces the advice whatever was expected, and events without advice of
    // their own share the general sentence.
    const Row rows[] = {
        {E::boundaryFall, S::needsWork, "Level boundary", "Try finishing this sentence lower"},
        {E::nuclearRiseFall, S::needsWork, "Rise–fall", "Try a rise–fall on the focused syllable"},
        {E::salientDelivery, S::needsWork, "Rise–fall", "Try the expected sentence melody"},
        {E::unknown, S::needsWork, "Rise–fall", "Try the expected sentence melody"},
        {E::boundaryRise, S::partialMatch, "Level boundary", "Shape matches · focus word is not scored"},
    };
    for (const Row& r : rows) {
        const auto cue = reviewCue(r.expected, r.status);
        EXPECT_EQ(prosodyObservedEventText(en(), *cue.review), QString::fromUtf8(r.observed));
        EXPECT_EQ(prosodyResultText(en(), *cue.review), QString::fromUtf8(r.result));
    }
}

TEST(ToneObservation, ReferenceAndSandhiTexts) {
    ToneTarget sandhi;
    sandhi.hanzi = QStringLiteral("你");
    sandhi.pinyin = QStringLiteral("ni");
    // The spoken tone decides the mark and the reference, so ni with surface tone 2 becomes ní.
    // The dictionary tone 3 survives only in the note.
    sandhi.underlyingTone = 3;
    sandhi.surfaceTone = 2;
    const auto t = toneSyllableTexts(en(), sandhi);
    EXPECT_EQ(t.pinyin, QStringLiteral("ní"));
    EXPECT_EQ(t.reference, QStringLiteral("Tone 2 (ní) · ˧˥"));
    EXPECT_EQ(t.sandhiNote, QStringLiteral("Dictionary: 3 · Here: rising"));

    ToneTarget neutral;
    neutral.pinyin = QStringLiteral("ma");
    neutral.underlyingTone = 0;
    neutral.surfaceTone = 0;
    const auto n = toneSyllableTexts(en(), neutral);
    EXPECT_EQ(n.pinyin, QStringLiteral("ma"));
    EXPECT_EQ(n.reference, QStringLiteral("neutral"));
    // Both tones are 0, so there is no change to explain and no note.
    EXPECT_FALSE(n.sandhiNote.has_value());
}

}  // namespace
}  // namespace tarvello::app
