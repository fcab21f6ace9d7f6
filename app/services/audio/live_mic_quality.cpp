#include "services/audio/live_mic_quality.hpp"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvello::app {

namespace {

constexpr double kSpeechFloor = 0.002;
constexpr double kQuietCeiling = 0.001;

std::optional<double> percentile(const std::deque<double>& window, double p) {
    std::vector<double> values;
    values.reserve(window.size());
    for (double v : window)
        if (std::isfinite(v)) values.push_back(v);
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const double position = double(values.size() - 1) * std::clamp(p, 0.0, 1.0);
    const double lower = std::floor(position);
    const double upper = std::ceil(position);
    if (lower == upper) return values[std::size_t(lower)];
    const double t = position - lower;
    return values[std::size_t(lower)] * (1 - t) + values[std::size_t(upper)] * t;
}

std::optional<double> median(const std::deque<double>& window) {
    return percentile(window, 0.5);
}

void push(std::deque<double>& window, double value) {
    window.push_back(value);
    while (window.size() > LiveMicQualityEstimator::kWindow) window.pop_front();
}

bool sameState(const LiveMicQualitySnapshot& a, const LiveMicQualitySnapshot& b) {
    return a.quality == b.quality && a.reason == b.reason;
}

}  // namespace

std::optional<Pcm16FrameStats> computePcm16FrameStats(QByteArrayView bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const qsizetype n = bytes.size() / 2;
    double sum = 0, peak = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(qFromLittleEndian<qint16>(bytes.data() + i * 2)) / 32768.0;
        sum += x * x;
        peak = std::max(peak, std::abs(x));
    }
    return Pcm16FrameStats{std::sqrt(sum / double(n)), peak};
}

std::optional<double> computePcm16Rms(QByteArrayView bytes) {
    if (auto stats = computePcm16FrameStats(bytes)) return stats->rms;
    return std::nullopt;
}

double LiveMicQualitySnapshot::levelDbfs() const {
    if (level > 0 && std::isfinite(level)) return 20 * std::log10(level);
    return -std::numeric_limits<double>::infinity();
}

LiveMicQualitySnapshot LiveMicQualityEstimator::addFrame(QByteArrayView bytes) {
    const auto stats = computePcm16FrameStats(bytes);
    if (!stats) return snapshot();
    level_ = level_ == 0 ? stats->rms : level_ * 0.85 + stats->rms * 0.15;
    peak_ = std::max(peak_ * 0.96, stats->peak);
    push(all_, stats->rms);
    if (stats->rms >= kSpeechFloor) push(speech_, stats->rms);
    if (stats->rms <= kQuietCeiling) push(quiet_, stats->rms);
    return snapshot();
}

LiveMicQualitySnapshot LiveMicQualityEstimator::snapshot() const {
    if (all_.empty()) return {};
    const double overall = median(all_).value_or(level_);
    const double p20 = percentile(all_, 0.2).value_or(0);
    const double p80 = percentile(all_, 0.8).value_or(0);
    std::optional<double> noise;
    if (speech_.size() >= kMinSpeechChunks && quiet_.size() >= kMinNoiseChunks) noise = median(quiet_);
    const bool spread =
        !noise && all_.size() > 15 && p20 > 0.001 && p80 >= 0.01 && p80 / std::max(p20, 1e-8) >= 1.6;
    const double speechLevel = spread ? p80 : median(speech_).value_or(overall);
    if (!noise && spread) noise = p20;
    std::optional<double> snrDb;
    if (noise) snrDb = 20 * std::log10(std::max(speechLevel, 1e-8) / std::max(*noise, 1e-8));

    auto verdict = [&](LiveMicQuality q, const char* reason, std::optional<double> snr) {
        return LiveMicQualitySnapshot{q, level_, peak_, snr,
                                      reason ? std::optional(QString::fromLatin1(reason)) : std::nullopt};
    };
    using Q = LiveMicQuality;
    if (peak_ >= 0.98) return verdict(Q::poor, "clipped", std::nullopt);
    if (speech_.empty()) return verdict(Q::poor, "waiting_for_speech", std::nullopt);
    if (overall < kSpeechFloor || speechLevel < kSpeechFloor) return verdict(Q::poor, "too_quiet", snrDb);
    if (snrDb && *snrDb < 10) return verdict(Q::poor, "noisy", snrDb);
    if (snrDb && *snrDb < 18) return verdict(Q::fair, "noisy", snrDb);
    const bool loudEnough = overall >= 0.01 && speechLevel >= 0.01;
    if (loudEnough && !snrDb) return verdict(Q::fair, "snr_unavailable", std::nullopt);
    if (loudEnough) return verdict(Q::good, nullptr, snrDb);
    return verdict(Q::fair, "low_level", snrDb);
}

void LiveMicQualityEstimator::reset() {
    all_.clear();
    speech_.clear();
    quiet_.clear();
    level_ = 0;
    peak_ = 0;
}

LiveMicQualitySnapshot LiveMicQualitySmoother::smooth(const LiveMicQualitySnapshot& next,
                                                      std::int64_t nowMs) {
    if (current_.quality == LiveMicQuality::unknown || next.quality == LiveMicQuality::unknown ||
        sameState(current_, next)) {
        current_ = next;
        pending_.reset();
        pendingSinceMs_.reset();
        return next;
    }
    if (!pending_ || !sameState(*pending_, next)) {
        pending_ = next;
        pendingSinceMs_ = nowMs;
        return current_;
    }
    if (nowMs - *pendingSinceMs_ < kHoldMs) return current_;
    current_ = next;
    pending_.reset();
    pendingSinceMs_.reset();
    return next;
}

void LiveMicQualitySmoother::reset() {
    current_ = {};
    pending_.reset();
    pendingSinceMs_.reset();
}

Notifier<LiveMicQualitySnapshot>& liveMicQuality() {
    static Notifier<LiveMicQualitySnapshot> quality;
    return quality;
}

void publishLiveMicQuality(const LiveMicQualitySnapshot& snapshot) {
    // Widgets paint after the event that changed them, so the value can be set at once.
    liveMicQuality().set(snapshot);
}

void resetLiveMicQuality() {
    publishLiveMicQuality({});
}

}  // namespace tarvello::app
