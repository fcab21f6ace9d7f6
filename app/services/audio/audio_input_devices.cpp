/*
 * Lists the input devices, matches a stored choice to them and judges whether a device is a
 * Bluetooth one. A listing takes the host's devices or, when that list is empty or not wanted, the
 * recorder's, and both paths complete the same promise. The Bluetooth test goes from the device's
 * kind to the remembered transports and last to its texts. The transport tables are process-wide
 * and have no lock, so they must not be used from several threads at once.
 */
#include "services/audio/audio_input_devices.hpp"

#include "services/audio/audio_futures.hpp"
#include "services/audio/audio_recorder.hpp"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace tarvello::app {

using namespace audio_detail;

namespace {

QHash<QString, AudioInputDeviceTransport>& byId() {
    static QHash<QString, AudioInputDeviceTransport> table;
    return table;
}
QHash<QString, AudioInputDeviceTransport>& byLabel() {
    static QHash<QString, AudioInputDeviceTransport> table;
    return table;
}
// Used for storing and for looking up, so " USB Mic " and "usb mic" meet in one entry.
QString labelKey(const QString& label) {
    return label.trimmed().toLower();
}

bool isBluetoothTransport(AudioInputDeviceTransport t) {
    return t == AudioInputDeviceTransport::bluetoothSco || t == AudioInputDeviceTransport::bluetoothA2dp ||
           t == AudioInputDeviceTransport::bluetoothLe;
}

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

QFuture<void> AudioInputDeviceTransports::identifyAll(const QList<AudioInputDevice>&) {
    return readyVoid();
}

AudioInputDeviceTransport AudioInputDeviceTransports::forDevice(const AudioInputDevice& device) {
    // The id decides before the label, which several devices may share. An entry found here ends
    // the lookup even if it holds unknown.
    if (auto it = byId().constFind(device.id); it != byId().cend()) return *it;
    if (auto it = byLabel().constFind(labelKey(device.label)); it != byLabel().cend()) return *it;
    return AudioInputDeviceTransport::unknown;
}

void AudioInputDeviceTransports::remember(const AudioInputDevice& device,
                                          AudioInputDeviceTransport transport) {
    // Empty keys are left out: all devices without an id would otherwise share one entry and take
    // over each other's transport.
    if (!device.id.isEmpty()) byId().insert(device.id, transport);
    if (!device.label.isEmpty()) byLabel().insert(labelKey(device.label), transport);
}

void AudioInputDeviceTransports::forgetAll() {
    byId().clear();
    byLabel().clear();
}

bool tvlIsBluetoothInput(const std::optional<AudioInputDevice>& device) {
    using K = AudioInputDeviceKind;
    if (!device) return false;
    switch (device->kind) {
        case K::bluetoothSco:
        case K::bluetoothA2dp:
        case K::bluetoothLe:
            return true;
        // Only an unknown kind goes on to the weaker evidence below; a usb device answers false
        // even if its label says "bluetooth".
        case K::unknown:
            break;
        default:
            return false;
    }
    const AudioInputDeviceTransport transport = AudioInputDeviceTransports::forDevice(*device);
    // The transport `other` is an answer as well: it gives false here and keeps the text markers
    // from being tried.
    if (transport != AudioInputDeviceTransport::unknown) return isBluetoothTransport(transport);
    // The space stops a marker from arising where the two texts meet: label "blue" and id "tooth1"
    // would otherwise read "bluetooth1".
    const QString text = (device->label + QLatin1Char(' ') + device->id).toLower();
    // "bluez" names PulseAudio's Bluetooth sources (bluez_input.…, bluez_source.…).
    static const char* const markers[] = {"bluetooth", "bthenum", "bthhfenum", "bthle",
                                          "airpods",   "-tsco",   "bluez"};
    for (const char* marker : markers)
        if (text.contains(QLatin1String(marker))) return true;
    // Six pairs of hex digits joined by colons must open the id; whatever follows them is ignored.
    // The pattern knows lower case only, hence the toLower() on the id.
    static const QRegularExpression macPrefixedUid(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}"));
    return macPrefixedUid.match(device->id.toLower()).hasMatch();
}

QFuture<QList<AudioInputDevice>> AudioInputDevices::listForPicker(channels::BinaryMessenger* host,
                                                                  AudioRecorder& recorder,
                                                                  bool preferNativeMacOs) {
    // The shared capture session needs no preparation for listing on this platform.
    return list(host, recorder, preferNativeMacOs);
}

QFuture<QList<AudioInputDevice>> AudioInputDevices::list(channels::BinaryMessenger* host,
                                                         AudioRecorder& recorder, bool preferNativeMacOs) {
    auto promise = startedPromise<QList<AudioInputDevice>>();
    // The recorder is asked at once: its owner (a panel) may be gone by the time the host answers.
    const QFuture<QList<AudioInputDevice>> recorded = recorder.listInputDevices();
    // Holds the recorder's future and not the recorder, so it can still run once the recorder is
    // gone.
    auto fromRecorder = [promise, recorded] {
        whenDone(recorded, [promise](QFuture<QList<AudioInputDevice>> done) {
            // A failed or cancelled listing has no result to read; forward then hands its failure
            // to the caller.
            if (done.resultCount() > 0) AudioInputDeviceTransports::identifyAll(done.result());
            forward(promise, done);
        });
    };
    if (!preferNativeMacOs) {
        fromRecorder();
        return promise->future();
    }
    whenDone(listNativeMacOsDevices(host), [promise, fromRecorder](QFuture<QList<AudioInputDevice>> done) {
        // Tested before result(), which would throw on a failed future and leave the promise
        // unfinished. A failure ends the listing here; only an empty list leads on to the
        // recorder.
        if (failureOf(done)) return forward(promise, done);
        const QList<AudioInputDevice> devices = done.result();
        // A missing messenger, an error reply and a reply of the wrong shape all arrive here as an
        // empty list.
        if (devices.isEmpty()) return fromRecorder();
        AudioInputDeviceTransports::identifyAll(devices);
        promise->addResult(devices);
        promise->finish();
    });
    return promise->future();
}

QFuture<QList<AudioInputDevice>> AudioInputDevices::listNativeMacOsDevices(channels::BinaryMessenger* host) {
    if (!host) return QtFuture::makeReadyFuture(QList<AudioInputDevice>());
    return invokeHost(*host, QString::fromLatin1(kEngineChannel), QStringLiteral("listInputAudioDevices"))
        .then([](const channels::MethodResponse& r) {
            return r.isSuccess() ? parseNativeMacOsDevices(r.value) : QList<AudioInputDevice>();
        });
}

QList<AudioInputDevice> AudioInputDevices::parseNativeMacOsDevices(const QVariant& reply) {
    QList<AudioInputDevice> out;
    if (reply.typeId() != QMetaType::QVariantList) return out;
    QSet<QString> seen;
    for (const QVariant& element : reply.toList()) {
        if (element.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap map = element.toMap();
        // A "uid" key wins by being present, even with a null value: {uid: null, id: "3"} gives an
        // empty id and the entry is dropped.
        const QString id = textOf(map.contains(QStringLiteral("uid")) ? map.value(QStringLiteral("uid"))
                                                                      : map.value(QStringLiteral("id")));
        // The first entry of an id is kept, so ids are unique in the result and a stored id names
        // at most one device.
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        // Without a "label" key the id is shown instead; a label that is present but null stays
        // empty.
        const QString label =
            map.contains(QStringLiteral("label")) ? textOf(map.value(QStringLiteral("label"))) : id;
        out.push_back(AudioInputDevice{id, label, AudioInputDeviceKind::unknown, {}});
    }
    return out;
}

AudioInputDevice AudioInputDevices::unlisted(const QString& storedId,
                                             const std::optional<QString>& storedLabel) {
    // The unknown kind lets tvlIsBluetoothInput judge this device by its remembered transport and
    // its texts.
    return AudioInputDevice{storedId, storedLabel.value_or(storedId), AudioInputDeviceKind::unknown, {}};
}

std::optional<AudioInputDevice> AudioInputDevices::resolveSelectedFromDevices(
    const QList<AudioInputDevice>& devices, const QString& storedId,
    const std::optional<QString>& storedLabel) {
    // The whole list is searched by id before any label counts, so a device with the stored label
    // cannot win over the one with the stored id.
    for (const AudioInputDevice& d : devices)
        if (d.id == storedId) return d;
    if (!storedLabel) return std::nullopt;
    std::optional<AudioInputDevice> found;
    for (const AudioInputDevice& d : devices) {
        // Labels are compared exactly, unlike in the transport table: a stored "USB Mic" does not
        // find "usb mic".
        if (d.label != *storedLabel) continue;
        if (found) return std::nullopt;  // two devices of that name: neither is the stored one
        found = d;
    }
    return found;
}

}  // namespace tarvello::app
