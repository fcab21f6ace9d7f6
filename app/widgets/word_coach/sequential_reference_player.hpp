#pragma once

// Synthesised reference audio for practice screens: one word or phrase, each sound of a word
// one after another (cut from one aligned render of the word when the engine timed its phonemes,
// else one render per sound), or a text rendered ahead of time. Renders go through the reading
// speech service and a small process-wide cache; playback is on a player the screen lends
// (held weakly, so a screen that drops it is never played on) or one made on first need. Every
// new play supersedes the one in progress at its next step. UI thread only.

#include "engine/records/synthesis_records.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <QFuture>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class SettingsStore;

struct SequentialReferencePlayerOptions {
    double defaultRate = 1.0;
    std::chrono::milliseconds gap{350};      // after each sound of playEachSound
    std::weak_ptr<HistoryAudioPlayer> host;  // lent by the screen; never disposed here
    const SettingsStore* settings = nullptr;
    ReadingSurface surface = ReadingSurface::word;
    Clock* clock = nullptr;     // null: the system clock
    CaptureLog* log = nullptr;  // null: the process's log
    // The player made when no host was lent; null: a Tapedeck player on the platform output.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
};

class SequentialReferencePlayer {
  public:
    static constexpr std::size_t kRecentRenders = 20;

    SequentialReferencePlayer(QString locale, std::shared_ptr<NativeSynthesizer> synthesizer,
                              SequentialReferencePlayerOptions options = {});
    ~SequentialReferencePlayer();
    SequentialReferencePlayer(const SequentialReferencePlayer&) = delete;
    SequentialReferencePlayer& operator=(const SequentialReferencePlayer&) = delete;

    QFuture<void> playWord(const QString& text, const std::optional<QString>& authoredPhonemes = std::nullopt,
                           const std::optional<QString>& semanticKey = std::nullopt);
    // The render when it played to its end without being superseded, else none.
    QFuture<std::optional<SynthesizeResponse>> playWordResult(
        const QString& text, std::optional<double> rate = std::nullopt,
        const std::optional<QString>& semanticKey = std::nullopt,
        const std::optional<QString>& authoredPhonemes = std::nullopt);
    QFuture<void> playEachSound(const QStringList& sounds,
                                const std::optional<QString>& semanticKey = std::nullopt,
                                const std::optional<QString>& word = std::nullopt);
    QFuture<void> prime(const QString& text, const std::optional<QString>& semanticKey = std::nullopt,
                        const std::optional<QString>& authoredPhonemes = std::nullopt, bool preload = false);
    QFuture<void> stop();
    QFuture<void> dispose();

    // Mirrors `lastRender` into `target` from now on (the target must outlive this player).
    void reportRendersTo(Notifier<std::optional<SynthesizeResponse>>& target);
    // The position (seconds) of the lent player, else of the own one; none before either exists.
    Notifier<double>* position();

    // True while a playWordResult render is pending; while a clip or slice is audible; the
    // last usable render. They outlive nothing: they belong to this player.
    Notifier<bool>& preparing();
    Notifier<bool>& playing();
    Notifier<std::optional<SynthesizeResponse>>& lastRender();

    // The six parts joined by "|": locale, text, rate with two decimals, semantic key,
    // authored phonemes, reading voice key.
    QString cacheKey(const QString& text, double rate, const std::optional<QString>& semanticKey,
                     const std::optional<QString>& authoredPhonemes) const;
    static std::size_t recentRenderCount();
    static bool isRecentlyRendered(const QString& key);
    static void resetProcessCacheForTesting();

  private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

}  // namespace tarvello::app
