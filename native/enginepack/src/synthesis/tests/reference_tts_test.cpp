#include <gtest/gtest.h>

#include <stdexcept>

#include "synthesis/reference_tts.hpp"

namespace tarvello::engine {
namespace {

using Strings = std::vector<std::string>;

TEST(ReferenceTtsSplit, SentenceTable) {
    const struct {
        const char* text;
        Strings sentences;
    } cases[] = {
        {"Hello world. How are you?\nFine", {"Hello world.", "How are you?", "Fine"}},
        {"It costs 3.50 dollars.", {"It costs 3.50 dollars."}},
        {"Version 2. Next", {"Version 2.", "Next"}},
        {"Dr. Smith arrived.", {"Dr.", "Smith arrived."}},
        {"Wait... what?", {"Wait...", "what?"}},
        {"Hi!There", {"Hi!There"}},
        {"今日は。明日も。", {"今日は。明日も。"}},
        {"今日は。 明日も。", {"今日は。", "明日も。"}},
        {"One\r\nTwo", {"One\r\nTwo"}},
        {"One\rTwo\n\nThree", {"One", "Two", "Three"}},
        {"Stop\u2026 go", {"Stop\u2026", "go"}},
        {"\u0968.\u0969 ok", {"\u0968.\u0969 ok"}},  // Devanagari digits are numbers too
        {"   \n  ", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReferenceTts::splitSentences(c.text), c.sentences) << c.text;
}

TEST(ReferenceTtsGroups, GreedyWithinBudget) {
    const auto four = [](const std::string&) { return int64_t{4}; };
    const auto zero = [](const std::string&) { return int64_t{0}; };
    const auto length = [](const std::string& w) { return static_cast<int64_t>(w.size()); };
    EXPECT_EQ(ReferenceTts::wordGroups("a b c", 0, four), (std::vector<Strings>{{"a", "b", "c"}}));
    EXPECT_EQ(ReferenceTts::wordGroups("a b c", 10, four), (std::vector<Strings>{{"a", "b"}, {"c"}}));
    EXPECT_EQ(ReferenceTts::wordGroups("a b c", 2, zero), (std::vector<Strings>{{"a", "b"}, {"c"}}));
    EXPECT_EQ(ReferenceTts::wordGroups("tiny enormousword x", 5, length),
              (std::vector<Strings>{{"tiny"}, {"enormousword"}, {"x"}}));
    EXPECT_TRUE(ReferenceTts::wordGroups(" \t ", 5, length).empty());
}

TEST(ReferenceTtsBudget, FromSpeed) {
    EXPECT_EQ(ReferenceTts::phonemeBudget(1.0f), 55);
    EXPECT_EQ(ReferenceTts::phonemeBudget(2.0f), 110);
    EXPECT_EQ(ReferenceTts::phonemeBudget(3.0f), 126);
    EXPECT_EQ(ReferenceTts::phonemeBudget(0.0f), 5);
    EXPECT_EQ(ReferenceTts::phonemeBudget(0.7752f), 42);
}

class ReferenceTtsRender : public ::testing::Test {
  protected:
    // 24 kHz, the neural pacing: 200 ms between sentences, 30 ms between groups.
    ReferenceTts::RenderSettings settings{24000, 6, 200, 30, 0.01f, 0.03f, 0.008f};
    ReferenceTts::Cost cost = [](const std::string& w) { return static_cast<int64_t>(w.size()); };
    std::vector<Strings> calls;
    // 100 ms of silence, 0.5 s loud, 100 ms of silence per unit.
    ReferenceTts::RenderUnit unit = [this](const Strings& words) {
        calls.push_back(words);
        std::vector<float> samples(2400, 0.0f);
        samples.resize(2400 + 12000, 0.5f);
        samples.resize(2400 + 12000 + 2400, 0.0f);
        return samples;
    };
};

TEST_F(ReferenceTtsRender, GapsTrimmingAndSegments) {
    const auto out = ReferenceTts::render("One two three. Four", settings, cost, unit);
    ASSERT_EQ(calls, (std::vector<Strings>{{"One", "two"}, {"three."}, {"Four"}}));
    ASSERT_EQ(out.segments.size(), 3u);
    const std::size_t guard = 720;  // 0.03 s at 24 kHz
    const std::size_t trimmedUnit = 12000 + 2 * guard;
    const std::size_t lastUnit = 12000 + guard + 2400;  // keeps its tail
    EXPECT_EQ(out.samples.size(), trimmedUnit + 720 + trimmedUnit + 4800 + lastUnit);

    EXPECT_EQ(out.segments[0], (TtsRenderSegment{{"One", "two"}, 0, 560, 0, true}));
    EXPECT_EQ(out.segments[1], (TtsRenderSegment{{"three."}, 590, 560, 30, false}));
    EXPECT_EQ(out.segments[2], (TtsRenderSegment{{"Four"}, 1350, 630, 200, true}));
    // The gaps are silence; the units' outer samples are faded to 0.
    for (std::size_t i = trimmedUnit; i < trimmedUnit + 720; ++i) ASSERT_EQ(out.samples[i], 0.0f) << i;
    EXPECT_EQ(out.samples.front(), 0.0f);
    EXPECT_EQ(out.samples[guard + 1000], 0.5f);
}

TEST_F(ReferenceTtsRender, SilentUnitKeepsItsSegmentAndGap) {
    int call = 0;
    const ReferenceTts::RenderUnit quietSecond = [&](const Strings&) {
        return ++call == 2 ? std::vector<float>(5000, 0.01f) : std::vector<float>(4800, 0.5f);
    };
    const auto out = ReferenceTts::render("Loud. Quiet. Loud", settings, cost, quietSecond);
    ASSERT_EQ(out.segments.size(), 3u);
    EXPECT_EQ(out.segments[1].durationMs, 0);
    EXPECT_EQ(out.segments[1].leadingGapMs, 200);
    EXPECT_EQ(out.segments[2].startMs, 200 + 200 + 200);
    EXPECT_EQ(out.samples.size(), 4800u + 4800 + 4800 + 4800);
}

TEST_F(ReferenceTtsRender, UnitErrorEndsTheRender) {
    const ReferenceTts::RenderUnit failing = [](const Strings&) -> std::vector<float> {
        throw std::runtime_error("model broke");
    };
    EXPECT_THROW(ReferenceTts::render("Hello.", settings, cost, failing), std::runtime_error);
    const auto empty = ReferenceTts::render("  \n ", settings, cost, unit);
    EXPECT_TRUE(empty.samples.empty());
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace tarvello::engine
