#pragma once

// The one playback contract for recorded takes, sound assets and asset playlists, and its
// implementation over an audio backend. Overlapping requests are settled by a request
// epoch compared after every awaited step: a newer request, a stop or the disposal makes
// an older request end silently. All players share the audio stage, so starting one stops
// the previous one, and nothing plays while a recording runs. UI thread only.

#include "engine/client/async.hpp"
#include "services/audio/audio_stage.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace tarvello::app {

class CaptureLog;

using PlayerMicros = std::chrono::microseconds;

enum class BackendProcessing { idle, loading, buffering, ready, completed };

struct BackendPlayerState {
    bool playing = false;
    BackendProcessing processing = BackendProcessing::idle;
    bool operator==(const BackendPlayerState&) const = default;
};

// The seam to the platform's audio output. `play` completes when playback stops, pauses
// or completes; the position stream reports while playing.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual QFuture<void> play() = 0;
    virtual QFuture<void> pause() = 0;
    virtual QFuture<void> stop() = 0;
    virtual QFuture<void> seek(PlayerMicros position) = 0;
    virtual QFuture<void> setSpeed(double factor) = 0;
    virtual QFuture<void> setVolume(double volume) = 0;
    virtual void dispose() = 0;
    virtual QFuture<void> setFilePath(const QString& path) = 0;
    virtual QFuture<void> setAsset(const QString& assetPath) = 0;
    virtual QFuture<void> setAssetPlaylist(const QStringList& assetPaths) = 0;
    virtual BackendProcessing processingState() const = 0;
    virtual bool playing() const = 0;
    [[nodiscard]] virtual Subscription listenPosition(std::function<void(PlayerMicros)> listener) = 0;
    [[nodiscard]] virtual Subscription listenState(std::function<void(BackendPlayerState)> listener) = 0;
};

// The backend whose native side is missing raises this from `seek`.
class MissingNativePlayerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The stall watch's failure.
class PlaybackStalledError : public std::runtime_error {
  public:
    PlaybackStalledError() : std::runtime_error("Audio playback stopped advancing") {}
};

// Qt Multimedia's audio output on the default device, playing WAV clips read whole. Assets
// are Qt resources when ":/<path>" exists, else files of that path.
std::unique_ptr<AudioBackend> makeQtAudioBackend();

// File path to the path actually played (the file itself, or a copy with lead silence),
// shared by all players. Least recently used entries beyond the capacity are dropped, and
// an entry is stale once its source file's size or modification time changed. The copies
// live in "tvl-onset-*" folders under a private folder of the App's cache (0700); a copy
// is deleted with its entry, and every copy when the cache goes.
class OnsetSafeCache {
  public:
    static constexpr std::size_t kCapacity = 64;
    static OnsetSafeCache& instance();
    // "<the App's cache folder>/onset-safe".
    static QString defaultFolder();

    // `folder`: where the copies go; empty: `defaultFolder()`.
    explicit OnsetSafeCache(std::size_t capacity = kCapacity, QString folder = {});
    ~OnsetSafeCache();
    const QString& folder() const { return folder_; }
    // The playable path; reads and possibly copies the file on a miss. Never throws.
    QString playablePath(const QString& path);
    std::size_t size() const { return order_.size(); }
    int fileReads() const { return reads_; }
    void clear();

  private:
    struct Entry {
        QString played;
        qint64 size = -1;
        qint64 modifiedMs = -1;
        std::list<QString>::iterator position;
    };
    void evictOverflow();
    void forget(const QString& path);
    // Removes the copy of an entry (never the file a caller gave).
    void dropCopy(const QString& source, const Entry& entry);
    // Creates the private folder, and clears copies an earlier run left behind, once.
    bool prepareFolder();

    std::size_t capacity_;
    QString folder_;
    bool prepared_ = false;
    std::list<QString> order_;  // most recent first
    std::unordered_map<QString, Entry> entries_;
    int reads_ = 0;
};

class HistoryAudioPlayer {
  public:
    virtual ~HistoryAudioPlayer() = default;

    Notifier<double>& position() { return position_; }  // seconds
    Notifier<bool>& playing() { return playing_; }
    Notifier<bool>& pending() { return pending_; }

    virtual QFuture<void> play(const QString& path) = 0;
    virtual QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros> start,
                                   std::optional<PlayerMicros> end) = 0;
    virtual QFuture<void> playAsset(const QString& assetPath) = 0;
    virtual QFuture<void> playAssetSequence(const QStringList& assetPaths) = 0;
    virtual QFuture<void> preload(const QString& path) = 0;
    virtual QFuture<void> preloadAsset(const QString& assetPath) = 0;
    virtual QFuture<void> stop() = 0;
    virtual QFuture<void> seek(PlayerMicros position) = 0;
    virtual QFuture<void> setSpeed(double factor) = 0;
    virtual QFuture<void> setVolume(double volume) = 0;
    virtual void dispose() = 0;

  protected:
    Notifier<double> position_{0.0};
    Notifier<bool> playing_{false};
    Notifier<bool> pending_{false};
};

struct TapedeckOptions {
    std::unique_ptr<AudioBackend> backend;  // null: makeQtAudioBackend()
    PlayerMicros playbackStallTimeout = std::chrono::seconds(5);
    AudioStage* stage = nullptr;           // null: the process's stage
    CaptureLog* log = nullptr;             // null: the process's log
    OnsetSafeCache* onsetCache = nullptr;  // null: the process's cache
    Clock* clock = nullptr;                // null: the system clock
    bool lowVolumeCheck = true;
};

class TapedeckHistoryPlayer final : public QObject, public HistoryAudioPlayer {
  public:
    explicit TapedeckHistoryPlayer(TapedeckOptions options = {}, QObject* parent = nullptr);
    ~TapedeckHistoryPlayer() override;

    QFuture<void> play(const QString& path) override;
    QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros> start,
                           std::optional<PlayerMicros> end) override;
    QFuture<void> playAsset(const QString& assetPath) override;
    QFuture<void> playAssetSequence(const QStringList& assetPaths) override;
    QFuture<void> preload(const QString& path) override;
    QFuture<void> preloadAsset(const QString& assetPath) override;
    QFuture<void> stop() override;
    QFuture<void> seek(PlayerMicros position) override;
    QFuture<void> setSpeed(double factor) override;
    QFuture<void> setVolume(double volume) override;
    void dispose() override;

    bool isDisposed() const { return disposed_; }
    const std::optional<QString>& loadedSourceKey() const { return loadedSourceKey_; }

  private:
    enum class Kind { file, asset, assets };
    using Fail = std::function<void(std::exception_ptr)>;

    // Runs `next` once `future` finished, while this player exists.
    template <typename T, typename F>
    void after(const QFuture<T>& future, F next);
    // One awaited step of a request: a stale request ends, a failure goes to `fail`.
    void step(const QFuture<void>& future, int epoch, const Completer<void>& done, const Fail& fail,
              std::function<void()> next);
    QFuture<void> settled(const std::optional<SharedOutcome<void>>& outcome);

    int beginRequest() { return ++epoch_; }
    bool isCurrent(int epoch) const { return !disposed_ && epoch == epoch_; }
    QFuture<bool> takeStage();
    QFuture<void> playFile(const QString& path, bool ranged, std::optional<PlayerMicros> start,
                           std::optional<PlayerMicros> end);
    QFuture<void> ensureLoaded(const QString& path, int epoch);
    QFuture<void> awaitReady();
    QFuture<void> resetIfCompleted();
    QFuture<void> playWithProgressWatch(int epoch);
    QFuture<void> backendStopWithin(std::chrono::milliseconds bound);
    void failPlayback(int epoch, Kind kind, const std::exception_ptr& error);
    void onPosition(PlayerMicros position);
    void onState(BackendPlayerState state);

    std::unique_ptr<AudioBackend> backend_;
    PlayerMicros stallTimeout_;
    AudioStage* stage_;
    CaptureLog* log_;
    OnsetSafeCache* onsetCache_;
    Clock* clock_;
    bool lowVolumeCheck_;
    Subscription positionSub_;
    Subscription stateSub_;
    bool disposed_ = false;
    int epoch_ = 0;
    std::optional<QString> loadedSourceKey_;
    std::optional<PlayerMicros> endBound_;
    // Many waiters may settle on one preload or stop, so each is a shared outcome.
    std::optional<SharedOutcome<void>> preloadFuture_;
    int preloadToken_ = 0;
    std::optional<SharedOutcome<void>> stopFuture_;
    int stopToken_ = 0;
    bool backendDisposed_ = false;
};

}  // namespace tarvello::app
