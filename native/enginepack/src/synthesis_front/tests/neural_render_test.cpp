/*
 * Checks how neural speech is rendered, cached and reported, mostly with fake renderers that
 * return constant samples, so that no model has to run. The first tests build a call, pass it to
 * NeuralRender::render and look at the reply, the cache key and the folder on disk. The last two
 * go through Synthesizer instead, one with fake renderers put in and one with its default renderer
 * on a small Supertonic folder. Within a test the order counts, because later renders meet the
 * files that earlier ones left.
 */
#include "synthesis_front/neural_render.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "testsupport/test_support.hpp"
#include "toy_supertonic.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

class NeuralRenderTest : public ::testing::Test {
  protected:
    // Leaves the optional settings empty, so a test sets just the field it studies. The /models
    // path is mere text here, since the fake renderer ignores the call.
    NeuralRenderCall call(NeuralTtsModel model) const {
        NeuralRenderCall c{model,        "Hello",      {"en-US", std::nullopt, "p"},
                           "/models",    std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt,
                           folder_};
        return c;
    }
    // Must stay above folder_, whose initialiser reads it: members are built in declaration order.
    const tarvello::testing::TempFolder scratch_{"tv-neural"};
    // Not made yet: rendering creates its own cache folder.
    const fs::path folder_ = scratch_ / "cache";
};

// The clip lasts count * 1000 / rate ms. The lambda copies its captures, so the optional behind
// seenPace must outlive the render that writes to it.
NeuralRender::PcmRenderer fixed(size_t count, double rate, std::optional<float>* seenPace = nullptr) {
    return [=](const NeuralRenderCall&, std::optional<float> pace) {
        if (seenPace) *seenPace = pace;
        return NeuralPcm{std::vector<float>(count, 0.2f), rate, "voice-a", {}};
    };
}

TEST_F(NeuralRenderTest, ResamplesKeysAndCaches) {
    std::optional<float> pace;
    auto c = call(NeuralTtsModel::kokoro);
    c.rate = 0.3f;
    const auto first = NeuralRender::render(c, fixed(24000, 24000, &pace));
    EXPECT_NEAR(*pace, 0.6f, 1e-6);     // 0.3 / the nominal 0.5
    EXPECT_EQ(first.durationMs, 1000);  // 24000 samples at 24 kHz: 16000 at 16 kHz
    EXPECT_EQ(first.ttsModelId, "kokoro");
    EXPECT_EQ(first.ttsArtifactId, "tts.kokoro.onnx.q8");
    EXPECT_EQ(first.nativeBackend, TtsBackend::kokoro);
    EXPECT_EQ(first.voiceId, "voice-a");
    EXPECT_FALSE(first.fallbackReason.has_value());
    EXPECT_EQ(first.wavPath, (folder_ / (first.cacheKey + ".wav")).string());

    auto named = c;
    named.artifactId = "tts.kokoro.onnx.q8";  // the canonical id named explicitly shares the file
    EXPECT_EQ(NeuralRender::render(named, fixed(24000, 24000)).cacheKey, first.cacheKey);
    // Cached: the earlier file stays even though the model rendered something else.
    EXPECT_EQ(NeuralRender::render(c, fixed(10, 24000)).durationMs, 1000);
}

TEST_F(NeuralRenderTest, AFolderAtTheEntryIsAFailureNotARender) {
    const auto c = call(NeuralTtsModel::kokoro);
    const auto first = NeuralRender::render(c, fixed(1600, 16000));
    fs::remove(first.wavPath);
    // A directory now holds the entry's name. It is no cache hit, and a finished file cannot take
    // its place, so the render has to throw.
    fs::create_directory(first.wavPath);
    EXPECT_ANY_THROW((void)NeuralRender::render(c, fixed(1600, 16000)));
    std::size_t entries = 0;
    // Counts whatever lies beside the blocking directory, such as a temporary file that the failed
    // render did not remove.
    for (const auto& entry : fs::directory_iterator(folder_))
        entries += entry.path() == first.wavPath ? 0 : 1;
    EXPECT_EQ(entries, 0u) << "no render left behind";
    fs::remove(first.wavPath);
    // The failure does not stick: with the name free again, 1600 samples at 16 kHz give 100 ms.
    EXPECT_EQ(NeuralRender::render(c, fixed(1600, 16000)).durationMs, 100);
}

TEST_F(NeuralRenderTest, EmptyRendersFailAndSupertonicPersonasKeyApart) {
    EXPECT_THROW(NeuralRender::render(call(NeuralTtsModel::piper), fixed(0, 22050)), NeuralTtsError);
    // Passes when the folder is missing or empty; the check for existence comes first because
    // is_empty throws on a missing path.
    EXPECT_FALSE(fs::exists(folder_) && !fs::is_empty(folder_));

    auto a = call(NeuralTtsModel::supertonic);
    a.personaId = "female-1";
    auto b = a;
    b.personaId = "female-2";
    // Both renders return the same samples, so only the persona can part the keys. For Kokoro,
    // below, the persona leaves the key unchanged.
    EXPECT_NE(NeuralRender::render(a, fixed(160, 16000)).cacheKey,
              NeuralRender::render(b, fixed(160, 16000)).cacheKey);
    auto k1 = call(NeuralTtsModel::kokoro);
    k1.personaId = "female-1";
    auto k2 = k1;
    k2.personaId = "female-2";
    EXPECT_EQ(NeuralRender::render(k1, fixed(160, 16000)).cacheKey,
              NeuralRender::render(k2, fixed(160, 16000)).cacheKey);
}

TEST_F(NeuralRenderTest, TheFrontDoorReportsAFailedRenderAsItsReason) {
    const fs::path modelDir = folder_ / "model";
    // An empty folder is enough, as the fake renderer opens no model file.
    fs::create_directories(modelDir);
    const Synthesizer synth(folder_ / "cache", NeuralRender::renderer(fixed(0, 24000)));
    const auto audio = synth.synthesize(
        "Hello", {"en-US", std::nullopt, "p"},
        {.requestedModelId = "kokoro", .ttsModelDir = modelDir.string(), .ttsAuditStyleId = "af"});
    // The render without samples does not reach the caller as an error: the reply comes from the
    // system voice and carries the reason.
    EXPECT_EQ(audio.fallbackReason, "model_load_failed");
    EXPECT_EQ(audio.nativeBackend, TtsBackend::system);

    // Uses the same cache folder as the failed attempt, so this also shows that the system voice's
    // clip is not served as the Kokoro one.
    const Synthesizer working(folder_ / "cache", NeuralRender::renderer(fixed(1600, 16000)));
    const auto neural = working.synthesize(
        "Hello", {"en-US", std::nullopt, "p"},
        {.requestedModelId = "kokoro", .ttsModelDir = modelDir.string(), .ttsAuditStyleId = "af"});
    EXPECT_EQ(neural.nativeBackend, TtsBackend::kokoro);
    EXPECT_EQ(neural.resolvedStyleId, "af");
    EXPECT_EQ(neural.durationMs, 100);
}

TEST_F(NeuralRenderTest, TheEngineRendersASupertonicRouteFromItsModelFolder) {
    const std::string modelDir = engine::testing::supertonicFolder();
    // No renderer is passed in, so the model files in modelDir are really read.
    const Synthesizer synth(folder_ / "cache");
    const SynthesisOptions options{
        .requestedModelId = "enhanced", .ttsModelDir = modelDir, .personaId = "female-1"};
    // Croatian: no Piper voice speaks it, so the language default is Supertonic's.
    const auto audio = synth.synthesize("Hello there.", {"hr-HR", std::nullopt, "p"}, options);
    EXPECT_FALSE(audio.fallbackReason.has_value()) << audio.fallbackReason.value_or("");
    EXPECT_EQ(audio.nativeBackend, TtsBackend::supertonic);
    EXPECT_EQ(audio.ttsModelId, "supertonic");
    EXPECT_EQ(audio.ttsArtifactId, "tts.supertonic.3");
    EXPECT_EQ(audio.voiceId, "supertonic-3:F1");  // the shipped persona style of female-1
    EXPECT_EQ(audio.resolvedStyleId, "F1");
    EXPECT_TRUE(audio.ttsRouteId.has_value());
    ASSERT_EQ(audio.segments.size(), 1u);
    // <hr>Hello there.</hr>: 21 ids of 0.01 s at the base speed 0.7752, rendered at 16 kHz.
    EXPECT_NEAR(audio.durationMs, 21 * 10 / 0.7752, 1);

    const auto again = synth.synthesize("Hello there.", {"hr-HR", std::nullopt, "p"}, options);
    EXPECT_EQ(again.cacheKey, audio.cacheKey);
    EXPECT_EQ(again.wavPath, audio.wavPath);

    // A damaged model falls back to the system voice with the reason of its failure.
    engine::testing::writeSupertonicStyle(modelDir, "F1", 1e30f);
    // The text must be new: "Hello there." is already cached and could be answered without reading
    // the damaged style.
    const auto fallback = synth.synthesize("Good night.", {"hr-HR", std::nullopt, "p"}, options);
    EXPECT_EQ(fallback.fallbackReason, "model_inference_failed");
    EXPECT_EQ(fallback.nativeBackend, TtsBackend::system);

    // American English reads with its Piper voice, which this folder does not hold: never Supertonic.
    const auto english = synth.synthesize("Hello there.", {"en-US", std::nullopt, "p"}, options);
    EXPECT_EQ(english.nativeBackend, TtsBackend::system);
    EXPECT_TRUE(english.fallbackReason.has_value());
}

}  // namespace
}  // namespace tarvello::engine
