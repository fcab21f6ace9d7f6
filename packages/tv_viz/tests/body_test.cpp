// The body's layout: band metrics, bar counts, words and their dots, phoneme labels
// that do not fit, the pitch range and contour, and the take-fitting helpers.
#include "tv_viz/viz/waveform_body.hpp"

#include "tv_design_tokens/tv_theme.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace tarvello::viz {
namespace {

using namespace std::chrono_literals;

// No widget is passed, so no theme scope is consulted. layout() uses this same palette, which lets
// the tests compare colours for equality.
WaveBodyColors lightColors() {
    return WaveBodyColors::of(nullptr);
}

// Giving a word, even an empty one, marks the segment as a word start, while leaving it out
// continues the current word. Note the order: the word comes before the expected sound here, but
// after it in PhoSeg.
PhoSeg seg(QString label, double s, double e, std::optional<QString> word = {},
           std::optional<QString> expected = {}, PhoSegKind kind = PhoSegKind::ok) {
    const bool start = word.has_value();
    return PhoSeg{std::move(label), s, e, kind, std::move(expected), std::move(word), start};
}

// Wraps the segments in a ten-second source and lays them out at the given width. The source is
// gone when this returns, so the layout the tests read must hold its own data.
WaveBodyLayout layout(std::vector<PhoSeg> segs, const WaveBodyInput& in, double width,
                      std::vector<double> env = {}, std::vector<std::optional<double>> pitch = {}) {
    WaveBodySource src(
        std::make_shared<PhonemesSource>(std::move(segs), 10s, std::move(env), std::move(pitch)));
    return layoutWaveBody(src, in, lightColors(), width);
}

// A bar takes a fixed share of its slot: 0.72 in the simple presentation (300 / 40 × 0.72 = 5.4,
// 40 / 8 × 0.72 = 3.6) and 0.62 in the full one. At 16x the slot is 640 / 355, about 1.8, and its
// share would be 1.12, so the expected 1.2 is a lower limit on the width.
TEST(BodyBars, CountAndWidthFollowZoomAndPresentation) {
    struct Case {
        bool simple;
        double width, viewEnd;
        std::size_t bars;
        double barWidth;
    };
    for (const auto& c : {Case{false, 640, 1.0 / 16, 355, 1.2}, Case{true, 300, 1, 40, 5.4},
                          Case{true, 40, 1, 8, 3.6}, Case{false, 1600, 1, 421, 1600.0 / 421 * 0.62}}) {
        WaveBodyInput in;
        in.simple = c.simple;
        // The view starts at 0, so its end alone sets the zoom: 1/16 of the take is 16x.
        in.viewEnd = c.viewEnd;
        const auto l = layout({seg("a", 0, 1)}, in, c.width, {0.5, 0.5});
        EXPECT_EQ(l.bars.size(), c.bars) << c.width;
        EXPECT_NEAR(l.barWidth, c.barWidth, 1e-9) << c.width;
    }
}

TEST(BodyBars, ColoursComeFromTheVerdictUnderTheBar) {
    WaveBodyInput in;
    in.phonemeRow = in.wordRow = false;
    const auto colors = lightColors();
    const auto l = layout({seg("a", 0, 0.3), seg("s", 0.3, 0.6, {}, {}, PhoSegKind::off),
                           seg("o", 0.6, 1, {}, {}, PhoSegKind::near)},
                          in, 400, {0.8, 0.8});
    // The first bar lies in "a" (0 to 0.3), the middle one in "s" (0.3 to 0.6) and the last in
    // "o", so each shows the colour of a different verdict.
    EXPECT_EQ(l.bars.front().color, colors.accentStrong);
    EXPECT_EQ(l.bars[l.bars.size() / 2].color, colors.danger);
    EXPECT_EQ(l.bars.back().color, colors.warning);
    // Without an envelope a silence label draws flat ticks, a vowel real bars.
    const auto synth = layout({seg("·", 0, 0.5), seg("a", 0.5, 1)}, in, 400);
    EXPECT_TRUE(synth.bars.front().tick);
    EXPECT_FALSE(synth.bars.back().tick);
}

TEST(BodyMetrics, RowsAndExpectedLineSetTheBands) {
    const std::vector<PhoSeg> segs{seg("a", 0, 0.5, QStringLiteral("hi"), QStringLiteral("e")),
                                   seg("b", 0.5, 1)};
    // The default body is 120 high. The word row adds 18 and the line of expected sounds 16, which
    // makes 154. The midline is the middle of the waveform band below the words: 18 + 98 / 2 = 67.
    EXPECT_EQ(waveBodyPaintHeight(std::nullopt, segs, true, true), 154);
    EXPECT_EQ(waveBodyMidlineY(std::nullopt, segs, true, true), 67);
    const auto l = layout(segs, WaveBodyInput{}, 400);
    EXPECT_EQ(l.wordBand, 18);
    EXPECT_EQ(l.phonemeBand, 38);
    // What the rows leave of the total goes to the waveform: 154 − 18 − 38 = 98.
    EXPECT_EQ(l.band, 98);
    // A word row without any word text: 18 taller, but all of it goes to the waveform.
    const std::vector<PhoSeg> bare{seg("a", 0, 0.5), seg("b", 0.5, 1)};
    EXPECT_EQ(waveBodyPaintHeight(44.0, bare, true, true) - waveBodyPaintHeight(44.0, bare, true, false), 18);
    const auto lb = layout(bare, WaveBodyInput{}, 400);
    EXPECT_EQ(lb.wordBand, 0);
    // Without an expected sound the phoneme row takes 22 instead of 38. The 18 of the word row are
    // still in the total, so the waveform gets 116 of 138.
    EXPECT_EQ(lb.band, 120 + 18 - 22);
    EXPECT_EQ(lb.phonemeLabels.size(), 2u);  // not limited to drawn words
}

TEST(BodyWords, NarrowWordsGetADotCrowdedLabelsAreDropped) {
    WaveBodyInput in;
    in.phonemeRow = false;
    // At 390 px a word of 0.1 is 39 px wide.
    auto l =
        layout({seg("a", 0, 0.1, QStringLiteral("on")), seg("b", 0.1, 1, QStringLiteral("the"))}, in, 390);
    ASSERT_EQ(l.wordAnchors.size(), 1u);
    EXPECT_DOUBLE_EQ(l.wordAnchors[0].x(), 0);
    // The dot sits in the middle of the 18 px word band.
    EXPECT_DOUBLE_EQ(l.wordAnchors[0].y(), 9);
    ASSERT_EQ(l.words.size(), 1u);
    EXPECT_EQ(l.words[0].text, QStringLiteral("the"));
    // The word shown as a dot has no divider; the one counted here belongs to "the". A start at
    // the left edge is not the cause, since the last case below draws one there.
    EXPECT_EQ(l.wordDividers.size(), 1u);
    // Two wide words whose labels collide (the second is pushed in from the right
    // edge): the second becomes a dot at its start.
    in.viewEnd = 0.5;
    // Half the take fills 400 px, so the first word spans 160 to 352 and the second 352 to 448,
    // cut off by the view at 400. The third starts outside the view and adds neither a label nor a
    // dot.
    l = layout(
        {seg("a", 0.2, 0.44, QStringLiteral("extraordinarily long words indeed")),
         seg("b", 0.44, 0.56, QStringLiteral("wonderfulness")), seg("c", 0.56, 1, QStringLiteral("x"))},
        in, 400);
    EXPECT_EQ(l.words.size(), 1u);
    ASSERT_EQ(l.wordAnchors.size(), 1u);
    // 0.44 / 0.5 × 400 = 352, the start of the second word.
    EXPECT_DOUBLE_EQ(l.wordAnchors[0].x(), 352);
    in.viewEnd = 1;
    // A word start without text draws only its divider.
    l = layout({seg("a", 0, 0.5, QString()), seg("b", 0.5, 1, QStringLiteral("x"))}, in, 400);
    // An empty word text still counts as a word start, because seg() looks at whether a word was
    // given, not at what it says.
    EXPECT_EQ(l.wordDividers.size(), 2u);
    EXPECT_EQ(l.words.size(), 1u);
    EXPECT_TRUE(l.wordAnchors.empty());
}

TEST(BodyPhonemes, ALabelTooCloseToThePreviousIsLeftOutWithItsExpectedLine) {
    WaveBodyInput in;
    in.wordRow = false;
    const double W = 1000;
    // A segment of zero length puts its label's centre exactly at 0.1. The label's width is
    // measured rather than written down, so the gaps below hold whatever font is in use.
    const auto first = layout({seg("a", 0.1, 0.1)}, in, W);
    ASSERT_EQ(first.phonemeLabels.size(), 1u);
    const double w = first.phonemeLabels[0].width;
    struct Case {
        double gap;
        std::size_t labels;
        std::size_t expected;
    };
    for (const auto& c : {Case{2, 1, 0}, Case{3.5, 2, 1}}) {
        // The second label's left edge lies `gap` px after the first one's right edge.
        const double c2 = 0.1 + (w + c.gap) / W;
        // Both labels are w wide, so their centres lie half a width, the gap and another half
        // apart: w + gap px, divided by W to get a fraction of the take. A gap of 2 drops the
        // second label, 3.5 keeps it. The expected sound hangs on the second label and must go
        // with it.
        const auto l =
            layout({seg("a", 0.1, 0.1), seg("a", c2, c2, {}, QStringLiteral("e"), PhoSegKind::ok)}, in, W);
        EXPECT_EQ(l.phonemeLabels.size(), c.labels) << c.gap;
        EXPECT_EQ(l.expectedLabels.size(), c.expected) << c.gap;
    }
    // Blank labels, segments outside the view and reversed ones are never written.
    in.viewStart = 0.5;
    const auto l = layout(
        {seg(" ", 0.6, 0.7), seg("", 0.7, 0.8), seg("a", 0.1, 0.2), seg("b", 0.9, 0.8), seg("c", 0.8, 0.9)},
        in, W);
    // Just "c" passes all the tests: it has text, it lies inside the view from 0.5 to 1, and its
    // end comes after its start.
    ASSERT_EQ(l.phonemeLabels.size(), 1u);
    EXPECT_EQ(l.phonemeLabels[0].text, QStringLiteral("c"));
}

TEST(BodyPitch, RangeAndContour) {
    using P = std::vector<std::optional<double>>;
    struct Case {
        P pitch;
        double range;
    };
    // The range is held between 2 and 12: a flat or empty pitch gives 2, swings of 20 give 12. In
    // between the largest distance from 0 counts in either direction, so −6 gives 6. Unvoiced
    // frames are skipped.
    for (const auto& c : {Case{{1.0, 1.0, 1.0}, 2}, Case{{20.0, -20.0, 20.0}, 12}, Case{{}, 2},
                          Case{{0.0, 5.0, -6.0, std::nullopt, 4.0}, 6}}) {
        EXPECT_EQ(robustPitchRange(c.pitch), c.range);
    }
    WaveBodyInput in;
    in.phonemeRow = in.wordRow = false;
    // A single voiced value in the whole take makes no contour.
    EXPECT_TRUE(layout({}, in, 400, {}, P{std::nullopt, 3.0, std::nullopt}).pitchRuns.empty());
    // An unvoiced frame splits the stroke; values beyond the range are pinned inside the band.
    const auto l = layout({}, in, 400, {}, P{0.0, 50.0, std::nullopt, -50.0, 0.0});
    ASSERT_EQ(l.pitchRuns.size(), 2u);
    EXPECT_DOUBLE_EQ(l.pitchRuns[0][0].y(), l.midline);
    // The full range reaches 0.38 of the band above or below the midline. The value 50 exceeds the
    // cap of 12, so it is drawn at that limit.
    EXPECT_DOUBLE_EQ(l.pitchRuns[0][1].y(), l.midline - 0.38 * l.band);
    EXPECT_DOUBLE_EQ(l.pitchRuns[1][0].y(), l.midline + 0.38 * l.band);
    // The frames spread from edge to edge, so the last of five lies at the full width of 400.
    EXPECT_DOUBLE_EQ(l.pitchRuns[1][1].x(), 400);
}

TEST(BodySelection, BandAndEdgesClampToTheView) {
    WaveBodyInput in;
    in.viewStart = 0.5;
    in.selStart = 0.8;
    in.selEnd = 0.25;
    in.looping = true;
    const auto l = layout({}, in, 400);
    ASSERT_TRUE(l.selection);
    EXPECT_DOUBLE_EQ(l.selection->left(), 0);
    EXPECT_DOUBLE_EQ(l.selection->right(), 240);
    EXPECT_EQ(l.selectionEdges.size(), 1u);  // the left end lies outside the view
    // 0.18 × 255 = 45.9, rounded to 46.
    EXPECT_EQ(qAlpha(l.selectionFill), 46);  // 0.18 while looping
    // The simple presentation draws no selection, even when the input carries one.
    in.simple = true;
    EXPECT_FALSE(layout({}, in, 400).selection);
}

TEST(TakeFitting, SpeechWindowsSlicesAndRescaling) {
    const auto near = [](FractionRange r, double s, double e) {
        return std::abs(r.start - s) < 1e-9 && std::abs(r.end - e) < 1e-9;
    };
    // The window gets a margin of 0.02 on both sides: 0.3 to 0.5 becomes 0.28 to 0.52.
    EXPECT_TRUE(near(computeSpeechWindowFromSegs({seg("a", 0.3, 0.5)}), 0.28, 0.52));
    // The margin alone would end this window at 0.99; speech that fills nearly the whole take
    // gives the whole take instead.
    EXPECT_TRUE(near(computeSpeechWindowFromSegs({seg("a", 0.01, 0.5), seg("b", 0.5, 0.97)}), 0, 1));
    // A segment without length holds no speech, so the window falls back to the whole take rather
    // than a sliver.
    EXPECT_TRUE(near(computeSpeechWindowFromSegs({seg("a", 0.5, 0.5)}), 0, 1));
    std::vector<double> env(100, 0.0);
    for (int i = 10; i < 60; ++i) env[static_cast<std::size_t>(i)] = 0.5;
    // Values 10 to 59 of 100 are above the threshold of 0.05. The end is exclusive, so the speech
    // spans 0.10 to 0.60 before the margin.
    EXPECT_TRUE(near(computeSpeechWindow(env, 0.05), 0.08, 0.62));
    EXPECT_TRUE(near(computeSpeechWindow(std::vector<double>(100, 0.0), 0.05), 0, 1));
    std::vector<double> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[static_cast<std::size_t>(i)] = i;
    // Each ramp value equals its index, so the ends show which values were taken: 25 to 74, with
    // the end at 75 left out.
    const auto slice = sliceEnvelope(ramp, 0.25, 0.75);
    ASSERT_EQ(slice.size(), 50u);
    EXPECT_EQ(slice.front(), 25);
    EXPECT_EQ(slice.back(), 74);
    EXPECT_TRUE(sliceEnvelope(ramp, 0.9, 0.2).empty());
    const std::vector<PhoSeg> segs{seg("a", 0.3, 0.5, QStringLiteral("w"))};
    // A window without length would mean dividing by zero, so the segments come back unchanged.
    EXPECT_EQ(rescaleSegsToWindow(segs, 0.2, 0.2), segs);
    // Times become fractions of the window: (0.3 − 0.2) / 0.4 = 0.25 and (0.5 − 0.2) / 0.4 = 0.75.
    // The words stay as they were.
    const auto r = rescaleSegsToWindow(segs, 0.2, 0.6);
    EXPECT_NEAR(r[0].start, 0.25, 1e-12);
    EXPECT_NEAR(r[0].end, 0.75, 1e-12);
    EXPECT_EQ(r[0].word, segs[0].word);
}

// Between values the sample is interpolated. Both the position and the result are limited:
// position 2 reads the last value, and 1.7 is returned as 1. In the last line position 0.25 lies
// halfway between 0 and −2, and the resulting −1 is raised to 0.
TEST(TakeFitting, EnvelopeSampling) {
    EXPECT_EQ(sampleEnvelopeAt({}, 0.5), 0);
    EXPECT_DOUBLE_EQ(sampleEnvelopeAt({0, 1}, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(sampleEnvelopeAt({1.7}, 0.3), 1);
    EXPECT_DOUBLE_EQ(sampleEnvelopeAt({0, -2, 1}, 2), 1);
    EXPECT_DOUBLE_EQ(sampleEnvelopeAt({0, -2, 1}, 0.25), 0);
}

}  // namespace
}  // namespace tarvello::viz

namespace tarvello::viz {
namespace {

TEST(BodyRaster, BarsContourAndHaloLandWhereTheLayoutPutsThem) {
    WaveBodyInput in;
    in.phonemeRow = in.wordRow = false;
    in.bandHeight = 100;
    const auto colors = lightColors();
    const WaveBodySource src(std::make_shared<PhonemesSource>(std::vector<PhoSeg>{seg("a", 0, 1)}, 10s,
                                                              std::vector<double>(50, 0.5),
                                                              std::vector<std::optional<double>>(50, 3.0)));
    const auto l = layoutWaveBody(src, in, colors, 400);
    for (const double dpr : {1.0, 2.0}) {
        QImage layer;
        renderWaveBodyLayer(layer, l, colors, dpr);
        // The image is measured in device pixels, so the positions from the layout must be
        // multiplied by dpr before a pixel is read.
        ASSERT_EQ(layer.size(), QSize(static_cast<int>(400 * dpr), static_cast<int>(100 * dpr)));
        // A column fully inside a bar, below the contour: the verdict's colour, opaque.
        const auto& bar = l.bars[l.bars.size() / 2];
        // Rounding up skips the column that the bar's left edge covers only in part.
        const int col = static_cast<int>(std::ceil(bar.rect.left() * dpr));
        // Ten below the midline is clear of the contour, which runs 38 above it.
        const int below = static_cast<int>((l.midline + 10) * dpr);
        EXPECT_EQ(layer.pixel(col, below), colors.accentStrong) << dpr;
        // Its edge column is covered in part: translucent, never over-bright.
        const int edge = static_cast<int>(std::floor(bar.rect.left() * dpr));
        const QRgb e = layer.pixel(edge, below);
        // When the edge falls on a whole device pixel there is no partly covered column, and the
        // checks for translucency would fail on a full one.
        if (bar.rect.left() * dpr != edge) {
            EXPECT_GT(qAlpha(e), 0);
            EXPECT_LT(qAlpha(e), 255);
            // In premultiplied form a colour channel can't exceed its alpha; a larger value would
            // show as a bright fringe when composed.
            EXPECT_LE(qGreen(e), qAlpha(e));  // premultiplied
        }
        // 3 semitones are pinned to the range of 2: the line sits at 0.38 of the band above
        // the midline, drawn opaque over its halo, the halo just outside it.
        ASSERT_EQ(l.pitchRuns.size(), 1u);
        const double y = l.pitchRuns[0][0].y();
        EXPECT_DOUBLE_EQ(y, l.midline - 0.38 * l.band);
        // All 50 pitch values are equal, so the contour is flat and the middle column stands for
        // the others.
        const int x = static_cast<int>(200 * dpr);
        EXPECT_EQ(layer.pixel(x, static_cast<int>(y * dpr)), l.pitchColor) << dpr;
        // The halo has an alpha of about 0.9 × 255 = 230 at 1.7 above the line's centre and has
        // ended by 3 above it.
        const QRgb halo = layer.pixel(x, static_cast<int>((y - 1.7) * dpr));
        EXPECT_NEAR(qAlpha(halo), 230, 3) << dpr;
        EXPECT_EQ(qAlpha(layer.pixel(x, static_cast<int>((y - 3) * dpr))), 0) << dpr;
    }
}

}  // namespace
}  // namespace tarvello::viz

namespace tarvello::viz {
namespace {

TEST(BodyDamagedInput, ValuesThatAreNotNumbersDrawAsSilenceAndNoPitch) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    WaveBodyInput in;
    in.phonemeRow = in.wordRow = false;
    const WaveBodySource src(std::make_shared<PhonemesSource>(
        std::vector<PhoSeg>{seg("a", 0, 1)}, 10s, std::vector<double>{0.5, nan, inf, 0.5},
        std::vector<std::optional<double>>{1.0, nan, 2.0, 3.0, inf, -inf}));
    EXPECT_EQ(sampleEnvelopeAt({nan, nan}, 0.5), 0);
    // Both values are 0.5, so this shows that a NaN position yields a usable number without fixing
    // which position it is read as.
    EXPECT_EQ(sampleEnvelopeAt({0.5, 0.5}, nan), 0.5);
    // The infinite frames must not count, or they would push the range to its cap of 12; the
    // largest finite value is 3.
    EXPECT_EQ(src.pitchRange(), 3);
    const auto colors = lightColors();
    const auto l = layoutWaveBody(src, in, colors, 300);
    // The NaN splits the contour like an unvoiced frame, and the infinities end it. That leaves
    // the runs {1} and {2, 3}.
    ASSERT_EQ(l.pitchRuns.size(), 2u);
    // A run of one frame is kept here because the take has other voiced frames.
    EXPECT_EQ(l.pitchRuns[0].size(), 1);
    EXPECT_EQ(l.pitchRuns[1].size(), 2);
    for (const auto& b : l.bars) EXPECT_TRUE(std::isfinite(b.rect.height()));
    QImage layer;
    renderWaveBodyLayer(layer, l, colors, 1.0);
    // With both rows off the layer is just the default waveform height of 120.
    EXPECT_EQ(layer.size(), QSize(300, 120));
}

}  // namespace
}  // namespace tarvello::viz
