#pragma once

// The platform recorder: microphone permission, the platform's own device listing and
// a PCM stream. The App's live audio normally comes from the host's native stream;
// this serves where the host offers none.

#include "services/audio/audio_input_devices.hpp"
#include "services/audio/chunk_stream.hpp"

#include <QFuture>
#include <QList>

#include <memory>
#include <optional>

namespace tarvello::app {

// Audio-session options as a mobile platform takes them; carried for the recorder's
// configuration, without effect on this platform.
struct CaptureSessionOptions {
    bool defaultToSpeaker = true;
    bool allowBluetooth = false;
    bool allowBluetoothA2dp = true;
    bool recorderManagesSession = false;
    bool operator==(const CaptureSessionOptions&) const = default;
};

struct RecordConfig {
    int sampleRate = 16000;  // signed 16-bit little-endian PCM
    int channels = 1;
    int bitRate = 128000;
    std::optional<AudioInputDevice> device;  // none: the system default input
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
    CaptureSessionOptions session;
    bool pauseOnInterruption = true;
};

class AudioRecorder {
  public:
    virtual ~AudioRecorder() = default;
    virtual QFuture<bool> hasPermission() = 0;
    virtual QFuture<QList<AudioInputDevice>> listInputDevices() = 0;
    // The chunk stream of a capture that runs until stop().
    virtual QFuture<ChunkStream> startStream(const RecordConfig& config) = 0;
    virtual QFuture<void> stop() = 0;
    virtual QFuture<void> dispose() = 0;

    // A recorder over Qt Multimedia's audio input.
    static std::unique_ptr<AudioRecorder> create();
};

}  // namespace tarvello::app
