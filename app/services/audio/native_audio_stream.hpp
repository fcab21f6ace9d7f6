#pragma once

// The live microphone as a stream of 16-bit little-endian mono PCM chunks at 16 kHz.
// The host captures the device natively behind "com.orvandel.quindle.audio_stream/
// control" (start, stop) and ".../events" (the chunks); where the host has no such
// channel the platform recorder's stream serves. A process-wide generation ties each
// handle's stop to the capture it started, so a stale handle never ends a newer one.

#include "channels/binary_messenger.hpp"
#include "channels/method_codec.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/audio/chunk_stream.hpp"
#include "util/capture_log/capture_log.hpp"

#include <QFuture>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace tarvello::app {

struct AudioStreamHandle {
    ChunkStream stream;
    std::function<QFuture<void>()> stop;  // ends this capture; best effort
};

// What the host reports after opening a device.
struct NativeMacOpenedDevice {
    QString deviceLabel;
    std::optional<QString> deviceUid;
    std::optional<QString> transport;
    bool systemDefault = false;
    std::optional<int> inputChannels;
    bool monoDownmix = false;
    std::optional<QString> substitutedDefaultLabel;

    static std::optional<NativeMacOpenedDevice> parse(const QVariant& reply);
    CaptureLogData logData() const;
    bool operator==(const NativeMacOpenedDevice&) const = default;
};

// The host refused to start the capture.
class NativeMacAudioOpenException : public std::exception {
  public:
    NativeMacAudioOpenException(channels::ChannelError error, std::optional<AudioInputDevice> device);
    const channels::ChannelError& error() const { return error_; }
    const std::optional<AudioInputDevice>& device() const { return device_; }
    QString text() const;
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    channels::ChannelError error_;
    std::optional<AudioInputDevice> device_;
    std::string what_;
};

class NativeMacAudioStream {
  public:
    static constexpr const char* kControlChannel = "com.orvandel.quindle.audio_stream/control";
    static constexpr const char* kEventsChannel = "com.orvandel.quindle.audio_stream/events";

    explicit NativeMacAudioStream(channels::BinaryMessenger& host, CaptureLog& log = CaptureLog::instance())
        : host_(&host), log_(&log) {}

    // None when the host has no native audio channel. Fails with
    // NativeMacAudioOpenException when the host refuses.
    QFuture<std::optional<AudioStreamHandle>> start(const std::optional<AudioInputDevice>& device);
    // Sends "stop" only when `generation` is the current capture's.
    QFuture<void> stop(int generation);

    // The number of the latest native capture (process-wide, never reset).
    static int generation();

  private:
    ChunkStream chunkStream() const;
    channels::BinaryMessenger* host_;
    CaptureLog* log_;
};

// The shared audio-session wrapper; on this platform a step that completes at once.
class CaptureAudioSession {
  public:
    static CaptureAudioSession& instance();
    QFuture<void> warm(const std::optional<AudioInputDevice>& device, const QString& purpose);
};

CaptureSessionOptions tvlIosCaptureSessionFor(const std::optional<AudioInputDevice>& device);

// Native stream first, the recorder's stream where the host has none.
class ProductionAudioStreamProvider {
  public:
    explicit ProductionAudioStreamProvider(channels::BinaryMessenger* host,
                                           CaptureLog& log = CaptureLog::instance())
        : host_(host), log_(&log) {}
    QFuture<AudioStreamHandle> start(const std::optional<AudioInputDevice>& device, AudioRecorder& recorder);

  private:
    QFuture<AudioStreamHandle> startRecorder(const std::optional<AudioInputDevice>& device,
                                             AudioRecorder& recorder);
    channels::BinaryMessenger* host_;
    CaptureLog* log_;
};

class AudioStreamSource {
  public:
    // `host` is the messenger to the host application (none: the recorder only). The
    // recorder must outlive the returned handle.
    static QFuture<AudioStreamHandle> start(channels::BinaryMessenger* host,
                                            const std::optional<AudioInputDevice>& device,
                                            AudioRecorder& recorder);
};

// A recorder whose stream is the App's live microphone, as every other take records it: the
// host's native capture, the platform recorder's where the host offers none. Its listing is the
// microphone picker's, so a stored choice names the same device here as in the settings.
class LiveMicRecorder final : public AudioRecorder {
  public:
    LiveMicRecorder(channels::BinaryMessenger* host, std::unique_ptr<AudioRecorder> platform);
    ~LiveMicRecorder() override;
    QFuture<bool> hasPermission() override;
    QFuture<QList<AudioInputDevice>> listInputDevices() override;
    // Only `config.device` chooses anything: the live microphone streams 16 kHz mono PCM.
    QFuture<ChunkStream> startStream(const RecordConfig& config) override;
    QFuture<void> stop() override;
    QFuture<void> dispose() override;

  private:
    channels::BinaryMessenger* host_;
    std::shared_ptr<AudioRecorder> platform_;
    std::optional<AudioStreamHandle> running_;
    // A start that answers after a newer start or a stop is not the current capture.
    int starts_ = 0;
    int stoppedAt_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
