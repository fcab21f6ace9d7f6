/*
 * Computes the warm-up tone sample by sample, wraps it as WAV and, if asked, encodes that as
 * base64; each call builds it anew.
 */
#include "engine/client/prewarm_audio.hpp"

#include "util/wav/wav_utils.hpp"

#include <QtEndian>
#include <cmath>
#include <numbers>

namespace tarvello::app {

namespace {

constexpr int kSamples = 63'840;
constexpr int kRate = 16'000;

void put16(QByteArray& out, quint16 v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
}

// A polynomial sine, so the tone is the same bytes on every machine.
double toneSine(int i) {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double x = std::fmod(static_cast<double>(i) * twoPi / kRate * 440.0, twoPi);
    if (x < 0) x += twoPi;
    // The polynomial is accurate near zero, so the phase is folded to within half a turn: at i =
    // 20 it is 0.55 of a turn and becomes -0.45.
    if (x > std::numbers::pi) x -= twoPi;
    const double x3 = x * x * x;
    return x - x3 / 6.0 + x3 * x * x / 120.0 - x3 * x3 * x / 5040.0;
}

}  // namespace

QByteArray PrewarmAudio::buildWav() {
    QByteArray pcm;
    pcm.reserve(kSamples * 2);
    for (int i = 0; i < kSamples; ++i)
        put16(pcm, static_cast<quint16>(static_cast<qint16>(std::trunc(toneSine(i) * 327.67))));
    return wrapPcmAsWav(pcm);
}

QByteArray PrewarmAudio::buildBase64() {
    return buildWav().toBase64();
}

}  // namespace tarvello::app
