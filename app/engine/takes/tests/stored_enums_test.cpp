#include <gtest/gtest.h>

#include "engine/takes/take_enums.hpp"

namespace tarvello::app {
namespace {

TEST(StoredEnums, LabelsAndStagesReadBackByTheirTexts) {
    EXPECT_EQ(pronunciationLabelFromWire(std::string("clarity_risk")), PronunciationLabel::clarityRisk);
    EXPECT_EQ(wireText(PronunciationLabel::needsReview), "needs_review");
    EXPECT_EQ(pronunciationLabelFromWire(std::string("Target_Match")), std::nullopt);
    EXPECT_EQ(pronunciationLabelFromWire(std::nullopt), std::nullopt);

    EXPECT_EQ(kanaUnitStageFromWire(std::string("read")), KanaUnitStage::read);
    EXPECT_EQ(pinyinUnitStageFromWire(std::string("read")), PinyinUnitStage::untouched);
    EXPECT_EQ(lengthContrastStageFromWire(std::string("said")), LengthContrastStage::said);
    EXPECT_EQ(lengthContrastStageFromWire(std::string("solid")), LengthContrastStage::untouched);
    EXPECT_EQ(stressWordStageFromWire(std::string(wireText(StressWordStage::solid))), StressWordStage::solid);
    EXPECT_EQ(wireText(PinyinUnitStage::retired), "retired");
}

}  // namespace
}  // namespace tarvello::app
