#include <gtest/gtest.h>

#include "engine/takes/tone_analysis_json.hpp"

namespace tarvello::app {
namespace {

TEST(ToneAnalysisJson, OnlyMandarinTakesCarryOne) {
    TakeAnalysisFields r;
    r.recordingQuality = nlohmann::ordered_json{{"quality", "poor"}, {"reason", "too_quiet"}};
    std::optional<std::string> seenLabel;
    const ToneAnalyzer analyzer = [&](const TakeAnalysisFields&, const std::string&, const std::string&,
                                      const std::optional<std::string>& label) {
        seenLabel = label;
        return std::optional<nlohmann::ordered_json>(
            nlohmann::ordered_json{{"version", 1}, {"syllables", {}}});
    };
    // The text is Han script, so the language alone rules this take out.
    EXPECT_EQ(computeToneAnalysisJson(std::string("你好"), "fr-FR", r, analyzer), std::nullopt);

    // Latin letters give "no_capability" before the analyzer is asked; the dump comparison also
    // fixes the key order.
    const auto pinyinOnly = computeToneAnalysisJson(std::string("ni hao"), "zh-CN", r, analyzer);
    ASSERT_TRUE(pinyinOnly);
    EXPECT_EQ(
        pinyinOnly->dump(),
        R"({"version":1,"targets_version":1,"observe_only":true,"unavailable_reason":"no_capability"})");

    EXPECT_TRUE(computeToneAnalysisJson(std::string("你好"), " cmn ", r, analyzer)->contains("syllables"));
    EXPECT_EQ(seenLabel, std::optional<std::string>("fair"));  // merely quiet is not poor

    // An analyzer that returns none stands for a missing lexicon and gives "no_targets".
    const ToneAnalyzer noLexicon = [](auto&&...) { return std::optional<nlohmann::ordered_json>(); };
    EXPECT_EQ((*computeToneAnalysisJson(std::string("你好"), "zh", r, noLexicon))["unavailable_reason"],
              "no_targets");
}

}  // namespace
}  // namespace tarvello::app
