#pragma once

// One short take from the microphone into a WAV file, for the word repair recorder
// ("word-repair", files "repair-<µs>.wav") and the practice screens' sentence recorder
// ("sentence-practice", "sentence-<µs>.wav"). The core runs start, stop, cancel,
// pre-warm and dispose one after another, resolves and caches the chosen input device,
// logs the take's microphone events and counts a take as recording only once its first
// audio frame came (or 600 ms passed). The backend beneath it keeps the take's PCM in
// memory, publishes the input level and writes the WAV when the take stops.
// Everything runs on the UI thread.

#include "channels/binary_messenger.hpp"
#include "engine/client/async.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/audio/chunk_stream.hpp"
#include "services/audio/native_audio_stream.hpp"
#include "services/word_recording/level_stream.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello::app {

// The live-wave mapping of a level in dBFS to 0..1: (clamp(dB, -45, 0) + 45) / 45.
double amplitudeFromDbfs(double dbfs);

// A stopped take as the owner gets it.
struct EngineRecorderStop {
    QString path;        // the WAV file
    QString promptText;  // what start was given; empty when nothing
    bool operator==(const EngineRecorderStop&) const = default;
};

// "No active recording to stop." or "Recording stopped without an audio file.".
class EngineRecorderStateException : public std::runtime_error {
  public:
    explicit EngineRecorderStateException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// The backend refused a start: one still streams, or the microphone is not permitted.
class RecordingBackendStateError : public std::runtime_error {
  public:
    explicit RecordingBackendStateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

class StreamingWordRepairRecordingBackend {
  public:
    static constexpr double kIdleDbfs = -160;

    struct Environment {
        channels::BinaryMessenger* host = nullptr;                  // none: the platform recorder alone
        std::function<std::unique_ptr<AudioRecorder>()> recorders;  // AudioRecorder::create when none
        Clock* clock = nullptr;                                     // the system clock when none
    };

    StreamingWordRepairRecordingBackend();
    explicit StreamingWordRepairRecordingBackend(Environment environment);
    ~StreamingWordRepairRecordingBackend();
    StreamingWordRepairRecordingBackend(const StreamingWordRepairRecordingBackend&) = delete;
    StreamingWordRepairRecordingBackend& operator=(const StreamingWordRepairRecordingBackend&) = delete;

    // Opens the device's stream (none: the system default) for a take into `path`.
    QFuture<void> start(const std::optional<AudioInputDevice>& device, const QString& path);
    // Ends the stream and writes the WAV; the path, or none when nothing was streaming.
    // A failure the stream reported during the take is raised here and nothing is written; a
    // microphone that went away raises MicLostError.
    QFuture<std::optional<QString>> stop();
    // Ends the stream without writing anything.
    QFuture<void> cancel();
    QFuture<void> dispose();
    QFuture<std::optional<AudioInputDevice>> resolveInputDevice(const QString& deviceId,
                                                                const std::optional<QString>& deviceLabel);
    // The latest level in dBFS at every interval, while listened to.
    LevelStream amplitudeChanged(std::chrono::milliseconds interval);
    // Each PCM chunk of the running take as it arrives (synchronously).
    ChunkStream pcmBytes() const { return broadcaster_; }

    double levelDbfs() const { return state_->levelDbfs; }
    bool isStreaming() const { return state_->handle.has_value() || state_->opening; }
    std::size_t bufferedBytes() const;

    // Writes the chunks as one 16 kHz mono 16-bit WAV at `path`, replacing any file there
    // only once every byte is written. Throws std::runtime_error.
    static void writeWav(const QString& path, const std::vector<QByteArray>& chunks);

  private:
    struct State {
        std::optional<AudioStreamHandle> handle;
        bool opening = false;
        Subscription subscription;
        std::vector<QByteArray> chunks;
        std::optional<QString> outputPath;
        std::optional<QString> streamError;
        bool micLost = false;  // the microphone went away during the take
        double levelDbfs = kIdleDbfs;
        bool closed = false;
    };
    AudioRecorder& recorder();
    void resetTake(bool keepError);

    Environment env_;
    Clock* clock_;
    std::unique_ptr<AudioRecorder> recorder_;
    ChunkStream::Emitter emitter_;
    ChunkStream broadcaster_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    QObject context_;
};

class EngineRecorderCore {
  public:
    static constexpr std::int64_t kFirstFrameWaitMs = 600;

    struct Config {
        std::optional<QString> deviceId;     // settings.micDeviceId; none: the system default
        std::optional<QString> deviceLabel;  // settings.micDeviceName
        std::chrono::milliseconds amplitudeInterval{80};
        std::function<QFuture<QString>()> takeDirectory;
        QString filePrefix = QStringLiteral("repair");
        QString mode = QStringLiteral("word-repair");
        Clock* clock = nullptr;               // the system clock when none
        CaptureLog* log = nullptr;            // the process's log when none
        std::function<std::int64_t()> nowUs;  // UTC µs since the epoch; the system's when none
    };
    struct StopHooks {
        std::function<void()> afterRecordingStopped;
        std::function<void()> onNoActiveStop;
    };
    struct CancelHooks {
        std::function<void()> beforeCancel;
        std::function<void()> afterCancel;
    };

    EngineRecorderCore(std::unique_ptr<StreamingWordRepairRecordingBackend> backend, Config config);
    ~EngineRecorderCore();
    EngineRecorderCore(const EngineRecorderCore&) = delete;
    EngineRecorderCore& operator=(const EngineRecorderCore&) = delete;

    // `onStarting` runs first; what it returns is awaited once the device is resolved.
    QFuture<void> start(std::function<QFuture<void>()> onStarting, const QString& promptText,
                        std::function<void()> onStartFailure = {});
    // Stops the take and hands it to `onStopped`; its result is the caller's.
    template <typename T>
    QFuture<T> stopAndThen(std::function<QFuture<T>(const EngineRecorderStop&)> onStopped,
                           StopHooks hooks = {});
    QFuture<void> cancel(CancelHooks hooks = {});
    QFuture<void> prewarm();
    QFuture<void> dispose();
    // Levels in 0..1, one every amplitude interval while listened to.
    LevelStream amplitude();

    // The file's recording class; ok when it is missing or cannot be read. Never fails.
    static QFuture<RecordingQuality> readRecordingQuality(const QString& path);
    // Whether the file holds audible audio; false when missing or unreadable. Never fails.
    static QFuture<bool> hasAudibleWav(const QString& path);

    bool isRecording() const { return recording_; }
    bool isDisposed() const { return disposed_; }
    const std::optional<QString>& currentPath() const { return currentPath_; }
    StreamingWordRepairRecordingBackend& backend() { return *backend_; }
    const Config& config() const { return config_; }

  private:
    // Runs `op` once every operation before it has finished, whatever their outcome.
    void enqueue(std::function<QFuture<void>()> op);
    void runNext();
    QFuture<EngineRecorderStop> stopTake(StopHooks hooks);
    QFuture<void> runStart(std::function<QFuture<void>()> onStarting, const QString& promptText,
                           std::function<void()> onStartFailure);
    QFuture<std::optional<AudioInputDevice>> resolveDevice();
    QString eventName(const char* suffix) const { return config_.mode + QLatin1String(suffix); }

    std::unique_ptr<StreamingWordRepairRecordingBackend> backend_;
    Config config_;
    Clock* clock_;
    CaptureLog* log_;
    std::optional<QString> currentPath_;
    std::optional<QString> currentPrompt_;
    bool recording_ = false;
    bool disposed_ = false;
    std::deque<std::function<QFuture<void>()>> pending_;
    bool running_ = false;
    struct DeviceCache {
        bool filled = false;
        std::optional<AudioInputDevice> device;
        std::optional<QString> id, label;
    } cache_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QObject context_;  // continuations die with the core
};

template <typename T>
QFuture<T> EngineRecorderCore::stopAndThen(std::function<QFuture<T>(const EngineRecorderStop&)> onStopped,
                                           StopHooks hooks) {
    Completer<T> out;
    enqueue([this, out, onStopped = std::move(onStopped), hooks = std::move(hooks)]() mutable {
        Completer<void> done;
        whenDone<EngineRecorderStop>(
            stopTake(std::move(hooks)), &context_,
            [this, out, done, onStopped = std::move(onStopped)](QFuture<EngineRecorderStop> stopped) {
                if (auto error = failureOf(stopped)) {
                    out.fail(error);
                    done.complete();
                    return;
                }
                QFuture<T> result;
                try {
                    result = onStopped(stopped.result());
                } catch (...) {
                    out.fail(std::current_exception());
                    done.complete();
                    return;
                }
                whenDone<T>(result, &context_, [out, done](QFuture<T> finished) {
                    if (auto error = failureOf(finished)) {
                        out.fail(error);
                    } else if constexpr (std::is_void_v<T>) {
                        out.complete();
                    } else {
                        out.complete(finished.result());
                    }
                    done.complete();
                });
            });
        return done.future();
    });
    return out.future();
}

}  // namespace tarvello::app
