#pragma once

// Where a WAV file's samples are and how loud they get, read in place from the file's bytes.

#include <QByteArray>

#include <optional>
#include <utility>

namespace tarvello::app {

enum class WavSampleKind { intPcm, floatPcm };

struct WavLayout {
    WavSampleKind sampleKind = WavSampleKind::intPcm;
    int bitsPerSample = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;  // bytes per frame, all channels
    int bytesPerSample = 0;
    qsizetype dataStart = 0;
    qsizetype dataEnd = 0;  // one past the payload, never past the buffer
    bool operator==(const WavLayout&) const = default;

    qsizetype frameCount() const;
    // The sample at a byte offset, full scale ±1.0; 0 for an offset outside the buffer.
    double sampleAt(const QByteArray& bytes, qsizetype offset) const;
};

// None unless the bytes are a RIFF/WAVE file with a usable "fmt " chunk and a non-empty "data" chunk.
std::optional<WavLayout> parseWavLayout(const QByteArray& bytes);

// What the RIFF walk found, before the layout's own checks: lets a caller tell a WAV with no
// audio from bytes that are no WAV at all.
struct WavHeaderProbe {
    bool riffWave = false;     // "RIFF" … "WAVE" and at least 44 bytes
    bool formatChunk = false;  // a readable "fmt " chunk of a supported sample format
};
WavHeaderProbe probeWavHeader(const QByteArray& bytes);

// (clipped share, peak) over the first-channel sample of every whole frame; (0, 0) without frames.
std::pair<double, double> wavLevelStats(const QByteArray& bytes);

}  // namespace tarvello::app
