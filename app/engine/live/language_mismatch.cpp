/*
 * Adds up detection probabilities per language and reports the strongest language when it is not
 * the expected one and holds a large enough share of the total. Codes are trimmed and lower-cased
 * on both sides, then compared exactly. The verdict is worked out anew from the sums each time, so
 * later detections can withdraw it.
 */
#include "engine/live/language_mismatch.hpp"

#include <QHashFunctions>

namespace tarvello::app {

QString LanguageMismatchVerdict::toString() const {
    return QStringLiteral("LanguageMismatchVerdict(%1, %2, n=%3)")
        .arg(language)
        .arg(share, 0, 'f', 2)
        .arg(observations);
}

// Hashes the same three fields that operator== compares, so equal verdicts get equal hashes.
size_t qHash(const LanguageMismatchVerdict& verdict, size_t seed) {
    return qHashMulti(seed, verdict.language, verdict.share, verdict.observations);
}

LanguageMismatchDetector::LanguageMismatchDetector(const QString& expectedLanguage)
    : expected_(expectedLanguage.trimmed().toLower()) {}

std::optional<LanguageMismatchVerdict> LanguageMismatchDetector::add(const QString& languageCode,
                                                                     double probability) {
    const QString code = languageCode.trimmed().toLower();
    if (!code.isEmpty() && probability >= kMinProbability) {
        auto it = std::find_if(scores_.begin(), scores_.end(),
                               [&](const auto& entry) { return entry.first == code; });
        if (it == scores_.end()) {
            scores_.append({code, probability});
        } else {
            it->second += probability;
        }
        ++observations_;
    }
    return verdict();
}

std::optional<LanguageMismatchVerdict> LanguageMismatchDetector::verdict() const {
    if (observations_ < kMinObservations || scores_.isEmpty()) return std::nullopt;
    double total = 0.0;
    const QPair<QString, double>* best = nullptr;
    for (const auto& entry : scores_) {
        total += entry.second;
        if (!best || entry.second > best->second) best = &entry;
    }
    if (best->first == expected_ || !(total > 0.0)) return std::nullopt;
    // The expected language's own score is part of the total. Expecting "de", the observations en
    // 0.9, de 0.6 and en 0.8 give 1.7 / 2.3 = 0.74, enough for a verdict of "en".
    const double share = best->second / total;
    if (share < kMinShare) return std::nullopt;
    return LanguageMismatchVerdict{best->first, share, observations_};
}

}  // namespace tarvello::app
