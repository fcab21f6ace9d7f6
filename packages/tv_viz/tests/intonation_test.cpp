// The intonation chart's geometry and strokes, and the word-anchored marks: layout,
// movements, stress dots, melody runs and the word band's content.
#include "tv_viz/viz/intonation_chart.hpp"
#include "tv_viz/viz/intonation_marks.hpp"

#include <gtest/gtest.h>

namespace tarvello::viz {
namespace {

TEST(IntonationChartGeometry, BandEdgesAndPinnedValues) {
    const IntonationChartGeometry g(436, 200, 14, false);
    EXPECT_EQ(g.right, 400);
    EXPECT_EQ(g.top, 8);
    EXPECT_EQ(g.bottom, 166);
    EXPECT_EQ(g.yOf(7), g.top);
    EXPECT_EQ(g.yOf(9), g.top);  // beyond the band: on the top guide
    EXPECT_EQ(g.yOf(-30), g.bottom);
    EXPECT_EQ(g.yOf(0), g.middle);
    EXPECT_EQ(g.xOf(1.5), 400);
    const IntonationChartGeometry c(300, 44, 10, true);
    EXPECT_EQ(c.right, 300);
    EXPECT_EQ(c.top, 2);
    EXPECT_EQ(c.bottom, 42);
}

// A sample without a value ends the current run and starts none itself, so leading and trailing
// gaps leave no empty runs. A lone voiced sample still gives a run of one point.
TEST(IntonationChartStrokes, UnvoicedGapsSplitTheLine) {
    const IntonationChartGeometry g(436, 200, 14, false);
    using S = F0Sample;
    struct Case {
        std::vector<F0Sample> samples;
        std::vector<int> runSizes;
    };
    for (const auto& c : {Case{{S{0, 1.0}, S{0.1, 2.0}, S{0.2, {}}, S{0.3, 3.0}, S{0.4, 4.0}}, {2, 2}},
                          Case{{S{0, {}}, S{0.5, {}}}, {}}, Case{{S{0, 1.0}, S{0.5, 1.0}, S{1, 1.0}}, {3}},
                          Case{{S{0, {}}, S{0.5, 2.0}, S{1, {}}}, {1}}}) {
        const auto runs = intonationContourRuns(c.samples, g);
        std::vector<int> sizes;
        for (const auto& r : runs) sizes.push_back(static_cast<int>(r.size()));
        EXPECT_EQ(sizes, c.runSizes);
    }
}

TEST(IntonationChartStrokes, EnvelopeNeedsTwoValuesAndClampsThem) {
    const IntonationChartGeometry g(436, 200, 14, false);
    EXPECT_TRUE(intonationEnvelopeOutline({0.5}, g).isEmpty());
    // Two values give four points, of which the first two run along the upper edge. 2.0 is clamped
    // to 1 and reaches 90% of the half height; -1.0 is clamped to 0 and lies on the middle line.
    const auto outline = intonationEnvelopeOutline({2.0, -1.0}, g);
    ASSERT_EQ(outline.size(), 4);
    EXPECT_DOUBLE_EQ(outline[0].y(), g.middle - g.plotHeight / 2 * 0.9);
    EXPECT_DOUBLE_EQ(outline[1].y(), g.middle);
    EXPECT_DOUBLE_EQ(outline[1].x(), 400);
}

TEST(IntonationModes, WireNamesAndAnchoring) {
    EXPECT_EQ(intonationDisplayModeFromWire(QStringLiteral("pattern7")), IntonationDisplayMode::pattern7);
    // An unknown wire name falls back to stylized instead of failing.
    EXPECT_EQ(intonationDisplayModeFromWire(QStringLiteral("bogus")), IntonationDisplayMode::stylized);
    EXPECT_EQ(intonationDisplayModeWire(IntonationDisplayMode::hat), QStringLiteral("hat"));
    int anchored = 0;
    // Counts on the modes being numbered from 0 without gaps and on hat being the last; a mode
    // added after it would be left out of the count.
    for (int m = 0; m <= static_cast<int>(IntonationDisplayMode::hat); ++m) {
        anchored += isTextAnchored(static_cast<IntonationDisplayMode>(m));
    }
    EXPECT_EQ(anchored, 7);
    EXPECT_FALSE(isTextAnchored(IntonationDisplayMode::wave));
}

TEST(IntonationMarksLayout, GreedyRowsAndTheUnboundedWidth) {
    // Five words of 100 with a gap of 10: three fit in 320, two more in the next row.
    const std::vector<double> widths(5, 100);
    // An infinite width falls back to a finite one. The words start at 0, 110 and 220, the third
    // ends at exactly 320, and a fourth would end at 430, so it opens the next row.
    const auto l = layoutIntonationMarks(widths, 52, INFINITY, 10, 18);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].size(), 3u);
    EXPECT_EQ(l.rows[0][2].x, 220);
    EXPECT_EQ(l.rows[1][0].x, 0);
    EXPECT_EQ(l.rowHeight, 70);
    // Rows are 52 + 18 high, and the gap counts only between them, not after the last.
    EXPECT_EQ(l.height, 2 * 70 + 10);
    EXPECT_EQ(layoutIntonationMarks(widths, 52, 0, 10, 18).rows.size(), 2u);
    // A word wider than the width still gets its own row.
    const auto wide = layoutIntonationMarks({50, 500, 50}, 30, 200, 6, 18);
    EXPECT_EQ(wide.rows.size(), 3u);
    // No words means no rows and a height of 0, with no gap subtracted.
    EXPECT_TRUE(layoutIntonationMarks({}, 30, 200, 6, 18).rows.empty());
    EXPECT_EQ(layoutIntonationMarks({}, 30, 200, 6, 18).height, 0);
}

// A change of 1.5 either way already counts as movement and 1.49 does not. Only the difference
// matters, so -3 to -1 rises although both are negative. A stress dot needs a prominence of at
// least 0.65 or the peak flag, which is enough on its own at 0.64.
TEST(IntonationMarksDrawing, ArrowThresholdsDotsAndStressDots) {
    struct Case {
        double start, end;
        IntonationMovement movement;
    };
    for (const auto& c :
         {Case{0, 1.5, IntonationMovement::rising}, Case{0, 1.49, IntonationMovement::level},
          Case{2, 0.5, IntonationMovement::falling}, Case{0, -1.49, IntonationMovement::level},
          Case{-3, -1, IntonationMovement::rising}}) {
        EXPECT_EQ(intonationMovement(c.start, c.end), c.movement) << c.start << "→" << c.end;
    }
    EXPECT_DOUBLE_EQ(intonationDotRadius(0), 2.6);
    EXPECT_DOUBLE_EQ(intonationDotRadius(3), 7.2);
    IntonationWordMark m;
    m.prominence = 0.65;
    EXPECT_TRUE(hasStressDot(m));
    m.prominence = 0.64;
    EXPECT_FALSE(hasStressDot(m));
    m.isPeak = true;
    EXPECT_TRUE(hasStressDot(m));
}

TEST(IntonationMarksDrawing, TheMelodyLineBreaksAtWordsWithoutPitch) {
    const auto voiced = [](double s, double e) {
        IntonationWordMark m;
        m.startSemitones = s;
        m.endSemitones = e;
        m.medianSemitones = (s + e) / 2;
        return m;
    };
    // A default mark carries no pitch, which is what breaks the line.
    const IntonationWordMark silent;
    // Screen y grows downwards, so a higher pitch gets a smaller y.
    const auto yOf = [](double s) { return -s; };
    std::vector<IntonationMarkSlot> row{{0, 0, 50}, {1, 60, 50}, {2, 120, 50}, {3, 180, 50}, {4, 240, 50}};
    const auto one = stylizedLineRuns(row, {silent, voiced(1, 2), silent, voiced(0, 1), voiced(2, 3)}, yOf);
    // Marks 1, 3 and 4 have pitch: mark 1 stands alone between silent ones, while 3 and 4 join up.
    // Each word adds two points, one for its start and one for its end, hence 2 and 4.
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].size(), 2u);  // one word alone: a straight stroke
    EXPECT_EQ(one[1].size(), 4u);
    EXPECT_DOUBLE_EQ(one[0][0].x(), 60 + 11);  // inset min(0.22 × 50, 14)
    EXPECT_DOUBLE_EQ(one[0][1].y(), -2);
    const auto three =
        stylizedLineRuns({row[0], row[1], row[2]}, {voiced(0, 1), voiced(1, 2), voiced(2, 1)}, yOf);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].size(), 6u);
}

// missingPitch needs an aligned word without a median. A default mark is not aligned, so it stays
// empty just like no mark at all; contour mode or a width of 0 leaves even a voiced word empty.
TEST(IntonationWordBandContent, AlignedWordsWithoutPitchShowTheDash) {
    IntonationWordMark aligned;
    aligned.aligned = true;
    IntonationWordMark voiced = aligned;
    voiced.medianSemitones = 1;
    struct Case {
        std::optional<IntonationWordMark> mark;
        IntonationDisplayMode mode;
        double width;
        IntonationWordBand::Content content;
    };
    for (const auto& c :
         {Case{aligned, IntonationDisplayMode::dots, 40, IntonationWordBand::Content::missingPitch},
          Case{IntonationWordMark{}, IntonationDisplayMode::dots, 40, IntonationWordBand::Content::empty},
          Case{std::nullopt, IntonationDisplayMode::dots, 40, IntonationWordBand::Content::empty},
          Case{voiced, IntonationDisplayMode::arrows, 40, IntonationWordBand::Content::mark},
          Case{voiced, IntonationDisplayMode::contour, 40, IntonationWordBand::Content::empty},
          Case{voiced, IntonationDisplayMode::dots, 0, IntonationWordBand::Content::empty}}) {
        IntonationWordBand band({c.mark, c.mode, c.width, 20});
        EXPECT_EQ(band.content(), c.content);
    }
}

}  // namespace
}  // namespace tarvello::viz

namespace tarvello::viz {
namespace {

TEST(IntonationChartStrokes, ValuesThatAreNotFiniteAreNoPitch) {
    const IntonationChartGeometry g(436, 200, 14, false);
    // NaN at 0.2 breaks the line just as an empty value does: one point before it, two after.
    const auto runs = intonationContourRuns(
        {{0, 1.0}, {0.2, std::numeric_limits<double>::quiet_NaN()}, {0.4, 2.0}, {0.6, 3.0}}, g);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].size(), 2);
}

}  // namespace
}  // namespace tarvello::viz
