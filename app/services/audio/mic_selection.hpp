#pragma once

// The learner's stored microphone judged against the devices present. A listing that
// failed or came back empty cannot judge it: the choice then stands (it is unknown
// whether the device is there, not known that it is gone), so nothing clears it.
// Start-up runs the validation once the settings are loaded, and again on request.

#include "channels/binary_messenger.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/audio_recorder.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

enum class MicSelectionVerdict {
    systemDefault,  // nothing is stored
    present,        // the stored device, same identifier and label
    migrated,       // found by its label under another identifier (or renamed)
    gone,           // the listing holds devices, and not this one
    unjudged,       // no listing to judge by: the stored choice stands
};

struct MicSelectionJudgement {
    MicSelectionVerdict verdict = MicSelectionVerdict::systemDefault;
    std::optional<AudioInputDevice> device;  // for present and migrated
    bool operator==(const MicSelectionJudgement&) const = default;
};

// `listing` is none when listing failed.
MicSelectionJudgement judgeMicSelection(const std::optional<QList<AudioInputDevice>>& listing,
                                        const std::optional<QString>& storedId,
                                        const std::optional<QString>& storedLabel);

// Where the choice is stored: the settings store's micDeviceId / micDeviceName and setMicDevice.
struct MicSelectionStore {
    std::function<std::optional<QString>()> storedId;
    std::function<std::optional<QString>()> storedLabel;
    std::function<QFuture<void>(const std::optional<QString>&, const std::optional<QString>&)> setMicDevice;
};

// The device a take records from for the learner's stored choice, judged against the devices
// `list` offers (asked only when a choice is stored): the listed device, followed under its new
// identifier by its label (which the store then keeps); the choice as stored when no listing can
// judge it; the system default (none) when nothing is chosen or the chosen device is gone, whose
// choice the store then drops, as start-up does. Every recorder resolves its device here, so one
// choice opens the same device for every take. Never fails: a failed listing judges nothing.
// A store without `setMicDevice` is only read.
QFuture<std::optional<AudioInputDevice>> micForTake(
    const MicSelectionStore& settings, const std::function<QFuture<QList<AudioInputDevice>>()>& list,
    CaptureLog& log = CaptureLog::instance());

class PersistedMicSelection {
  public:
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;
    PersistedMicSelection(channels::BinaryMessenger* host, RecorderFactory recorders,
                          CaptureLog& log = CaptureLog::instance());
    ~PersistedMicSelection() { *alive_ = false; }
    PersistedMicSelection(const PersistedMicSelection&) = delete;
    PersistedMicSelection& operator=(const PersistedMicSelection&) = delete;

    // Validates now, or once more after the validation that runs (requests that come
    // in meanwhile fold into one). The future completes when the drain it joined ends.
    QFuture<void> schedule(std::optional<MicSelectionStore> settings);
    // One validation: publishes the microphone status, and resets a gone device's choice
    // to the system default or follows a migrated one. Never fails.
    QFuture<void> validate(const std::optional<MicSelectionStore>& settings);
    // Validates again after every change of the machine's device list the host reports
    // ("com.orvandel.quindle.input_devices/events"), until the subscription ends. Stream
    // errors are ignored.
    [[nodiscard]] Subscription watchDeviceChanges(std::optional<MicSelectionStore> settings);

    static constexpr const char* kDeviceEventsChannel = "com.orvandel.quindle.input_devices/events";

  private:
    void drain();

    channels::BinaryMessenger* host_;
    RecorderFactory recorders_;
    CaptureLog* log_;
    bool running_ = false;
    bool pending_ = false;
    std::optional<MicSelectionStore> latest_;
    std::vector<std::shared_ptr<QPromise<void>>> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
