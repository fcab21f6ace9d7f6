/*
 * Provides the order statistics and the Hz-to-semitone conversion used on pitch lists. The median
 * and the range sort a copy of their input, while the percentile relies on its caller to pass
 * sorted values.
 */
#include "data/prosody/melody/pitch_statistics.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

double medianOf(const QList<double>& values) {
    if (values.isEmpty()) {
        return 0.0;
    }
    QList<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    if (n % 2 == 1) {
        return sorted.at(n / 2);
    }
    // An even count has no middle element: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2.0;
}

double percentileOf(const QList<double>& ascending, double p) {
    if (ascending.isEmpty()) {
        return 0.0;
    }
    if (ascending.size() == 1) {
        return ascending.first();
    }
    // The position is usually fractional: with five values and p = 0.9, x is 3.6, so the result
    // lies 60% of the way from element 3 to element 4.
    const double x = p * static_cast<double>(ascending.size() - 1);
    const auto lo = static_cast<qsizetype>(std::floor(x));
    const auto hi = static_cast<qsizetype>(std::ceil(x));
    if (lo == hi) {
        return ascending.at(lo);
    }
    return ascending.at(lo) + (ascending.at(hi) - ascending.at(lo)) * (x - static_cast<double>(lo));
}

double robustRangeOf(const QList<double>& values) {
    if (values.isEmpty()) {
        return 0.0;
    }
    QList<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return percentileOf(sorted, 0.9) - percentileOf(sorted, 0.1);
}

bool isVoicedF0(double hz) {
    return std::isfinite(hz) && hz > 0.0;
}

// Both arguments must be above 0. 440 Hz against 220 Hz gives 12, and 110 Hz gives -12.
double semitonesFrom(double hz, double reference) {
    return 12.0 * std::log(hz / reference) / std::log(2.0);
}

}  // namespace tarvello::app
