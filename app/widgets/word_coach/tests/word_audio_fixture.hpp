#pragma once
// What the word audio tests share: a settings store in a private folder, a synthesiser on a fake
// transport, a fake clock and log, and a pump that moves the clock while the event loop runs.

#include "services/prefs/preference_store.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app::testing_support {

class WordAudioFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ReadingSpeechService::resetProcessStateForTesting();
        before_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(*prefs, account, noLibrary(), log));
        await(store->setReadingVoiceMode(ReadingVoiceMode::system));
        wav = testing::writeFile(dir.filePath("word.wav"), testing::toneWav(100, 300, 100));
        synthesizer = std::make_shared<NativeSynthesizer>(transport, log);
    }
    // A read a test leaves in flight goes on in a turn of its own, through the settings and log
    // it was given: it lands here, while they live, and not in the next test.
    void TearDown() override { drain(); }
    // Answers call `i` with a clip of `ms`.
    void answer(std::size_t i, int ms = 500, std::optional<QString> path = std::nullopt) {
        ASSERT_LT(i, transport->calls.size());
        transport->calls[i].reply.complete(audio(path.value_or(wav), ms));
        drain();
    }
    void pump(std::int64_t ms) {
        for (std::int64_t t = 0; t < ms; t += 10) {
            clock.advance(10);
            drain();
        }
    }
    int events(const char* name) const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String(name)) ++n;
        return n;
    }
    // Entries of the player's own events ("example.*", "tts.slice.*").
    int playerEvents() const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event.startsWith(QLatin1String("example.")) ||
                e.event.startsWith(QLatin1String("tts.slice.")))
                ++n;
        return n;
    }
    QVariant lastValue(const char* event, const char* key) const {
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String(event))
                for (const auto& [k, v] : e.data)
                    if (k == QLatin1String(key)) return v;
        return {};
    }

    QTemporaryDir dir;
    QByteArray before_;
    ~WordAudioFixture() override { qputenv("XDG_DATA_HOME", before_); }
    ActiveAccount account;
    CaptureLog log;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    FakeClock clock;
    QString wav;
    std::shared_ptr<FakeSynthesisTransport> transport = std::make_shared<FakeSynthesisTransport>();
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::shared_ptr<testing::FakeHistoryPlayer> host = std::make_shared<testing::FakeHistoryPlayer>();
};

}  // namespace tarvello::app::testing_support
