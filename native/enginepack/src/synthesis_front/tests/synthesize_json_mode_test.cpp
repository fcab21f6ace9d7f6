/*
 * Drives the JSON mode of synthesis: a request string goes in, and a status, an output text and an
 * error text come out. Successful replies are JSON on the output side with status 0. Failures
 * leave the output empty and use status 2 for a request that cannot be read, 1 for one that cannot
 * be carried out.
 */
#include "synthesis_front/synthesize_json_mode.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "synthesis_front/reference_timeline_cache.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine::SynthesizeJsonMode {
namespace {

namespace fs = std::filesystem;

TEST(SynthesizeJsonMode, RepliesWithTheSystemVoiceAndATimeline) {
    const tarvello::testing::TempFolder scratch("tv-synth-json");
    const fs::path folder = scratch / "cache";
    const Synthesizer synth(folder);
    int alignerCalls = 0;
    // Counts its calls and finds no timeline, so the words expected in the reply below must come
    // from somewhere other than the aligner.
    const Aligner aligner = [&](const std::string&, const std::string&, const std::string&) {
        ++alignerCalls;
        return std::optional<ReviewTimeline>{};
    };
    const auto first = run(R"({"text":"Hello","locale":"en-US","align":true})", {}, aligner, synth);
    ASSERT_EQ(first.status, 0) << first.stderrText;
    EXPECT_EQ(first.stdoutText.back(), '\n');
    const auto reply = nlohmann::json::parse(first.stdoutText);
    EXPECT_EQ(reply["native_backend"], "system");
    EXPECT_EQ(reply["tts_model_id"], "apple.avspeech");
    EXPECT_EQ(reply["voice_id"], "gmw/en-US");
    EXPECT_EQ(reply["tts_voice_id"], "gmw/en-US");
    EXPECT_FALSE(reply["review_timeline"]["words"].empty());
    EXPECT_TRUE(reply.contains("model_bundle"));
    EXPECT_EQ(alignerCalls, 1);
    EXPECT_LT(first.stdoutText.find("\"duration_ms\""), first.stdoutText.find("\"locale\""));  // sorted keys

    // A cached timeline answers without aligning again.
    const std::string key = reply["wav_path"].get<std::string>();
    // The WAV file is named after its cache key, and the timeline file beside it uses the same
    // key.
    const std::string cacheKey = fs::path(key).stem().string();
    ReviewTimeline cached;
    // A length the real clip would not have, so seeing it in the reply proves that the stored
    // timeline was used.
    cached.durationMs = 1234;
    ASSERT_TRUE(TargetAlignment::storeCachedTimeline(cached, folder.string(), cacheKey));
    const auto second = run(R"({"text":"Hello","locale":"en-US","align":true})", {}, aligner, synth);
    EXPECT_EQ(nlohmann::json::parse(second.stdoutText)["review_timeline"]["duration_ms"], 1234);
    // Still 1, the call made by the first run.
    EXPECT_EQ(alignerCalls, 1);
}

TEST(SynthesizeJsonMode, Failures) {
    const tarvello::testing::TempFolder scratch("tv-synth-json-f");
    const fs::path folder = scratch / "cache";
    const Synthesizer synth(folder);
    // The first two inputs cannot be read as a request: one is empty, the other lacks the text.
    // The rest are well formed but fail in synthesis, for example pace 3 against an upper limit of
    // 2.0.
    const struct {
        const char* input;
        int status;
        const char* prefix;
    } cases[] = {
        {"", 2, "engined --synthesize-json bad request: "},
        {R"({"locale":"en-US"})", 2, "engined --synthesize-json bad request: "},
        {R"({"text":"Hello","locale":"xx-YY"})", 1, "engined --synthesize-json failed: "},
        {R"({"text":"Hello","locale":"en-US","pace_scale":3})", 1, "engined --synthesize-json failed: "},
        {R"({"text":"Hello","locale":"en-US","tts_model_id":"enhanced"})", 1,
         "engined --synthesize-json failed: "},
    };
    for (const auto& c : cases) {
        // A null aligner will do, as none of these requests asks for alignment.
        const auto outcome = run(c.input, {}, nullptr, synth);
        EXPECT_EQ(outcome.status, c.status) << c.input;
        EXPECT_EQ(outcome.stderrText.rfind(c.prefix, 0), 0u) << outcome.stderrText;
        EXPECT_TRUE(outcome.stdoutText.empty());
    }
    // The audit style counts only with --audit.
    const auto audited =
        run(R"({"text":"Hi","locale":"en-US","tts_model_id":"kokoro","tts_audit_style_id":"af"})",
            {.audit = true}, nullptr, synth);
    // The style takes the place of a persona, so the request gets as far as looking for the model.
    // Without it, a Kokoro request ends in persona_missing instead of a fallback.
    EXPECT_EQ(nlohmann::json::parse(audited.stdoutText)["fallback_reason"], "model_not_downloaded");
}

}  // namespace
}  // namespace tarvello::engine::SynthesizeJsonMode
