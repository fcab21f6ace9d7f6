#include "host/audio/audio_input_devices.hpp"

#include <QCollator>
#include <QMediaDevices>
#include <QSet>
#include <algorithm>

namespace tarvello::host {

std::uint32_t transportCode(const PulseSource& source) {
    if (!source.hardware || source.monitor) return kTransportVirtual;
    const QString bus = source.bus.toLower();
    if (source.formFactor == QLatin1String("internal")) return kTransportBuiltIn;
    if (bus == QLatin1String("usb")) return kTransportUsb;
    if (bus == QLatin1String("bluetooth") || source.api.startsWith(QLatin1String("bluez")))
        return kTransportBluetooth;
    if (bus == QLatin1String("firewire") || bus == QLatin1String("ieee1394")) return kTransportFireWire;
    if (bus == QLatin1String("thunderbolt")) return kTransportThunderbolt;
    // Onboard sound (pci, platform, isa or no bus named) is the machine's own.
    return kTransportBuiltIn;
}

namespace AudioInputDevices {

InputDeviceSnapshot snapshot() {
    InputDeviceSnapshot out;
    const std::optional<PulseServerState> pulse = readPulseServerState();
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        InputDeviceInfo info;
        info.uid = QString::fromUtf8(device.id());
        info.name = device.description();
        const QAudioFormat format = device.preferredFormat();
        info.channels = format.channelCount();
        info.sampleRate = format.sampleRate();
        if (pulse) {
            const auto it = std::find_if(pulse->sources.begin(), pulse->sources.end(),
                                         [&](const PulseSource& p) { return p.name == info.uid; });
            if (it != pulse->sources.end()) {
                info.transport = transportCode(*it);
                if (it->channels > 0 && it->sampleRate > 0) {
                    info.channels = it->channels;
                    info.sampleRate = it->sampleRate;
                }
            }
        }
        if (device.isDefault()) out.defaultUid = info.uid;
        out.devices.push_back(std::move(info));
    }
    if (pulse && !pulse->defaultSource.isEmpty() && deviceIndex(out, pulse->defaultSource))
        out.defaultUid = pulse->defaultSource;
    return out;
}

std::optional<QAudioDevice> audioDevice(const QString& uid) {
    const QByteArray id = uid.toUtf8();
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id() == id) return device;
    return std::nullopt;
}

std::optional<std::size_t> deviceIndex(const InputDeviceSnapshot& s, const QString& uid) {
    for (std::size_t i = 0; i < s.devices.size(); ++i)
        if (s.devices[i].hasInput && s.devices[i].uid == uid) return i;
    return std::nullopt;
}

bool isPhysical(const InputDeviceInfo& device) {
    return device.transport && *device.transport != 0 && *device.transport != kTransportVirtual;
}

std::optional<std::size_t> preferredPhysicalInputDevice(const InputDeviceSnapshot& s) {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        const InputDeviceInfo& d = s.devices[i];
        if (!d.hasInput || !isPhysical(d)) continue;
        if (*d.transport == kTransportBuiltIn) return i;
        if (!first) first = i;
    }
    return first;
}

QString transportTypeName(const InputDeviceInfo& device) {
    if (!device.transport || *device.transport == 0) return QStringLiteral("unknown");
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((*device.transport >> shift) & 0xff);
        if (static_cast<unsigned char>(c) > 0x7f) return QStringLiteral("unknown");
        bytes.append(c);
    }
    return QString::fromLatin1(bytes).trimmed();
}

QVariantList list(const InputDeviceSnapshot& s) {
    struct Entry {
        QString id;
        QString label;
    };
    std::vector<Entry> entries;
    QSet<QString> seen;
    for (const InputDeviceInfo& d : s.devices) {
        if (!d.hasInput || d.uid.isEmpty() || seen.contains(d.uid)) continue;
        seen.insert(d.uid);
        entries.push_back({d.uid, d.name.isEmpty() ? d.uid : d.name});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return collator.compare(a.label, b.label) < 0; });
    QVariantList out;
    for (const Entry& e : entries) out.append(QVariantMap{{"id", e.id}, {"label", e.label}});
    return out;
}

}  // namespace AudioInputDevices

}  // namespace tarvello::host
