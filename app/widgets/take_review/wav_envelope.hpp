#pragma once

// WAV files as loudness envelopes for drawing: a fixed number of RMS buckets normalised so
// that the loudest 5 % of buckets draw at full height, and the clip's duration. Loads run
// off the UI thread and are shared per file and bucket count; the caches are bounded
// (least recently used first) and a file whose size or modification time changed is
// loaded again. UI thread only, apart from the pure functions.

#include "tv_viz/viz/waveform_source.hpp"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace tarvello::app {

struct WavAudioInfo {
    std::vector<double> envelope;  // 0..1 per bucket
    viz::Micros duration{0};
    bool operator==(const WavAudioInfo&) const = default;
};

// Robust display scale: each positive finite value over the value at the 95th percentile
// of the positive ones, clamped to 0..1; fewer than two positive values give zeros.
std::vector<double> normalizeRmsEnvelopeForDisplay(const std::vector<double>& values);

// The info of WAV bytes; zeros and a zero duration for anything unreadable or empty.
WavAudioInfo computeWavAudioInfo(const QByteArray& bytes, int bucketCount);

// Shared per (path, bucket count); a read error fails the future, a missing or unreadable
// file gives the zero info.
QFuture<WavAudioInfo> loadWavAudioInfo(const QString& path, int bucketCount);
inline constexpr int kRowEnvelopeBuckets = 512;
inline constexpr int kReviewEnvelopeBuckets = 4096;
QFuture<std::vector<double>> loadWavEnvelope(const QString& path);
// The 512-bucket envelope when it has been loaded (and the file is unchanged), else none.
std::optional<std::vector<double>> readyWavEnvelope(const QString& path);

struct WavEnvelopeCacheStats {
    std::size_t entries = 0;
    std::size_t capacity = 0;
    int loads = 0;  // file reads started
};
WavEnvelopeCacheStats wavEnvelopeCacheStats();
// Tests: a smaller bound, and a clean cache.
void setWavEnvelopeCacheCapacity(std::size_t capacity);
void clearWavEnvelopeCache();

}  // namespace tarvello::app
