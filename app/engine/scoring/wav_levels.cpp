/*
 * Finds the audio payload of a RIFF/WAVE byte buffer by walking its chunks, then measures loudness
 * directly on those bytes. The header probe and the layout parser share that walk: the probe
 * reports only which stages succeeded, while the parser also demands a non-empty payload and fills
 * in the numbers that sample reading relies on. The level statistics go through the parsed layout,
 * so bytes it rejects give zeros.
 */
#include "engine/scoring/wav_levels.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvello::app {
namespace {

// Builds the value byte by byte, so it reads little-endian whatever the host order and needs no
// aligned address. A read that would leave the buffer gives 0.
std::uint32_t u32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t u16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool idAt(const QByteArray& b, qsizetype at, const char* id) {
    return at + 4 <= b.size() && std::memcmp(b.constData() + at, id, 4) == 0;
}

struct Walk {
    bool riffWave = false;
    bool fmt = false;
    qsizetype fmtSize = 0;
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
    bool data = false;
    qsizetype dataStart = 0;
    qsizetype dataEnd = 0;
};

// The lenient walk: a chunk that runs past the end stops it, keeping what was found; the last
// "fmt " and "data" chunks count.
Walk walk(const QByteArray& b) {
    Walk w;
    // 44 bytes is 12 for the RIFF header, 24 for a minimal "fmt " chunk and 8 for the "data"
    // header, so a file with an empty payload still counts as WAVE.
    if (b.size() < 44 || !idAt(b, 0, "RIFF") || !idAt(b, 8, "WAVE")) return w;
    w.riffWave = true;
    qsizetype at = 12;
    while (at + 8 <= b.size()) {
        const qsizetype size = u32(b, at + 4);
        const qsizetype payload = at + 8;
        if (payload + size > b.size()) break;
        if (idAt(b, at, "fmt ") && size >= 16) {
            w.fmt = true;
            w.fmtSize = size;
            w.format = u16(b, payload);
            w.channels = u16(b, payload + 2);
            // A rate too large for int turns negative here, and supportedFormat then refuses it.
            w.sampleRate = static_cast<int>(u32(b, payload + 4));
            w.blockAlign = u16(b, payload + 12);
            w.bits = u16(b, payload + 14);
            // 0xFFFE is the extensible format, whose real code sits in the first two bytes of the
            // subformat at offset 24. A chunk under 40 bytes cannot hold it, and -1 matches no
            // supported format.
            if (w.format == 0xFFFE) w.format = size >= 40 ? u16(b, payload + 24) : -1;
        } else if (idAt(b, at, "data")) {
            w.data = true;
            w.dataStart = payload;
            w.dataEnd = payload + size;
        }
        // Chunks are padded to an even length that the size field leaves out: a 5-byte payload
        // moves the walk on by 6.
        at = payload + size + (size % 2);
    }
    return w;
}

bool supportedFormat(const Walk& w) {
    if (!w.fmt || w.channels < 1 || w.sampleRate < 1 || w.bits < 1) return false;
    if (w.format == 1) return w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32;
    if (w.format == 3) return w.bits == 32 || w.bits == 64;
    return false;
}

}  // namespace

qsizetype WavLayout::frameCount() const {
    // Rounds down, so 10 bytes at 4 per frame are 2 frames.
    return blockAlign < 1 ? 0 : (dataEnd - dataStart) / blockAlign;
}

double WavLayout::sampleAt(const QByteArray& b, qsizetype offset) const {
    // This check covers the reads below only while bytesPerSample equals bitsPerSample / 8, as
    // parseWavLayout sets it.
    if (offset < 0 || offset + bytesPerSample > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + offset);
    if (sampleKind == WavSampleKind::floatPcm) {
        if (bitsPerSample == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    switch (bitsPerSample) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 about 0.992.
            return (int(p[0]) - 128) / 128.0;
        case 16:
            return static_cast<std::int16_t>(u16(b, offset)) / 32768.0;
        case 24: {
            std::int32_t v = p[0] | p[1] << 8 | p[2] << 16;
            // Extends the sign of a 24-bit value: 0xFFFFFF becomes 16777215 - 16777216 = -1.
            if (v & 0x800000) v -= 0x1000000;
            return v / 8388608.0;
        }
        case 32:
            return static_cast<std::int32_t>(u32(b, offset)) / 2147483648.0;
        default:
            return 0;
    }
}

WavHeaderProbe probeWavHeader(const QByteArray& bytes) {
    const Walk w = walk(bytes);
    return {w.riffWave, supportedFormat(w)};
}

std::optional<WavLayout> parseWavLayout(const QByteArray& bytes) {
    const Walk w = walk(bytes);
    if (!w.riffWave || !supportedFormat(w) || !w.data || w.dataStart >= w.dataEnd) return std::nullopt;
    WavLayout l;
    l.sampleKind = w.format == 3 ? WavSampleKind::floatPcm : WavSampleKind::intPcm;
    l.bitsPerSample = w.bits;
    l.channels = w.channels;
    l.sampleRate = w.sampleRate;
    l.bytesPerSample = w.bits / 8;
    // A declared frame size of 0 is replaced, for example by 2 * 2 = 4 for 16-bit stereo, because
    // wavLevelStats steps by this value and would never advance.
    l.blockAlign = w.blockAlign >= 1 ? w.blockAlign : w.channels * l.bytesPerSample;
    l.dataStart = w.dataStart;
    l.dataEnd = w.dataEnd;
    return l;
}

std::pair<double, double> wavLevelStats(const QByteArray& bytes) {
    const auto layout = parseWavLayout(bytes);
    if (!layout || layout->frameCount() == 0) return {0.0, 0.0};
    double peak = 0;
    qsizetype frames = 0;
    qsizetype clipped = 0;
    for (qsizetype at = layout->dataStart; at + layout->bytesPerSample <= layout->dataEnd;
         at += layout->blockAlign) {
        const double v = std::fabs(layout->sampleAt(bytes, at));
        ++frames;
        // For 16-bit audio, 0.98 is reached from a magnitude of 32113 upwards.
        if (v >= 0.98) ++clipped;
        if (v > peak) peak = v;
    }
    return {frames ? double(clipped) / double(frames) : 0.0, peak};
}

}  // namespace tarvello::app
