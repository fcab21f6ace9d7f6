#pragma once

// The live verdict on the microphone signal while the learner records: chunk
// statistics of 16-bit PCM, the estimator over bounded windows of chunk levels, the
// smoother that holds a new verdict back until it has lasted 500 ms, and the
// process-wide value the microphone chip and the input-level card show.

#include "util/core/notifier.hpp"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace tarvello::app {

struct Pcm16FrameStats {
    double rms = 0;  // 0..1, full scale = 1
    double peak = 0;
    bool operator==(const Pcm16FrameStats&) const = default;
};

std::optional<Pcm16FrameStats> computePcm16FrameStats(QByteArrayView bytes);
std::optional<double> computePcm16Rms(QByteArrayView bytes);

enum class LiveMicQuality { unknown, poor, fair, good };

struct LiveMicQualitySnapshot {
    LiveMicQuality quality = LiveMicQuality::unknown;
    double level = 0;  // the estimator's smoothed chunk RMS
    double peak = 0;   // its decaying peak
    std::optional<double> snrDb;
    std::optional<QString>
        reason;  // "clipped", "waiting_for_speech", "too_quiet", "noisy", "low_level", "snr_unavailable"

    double levelDbfs() const;
    bool operator==(const LiveMicQualitySnapshot&) const = default;
};

class LiveMicQualityEstimator {
  public:
    static constexpr std::size_t kWindow = 220;
    static constexpr std::size_t kMinSpeechChunks = 8;
    static constexpr std::size_t kMinNoiseChunks = 8;

    LiveMicQualitySnapshot addFrame(QByteArrayView bytes);
    LiveMicQualitySnapshot snapshot() const;
    void reset();

  private:
    std::deque<double> all_, speech_, quiet_;
    double level_ = 0;
    double peak_ = 0;
};

class LiveMicQualitySmoother {
  public:
    static constexpr std::int64_t kHoldMs = 500;
    // `nowMs` on a monotonic clock.
    LiveMicQualitySnapshot smooth(const LiveMicQualitySnapshot& next, std::int64_t nowMs);
    void reset();

  private:
    LiveMicQualitySnapshot current_;
    std::optional<LiveMicQualitySnapshot> pending_;
    std::optional<std::int64_t> pendingSinceMs_;
};

Notifier<LiveMicQualitySnapshot>& liveMicQuality();
void publishLiveMicQuality(const LiveMicQualitySnapshot& snapshot);
void resetLiveMicQuality();

}  // namespace tarvello::app
