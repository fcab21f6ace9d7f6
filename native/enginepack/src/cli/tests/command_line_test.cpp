#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include "cli/preprocessing.hpp"

namespace tarvello::engine {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, ValueOptionsTakeTheNextElementAndNeverLendItToFlags) {
    // A target text that looks like a flag is the text, and the flag stays off.
    CommandLine line({"engined", "--analyze", "a.wav", "--target-text", "--skip-asr", "--no-grammar"}, 1);
    EXPECT_EQ(line.optionValue("--target-text"), "--skip-asr");
    EXPECT_FALSE(line.flag("--skip-asr"));
    EXPECT_TRUE(line.flag("--no-grammar"));
}

TEST(CommandLineTest, OperandsAreNotOptions) {
    CommandLine line({"engined", "--analyze", "--skip-asr", "--detect-language"}, 1);
    EXPECT_FALSE(line.flag("--skip-asr"));
    EXPECT_TRUE(line.flag("--detect-language"));
    EXPECT_EQ(line.at(2), "--skip-asr");
}

TEST(CommandLineTest, FirstOccurrenceWinsAndATrailingOptionHasNoValue) {
    struct Case {
        Args args;
        std::optional<std::string> expected;
    } cases[] = {
        {{"engined", "--analyze", "a.wav", "--target-text", "one", "--target-text", "two"}, "one"},
        {{"engined", "--analyze", "a.wav", "--target-text"}, std::nullopt},
        {{"engined", "--analyze", "a.wav"}, std::nullopt},
        // The value of another option is not an occurrence.
        {{"engined", "--analyze", "a.wav", "--language-code", "--target-text", "x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        CommandLine line(c.args, 1);
        EXPECT_EQ(line.optionValue("--target-text"), c.expected) << c.args.size();
    }
    CommandLine trailing({"engined", "--denoise-preview", "a.wav", "--denoise-level"}, 1);
    EXPECT_EQ(trailing.optionValue("--denoise-level", "0"), "0");
}

TEST(CommandLineTest, NumbersInOptions) {
    struct LevelCase {
        const char* text;
        int level;
    } levels[] = {{"2", 2},   {"+3", 3},  {"-1", -1}, {"", 0},
                  {"two", 0}, {"2.5", 0}, {" 2", 0},  {"99999999999999999999", 0},
                  {"+-2", 0}, {"-+2", 0}};
    for (const auto& c : levels) EXPECT_EQ(parseDenoiseLevel(c.text), c.level) << c.text;

    EXPECT_EQ(parseHighPassHz("80"), 80.0);
    EXPECT_EQ(parseHighPassHz("80.0005"), 80.0005);
    EXPECT_EQ(parseHighPassHz(" 80"), std::nullopt);
    EXPECT_EQ(parseHighPassHz("80hz"), std::nullopt);
    EXPECT_EQ(parseHighPassHz(""), std::nullopt);
}

TEST(PreprocessingTest, ResolvesLevelsAndTheCalibratedHighPass) {
    struct Case {
        long long level;
        std::optional<double> explicitHz;
        std::optional<double> frequency;
        std::optional<std::string> error;
    } cases[] = {
        {2, std::nullopt, 80.0, std::nullopt},
        {0, std::nullopt, std::nullopt, std::nullopt},
        {0, 80.0005, 80.0005, std::nullopt},
        {1, 100.0, std::nullopt, kHighPassRejection},
        {5, 100.0, std::nullopt, kDenoiseLevelRejection},  // the level is tested first
        {-1, std::nullopt, std::nullopt, kDenoiseLevelRejection},
        {4, std::nullopt, std::nullopt, kDenoiseLevelRejection},
    };
    for (const auto& c : cases) {
        ResolvedHighPass resolved = resolveHighPassHz(c.level, c.explicitHz);
        EXPECT_EQ(resolved.frequency, c.frequency) << c.level;
        EXPECT_EQ(resolved.error, c.error) << c.level;
    }
}

}  // namespace
}  // namespace tarvello::engine
