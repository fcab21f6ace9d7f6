/*
 * Converts a pitch contour from Hz to semitones around its own voiced median, leaving unvoiced
 * frames empty. The shared-pointer overload wraps the plain one with a process-wide cache keyed by
 * the identity of the list, not by its contents.
 */
#include "data/prosody/melody/semitone_contour.hpp"

#include <unordered_map>

#include "data/prosody/melody/pitch_statistics.hpp"

namespace tarvello::app {

SemitoneContour semitoneContour(const QList<double>& f0Hz) {
    QList<double> voiced;
    for (double hz : f0Hz) {
        if (isVoicedF0(hz)) {
            voiced.append(hz);
        }
    }
    // Starts with every frame empty and the input's length, so an index means the same frame in
    // both lists.
    SemitoneContour result(f0Hz.size());
    if (voiced.isEmpty()) {
        return result;
    }
    // Taking the median over voiced frames only keeps zeros from pulling it down. With a median of
    // 200 Hz, 100 Hz becomes -12 and 400 Hz becomes +12.
    const double median = medianOf(voiced);
    for (qsizetype i = 0; i < f0Hz.size(); ++i) {
        if (isVoicedF0(f0Hz.at(i))) {
            result[i] = semitonesFrom(f0Hz.at(i), median);
        }
    }
    return result;
}

namespace {
// Keyed by the contour's address, holding it only weakly: an expired owner means a
// different list now lives there, so the entry is recomputed.
struct CacheEntry {
    std::weak_ptr<const QList<double>> owner;
    std::shared_ptr<const SemitoneContour> semitones;
};

std::unordered_map<const QList<double>*, CacheEntry>& semitoneCache() {
    static std::unordered_map<const QList<double>*, CacheEntry> cache;
    return cache;
}

void dropExpiredEntries(std::unordered_map<const QList<double>*, CacheEntry>& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
        // erase returns the following iterator, so the loop header has no increment.
        it = it->second.owner.expired() ? cache.erase(it) : std::next(it);
    }
}
}  // namespace

std::shared_ptr<const SemitoneContour> semitoneContour(const std::shared_ptr<const QList<double>>& f0Hz) {
    if (!f0Hz) {
        return std::make_shared<const SemitoneContour>();
    }
    auto& cache = semitoneCache();
    const auto found = cache.find(f0Hz.get());
    // Locking an expired owner gives null, which cannot equal the non-null f0Hz, so a reused
    // address never returns the old list's result.
    if (found != cache.end() && found->second.owner.lock() == f0Hz) {
        return found->second.semitones;
    }
    // Expired entries are swept only on a miss, which keeps hits cheap but lets a dead entry stay
    // until the next miss.
    dropExpiredEntries(cache);
    auto computed = std::make_shared<const SemitoneContour>(semitoneContour(*f0Hz));
    // Assigning through the index also replaces an entry left for this address. The contour is
    // stored as a weak pointer, so caching does not prolong its life.
    cache[f0Hz.get()] = CacheEntry{f0Hz, computed};
    return computed;
}

}  // namespace tarvello::app
