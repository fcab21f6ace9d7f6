#include "engine/lisnor_transcriber.hpp"

#include "core/base64_staging.hpp"
#include "engine/alignment_heads.hpp"
#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"
#include "tiny_model.hpp"

#include <gtest/gtest.h>
#include <whisper.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;

class Transcriber : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = new tarvello::testing::TempFolder("asrd-engine");
        testing::writeTinyModel(*root / "plain");
        testing::writeTinyModel(*root / "tiny", "--state 12 --heads 6 --text-layers 4");
    }
    static void TearDownTestSuite() { delete root; }
    static tarvello::testing::TempFolder* root;
};
tarvello::testing::TempFolder* Transcriber::root = nullptr;

TEST_F(Transcriber, LoadsWithItsThreeStagesAndTranscribesTheSample) {
    std::vector<std::string> stages;
    auto t = LisnorTranscriber::load(*root / "plain", "large-v3-626mb",
                                     [&](std::string_view s) { stages.emplace_back(s); });
    EXPECT_EQ(stages, (std::vector<std::string>{"loading", "optimizing", "ready"}));
    EXPECT_FALSE(t->usesDtwTimestamps());  // dimensions do not fit the variant's heads

    const auto out = t->transcribe(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV), "en-US");
    // Random weights say anything; the words must still be the text's words.
    std::string rejoined;
    for (const auto& w : out.words) {
        rejoined += (rejoined.empty() ? "" : " ") + w.word;
        EXPECT_EQ(w.start_s.has_value(), w.end_s.has_value());
        if (w.start_s) {
            EXPECT_LT(*w.start_s, *w.end_s);
        }
    }
    EXPECT_EQ(rejoined, out.text);

    const auto detected = t->detectLanguage(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV));
    ASSERT_TRUE(detected.has_value());
    EXPECT_GE(whisper_lang_id(detected->first.c_str()), 0);
    EXPECT_GE(detected->second, 0.0);
    EXPECT_LE(detected->second, 1.0);
}

TEST_F(Transcriber, PresetModelSizeUsesDtwTokenTimes) {
    auto t = LisnorTranscriber::load(*root / "tiny", "tiny-en", nullptr);
    EXPECT_TRUE(t->usesDtwTimestamps());
    const auto out = t->transcribe(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV), "en");
    EXPECT_EQ(out.words.empty(), out.text.empty());
    // Without a preset for the variant the same model falls back to plain times.
    EXPECT_FALSE(LisnorTranscriber::load(*root / "tiny", "distil-large-v3", nullptr)->usesDtwTimestamps());
}

TEST_F(Transcriber, TranscriptionFailures) {
    auto t = LisnorTranscriber::load(*root / "plain" / "ggml-model.bin", "base", nullptr);
    EXPECT_THROW(t->transcribe("/nonexistent.wav", "en"), TranscriptionError);
    EXPECT_THROW(t->transcribe(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV), "xx-YY"),
                 TranscriptionError);
    EXPECT_FALSE(t->detectLanguage("/nonexistent.wav").has_value());
}

TEST_F(Transcriber, LoadFailuresCarryTheirCodes) {
    const fs::path corrupt = *root / "corrupt";
    fs::create_directories(corrupt);
    std::ofstream(corrupt / "ggml-model.bin") << "definitely not a model";
    struct Case {
        fs::path folder;
        std::vector<std::string> stages;
    };
    for (const auto& c : {Case{corrupt, {"loading"}}, Case{*root / "missing", {"loading"}}}) {
        std::vector<std::string> stages;
        try {
            LisnorTranscriber::load(c.folder, "base", [&](std::string_view s) { stages.emplace_back(s); });
            FAIL() << c.folder;
        } catch (const TranscriberLoadError& e) {
            EXPECT_EQ(e.code, 4);
        }
        EXPECT_EQ(stages, c.stages);
    }

    const tarvello::testing::ScopedEnv home("HOME", root->path().string());
    const tarvello::testing::ScopedEnv modelDir("QUINDLE_LISNOR_MODEL_DIR", std::nullopt);
    std::vector<std::string> stages;
    try {
        LisnorTranscriber::load("base", [&](std::string_view s) { stages.emplace_back(s); });
        FAIL();
    } catch (const TranscriberLoadError& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_STREQ(e.what(),
                     "Lisnor model not found for variant 'base'. Run: trunnel -taskList EnsureLisnorModel");
    }
    EXPECT_TRUE(stages.empty());
}

TEST(AlignmentHeads, PresetOnlyForMatchingSizes) {
    GgmlModelHeader turbo;
    turbo.n_text_layer = 4;
    turbo.n_text_head = 20;
    EXPECT_EQ(alignmentHeadsPresetFor("large-v3-626mb", turbo), WHISPER_AHEADS_LARGE_V3_TURBO);
    EXPECT_EQ(alignmentHeadsPresetFor("large-v3", turbo), WHISPER_AHEADS_NONE);
    EXPECT_EQ(alignmentHeadsPresetFor("distil-large-v3-turbo", turbo), WHISPER_AHEADS_NONE);
    EXPECT_EQ(alignmentHeadsPresetFor("openai_whisper-small", turbo), WHISPER_AHEADS_NONE);
    GgmlModelHeader tiny;
    tiny.n_text_layer = 4;
    tiny.n_text_head = 6;
    EXPECT_EQ(alignmentHeadsPresetFor("tiny", tiny), WHISPER_AHEADS_TINY);
    EXPECT_EQ(alignmentHeadsPresetFor("tiny", turbo), WHISPER_AHEADS_NONE);
}

// whisper.cpp's DTW time of a token is where the next token's row begins, the token's end: read as
// its start, every word of a real model's transcript came one word late ("quick" timed where "brown"
// was said).
TEST(DtwTokenSpans, EachTokenEndsAtItsTimeAndBeginsWhereTheOneBeforeEnded) {
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        std::vector<int64_t> dtw, plainEnds;
        int64_t segmentStart, previousEnd;
        Spans spans;
    };
    for (const auto& c : std::vector<Case>{
             {{12, 42, 86}, {20, 50, 90}, 0, -1, {{0, 12}, {12, 42}, {42, 86}}},
             // A later segment begins where the last one's last token ended, or at its own start.
             {{150, 180}, {}, 120, 140, {{140, 150}, {150, 180}}},
             {{150, 180}, {}, 145, 140, {{145, 150}, {150, 180}}},
             // A token the path never reached has no time, nor has the token after it a start.
             {{30, -1, 60}, {}, 0, -1, {{0, 30}, {-1, -1}, {-1, -1}}},
             // The path leaves the first token's row at once ("I would" timed as "would"): the
             // token ends where its plain timestamp does, and the next begins there.
             {{0, 40, 68}, {12, 30, 70}, 0, -1, {{0, 12}, {12, 40}, {40, 68}}},
             // "is Anna" timed as "is" alone: the two share its span.
             {{50, 114, 114, 140}, {}, 0, -1, {{0, 50}, {50, 82}, {82, 114}, {114, 140}}},
             // A second segment whose first tokens (" ¡", "C", "omo" of "¡Como estás!") the path
             // passed at the last segment's end: they share the span of " estás".
             {{150, 150, 150, 212},
              {113, 118, 138, 175},
              101,
              150,
              {{150, 165}, {165, 181}, {181, 196}, {196, 212}}},
             // Two tokens at one time and no later plain end: the second is empty, never reversed.
             {{30, 30}, {25, 30}, 40, -1, {{30, 30}, {30, 30}}},
             {{}, {}, 0, -1, {}},
         })
        EXPECT_EQ(dtwTokenSpans(c.dtw, c.plainEnds, c.segmentStart, c.previousEnd), c.spans) << c.dtw.size();
}

// On silence whisper.cpp writes "[BLANK_AUDIO]", on a hum "(upbeat music)": the engine phonemised
// them as the learner's words ("blank audio") and scored them.
TEST(NonSpeechSegments, AreCaptionsWhollyInBracketsOrParentheses) {
    for (const auto& [text, nonSpeech] : std::vector<std::pair<std::string, bool>>{
             {" [BLANK_AUDIO]", true},
             {"(upbeat music)", true},
             {" [MUSIC] ", true},
             {"", false},
             {" ", false},
             {"()", true},
             {" Hello there.", false},
             {" (laughs) Hello", false},
             {" Hello (laughs)", false},
             {"(a) and (b)", false},
             {"[", false},
         })
        EXPECT_EQ(isNonSpeechSegment(text), nonSpeech) << "[" << text << "]";
}

// Decoding is sized by the cores the process may use, not by the machine's: on one core, it
// decodes on one thread.
TEST(DecodingThreads, FollowTheCoresTheProcessMayUse) {
    for (const auto& [cores, threads] :
         std::vector<std::pair<unsigned, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 4}, {15, 4}})
        EXPECT_EQ(decodingThreadsFor(cores), threads) << cores;
}

}  // namespace
}  // namespace tarvello::asrd
