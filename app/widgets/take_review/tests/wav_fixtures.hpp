#pragma once

// Small WAV files written for a test: a tone with or without lead silence, at 16 kHz mono.

#include "util/wav/wav_utils.hpp"

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarvello::app::testing {

// `leadMs` of silence, then a 440 Hz tone of `toneMs`, then `tailMs` of silence.
inline QByteArray toneWav(int leadMs, int toneMs, int tailMs = 0, double amplitude = 0.5) {
    const int rate = 16000;
    std::vector<std::int16_t> samples;
    auto silence = [&](int ms) { samples.insert(samples.end(), std::size_t(rate * ms / 1000), 0); };
    silence(leadMs);
    for (int i = 0; i < rate * toneMs / 1000; ++i)
        samples.push_back(std::int16_t(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / rate)));
    silence(tailMs);
    return wrapPcmAsWav(QByteArrayView(reinterpret_cast<const char*>(samples.data()),
                                       qsizetype(samples.size() * sizeof(std::int16_t))));
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return path;
}

}  // namespace tarvello::app::testing
