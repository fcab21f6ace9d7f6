#include <gtest/gtest.h>

#include "../../settings/tests/settings_fixture.hpp"
#include "reference_fakes.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;

namespace {

TEST(ReadingPersonas, ExerciseIdsMapToFixedPersonas) {
    // FNV-1a of the ids' UTF-16 units, modulo 4, over Leo, Maya, Milo, Nora.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "male-1"},         {"b", "female-1"},        {"c", "male-2"},    {"d", "female-2"},
        {"stress-42", "male-2"}, {"lesson-7", "female-1"}, {"x2", "female-2"},
    };
    for (const auto& [id, persona] : cases)
        EXPECT_EQ(ReadingPersonaRouter::assignForExercise(id).id, persona) << id;
    EXPECT_EQ(ReadingPersonaRouter::resolve("male-2", std::optional<QString>("  ")).id, "male-2");
    EXPECT_EQ(ReadingPersonaRouter::resolve("nobody", std::nullopt).id, "female-1");
    EXPECT_EQ(ReadingPersonaRouter::resolve("male-2", std::optional<QString>(" d ")).id, "female-2");
}

class ReadingServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        ReadingSpeechService::resetProcessStateForTesting();
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(*prefs, account, noLibrary(), log));
        await(store->setReadingVoiceMode(ReadingVoiceMode::enhanced));
        await(store->setTtsModelId("piper"));
        await(store->setAccent("metropolitan"));
        synth->autoReply = [this](const SynthesizeRequest& r) {
            if (refuseEnhanced && r.ttsModelId == "enhanced")
                throw SynthesisException(
                    "Native synthesizer ENGINE_FAILED: accent_not_certified fr-FR/metropolitan.");
            SynthesizeResponse out = audio("/cache/" + r.ttsModelId + ".wav", 1000);
            out.ttsRouteId = "route.fr";
            out.personaId = r.personaId;
            ReviewTimeline timeline;
            timeline.source = "tts_estimate";
            timeline.durationMs = 1000;
            timeline.words = {ReviewTimelineWord{.wordIndex = 0,
                                                 .word = "chat",
                                                 .startMs = 100,
                                                 .endMs = 400,
                                                 .expectedIpa = "ʃa",
                                                 .actualIpa = {},
                                                 .score = {},
                                                 .scoreable = true,
                                                 .reason = {},
                                                 .label = {}}};
            out.reviewTimeline = timeline;
            return out;
        };
    }
    ReadingSpeechService service(const SettingsStore* settings) {
        return ReadingSpeechService(settings, std::make_shared<NativeSynthesizer>(synth, log), log,
                                    std::make_shared<AudioStretcher>(stretch));
    }
    ReadingRequest request(const QString& text = "le chat") {
        ReadingRequest r;
        r.locale = "fr-FR";
        r.text = text;
        r.surface = ReadingSurface::passage;
        return r;
    }
    ReadingResult read(const ReadingSpeechService& s, const ReadingRequest& r) {
        QFuture<ReadingResult> f = s.read(r);
        EXPECT_TRUE(settle(f));
        if (const auto failure = failureOf(f)) {
            ADD_FAILURE() << failureText(failure);
            return {};
        }
        return f.result();
    }
    QStringList events() const {
        QStringList out;
        for (const CaptureLogEntry& e : log.snapshot()) out.prepend(e.event);
        return out;
    }

    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log{[] { return std::int64_t{0}; }, &account};
    std::shared_ptr<SettingsStore> store;
    std::shared_ptr<FakeSynthesisTransport> synth = std::make_shared<FakeSynthesisTransport>();
    std::shared_ptr<FakeStretchTransport> stretch = std::make_shared<FakeStretchTransport>();
    bool refuseEnhanced = false;
};

TEST_F(ReadingServiceTest, HalfPaceIsNormalPaceStretchedTwice) {
    stretch->autoReply = [](const QString& path, double factor) {
        return StretchedClip{path + ".x2", 2010, factor, true};
    };
    ReadingRequest r = request();
    r.pace = ReadingPace::half;
    r.exerciseId = "b";
    r.rate = 0.8;
    const ReadingResult result = read(service(store.get()), r);
    ASSERT_EQ(synth->calls.size(), 1u);
    const SynthesizeRequest& sent = synth->calls[0].request;
    EXPECT_EQ(sent.paceScale, 1.0);
    EXPECT_FALSE(sent.rate);
    EXPECT_EQ(sent.ttsModelId, "enhanced");
    EXPECT_EQ(sent.accent, "metropolitan");
    EXPECT_EQ(sent.personaId, "female-1");
    ASSERT_EQ(stretch->calls.size(), 1u);
    EXPECT_EQ(stretch->calls[0].factor, 2.0);
    EXPECT_EQ(result.wavPath, "/cache/enhanced.wav.x2");
    EXPECT_EQ(result.response.durationMs, 2010);
    ASSERT_TRUE(result.response.reviewTimeline);
    EXPECT_EQ(result.response.reviewTimeline->words[0].startMs, 200);
    EXPECT_EQ(result.response.reviewTimeline->words[0].endMs, 800);
    EXPECT_EQ(result.personaId, "female-1");
    EXPECT_TRUE(events().contains("tts.pace.derived"));
}

// A view built without the engine's synthesizer gets a failure to show, at any pace, not a crash.
TEST_F(ReadingServiceTest, WithoutASynthesizerEveryReadFailsWithItsReason) {
    const ReadingSpeechService none(store.get(), nullptr, log, std::make_shared<AudioStretcher>(stretch));
    for (const ReadingPace pace : {ReadingPace::normal, ReadingPace::half}) {
        ReadingRequest r = request();
        r.pace = pace;
        QFuture<SynthesizeResponse> f = none.readSynthesis(r);
        ASSERT_TRUE(settle(f));
        const auto failure = failureOf(f);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failureText(failure), "No speech synthesizer is available.");
    }
    EXPECT_TRUE(synth->calls.empty());
}

TEST_F(ReadingServiceTest, PacesOutsideTheStretchRangeGoToTheEngine) {
    for (double pace : {0.2, 0.995, 1.0}) {
        ReadingRequest r = request(QString::number(pace));
        r.paceScale = pace;
        read(service(store.get()), r);
        ASSERT_FALSE(synth->calls.empty());
        EXPECT_DOUBLE_EQ(synth->calls.back().request.paceScale, pace);
    }
    EXPECT_EQ(synth->calls.size(), 3u);
    EXPECT_TRUE(stretch->calls.empty());
}

TEST_F(ReadingServiceTest, ThreeFailedStretchesWithoutASuccessStopTheAttempts) {
    stretch->autoReply = [](const QString&, double) -> StretchedClip { throw StretchException("no engine"); };
    for (int i = 0; i < 4; ++i) {
        ReadingRequest r = request(QStringLiteral("t%1").arg(i));
        r.pace = ReadingPace::half;
        const ReadingResult result = read(service(store.get()), r);
        EXPECT_DOUBLE_EQ(synth->calls.back().request.paceScale, 0.5) << i;  // read directly at half pace
        EXPECT_EQ(result.wavPath, "/cache/enhanced.wav");
    }
    EXPECT_EQ(stretch->calls.size(), 3u);
    EXPECT_EQ(events().count("tts.pace.stretch_unavailable"), 3);
}

TEST_F(ReadingServiceTest, RefusedAccentFallsBackToTheSystemVoiceForTheRun) {
    refuseEnhanced = true;
    ReadingRequest r = request();
    r.exerciseId = "c";
    const ReadingResult first = read(service(store.get()), r);
    ASSERT_EQ(synth->calls.size(), 2u);
    EXPECT_EQ(synth->calls[1].request.ttsModelId, "automatic");
    EXPECT_FALSE(synth->calls[1].request.personaId);
    EXPECT_EQ(first.fallbackReason, "accent_not_certified");
    EXPECT_EQ(first.requestedPersonaId, "male-2");
    EXPECT_FALSE(first.personaId);
    EXPECT_EQ(first.wavPath, "/cache/automatic.wav");
    EXPECT_TRUE(events().contains("tts.fallback"));

    refuseEnhanced = false;
    ReadingRequest again = request("autre");
    again.locale = "  FR-fr ";
    EXPECT_EQ(service(store.get()).resolveVoiceIdentity(again).ttsModelId, "automatic");
    read(service(store.get()), again);
    EXPECT_EQ(synth->calls.back().request.ttsModelId, "automatic");
    EXPECT_EQ(synth->calls.size(), 3u);

    // Any other failure reaches the caller.
    ReadingSpeechService::resetProcessStateForTesting();
    synth->autoReply = [](const SynthesizeRequest&) -> SynthesizeResponse {
        throw SynthesisException("Native synthesizer ENGINE_FAILED: killed.");
    };
    QFuture<ReadingResult> failed = service(store.get()).read(request("x"));
    ASSERT_TRUE(settle(failed));
    EXPECT_EQ(failureText(failureOf(failed)), "Native synthesizer ENGINE_FAILED: killed.");
}

TEST_F(ReadingServiceTest, SystemVoiceSendsNoPersona) {
    await(store->setReadingVoiceMode(ReadingVoiceMode::system));
    ReadingRequest r = request();
    r.exerciseId = "a";
    const ReadingVoiceIdentity identity = service(store.get()).resolveVoiceIdentity(r);
    EXPECT_EQ(identity.ttsModelId, "automatic");
    EXPECT_FALSE(identity.persona);

    // A locale whose profile is a system one, through the catalogue's routes.
    await(store->setReadingVoiceMode(ReadingVoiceMode::enhanced));
    ReadingSpeechService routed(store.get(), std::make_shared<NativeSynthesizer>(synth, log), log,
                                std::make_shared<AudioStretcher>(stretch),
                                [](const QString& locale, ReadingVoiceMode) {
                                    return ReadingVoiceRoute{locale.startsWith("ja"), "kokoro"};
                                });
    r.locale = "ja-JP";
    EXPECT_EQ(routed.resolveVoiceIdentity(r).ttsModelId, "automatic");
    r.locale = "fr-FR";
    const ReadingVoiceIdentity kokoro = routed.resolveVoiceIdentity(r);
    EXPECT_EQ(kokoro.ttsModelId, "enhanced");
    EXPECT_EQ(kokoro.resolvedModelId, "kokoro");
    EXPECT_EQ(kokoro.persona->id, "male-1");

    // Without settings: logged, then the system voice without accent.
    read(service(nullptr), request("sans"));
    EXPECT_EQ(synth->calls.back().request.ttsModelId, "automatic");
    EXPECT_FALSE(synth->calls.back().request.accent);
    EXPECT_TRUE(events().contains("tts.settings.missing"));
}

}  // namespace
