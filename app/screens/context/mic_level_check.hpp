#pragma once

// Lets the learner choose a microphone and hear it before the first take: a device
// drop-down with a refresh button, a live meter, and a button that records five seconds,
// writes them to a private scratch WAV, optionally runs the engine's noise-reduction
// preview on it and plays the result. The scratch files are deleted after playback,
// after any failed check and when the view goes away.

#include "services/audio/native_audio_stream.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QFuture>
#include <QIODevice>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QAbstractButton;

namespace tarvello::app {

class SettingsStore;
class TvText;

// What plays the check back: a file path; `playing` turns false when it has ended.
class CheckPlayer {
  public:
    virtual ~CheckPlayer() = default;
    // False when playback could not start.
    virtual QFuture<bool> play(const QString& path) = 0;
    virtual Notifier<bool>& playing() = 0;
    virtual QFuture<void> stop() = 0;
};
// Through the audio stage (so nothing else plays meanwhile).
std::unique_ptr<CheckPlayer> stageCheckPlayer();

struct MicCheckEnv {
    MicDevicesEnv devices;
    CaptureLog* log = nullptr;  // the process-wide log when none
    // The engine's noise-reduction preview of a file at a level: its path, or none.
    std::function<QFuture<std::optional<QString>>(const QString& path, int level)> previewDenoise;
    std::function<std::unique_ptr<CheckPlayer>()> players;  // stageCheckPlayer when none
    // Where the recording goes; privateScratchFolder when none. May throw.
    std::function<QString()> scratchFolder;
    // Opens the check's PCM stream; AudioStreamSource::start over the host when none.
    std::function<QFuture<AudioStreamHandle>(const std::optional<AudioInputDevice>&, AudioRecorder&)>
        startStream;
};

// The PCM of one check: every chunk copied once as it arrives, written behind a 44-byte header
// (16 kHz, mono, 16 bits) as it came. Both microphone checks of the App record through it.
class MicCheckRecording {
  public:
    void clear() { chunks_.clear(); }
    void append(const QByteArray& chunk) { chunks_.push_back(QByteArray(chunk.constData(), chunk.size())); }
    // Appends what of `chunk` fits in `seconds` of sound, however the sound server bunched it (a
    // stalled stream hands its backlog over at once): whether this chunk filled them.
    bool appendWithin(const QByteArray& chunk, int seconds);
    bool isEmpty() const { return chunks_.isEmpty(); }
    qsizetype byteCount() const;
    // The header and the chunks; false when the device took fewer bytes.
    bool writeTo(QIODevice& out) const;
    QByteArray wav() const;

  private:
    QList<QByteArray> chunks_;
};

class MicLevelCheck final : public QWidget {
    Q_OBJECT
  public:
    enum class Phase { idle, recording, playing };
    static constexpr int kSeconds = 5;

    MicLevelCheck(SettingsStore& store, MicCheckEnv env, QWidget* parent = nullptr);
    ~MicLevelCheck() override;

    Phase phase() const { return phase_; }
    int secondsLeft() const { return secondsLeft_; }
    const QList<AudioInputDevice>& devices() const { return devices_; }
    const std::vector<QString>& filesToDelete() const { return files_; }
    SmoothedLevel& level() { return level_; }
    QComboBox* dropDown() const { return dropDown_; }
    QAbstractButton* recordButton() const { return record_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QString buttonLabel() const;
    QString hint() const;
    std::optional<AudioInputDevice> selectedDevice() const;

    // The record button.
    void startCheck();
    // The refresh button.
    QFuture<void> refreshDevicesAndMeter();

  private:
    QFuture<void> refreshDevices();
    void startMeter();
    // (Re)starts the countdown and the end of the recording.
    void startClock();
    void finishCheck();
    void restoreMeter();
    void deleteCheckFiles();
    void attachPlayingListener();
    void onChunk(const QByteArray& bytes, bool checkChunk);
    void onDeviceChanged();
    void fillDropDown();
    void render();
    QFuture<QString> denoisePreview(const QString& path);
    void logFailure(const QString& event, const QString& error);
    bool shown() const { return !disposed_; }

    SettingsStore* store_;
    MicCheckEnv env_;
    std::unique_ptr<MicMeterController> meter_;
    QList<AudioInputDevice> devices_;
    SmoothedLevel level_;
    bool disposed_ = false;
    Phase phase_ = Phase::idle;
    int secondsLeft_ = 0;
    Subscription countdown_, finish_;
    std::shared_ptr<AudioRecorder> recorder_;
    std::optional<AudioStreamHandle> handle_;
    Subscription chunks_;
    MicCheckRecording recorded_;
    std::unique_ptr<CheckPlayer> player_;
    Subscription playingSub_;
    std::vector<QString> files_;
    Subscription deviceSub_;

    QComboBox* dropDown_;
    QAbstractButton* refresh_;
    TvText* hint_;
    QAbstractButton* record_;
    bool filling_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
