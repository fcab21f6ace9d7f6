#pragma once

// How the shell lists input devices and switches the microphone, and the picker sheet
// with a live level meter of the chosen one. A listing that fails or takes longer than
// four seconds gives an empty list; that never touches the stored choice.

#include "channels/binary_messenger.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/audio/mic_input_status.hpp"
#include "services/audio/mic_meter_controller.hpp"
#include "services/audio/mic_selection.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;

// Where the microphone parts come from; the defaults are the real ones.
struct MicDevicesEnv {
    channels::BinaryMessenger* host = nullptr;                  // none: the platform recorder's listing only
    std::function<std::unique_ptr<AudioRecorder>()> recorders;  // AudioRecorder::create when none
    Clock* clock = nullptr;                                     // the system clock when none
    // Replaces the whole listing (tests); it may hang or fail.
    std::function<QFuture<QList<AudioInputDevice>>()> listDevices;
    // The meter's recorder; a RecordPackageMeterRecorder over `host` when none.
    MicMeterController::RecorderFactory meterRecorders;

    std::unique_ptr<AudioRecorder> recorder() const;
    MicMeterController::RecorderFactory meterFactory() const;
    Clock& clockRef() const { return clock ? *clock : Clock::system(); }
};

class MicPicker {
  public:
    static constexpr std::int64_t kListTimeoutMs = 4000;
    // The devices, or an empty list after a failure or four seconds without an answer.
    static QFuture<QList<AudioInputDevice>> loadDevices(const MicDevicesEnv& env);
    // The first device with the id, else a placeholder with that id as id and label.
    static AudioInputDevice deviceForId(const QList<AudioInputDevice>& devices, const QString& id);
    // Publishes the input status first (so the chip follows at once), then writes both
    // preferences; none is the system default.
    static QFuture<void> select(const std::optional<AudioInputDevice>& device,
                                const MicSelectionStore& store);
    static QFuture<void> select(const std::optional<AudioInputDevice>& device, SettingsStore& store);
};

MicSelectionStore micSelectionOf(SettingsStore& store);

// The level meter's fault as the learner reads it.
QString micMeterFaultText(const AppLocalizations& t, const MeterFault& fault);

// The smoothing of the level meters: 0.85 of the old level and 0.15 of the chunk's RMS;
// a chunk without a whole sample changes nothing.
class SmoothedLevel {
  public:
    void feed(QByteArrayView chunk);
    void reset();
    Notifier<double>& level() { return level_; }
    double smoothed() const { return smoothed_; }

  private:
    double smoothed_ = 0;
    Notifier<double> level_{0.0};
};

// The sheet's content: the title, the live meter, the rows (system default, one per device,
// or "No input devices found") and the settings row. Rebuilds on a change of the stored id
// and reloads on device-route events other than "now using".
class MicPickerSheet final : public QWidget {
    Q_OBJECT
  public:
    MicPickerSheet(SettingsStore& store, MicDevicesEnv env, std::function<void()> onOpenSettings,
                   std::function<void()> close, QWidget* parent = nullptr);
    ~MicPickerSheet() override;

    bool loading() const { return loading_; }
    const QList<AudioInputDevice>& devices() const { return devices_; }
    SmoothedLevel& meterLevel() { return level_; }
    // What a device-route event does.
    void onRouteEvent(const MicRouteEvent& event);
    std::optional<AudioInputDevice> selectedDevice() const;

  private:
    void load();
    void armMeter(bool restart);
    void pick(const std::optional<AudioInputDevice>& device);
    void rebuildRows();

    SettingsStore* store_;
    MicDevicesEnv env_;
    std::function<void()> onOpenSettings_, close_;
    QList<AudioInputDevice> devices_;
    bool loading_ = true;
    bool disposed_ = false;
    int loadRequest_ = 0;
    std::unique_ptr<MicMeterController> meter_;
    SmoothedLevel level_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
    Subscription routeSub_, idSub_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the sheet over the window of `context`; completes when it closes.
QFuture<void> showMicPickerSheet(QWidget* context, SettingsStore& store, MicDevicesEnv env,
                                 std::function<void()> onOpenSettings = {});

}  // namespace tarvello::app
