// Table tests of the analysis service's small pure helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "service/analysis_helpers.hpp"

namespace tarvello::engine {
namespace {

using H = AnalysisHelpers;
using Words = std::vector<std::string>;

TEST(PronunciationSpineWords, LowerCasesAndSplitsAtAnyWhiteSpace) {
    EXPECT_EQ(H::pronunciationSpineWords("  Hello\tWORLD, again!\n"), (Words{"hello", "world,", "again!"}));
    EXPECT_EQ(H::pronunciationSpineWords("ÉCOLE"), (Words{"école"}));
    EXPECT_TRUE(H::pronunciationSpineWords(" \t\n").empty());
    EXPECT_TRUE(H::pronunciationSpineWords("").empty());
}

TEST(PadToWords, FitsTheCount) {
    const Words three{"a", "b", "c"};
    EXPECT_EQ(H::padToWords(three, 5), (Words{"a", "b", "c", "", ""}));
    EXPECT_EQ(H::padToWords(three, 2), (Words{"a", "b"}));
    EXPECT_EQ(H::padToWords(three, 3), three);
    EXPECT_TRUE(H::padToWords(three, 0).empty());
}

TEST(ScriptCoverage, FollowsTheReadingFromAnyStart) {
    const Words script{"h ə", "l oʊ", "w ɜː l d", "t ə d eɪ"};
    struct Row {
        const char* actual;
        ScriptCoverage expected;
    } rows[] = {
        {"h ə l oʊ", {2, 1.0}},   {"w ɜː l d", {3, 1.0}},  // began at the third word
        {"l oʊ  w ɜː", {3, 1.0}},                          // double spaces are not tokens
        {"h ə l", {2, 1.0}},                               // a word reached part-way counts
        {"x y z", {0, 0.0}},                               // nothing in common: the first column wins
        {"", {0, 0.0}},           {"h ə x oʊ", {2, 0.75}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(H::scriptCoverageFromActualPrefix(row.actual, script), row.expected) << row.actual;
    EXPECT_EQ(H::scriptCoverageFromActualPrefix("h ə", {}), (ScriptCoverage{0, 0.0}));
}

TEST(Hp80CalibrationModelKey, ExpandsShortFormsAndAppendsOnce) {
    EXPECT_EQ(H::hp80CalibrationModelKey("int8"), "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-int8.hp80");
    EXPECT_EQ(H::hp80CalibrationModelKey("fp16"), "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-fp16.hp80");
    EXPECT_EQ(H::hp80CalibrationModelKey("m.onnx.int8.hp80"), "m.onnx.int8.hp80");
    EXPECT_EQ(H::hp80CalibrationModelKey("m.onnx.fp32"), "m.onnx.fp32.hp80");
    EXPECT_EQ(H::hp80CalibrationModelKey(" int8"), " int8.hp80");
}

TEST(RmsContour, LengthsFollowWindowAndHop) {
    struct Row {
        std::size_t samples;
        int rate, window, hop;
        std::size_t values;
    } rows[] = {
        {639, 16000, 40, 20, 0}, {640, 16000, 40, 20, 1}, {16000, 16000, 40, 20, 49},
        {0, 16000, 40, 20, 0},   {100, 0, 40, 20, 0},     {10, 10, 40, 20, 10},  // sub-sample spans become 1
    };
    for (const auto& row : rows)
        EXPECT_EQ(H::rmsContour(std::vector<float>(row.samples, 0.5f), row.rate, row.window, row.hop).size(),
                  row.values)
            << row.samples << " " << row.rate;
}

TEST(RmsContour, SquareWaveIsOneAndValuesAreRoundedToFourDecimals) {
    std::vector<float> square(1280);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 8) % 2 ? 1.0f : -1.0f;
    for (float v : H::rmsContour(square, 16000, 40, 20)) EXPECT_EQ(v, 1.0f);
    const auto rounded = H::rmsContour(std::vector<float>(640, 0.123456f), 16000, 40, 20);
    ASSERT_EQ(rounded.size(), 1u);
    EXPECT_EQ(rounded[0], static_cast<float>(0.1235));
}

}  // namespace
}  // namespace tarvello::engine
