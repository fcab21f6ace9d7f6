#pragma once

// The platform recorder: microphone permission, the platform's own device listing and
// a PCM stream. The App's live audio normally comes from the host's native stream;
// this serves where the host offers none.

#include "services/audio/audio_input_devices.hpp"
#include "services/audio/chunk_stream.hpp"

#include <QFile>
#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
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

// Writes 16-bit PCM chunks into a WAV file as they come and reports the level of each full
// window of samples in dBFS (RMS; -160 for silence). While it records, the file is
// "<path>.part" and its header is rewritten after every chunk of audio, so a process
// killed mid-take leaves a valid WAV of what was heard under a name no row holds; finish()
// patches the header a last time and gives the file its name. A write that fails (a full disk)
// ends the file: it is removed, and `failure()` holds why.
class WavFileSink {
  public:
    WavFileSink(const QString& path, int sampleRate, int channels, std::chrono::milliseconds levelWindow,
                std::function<void(double dbfs)> onLevel);
    ~WavFileSink();
    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }
    // Why the file could not be written, a DiskFullError when its volume is full; none while it
    // could.
    std::exception_ptr failure() const { return failure_; }
    void write(const QByteArray& pcm);
    // Patches the header, closes the file and renames it to the path it was made for; answers
    // that path, none when nothing could be written (nothing is left then).
    std::optional<QString> finish();
    // Closes and removes the file.
    void discard();
    std::int64_t dataBytes() const { return dataBytes_; }
    // The name a file has while it is being recorded.
    static QString partialPath(const QString& path) { return path + QStringLiteral(".part"); }

  private:
    bool patchHeader();
    // Closes and removes the file after a write failed that needed it to hold `bytes`, and
    // keeps why.
    void failWrite(qint64 bytes);

    QString path_;
    QFile file_;
    int sampleRate_;
    int channels_;
    std::int64_t windowSamples_;
    std::function<void(double)> onLevel_;
    std::int64_t dataBytes_ = 0;
    double sumSquares_ = 0;
    std::int64_t inWindow_ = 0;
    QByteArray carry_;  // an odd byte between chunks
    bool finished_ = false;
    std::optional<QString> finishedPath_;
    std::exception_ptr failure_;
};

class AudioRecorder {
  public:
    // How long a file recording waits for its source's first audio before it runs without it.
    static constexpr std::chrono::milliseconds kFirstAudioWait{600};
    // How long a stopped file recording waits for audio its source heard before the stop.
    static constexpr std::chrono::milliseconds kTailWait{1500};
    // How much of that audio may be missing at the stop (about one read of the device).
    static constexpr std::chrono::milliseconds kTailSlack{40};

    AudioRecorder();
    virtual ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;
    virtual QFuture<bool> hasPermission() = 0;
    virtual QFuture<QList<AudioInputDevice>> listInputDevices() = 0;
    // The chunk stream of a capture that runs until stop().
    virtual QFuture<ChunkStream> startStream(const RecordConfig& config) = 0;
    virtual QFuture<void> stop() = 0;
    virtual QFuture<void> dispose() = 0;

    // File mode: records the stream of `config` into a WAV at `path` (its folder must exist)
    // and reports the input level in dBFS for every `levelInterval` of audio. Completes once the
    // source delivers its first audio (or kFirstAudioWait after its start without any). Fails when
    // the file cannot be created (a DiskFullError when its volume is full) or the stream cannot
    // start; nothing is left behind then.
    // `onFirstAudio` is called once, as the first chunk of audio reaches the file, also when
    // that comes after the completion: a take timed by the clock counts from there.
    // `onMicLost` is called once when the microphone goes away during the take; the file keeps
    // what came before, and the take still ends with stopFile.
    QFuture<void> startFile(const QString& path, const RecordConfig& config,
                            std::function<void(double dbfs)> onLevel,
                            std::chrono::milliseconds levelInterval = std::chrono::milliseconds(80),
                            std::function<void()> onFirstAudio = {}, std::function<void()> onMicLost = {});
    bool isRecordingFile() const;
    // Ends a file recording: the path of the finished WAV, none when none was recording. The
    // source is stopped once the file holds the audio it heard until now (or kTailWait later),
    // and the file is closed only once the source has handed over the end of the take (its
    // stream's end, or the completion of its stop for a source that does not mark one).
    // A take that is being thrown away passes `waitForTail` false: its source stops at once.
    // Fails, with nothing left behind, when the file could not be written to its end (a
    // DiskFullError when its volume filled).
    QFuture<std::optional<QString>> stopFile(bool waitForTail = true);
    // How long the source of the last stopped file recording ran, from its first audio to the
    // stop: the length of audio its file should hold.
    std::chrono::milliseconds lastFileSourceRan() const { return lastSourceRan_; }

    // A recorder over Qt Multimedia's audio input.
    static std::unique_ptr<AudioRecorder> create();

  private:
    struct FileTake;
    std::shared_ptr<FileTake> file_;
    std::weak_ptr<FileTake> tailing_;  // a stopped take whose source runs on for its tail
    std::chrono::milliseconds lastSourceRan_{0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
