#pragma once

// The input devices the machine offers and the learner's stored choice among them:
// the host's list (the engine channel's "listInputAudioDevices") first, the platform
// recorder's listing as the fallback; a stored choice resolves by identifier, then by
// a unique label. Also the Bluetooth test the capture screens use for their hint.

#include "channels/binary_messenger.hpp"
#include "util/core/host_channels.hpp"

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tarvello::app {

class AudioRecorder;

enum class AudioInputDeviceKind {
    builtIn,
    wiredHeadset,
    lineIn,
    bluetoothSco,
    bluetoothA2dp,
    bluetoothLe,
    usb,
    hdmi,
    airPlay,
    thunderbolt,
    displayPort,
    unknown,
};

struct AudioInputDevice {
    QString id;     // the persistent identifier: stored as settings.micDeviceId, sent as "device_id"
    QString label;  // stored as settings.micDeviceName
    AudioInputDeviceKind kind = AudioInputDeviceKind::unknown;
    QList<int> sampleRates;
    bool operator==(const AudioInputDevice&) const = default;
};

enum class AudioInputDeviceTransport { unknown, bluetoothSco, bluetoothA2dp, bluetoothLe, other };

// Transports known by device id or by trimmed, lower-cased label. Nothing on this
// platform fills them, so every lookup answers unknown unless a test remembers one.
class AudioInputDeviceTransports {
  public:
    static QFuture<void> identifyAll(const QList<AudioInputDevice>& devices);
    static AudioInputDeviceTransport forDevice(const AudioInputDevice& device);
    static void remember(const AudioInputDevice& device, AudioInputDeviceTransport transport);
    static void forgetAll();
};

bool tvlIsBluetoothInput(const std::optional<AudioInputDevice>& device);

class AudioInputDevices {
  public:
    static constexpr const char* kEngineChannel = ::tarvello::app::kEngineChannel;

    // `host` is the messenger to the host application; none means no host list.
    static QFuture<QList<AudioInputDevice>> listForPicker(channels::BinaryMessenger* host,
                                                          AudioRecorder& recorder,
                                                          bool preferNativeMacOs = false);
    static QFuture<QList<AudioInputDevice>> list(channels::BinaryMessenger* host, AudioRecorder& recorder,
                                                 bool preferNativeMacOs);
    // The host's list; empty when the host has no handler or answers with an error.
    static QFuture<QList<AudioInputDevice>> listNativeMacOsDevices(channels::BinaryMessenger* host);
    static QList<AudioInputDevice> parseNativeMacOsDevices(const QVariant& reply);

    // The listed device a stored choice names: by identifier, then by a label no other
    // device has. A take's device comes from micForTake (mic_selection.hpp), which judges this.
    static std::optional<AudioInputDevice> resolveSelectedFromDevices(
        const QList<AudioInputDevice>& devices, const QString& storedId,
        const std::optional<QString>& storedLabel);
    static AudioInputDevice unlisted(const QString& storedId, const std::optional<QString>& storedLabel);
};

}  // namespace tarvello::app
