#include "widgets/take_review/wav_envelope.hpp"

#include "engine/client/async.hpp"
#include "util/core/then_on.hpp"
#include "util/wav/wav_utils.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <list>
#include <map>

namespace tarvello::app {

std::vector<double> normalizeRmsEnvelopeForDisplay(const std::vector<double>& values) {
    if (values.empty()) return values;
    std::vector<double> positive;
    positive.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v) && v > 0) positive.push_back(v);
    std::vector<double> out(values.size(), 0.0);
    if (positive.size() < 2) return out;
    const std::size_t at =
        std::clamp<std::size_t>(std::size_t(double(positive.size() - 1) * 0.95), 0, positive.size() - 1);
    std::nth_element(positive.begin(), positive.begin() + std::ptrdiff_t(at), positive.end());
    const double reference = positive[at];
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (std::isfinite(v) && v > 0) out[i] = std::clamp(v / reference, 0.0, 1.0);
    }
    return out;
}

namespace {

// The sum of the squares of `count` 16-bit samples, exactly. Eight at a time where SSE2 is
// there: a multiply-add gives four sums of two squares, each at most 2^31 and so exact as an
// unsigned 32-bit value, widened to 64 bits before adding (the scalar loop ran at half speed).
std::int64_t sumOfSquares16(const char* samples, std::int64_t count) {
    std::uint64_t acc = 0;
    std::int64_t i = 0;
#if defined(__SSE2__)
    __m128i wide = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i * 2));
        const __m128i pairs = _mm_madd_epi16(v, v);
        wide = _mm_add_epi64(wide, _mm_unpacklo_epi32(pairs, zero));
        wide = _mm_add_epi64(wide, _mm_unpackhi_epi32(pairs, zero));
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), wide);
    acc = lanes[0] + lanes[1];
#endif
    for (; i < count; ++i) {
        std::int16_t s16;
        std::memcpy(&s16, samples + i * 2, 2);
        acc += std::uint64_t(std::int32_t(s16) * std::int32_t(s16));
    }
    return std::int64_t(acc);
}

}  // namespace

WavAudioInfo computeWavAudioInfo(const QByteArray& bytes, int bucketCount) {
    const int buckets = std::max(0, bucketCount);
    WavAudioInfo zero{std::vector<double>(std::size_t(buckets), 0.0), viz::Micros{0}};
    if (bytes.size() <= 44) return zero;
    const auto layout = parseWavLayout(bytes);
    if (!layout || layout->frameCount() <= 0 || buckets == 0) return zero;
    const WavLayout& l = *layout;
    const std::int64_t frames = l.frameCount();
    const std::int64_t step = std::max<std::int64_t>(1, frames / buckets);
    std::vector<double> rms(std::size_t(buckets), 0.0);
    const bool fast16 =
        l.sampleKind == WavSampleKind::intPcm && l.bitsPerSample == 16 && l.bytesPerSample == 2;
    const char* data = bytes.constData();
    for (int b = 0; b < buckets; ++b) {
        const std::int64_t from = step * b;
        const std::int64_t to = std::min(frames, from + step);
        if (from >= to) continue;
        double sum = 0;
        if (fast16) {
            // The common layout read directly, in integers: the channel sum squared, scaled
            // once per bucket. parseWavLayout keeps whole frames inside the bytes.
            const double scale = double(l.channels) * 32768.0;
            std::int64_t acc = 0;
            const char* frame = data + l.dataStart + qsizetype(from) * l.blockAlign;
            if (l.channels == 1 && l.blockAlign == 2) acc = sumOfSquares16(frame, to - from);
            for (std::int64_t f = (l.channels == 1 && l.blockAlign == 2) ? to : from; f < to;
                 ++f, frame += l.blockAlign) {
                std::int32_t v = 0;
                for (int ch = 0; ch < l.channels; ++ch) {
                    std::int16_t s16;
                    std::memcpy(&s16, frame + qsizetype(ch) * 2, 2);
                    v += s16;
                }
                acc += std::int64_t(v) * v;
            }
            sum = double(acc) / (scale * scale);
        } else {
            for (std::int64_t f = from; f < to; ++f) {
                const qsizetype base = l.dataStart + qsizetype(f) * l.blockAlign;
                double value = 0;
                for (int ch = 0; ch < l.channels; ++ch)
                    value += l.sampleAt(bytes, base + qsizetype(ch) * l.bytesPerSample);
                value /= l.channels;
                sum += value * value;
            }
        }
        rms[std::size_t(b)] = std::sqrt(sum / double(to - from));
    }
    WavAudioInfo info;
    info.envelope = normalizeRmsEnvelopeForDisplay(rms);
    const std::int64_t dataBytes = l.dataEnd - l.dataStart;
    if (l.sampleRate > 0 && l.blockAlign > 0) {
        const double seconds = double(dataBytes / l.blockAlign) / double(l.sampleRate);
        info.duration = viz::Micros(std::llround(seconds * 1e6));
    }
    return info;
}

namespace {

struct Stamp {
    qint64 size = -1;
    qint64 modifiedMs = -1;
    bool operator==(const Stamp&) const = default;
};

Stamp envelopeStampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

WavAudioInfo readInfo(const QString& path, int buckets) {
    QFile file(path);
    if (!file.exists()) return computeWavAudioInfo({}, buckets);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The WAV file could not be read");
    const QByteArray bytes = file.readAll();
    return computeWavAudioInfo(bytes, buckets);
}

// (path, bucket count) to the shared load; a pair, so that no path text can stand for
// another key.
class EnvelopeCache {
  public:
    using Key = std::pair<QString, int>;
    static EnvelopeCache& instance() {
        static EnvelopeCache cache;
        return cache;
    }

    QFuture<WavAudioInfo> load(const QString& path, int buckets) {
        const Key key{path, buckets};
        const Stamp stamp = envelopeStampOf(path);
        if (auto it = entries_.find(key); it != entries_.end()) {
            if (it->second.stamp == stamp) {
                order_.splice(order_.begin(), order_, it->second.position);
                return it->second.outcome.future();
            }
            forget(key);
        }
        order_.push_front(key);
        Entry& entry = entries_[key];
        entry.stamp = stamp;
        entry.position = order_.begin();
        ++loads_;
        const SharedOutcome<WavAudioInfo> outcome = entry.outcome;
        auto ready = entry.ready;
        thenOn(QtConcurrent::run([path, buckets] { return readInfo(path, buckets); }), processContext(),
               [outcome, ready](QFuture<WavAudioInfo> done) {
                   if (auto error = failureOf(done)) return outcome.fail(error);
                   *ready = done.result();
                   outcome.complete(done.result());
               });
        evictOverflow();
        return outcome.future();
    }

    std::optional<WavAudioInfo> ready(const QString& path, int buckets) {
        auto it = entries_.find(Key{path, buckets});
        if (it == entries_.end() || !*it->second.ready || !(it->second.stamp == envelopeStampOf(path)))
            return std::nullopt;
        return *it->second.ready;
    }

    WavEnvelopeCacheStats stats() const { return {entries_.size(), capacity_, loads_}; }
    void setCapacity(std::size_t capacity) {
        capacity_ = std::max<std::size_t>(1, capacity);
        evictOverflow();
    }
    void clear() {
        entries_.clear();
        order_.clear();
        loads_ = 0;
    }

  private:
    struct Entry {
        SharedOutcome<WavAudioInfo> outcome;
        std::shared_ptr<std::optional<WavAudioInfo>> ready = std::make_shared<std::optional<WavAudioInfo>>();
        Stamp stamp;
        std::list<Key>::iterator position;
    };
    void forget(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        order_.erase(it->second.position);
        entries_.erase(it);
    }
    void evictOverflow() {
        while (order_.size() > capacity_) {
            entries_.erase(order_.back());
            order_.pop_back();
        }
    }

    // 4096 doubles are 32 KiB: a few hundred takes stay well under 10 MiB.
    std::size_t capacity_ = 256;
    std::list<Key> order_;
    std::map<Key, Entry> entries_;
    int loads_ = 0;
};

}  // namespace

QFuture<WavAudioInfo> loadWavAudioInfo(const QString& path, int bucketCount) {
    return EnvelopeCache::instance().load(path, bucketCount);
}

QFuture<std::vector<double>> loadWavEnvelope(const QString& path) {
    return loadWavAudioInfo(path, kRowEnvelopeBuckets).then([](WavAudioInfo info) { return info.envelope; });
}

std::optional<std::vector<double>> readyWavEnvelope(const QString& path) {
    if (auto info = EnvelopeCache::instance().ready(path, kRowEnvelopeBuckets)) return info->envelope;
    return std::nullopt;
}

WavEnvelopeCacheStats wavEnvelopeCacheStats() {
    return EnvelopeCache::instance().stats();
}

void setWavEnvelopeCacheCapacity(std::size_t capacity) {
    EnvelopeCache::instance().setCapacity(capacity);
}

void clearWavEnvelopeCache() {
    EnvelopeCache::instance().clear();
}

}  // namespace tarvello::app
