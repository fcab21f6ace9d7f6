/*
 * Pins the texts of the stored enumerations in both directions, and the separate debug texts built
 * from the value names. A changed stored text would make values already in the database read as
 * the default or as no label.
 */
#include <gtest/gtest.h>

#include "data/phoneme_families.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {
namespace {

TEST(StoredEnums, LabelsAndStagesReadBackByTheirTexts) {
    EXPECT_EQ(pronunciationLabelFromWire(std::string("clarity_risk")), PronunciationLabel::clarityRisk);
    EXPECT_EQ(wireText(PronunciationLabel::needsReview), "needs_review");
    // Matching is case-sensitive: the right words in another case are an unknown text and so give
    // no label, just as an absent text does.
    EXPECT_EQ(pronunciationLabelFromWire(std::string("Target_Match")), std::nullopt);
    EXPECT_EQ(pronunciationLabelFromWire(std::nullopt), std::nullopt);

    EXPECT_EQ(kanaUnitStageFromWire(std::string("read")), KanaUnitStage::read);
    // Stage names are looked up per enumeration. "read" is a kana stage only, so the pinyin reader
    // falls back to untouched; "solid" does the same for length contrast below.
    EXPECT_EQ(pinyinUnitStageFromWire(std::string("read")), PinyinUnitStage::untouched);
    EXPECT_EQ(lengthContrastStageFromWire(std::string("said")), LengthContrastStage::said);
    EXPECT_EQ(lengthContrastStageFromWire(std::string("solid")), LengthContrastStage::untouched);
    // Writes and reads back, so this holds whatever the stored text is, as long as both directions
    // agree.
    EXPECT_EQ(stressWordStageFromWire(std::string(wireText(StressWordStage::solid))), StressWordStage::solid);
    EXPECT_EQ(wireText(PinyinUnitStage::retired), "retired");
}

// The debug texts use the values' own names, which differ from the stored texts.
TEST(StoredEnums, DebugTextsAreTypeDotValueName) {
    // PronunciationLabel shows the difference best: clarityRisk is stored as "clarity_risk" but
    // printed by its value name.
    const std::pair<std::string, std::string> cases[] = {
        {debugText(WordRepairStatus::passed), "WordRepairStatus.passed"},
        {debugText(CaptureMode::scriptReading), "CaptureMode.scriptReading"},
        {debugText(ErrorKind::grammar), "ErrorKind.grammar"},
        {debugText(WordRepairEntryPoint::errorsWord), "WordRepairEntryPoint.errorsWord"},
        {debugText(PronunciationLabel::clarityRisk), "PronunciationLabel.clarityRisk"},
        {debugText(KanaUnitStage::read), "KanaUnitStage.read"},
        {debugText(PinyinUnitStage::retired), "PinyinUnitStage.retired"},
        {debugText(LengthContrastStage::said), "LengthContrastStage.said"},
        {debugText(StressWordStage::solid), "StressWordStage.solid"},
        {debugText(SentenceWordStatus::near), "SentenceWordStatus.near"},
        {debugText(PhonemeFamily::dentalFricatives), "PhonemeFamily.dentalFricatives"},
        {debugText(PhonemeFamily::other), "PhonemeFamily.other"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
    // valueName leaves out the type and the dot that debugText puts in front.
    EXPECT_EQ(valueName(WordRepairEntryPoint::wordHistory), "wordHistory");
}

}  // namespace
}  // namespace tarvello::app
