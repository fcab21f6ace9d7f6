#pragma once
// The host's view of the input devices: Qt Multimedia's list enriched with the
// PulseAudio facts that give each device a transport type. The functions over a
// snapshot are pure, so the choice rules can be checked without a sound server.
#include "host/audio/pulse_client.hpp"

#include <QAudioDevice>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvello::host {

// Four-character transport codes, written most significant byte first.
constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}
constexpr std::uint32_t kTransportBuiltIn = fourCharCode("bltn");
constexpr std::uint32_t kTransportUsb = fourCharCode("usb ");
constexpr std::uint32_t kTransportBluetooth = fourCharCode("blue");
constexpr std::uint32_t kTransportFireWire = fourCharCode("1394");
constexpr std::uint32_t kTransportThunderbolt = fourCharCode("thun");
constexpr std::uint32_t kTransportVirtual = fourCharCode("virt");

struct InputDeviceInfo {
    QString uid;                             // PulseAudio source name; empty when unreadable
    QString name;                            // empty when unreadable
    std::optional<std::uint32_t> transport;  // absent when no PulseAudio facts were had
    int channels = 0;                        // the device's own format; 0 when unknown
    int sampleRate = 0;
    bool hasInput = true;
    bool operator==(const InputDeviceInfo&) const = default;
};

struct InputDeviceSnapshot {
    std::vector<InputDeviceInfo> devices;  // in the system's order
    QString defaultUid;                    // empty when there is no default input
};

// The transport a PulseAudio source stands for: not hardware (or a monitor) is
// virtual; hardware by its bus, onboard audio being the built-in device.
std::uint32_t transportCode(const PulseSource& source);

namespace AudioInputDevices {

// The current devices: Qt Multimedia's inputs with PulseAudio's facts when a server answers.
InputDeviceSnapshot snapshot();
// The Qt device behind a UID, for opening it.
std::optional<QAudioDevice> audioDevice(const QString& uid);

std::optional<std::size_t> deviceIndex(const InputDeviceSnapshot& s, const QString& uid);
bool isPhysical(const InputDeviceInfo& device);
// Built-in first, else the first physical input, in the system's order.
std::optional<std::size_t> preferredPhysicalInputDevice(const InputDeviceSnapshot& s);
// "bltn", "usb", "blue", "virt", ...; "unknown" without a readable ASCII code.
QString transportTypeName(const InputDeviceInfo& device);
// Maps {id, label}: input devices with a UID, first occurrence of a UID only,
// sorted by label, case-insensitively for the locale, stable.
QVariantList list(const InputDeviceSnapshot& s);

}  // namespace AudioInputDevices

}  // namespace tarvello::host
