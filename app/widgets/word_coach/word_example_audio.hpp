#pragma once

// The synthesised example of a practised word behind "play the example" and "play it slowly":
// rendered once per voice and pace through the reading speech service, kept for the owner's
// lifetime, played on the owner's player (held weakly: a player the owner dropped is never
// played on), with the voice that really spoke and a preparing flag. A change of the reading
// voice forgets the voice and supersedes pending plays. UI thread only.

#include "services/reference_audio/effective_voice.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class SettingsStore;

struct WordExampleAudioOptions {
    Clock* clock = nullptr;     // null: the system clock
    CaptureLog* log = nullptr;  // null: the process's log
};

struct WordExampleRequest {
    QString locale;
    std::weak_ptr<HistoryAudioPlayer> player;
    QString semanticKey;
    std::shared_ptr<NativeSynthesizer> synthesizer;
    QString word;
};

class WordExampleAudio {
  public:
    explicit WordExampleAudio(std::function<void()> onChanged, WordExampleAudioOptions options = {});
    ~WordExampleAudio();
    WordExampleAudio(const WordExampleAudio&) = delete;
    WordExampleAudio& operator=(const WordExampleAudio&) = delete;

    // Binds the settings (the voice listener moves when they differ) and keeps `onVoiceChange`.
    void attach(SettingsStore* settings, std::function<void()> onVoiceChange);
    // Renders the normal-pace clip ahead of time and preloads it on the player.
    QFuture<void> prime(const WordExampleRequest& request);
    // `before` runs first (an owner stops its other players there).
    QFuture<void> play(const WordExampleRequest& request, std::function<QFuture<void>()> before = {},
                       bool slow = false);
    void invalidate();
    void dispose();

    const std::optional<EffectiveVoice>& voice() const;
    Notifier<bool>& preparing();
    const SettingsStore* settings() const;
    // locale|word|semantic key|"half" or "normal"|reading voice key, each trimmed.
    QString cacheKey(const QString& locale, const QString& word, const QString& semanticKey, bool slow) const;
    std::size_t cachedCount() const;

  private:
    struct State;
    std::shared_ptr<State> s_;
};

}  // namespace tarvello::app
