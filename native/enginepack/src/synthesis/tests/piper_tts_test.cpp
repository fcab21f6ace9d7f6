#include <gtest/gtest.h>

#include <algorithm>

#include "synthesis/neural_session.hpp"
#include "synthesis/neural_tts.hpp"
#include "toy_models.hpp"

namespace tarvello::engine {
namespace {

using namespace testing;
using Ids = std::vector<int64_t>;

const PronunciationTarget english{"en-US", std::nullopt, "espeak.en-us"};
constexpr double noPaceGain = 1.0 / 0.7752;

NeuralPcm piper(const std::string& folder, std::string_view text, std::optional<float> pace = std::nullopt,
                std::optional<std::string> authored = std::nullopt) {
    return NeuralTts::synthesizePiper(text, english, folder, pace, authored, spellingEnvironment());
}

NeuralTtsError piperError(const std::string& folder, std::string_view text,
                          std::optional<std::string> authored = std::nullopt) {
    try {
        piper(folder, text, std::nullopt, std::move(authored));
    } catch (const NeuralTtsError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return NeuralTtsError::emptyAudio();
}

TEST(PiperTts, AuthoredPhonemesBecomePaddedIds) {
    const NeuralPcm pcm = piper(piperFolder("piper", piperConfig()), "Hi.", std::nullopt, " ab\n");
    EXPECT_EQ(pcm.sampleRate, 16000);
    EXPECT_EQ(pcm.voiceId, "en_US-toy.onnx");
    ASSERT_EQ(pcm.samples.size(), 6u * piperBlock);
    EXPECT_EQ(decodeBlocks(pcm.samples, 0, 6, piperBlock, noPaceGain), (Ids{1, 10, 0, 11, 0, 2}));
    EXPECT_EQ(pcm.segments, (std::vector<TtsRenderSegment>{{{"Hi."}, 0, 150, 0, true}}));
}

TEST(PiperTts, EachSentenceIsAUnitPhonemisedOnItsOwn) {
    // Authored phonemes count only for a single-sentence text.
    const NeuralPcm pcm = piper(piperFolder("piper", piperConfig()), "Ab. Cd e.", std::nullopt, "zz");
    ASSERT_EQ(pcm.segments.size(), 2u);
    EXPECT_EQ(pcm.segments[1], (TtsRenderSegment{{"Cd", "e."}, 350, 250, 200, true}));
    EXPECT_EQ(decodeBlocks(pcm.samples, 0, 6, piperBlock, noPaceGain), (Ids{1, 10, 0, 11, 0, 2}));
    const std::size_t second = 6 * piperBlock + 3200;
    EXPECT_EQ(decodeBlocks(pcm.samples, second, 10, piperBlock, noPaceGain),
              (Ids{1, 12, 0, 13, 0, 3, 0, 14, 0, 2}));
    for (std::size_t i = 6 * piperBlock; i < second; ++i) ASSERT_EQ(pcm.samples[i], 0.0f);
}

TEST(PiperTts, PaceSplitsIntoLengthScaleAndStretch) {
    const std::string folder = piperFolder("piper", piperConfig());
    const NeuralPcm fast = piper(folder, "Ab.", 1.5f);
    ASSERT_EQ(fast.samples.size(), 6u * piperBlock);
    EXPECT_EQ(decodeBlocks(fast.samples, 0, 6, piperBlock, 1.0 / 1.1628), (Ids{1, 10, 0, 11, 0, 2}));

    const NeuralPcm slow = piper(folder, "Ab.", 0.5f);
    EXPECT_EQ(slow.samples.size(), 12u * piperBlock);
    EXPECT_EQ(slow.segments[0].durationMs, 300);
}

TEST(PiperTts, ConfigurationDefaultsAndInputVariants) {
    const nlohmann::json bare = {{"phoneme_id_map", piperIdMap()}};
    const NeuralPcm pcm = piper(piperFolder("piper", bare), "Ab.");
    EXPECT_EQ(pcm.sampleRate, 22050);
    EXPECT_EQ(decodeBlocks(pcm.samples, 0, 6, piperBlock, noPaceGain), (Ids{1, 10, 0, 11, 0, 2}));
    // "sid" is another int64 input and gets [0]: the toy adds it to every sample.
    const NeuralPcm sid = piper(piperFolder("piper_sid", piperConfig()), "Ab.");
    EXPECT_EQ(decodeBlocks(sid.samples, 0, 6, piperBlock, noPaceGain), (Ids{1, 10, 0, 11, 0, 2}));
}

TEST(PiperTts, RenderErrors) {
    EXPECT_EQ(piperError(piperFolder("piper_empty", piperConfig()), "Ab.").kind(),
              NeuralTtsError::Case::emptyAudio);
    const std::string folder = piperFolder("piper", piperConfig());
    const NeuralTtsError coverage = piperError(folder, "Hi.", "a\u00e9\u027e\u00e9");
    EXPECT_EQ(coverage.kind(), NeuralTtsError::Case::phonemeCoverageIncomplete);
    EXPECT_EQ(coverage.message(), "model cannot represent '\u00e9' (U+00E9), '\u027e' (U+027E)");
    EXPECT_EQ(piperError(folder, "123.").kind(), NeuralTtsError::Case::phonemizationEmpty);
    // Without start, end and pad ids one scalar gives a single id: too few to speak.
    nlohmann::json bareMap = {{"phoneme_id_map", {{"a", {10}}}}};
    EXPECT_EQ(piperError(piperFolder("piper", bareMap), "A.").kind(),
              NeuralTtsError::Case::phonemizationEmpty);
}

TEST(PiperTts, InfiniteModelOutputBecomesFullScale) {
    nlohmann::json config = piperConfig();
    config["inference"]["length_scale"] = 1e39;  // infinite as a 32-bit float
    const NeuralPcm pcm = piper(piperFolder("piper", config), "Ab.");
    ASSERT_EQ(pcm.samples.size(), 6u * piperBlock);
    for (float v : pcm.samples) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    EXPECT_EQ(pcm.samples[3 * piperBlock], 1.0f);
}

TEST(PiperTts, IdMapParsing) {
    const nlohmann::json map = {{"a", {1, "x", 2.0}}, {"b", "not a list"}, {"c", nlohmann::json::array()}};
    EXPECT_EQ(NeuralTts::parsePiperIdMap(&map), (PhonemeCoverage::IdMap{{"a", {1, 2}}, {"c", {}}}));
    const nlohmann::json list = {1, 2};
    EXPECT_TRUE(NeuralTts::parsePiperIdMap(&list).empty());
    EXPECT_TRUE(NeuralTts::parsePiperIdMap(nullptr).empty());
}

}  // namespace
}  // namespace tarvello::engine

namespace tarvello::engine {
namespace {

// The engine's own phonemiser: eSpeak NG with the bundled overrides, words joined by spaces.
TEST(PiperTts, DefaultPhonemiserIsEspeak) {
    const std::string phonemes = NeuralTts::phonemeText({}, "hello world", english);
    ASSERT_FALSE(phonemes.empty());
    EXPECT_EQ(std::count(phonemes.begin(), phonemes.end(), ' '), 1) << phonemes;
    EXPECT_NE(phonemes.find("l"), std::string::npos) << phonemes;
}

}  // namespace
}  // namespace tarvello::engine
