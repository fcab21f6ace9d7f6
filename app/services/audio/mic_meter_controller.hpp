#pragma once

// A live input level for the views that let the learner test a microphone outside a
// take. Start, restart, stop and dispose run one after another on a private queue;
// a stop, restart or dispose also supersedes at once whatever start is still waiting
// (for the permission answer or the stream), so its stream is stopped as soon as it
// arrives and its chunks are never delivered. A disposed controller never starts again.

#include "channels/binary_messenger.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/audio/chunk_stream.hpp"
#include "services/audio/native_audio_stream.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

// What the meter drives: a recorder and the stream it opened.
class MeterRecorder {
  public:
    virtual ~MeterRecorder() = default;
    virtual QFuture<bool> hasPermission() = 0;
    virtual QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>& device) = 0;
    virtual QFuture<void> stop() = 0;
    virtual QFuture<void> dispose() = 0;
};

// The microphone stream (native first) over a platform recorder of its own.
class RecordPackageMeterRecorder final : public MeterRecorder {
  public:
    explicit RecordPackageMeterRecorder(channels::BinaryMessenger* host,
                                        std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create());
    ~RecordPackageMeterRecorder() override { *alive_ = false; }
    QFuture<bool> hasPermission() override;
    QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>& device) override;
    QFuture<void> stop() override;
    QFuture<void> dispose() override;

  private:
    channels::BinaryMessenger* host_;
    std::unique_ptr<AudioRecorder> recorder_;
    std::optional<AudioStreamHandle> handle_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Why the meter shows no level. The view words it in the learner's language.
struct MeterFault {
    enum class Kind { noPermission, unavailable, streamFailed };
    Kind kind = Kind::unavailable;
    QString detail;  // the recorder's own error, when it gave one
    bool operator==(const MeterFault&) const = default;
};

class MicMeterController {
  public:
    using RecorderFactory = std::function<std::unique_ptr<MeterRecorder>()>;
    struct Callbacks {
        std::function<void(const QByteArray&)> onBytes;
        std::function<void(const std::optional<MeterFault>&)> onError;  // none clears a shown error
    };

    explicit MicMeterController(RecorderFactory factory);
    ~MicMeterController();
    MicMeterController(const MicMeterController&) = delete;
    MicMeterController& operator=(const MicMeterController&) = delete;

    QFuture<void> start(const std::optional<AudioInputDevice>& device, Callbacks callbacks);
    QFuture<void> restart(const std::optional<AudioInputDevice>& device, Callbacks callbacks);
    QFuture<void> stop();
    QFuture<void> dispose();

    bool isRunning() const { return running_; }
    bool isDisposed() const { return disposed_; }

  private:
    using Done = std::function<void()>;
    using Operation = std::function<void(Done)>;
    QFuture<void> enqueue(Operation operation);
    void runNext();
    void startLocked(const std::optional<AudioInputDevice>& device, const Callbacks& callbacks, Done done);
    void stopLocked(Done done);
    void replaceRecorder();

    RecorderFactory factory_;
    std::unique_ptr<MeterRecorder> recorder_;
    Subscription subscription_;
    int generation_ = 0;
    bool disposed_ = false;
    bool disposeRequested_ = false;
    bool running_ = false;
    bool busy_ = false;
    std::deque<std::pair<Operation, std::shared_ptr<QPromise<void>>>> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
