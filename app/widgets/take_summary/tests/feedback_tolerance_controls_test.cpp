// The tolerance picker and indicator, and the first take's score card by band.
#include <gtest/gtest.h>

#include "widgets/take_summary/feedback_tolerance_controls.hpp"

namespace tarvello::app {
namespace {

TEST(FeedbackToleranceControlView, ThreeOptionsInOrderAndTheCallback) {
    std::vector<FeedbackTolerance> picked;
    FeedbackToleranceControl control(
        {FeedbackTolerance::relaxed, [&](FeedbackTolerance t) { picked.push_back(t); }, true});
    auto* seg = control.segments();
    ASSERT_EQ(seg->segmentCount(), 3);
    EXPECT_EQ(seg->layoutKind(), SegmentedView::Layout::column);
    const auto& options = seg->config().options;
    EXPECT_EQ(options[0].label, "Strict");
    EXPECT_EQ(options[1].description, "Recommended. Marks clear issues red.");
    EXPECT_EQ(options[2].tooltip, "Shows fewer red words and focuses on major pronunciation misses.");
    EXPECT_TRUE(seg->segment(2)->config().selected);
    EXPECT_FALSE(seg->segment(0)->config().selected);
    seg->segment(0)->click();
    EXPECT_EQ(picked, std::vector<FeedbackTolerance>{FeedbackTolerance::strict});
    FeedbackToleranceControl row({FeedbackTolerance::balanced, {}, false});
    EXPECT_EQ(row.segments()->layoutKind(), SegmentedView::Layout::wrap);
}

TEST(FeedbackToleranceIndicatorView, NamesTheToleranceInItsTexts) {
    FeedbackToleranceIndicator strict({FeedbackTolerance::strict, std::nullopt, true});
    EXPECT_EQ(strict.toolTip(),
              "Feedback sensitivity: Strict\nShows more red words and calls out small pronunciation slips.");
    EXPECT_EQ(strict.accessibleName(),
              "Feedback sensitivity: Strict. Shows more red words and calls out small pronunciation slips.");
    EXPECT_EQ(strict.size(), QSize(12, 12));
    EXPECT_EQ(FeedbackToleranceIndicator({FeedbackTolerance::relaxed}).size(), QSize(16, 16));
}

TEST(FirstTakeScoreChipView, BandsWithTheDefaultThresholds) {
    struct Case {
        std::optional<int> score;
        PronunciationScoreBand band;
        const char* sentence;
        const char* text;
    };
    const Case cases[] = {
        {85, PronunciationScoreBand::good, "Great — clear and easy to understand!", "85"},
        {84, PronunciationScoreBand::near, "Good start — a few sounds to sharpen.", "84"},
        {70, PronunciationScoreBand::near, "Good start — a few sounds to sharpen.", "70"},
        {69, PronunciationScoreBand::off, "Nice try — let's practise these sounds.", "69"},
        {std::nullopt, PronunciationScoreBand::unscored, "Nice try — let's practise these sounds.", "–"},
    };
    for (const Case& c : cases) {
        FirstTakeScoreChip chip(c.score, {});
        EXPECT_EQ(chip.band(), c.band) << c.text;
        EXPECT_EQ(chip.sentence(), QString::fromUtf8(c.sentence)) << c.text;
        EXPECT_EQ(chip.scoreText(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(firstTakeBandStyle(PronunciationScoreBand::unscored),
              (FirstTakeBandStyle{0xFFEFECE5, 0xFFB5B1A8}));
    EXPECT_EQ(firstTakeBandStyle(PronunciationScoreBand::off), (FirstTakeBandStyle{0xFFFFE0DC, 0xFFA8221E}));
}

}  // namespace
}  // namespace tarvello::app
