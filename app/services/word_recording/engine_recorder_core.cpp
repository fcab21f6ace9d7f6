#include "services/word_recording/engine_recorder_core.hpp"

#include "engine/client/engine_errors.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_selection.hpp"
#include "util/core/disk_full.hpp"
#include "util/core/then_on.hpp"
#include "util/wav/wav_utils.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

std::int64_t systemNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs `step`, turning what it throws into a failed future.
template <typename T>
QFuture<T> guarded(const std::function<QFuture<T>()>& step) {
    try {
        return step ? step() : QtFuture::makeReadyFuture<T>();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

}  // namespace

double amplitudeFromDbfs(double dbfs) {
    if (std::isnan(dbfs)) return 0;
    return (std::clamp(dbfs, -45.0, 0.0) + 45.0) / 45.0;
}

// --- backend --------------------------------------------------------------------------

StreamingWordRepairRecordingBackend::StreamingWordRepairRecordingBackend()
    : StreamingWordRepairRecordingBackend(Environment{}) {}

StreamingWordRepairRecordingBackend::StreamingWordRepairRecordingBackend(Environment environment)
    : env_(std::move(environment)),
      clock_(env_.clock ? env_.clock : &Clock::system()),
      broadcaster_(ChunkStream::fedBy(&emitter_)) {}

StreamingWordRepairRecordingBackend::~StreamingWordRepairRecordingBackend() {
    state_->subscription.reset();
    state_->closed = true;
    // A take still streaming when its owner goes is ended, best effort.
    if (state_->handle && state_->handle->stop) (void)guarded<void>(state_->handle->stop);
    if (recorder_) (void)recorder_->dispose();
}

AudioRecorder& StreamingWordRepairRecordingBackend::recorder() {
    if (!recorder_) recorder_ = env_.recorders ? env_.recorders() : AudioRecorder::create();
    return *recorder_;
}

std::size_t StreamingWordRepairRecordingBackend::bufferedBytes() const {
    std::size_t total = 0;
    for (const QByteArray& c : state_->chunks) total += static_cast<std::size_t>(c.size());
    return total;
}

void StreamingWordRepairRecordingBackend::resetTake(bool keepError) {
    state_->subscription.reset();
    state_->chunks.clear();
    state_->levelDbfs = kIdleDbfs;
    if (!keepError) {
        state_->streamError.reset();
        state_->micLost = false;
    }
}

QFuture<void> StreamingWordRepairRecordingBackend::start(const std::optional<AudioInputDevice>& device,
                                                         const QString& path) {
    if (isStreaming())
        return failedFuture<void>(std::make_exception_ptr(
            RecordingBackendStateError(QStringLiteral("A word-repair recording is already active."))));
    Completer<void> out;
    const std::shared_ptr<State> state = state_;
    state->opening = true;  // a second start while this one opens is refused too
    AudioRecorder& host = recorder();
    whenDone<bool>(host.hasPermission(), &context_, [this, out, state, device, path, &host](QFuture<bool> f) {
        if (failureOf(f) || !f.result()) {
            state->opening = false;
            out.fail(RecordingBackendStateError(QStringLiteral("Microphone permission is not granted.")));
            return;
        }
        state->outputPath = path;
        state->chunks.clear();
        state->streamError.reset();
        state->micLost = false;
        state->levelDbfs = kIdleDbfs;
        whenDone<AudioStreamHandle>(AudioStreamSource::start(env_.host, device, host), &context_,
                                    [this, out, state](QFuture<AudioStreamHandle> opened) {
                                        state->opening = false;
                                        if (auto error = failureOf(opened)) {
                                            state->outputPath.reset();
                                            out.fail(error);
                                            return;
                                        }
                                        state->handle = opened.result();
                                        const ChunkStream::Emitter emitter = emitter_;
                                        std::weak_ptr<State> weak = state;
                                        state->subscription = state->handle->stream.listen(
                                            {[weak, emitter](const QByteArray& bytes) {
                                                 const auto s = weak.lock();
                                                 if (!s) return;
                                                 // A copy of its own: the source may reuse its buffer.
                                                 const QByteArray copy(bytes.constData(), bytes.size());
                                                 s->chunks.push_back(copy);
                                                 if (!s->closed) emitter.chunk(copy);
                                                 const std::optional<double> rms = computePcm16Rms(copy);
                                                 s->levelDbfs =
                                                     rms && *rms > 0 ? 20.0 * std::log10(*rms) : kIdleDbfs;
                                             },
                                             [weak](const QString& message) {
                                                 const auto s = weak.lock();
                                                 if (!s) return;
                                                 if (!isMicLost(message)) {
                                                     s->streamError = message;
                                                     return;
                                                 }
                                                 // Silence from here: the take's auto-stop ends it.
                                                 s->micLost = true;
                                                 s->levelDbfs = kIdleDbfs;
                                             }});
                                        out.complete();
                                    });
    });
    return out.future();
}

void StreamingWordRepairRecordingBackend::writeWav(const QString& path,
                                                   const std::vector<QByteArray>& chunks) {
    qint64 total = 0;
    for (const QByteArray& c : chunks) total += c.size();
    if (total > 0xFFFFFFFFLL - 36) throw std::runtime_error("The recording is too long for a WAV file.");
    // Written beside the target and renamed over it, so no half-written take is ever
    // left under the take's name.
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(
            QStringLiteral("Cannot write the recording %1: %2").arg(path, file.errorString()).toStdString());
    bool ok = file.write(wavHeader(static_cast<std::uint32_t>(total), 16000, 16, 1)) == 44;
    for (const QByteArray& c : chunks) ok = ok && file.write(c) == c.size();
    ok = ok && file.flush();
    const QString why = file.errorString();
    file.close();
    if (!ok) {
        QFile::remove(partial);
        throwIfNoRoomFor(path, total + 44, why.toStdString());
        throw std::runtime_error(
            QStringLiteral("Cannot write the recording %1: %2").arg(path, why).toStdString());
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("Cannot write the recording %1").arg(path).toStdString());
    }
}

QFuture<std::optional<QString>> StreamingWordRepairRecordingBackend::stop() {
    const std::shared_ptr<State> state = state_;
    if (!state->handle || !state->outputPath) return QtFuture::makeReadyFuture(std::optional<QString>());
    const AudioStreamHandle handle = *std::exchange(state->handle, std::nullopt);
    const QString path = *std::exchange(state->outputPath, std::nullopt);
    Completer<std::optional<QString>> out;
    whenDone<void>(guarded<void>(handle.stop), &context_, [this, out, state, path](QFuture<void> stopped) {
        state->subscription.reset();
        try {
            if (auto error = failureOf(stopped)) std::rethrow_exception(error);
            if (std::exchange(state->micLost, false)) throw MicLostError();
            if (auto streamError = std::exchange(state->streamError, std::nullopt))
                throw std::runtime_error(streamError->toStdString());
            writeWav(path, state->chunks);
            resetTake(false);
            out.complete(std::optional<QString>(path));
        } catch (...) {
            resetTake(false);
            out.fail(std::current_exception());
        }
    });
    return out.future();
}

QFuture<void> StreamingWordRepairRecordingBackend::cancel() {
    const std::shared_ptr<State> state = state_;
    const std::optional<AudioStreamHandle> handle = std::exchange(state->handle, std::nullopt);
    state->outputPath.reset();
    if (!handle) {
        resetTake(false);
        return QtFuture::makeReadyFuture();
    }
    Completer<void> out;
    whenDone<void>(guarded<void>(handle->stop), &context_, [this, out](QFuture<void> stopped) {
        resetTake(false);
        if (auto error = failureOf(stopped))
            out.fail(error);
        else
            out.complete();
    });
    return out.future();
}

QFuture<void> StreamingWordRepairRecordingBackend::dispose() {
    Completer<void> out;
    whenDone<void>(cancel(), &context_, [this, out](QFuture<void>) {
        if (recorder_) (void)std::exchange(recorder_, nullptr)->dispose();
        state_->closed = true;
        out.complete();
    });
    return out.future();
}

QFuture<std::optional<AudioInputDevice>> StreamingWordRepairRecordingBackend::resolveInputDevice(
    const QString& deviceId, const std::optional<QString>& deviceLabel) {
    // The screen holds its choice for its whole life: this judges it and does not store.
    const MicSelectionStore chosen{
        [deviceId] { return std::optional(deviceId); }, [deviceLabel] { return deviceLabel; }, {}};
    return micForTake(chosen,
                      [this] { return AudioInputDevices::listForPicker(env_.host, recorder(), true); });
}

LevelStream StreamingWordRepairRecordingBackend::amplitudeChanged(std::chrono::milliseconds interval) {
    std::weak_ptr<State> weak = state_;
    Clock* clock = clock_;
    return LevelStream([weak, clock, interval](LevelStream::Listener listener) {
        return clock->startTimer(
            interval.count(),
            [weak, listener] {
                const auto s = weak.lock();
                // Nothing before the take's first audio: a device that opens late gives no level,
                // so an auto-stop counts the take's time from its sound.
                if (s && !s->chunks.empty() && listener.onLevel) listener.onLevel(s->levelDbfs);
            },
            true);
    });
}

// --- core -----------------------------------------------------------------------------

EngineRecorderCore::EngineRecorderCore(std::unique_ptr<StreamingWordRepairRecordingBackend> backend,
                                       Config config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : &Clock::system()),
      log_(config_.log ? config_.log : &CaptureLog::instance()) {
    if (!config_.nowUs) config_.nowUs = systemNowUs;
}

EngineRecorderCore::~EngineRecorderCore() {
    *alive_ = false;
}

void EngineRecorderCore::enqueue(std::function<QFuture<void>()> op) {
    pending_.push_back(std::move(op));
    if (!running_) runNext();
}

void EngineRecorderCore::runNext() {
    if (pending_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    const std::function<QFuture<void>()> op = std::move(pending_.front());
    pending_.pop_front();
    // Whatever the operation's outcome, the next one runs after it.
    whenDone<void>(guarded<void>(op), &context_, [this](QFuture<void>) { runNext(); });
}

QFuture<std::optional<AudioInputDevice>> EngineRecorderCore::resolveDevice() {
    const std::optional<QString> id = config_.deviceId;
    if (!id || id->isEmpty()) return QtFuture::makeReadyFuture(std::optional<AudioInputDevice>());
    if (cache_.filled && cache_.id == config_.deviceId && cache_.label == config_.deviceLabel)
        return QtFuture::makeReadyFuture(cache_.device);
    Completer<std::optional<AudioInputDevice>> out;
    const QFuture<std::optional<AudioInputDevice>> resolving = guarded<std::optional<AudioInputDevice>>(
        [&] { return backend_->resolveInputDevice(*id, config_.deviceLabel); });
    whenDone<std::optional<AudioInputDevice>>(
        resolving, &context_, [this, out](QFuture<std::optional<AudioInputDevice>> done) {
            // A failed resolution records through the system default.
            const std::optional<AudioInputDevice> device = failureOf(done) ? std::nullopt : done.result();
            cache_ = {true, device, config_.deviceId, config_.deviceLabel};
            out.complete(device);
        });
    return out.future();
}

QFuture<void> EngineRecorderCore::start(std::function<QFuture<void>()> onStarting, const QString& promptText,
                                        std::function<void()> onStartFailure) {
    Completer<void> out;
    enqueue([this, out, onStarting = std::move(onStarting), promptText,
             onStartFailure = std::move(onStartFailure)] {
        Completer<void> done;
        whenDone<void>(runStart(onStarting, promptText, onStartFailure), &context_,
                       [out, done](QFuture<void> started) {
                           if (auto error = failureOf(started))
                               out.fail(error);
                           else
                               out.complete();
                           done.complete();
                       });
        return done.future();
    });
    return out.future();
}

QFuture<void> EngineRecorderCore::runStart(std::function<QFuture<void>()> onStarting,
                                           const QString& promptText, std::function<void()> onStartFailure) {
    struct Take {
        std::int64_t totalFrom = 0, openFrom = 0, openMs = 0, waitFrom = 0;
        QFuture<void> starting;
        std::optional<AudioInputDevice> device;
        bool deviceCached = false;
        bool firstFrame = false;
        Subscription frames, waitTimer;
        Completer<void> ready;  // the first frame, or 600 ms
    };
    auto take = std::make_shared<Take>();
    take->totalFrom = clock_->monotonicMs();
    take->starting = guarded<void>(onStarting);
    currentPrompt_ = promptText;
    Completer<void> out;

    const auto fail = [this, out, onStartFailure](std::exception_ptr error, bool logged) {
        currentPath_.reset();
        currentPrompt_.reset();
        if (onStartFailure) onStartFailure();
        if (logged) log_->log(eventName(".mic.failed"), {{"error", errorText(error)}});
        out.fail(error);
    };
    const auto ms = [this](std::int64_t from) { return qint64(clock_->monotonicMs() - from); };

    const auto folderReady = [this, take, fail, ms, out](QFuture<QString> folderDone) {
        if (auto error = failureOf(folderDone)) return fail(error, false);
        const QString folder = folderDone.result();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return fail(std::make_exception_ptr(std::runtime_error(
                            QStringLiteral("No folder for the recording: %1").arg(folder).toStdString())),
                        false);
        currentPath_ = QDir(folder).filePath(
            QStringLiteral("%1-%2.wav").arg(config_.filePrefix).arg(static_cast<qlonglong>(config_.nowUs())));
        take->deviceCached = cache_.filled;
        whenDone<std::optional<AudioInputDevice>>(
            resolveDevice(), &context_,
            [this, take, fail, ms, out](QFuture<std::optional<AudioInputDevice>> resolved) {
                take->device = resolved.result();
                whenDone<void>(take->starting, &context_, [this, take, fail, ms, out](QFuture<void> started) {
                    if (auto error = failureOf(started)) return fail(error, false);
                    const std::optional<AudioInputDevice>& device = take->device;
                    log_->log(eventName(".mic.start"),
                              {{"device_id", device ? QVariant(device->id) : QVariant()},
                               {"device_label", device ? QVariant(device->label) : QVariant()},
                               {"mode", device ? QStringLiteral("selected_device")
                                               : QStringLiteral("system_default")},
                               {"device_cached", take->deviceCached},
                               {"preflight_ms", ms(take->totalFrom)}});
                    std::weak_ptr<Take> weakTake = take;
                    take->frames = backend_->pcmBytes().listen({[weakTake](const QByteArray&) {
                                                                    if (const auto t = weakTake.lock()) {
                                                                        t->firstFrame = true;
                                                                        t->ready.complete();
                                                                    }
                                                                },
                                                                {}});
                    take->openFrom = clock_->monotonicMs();
                    whenDone<void>(
                        guarded<void>([&] { return backend_->start(take->device, *currentPath_); }),
                        &context_, [this, take, fail, ms, out](QFuture<void> opened) {
                            if (auto error = failureOf(opened)) {
                                take->frames.reset();
                                return fail(error, true);
                            }
                            take->openMs = ms(take->openFrom);
                            take->waitFrom = clock_->monotonicMs();
                            if (!take->firstFrame) {
                                const Completer<void> ready = take->ready;
                                take->waitTimer =
                                    clock_->startTimer(kFirstFrameWaitMs, [ready] { ready.complete(); });
                            }
                            whenDone<void>(
                                take->ready.future(), &context_, [this, take, ms, out](QFuture<void>) {
                                    take->waitTimer.reset();
                                    take->frames.reset();
                                    recording_ = true;
                                    log_->log(eventName(".mic.ready"),
                                              {{"ready_via", take->firstFrame ? QStringLiteral("first_frame")
                                                                              : QStringLiteral("timeout")},
                                               {"open_ms", qint64(take->openMs)},
                                               {"wait_ms", ms(take->waitFrom)},
                                               {"total_ms", ms(take->totalFrom)}});
                                    out.complete();
                                });
                        });
                });
            });
    };
    whenDone<QString>(guarded<QString>(config_.takeDirectory), &context_, folderReady);
    return out.future();
}

QFuture<EngineRecorderStop> EngineRecorderCore::stopTake(StopHooks hooks) {
    if (!recording_) {
        if (hooks.onNoActiveStop) hooks.onNoActiveStop();
        return failedFuture<EngineRecorderStop>(std::make_exception_ptr(
            EngineRecorderStateException(QStringLiteral("No active recording to stop."))));
    }
    recording_ = false;
    if (hooks.afterRecordingStopped) hooks.afterRecordingStopped();
    Completer<EngineRecorderStop> out;
    whenDone<std::optional<QString>>(
        guarded<std::optional<QString>>([this] { return backend_->stop(); }), &context_,
        [this, out](QFuture<std::optional<QString>> stopped) {
            const std::optional<QString> current = std::exchange(currentPath_, std::nullopt);
            const QString prompt = std::exchange(currentPrompt_, std::nullopt).value_or(QString());
            if (auto error = failureOf(stopped)) return out.fail(error);
            const std::optional<QString> path = stopped.result() ? stopped.result() : current;
            if (!path)
                return out.fail(
                    EngineRecorderStateException(QStringLiteral("Recording stopped without an audio file.")));
            out.complete(EngineRecorderStop{*path, prompt});
        });
    return out.future();
}

QFuture<void> EngineRecorderCore::cancel(CancelHooks hooks) {
    Completer<void> out;
    enqueue([this, out, hooks = std::move(hooks)] {
        if (hooks.beforeCancel) hooks.beforeCancel();
        const bool wasRecording = std::exchange(recording_, false);
        currentPath_.reset();
        currentPrompt_.reset();
        if (hooks.afterCancel) hooks.afterCancel();
        if (!wasRecording) {
            out.complete();
            return QtFuture::makeReadyFuture();
        }
        Completer<void> done;
        whenDone<void>(guarded<void>([this] { return backend_->cancel(); }), &context_,
                       [out, done](QFuture<void>) {  // a failed cancel changes nothing for the caller
                           out.complete();
                           done.complete();
                       });
        return done.future();
    });
    return out.future();
}

QFuture<void> EngineRecorderCore::prewarm() {
    Completer<void> out;
    enqueue([this, out] {
        if (disposed_) {
            out.complete();
            return QtFuture::makeReadyFuture();
        }
        Completer<void> done;
        // The mobile capture engine's pre-warm answers false at once on the desktop.
        whenDone<std::optional<AudioInputDevice>>(resolveDevice(), &context_,
                                                  [out, done](QFuture<std::optional<AudioInputDevice>>) {
                                                      out.complete();
                                                      done.complete();
                                                  });
        return done.future();
    });
    return out.future();
}

QFuture<void> EngineRecorderCore::dispose() {
    Completer<void> out;
    enqueue([this, out] {
        disposed_ = true;
        const bool wasRecording = std::exchange(recording_, false);
        Completer<void> done;
        const auto disposeBackend = [this, out, done] {
            whenDone<void>(guarded<void>([this] { return backend_->dispose(); }), &context_,
                           [out, done](QFuture<void>) {
                               // The mobile capture engine's closing hook does nothing here.
                               out.complete();
                               done.complete();
                           });
        };
        if (wasRecording)
            whenDone<void>(guarded<void>([this] { return backend_->cancel(); }), &context_,
                           [disposeBackend](QFuture<void>) { disposeBackend(); });
        else
            disposeBackend();
        return done.future();
    });
    return out.future();
}

LevelStream EngineRecorderCore::amplitude() {
    const LevelStream dbfs = backend_->amplitudeChanged(config_.amplitudeInterval);
    return LevelStream([dbfs](LevelStream::Listener listener) {
        return dbfs.listen({[onLevel = listener.onLevel](double db) {
                                if (onLevel) onLevel(amplitudeFromDbfs(db));
                            },
                            listener.onError});
    });
}

QFuture<RecordingQuality> EngineRecorderCore::readRecordingQuality(const QString& path) {
    return runOffUiThread([path] {
        try {
            const RecordingQuality q = app::readRecordingQuality(path);
            return q == RecordingQuality::unreadable ? RecordingQuality::ok : q;
        } catch (...) {
            return RecordingQuality::ok;
        }
    });
}

QFuture<bool> EngineRecorderCore::hasAudibleWav(const QString& path) {
    return runOffUiThread([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        try {
            return wavHasAudibleContent(file.readAll());
        } catch (...) {
            return false;
        }
    });
}

}  // namespace tarvello::app
