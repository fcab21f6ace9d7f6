#pragma once
// The App's live microphone: "com.orvandel.quindle.audio_stream/control"
// (start, stop) and ".../events" (one typed byte array of 16-bit little-endian
// mono PCM at the requested rate per device read). Starts, stops and device
// reads all run on one audio thread of the handler's own, in call order. A device
// or sound server that goes away ends the stream: its last audio, the error
// kDeviceLostCode, then the end of the stream.
#include "channels/event_channel.hpp"
#include "channels/method_channel.hpp"
#include "host/audio/audio_input_devices.hpp"

#include <QThread>
#include <memory>
#include <mutex>

namespace tarvello::host {

enum class NativeAudioStreamErrorCase {
    deviceNotFound,
    deviceFormatUnavailable,
    cannotAddInput,
    defaultDeviceMissing,
    cannotAddOutput,
};

struct NativeAudioStreamError {
    NativeAudioStreamErrorCase kind;
    QString subject;  // the device name, or the requested id for deviceNotFound
    QString message() const;
};

struct ResolvedInputDevice {
    std::size_t index = 0;  // into the snapshot
    bool isSystemDefault = false;
    std::optional<QString> substitutedDefaultLabel;
};

// The device a start opens: the requested UID, else the default input, a
// virtual default being replaced by the preferred physical input when there is one.
// Throws NativeAudioStreamError.
ResolvedInputDevice resolveDevice(const InputDeviceSnapshot& devices, const QString& requestedUid);

class NativeAudioStreamHandler final : public channels::StreamHandler {
  public:
    static constexpr const char* kControlChannel = "com.orvandel.quindle.audio_stream/control";
    static constexpr const char* kEventsChannel = "com.orvandel.quindle.audio_stream/events";
    // The error event of a capture whose device or sound server went away; the stream ends after it.
    static constexpr const char* kDeviceLostCode = "AUDIO_STREAM_DEVICE_LOST";

    NativeAudioStreamHandler();
    ~NativeAudioStreamHandler() override;

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

  private:
    class Capture;
    channels::MethodResponse start(const QString& deviceUid, double sampleRate);
    void stopCapture();
    void lost();
    void deliver(const QByteArray& pcm);

    QThread thread_;                    // "quindle.native-audio": starts, stops and reads
    QObject* worker_ = nullptr;         // lives on thread_
    std::unique_ptr<Capture> capture_;  // touched on thread_ only
    std::mutex sinkLock_;
    channels::EventSink sink_;
};

}  // namespace tarvello::host
