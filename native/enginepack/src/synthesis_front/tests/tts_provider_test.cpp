// The system-voice provider and the locale entry on eSpeak NG's installed voices.
#include "synthesis_front/tts_provider.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "phonetics/pronunciation_target_resolver.hpp"
#include "testsupport/test_support.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

// The members build on each other in declaration order: scratch_ gives the cache folder, synth_
// works in it, and provider_ is made from synth_. Tests can call synth_ directly to compare it
// with the provider.
class TtsProviderTest : public ::testing::Test {
  protected:
    const tarvello::testing::TempFolder scratch_{"tv-provider"};
    const Synthesizer synth_{scratch_ / "cache"};
    SystemVoiceTtsProvider provider_{synth_};
};

TEST_F(TtsProviderTest, ListsEveryVoiceOfTheLanguageWhateverTheRegion) {
    EXPECT_EQ(provider_.modelId(), "apple.avspeech");
    const auto voices = provider_.listVoices({"en-US", std::nullopt, "en-US.espeak"});
    const auto has = [&](const std::string& id) {
        return std::any_of(voices.begin(), voices.end(), [&](const TtsVoice& v) { return v.id == id; });
    };
    EXPECT_TRUE(has("gmw/en-US"));
    EXPECT_TRUE(has("gmw/en"));  // British English is listed for an American target
    for (const TtsVoice& voice : voices) {
        // Only the language part is compared, so tags with different regions pass alike.
        EXPECT_EQ(voice.language.substr(0, 2), "en") << voice.id;
        EXPECT_EQ(voice.quality, "default");
        EXPECT_FALSE(voice.name.empty());
    }
    // An unknown language gives an empty list, not an error.
    EXPECT_TRUE(provider_.listVoices({"xx-QQ", std::nullopt, "x"}).empty());
    // Nothing to prepare or release: both leave the provider as it was.
    provider_.warm({"en-US", std::nullopt, "en-US.espeak"});
    provider_.unload();
    EXPECT_EQ(provider_.listVoices({"en-US", std::nullopt, "en-US.espeak"}), voices);
}

TEST_F(TtsProviderTest, RendersThroughTheFrontDoorWithTheRequestsOwnOptions) {
    const PronunciationTarget target = PronunciationTargetResolver::resolve("en-US");
    const fs::path out = scratch_ / "out.wav";
    const auto audio = provider_.synthesize(
        {"Hello", target, std::nullopt, std::string("gmw/en-GB-x-rp"), 0.6f, out.string()});
    EXPECT_EQ(audio.wavPath, out.string());
    EXPECT_TRUE(fs::exists(out));
    // The voice named in the request wins over the region of the target: a British voice reads for
    // an American one.
    EXPECT_EQ(audio.voiceId, "gmw/en-GB-x-rp");
    SynthesisOptions same;
    same.voiceId = "gmw/en-GB-x-rp";
    same.rate = 0.6f;
    // Equal keys show that voice and rate were both passed on. They also show that the output
    // path, set only in the provider's request, has no part in the key.
    EXPECT_EQ(synth_.synthesize("Hello", target, same).cacheKey, audio.cacheKey);

    EXPECT_EQ(provider_.synthesize({"Hello", target, std::string("apple.avspeech")}).ttsModelId,
              "apple.avspeech");

    // The front door's errors pass through: a neural model asks for an accent route,
    // which needs a persona the provider never sends.
    try {
        provider_.synthesize({"Hello", target, std::string("kokoro")});
        ADD_FAILURE() << "rendered without a persona";
    } catch (const SynthesizerError& error) {
        EXPECT_EQ(error.kind(), SynthesizerError::Case::noVoiceForLocale);
        EXPECT_EQ(error.detail(), "en-US: persona_missing");
    }
    // Blank text is refused by the synthesizer, and the provider lets that error through too.
    EXPECT_THROW(provider_.synthesize({"  ", target}), SynthesizerError);
}

TEST_F(TtsProviderTest, TheLocaleEntryResolvesTheTargetWithoutAnAccent) {
    // The last argument is the pace scale, so the same value is set in the options of the call by
    // target; otherwise the keys would differ.
    const auto byLocale =
        synth_.synthesize("Bonjour", std::string("fr-FR"), std::nullopt, std::nullopt, 1.0f);
    SynthesisOptions paced;
    paced.paceScale = 1.0f;
    const auto byTarget = synth_.synthesize("Bonjour", PronunciationTargetResolver::resolve("fr-FR"), paced);
    EXPECT_EQ(byLocale.cacheKey, byTarget.cacheKey);
    EXPECT_EQ(byLocale.voiceId, byTarget.voiceId);
    // A pace of 3.0 is over the limit of 2.0, so this entry keeps the same range as the one that
    // takes a target.
    EXPECT_THROW(synth_.synthesize("Hello", std::string("en-US"), std::nullopt, std::nullopt, 3.0f),
                 NeuralTtsError);
}

TEST(TtsVoice, JsonNeedsEveryKeyAndEqualVoicesHashAlike) {
    const TtsVoice voice{"gmw/en-US", "en-us", "English (America)", "default"};
    const nlohmann::json json = toJson(voice);
    // Compares the whole object, so an extra key would fail as well as a missing one.
    EXPECT_EQ(json, (nlohmann::json{{"id", "gmw/en-US"},
                                    {"language", "en-us"},
                                    {"name", "English (America)"},
                                    {"quality", "default"}}));
    EXPECT_EQ(fromJson<TtsVoice>(json), voice);
    nlohmann::json partial = json;
    // Removing one key is enough to make decoding fail; no default is filled in.
    partial.erase("quality");
    EXPECT_THROW(fromJson<TtsVoice>(partial), WireCodingError);
    EXPECT_EQ(std::hash<TtsVoice>{}(voice), std::hash<TtsVoice>{}(TtsVoice(voice)));
    // The two voices differ only in quality, so that field must take part in the hash.
    EXPECT_NE(std::hash<TtsVoice>{}(voice),
              std::hash<TtsVoice>{}({"gmw/en-US", "en-us", "English (America)", "premium"}));
}

}  // namespace
}  // namespace tarvello::engine
