#pragma once
// Short blocking reads of the PulseAudio server's state through libpulse: the
// facts about its sources that Qt Multimedia does not give (hardware flag, bus,
// form factor) and the default sink's volume. Each read connects, asks and
// disconnects within a deadline; it never starts a server.
#include <QString>
#include <optional>
#include <vector>

namespace tarvello::host {

struct PulseSource {
    QString name;  // the stable id Qt Multimedia also reports
    QString description;
    bool hardware = false;
    bool monitor = false;  // the monitor of a sink
    QString bus;           // "device.bus": usb, pci, bluetooth, ...
    QString formFactor;    // "device.form_factor": internal, webcam, headset, ...
    QString api;           // "device.api": alsa, bluez5, ...
    int channels = 0;
    int sampleRate = 0;
};

struct PulseSink {
    quint32 index = 0;
    double level = 0;  // the loudest channel, 1.0 = 100 %
    bool muted = false;
};

struct PulseServerState {
    QString defaultSource;
    QString defaultSink;
    std::vector<PulseSource> sources;  // in the server's index order
};

// Absent when no server answers within the deadline.
std::optional<PulseServerState> readPulseServerState(int timeoutMs = 2000);
// Absent without a server or a default sink.
std::optional<PulseSink> readPulseDefaultSink(int timeoutMs = 2000);

}  // namespace tarvello::host
