#include "engine/coaching/pattern_prioritization.hpp"

#include <QString>

#include <algorithm>
#include <cmath>

#include "engine/coaching/confusion_catalog.hpp"

namespace tarvello::app {
namespace {

const ConfusionEntry* catalogEntryFor(const std::string& phone,
                                      const std::vector<ConfusionEntry>& catalogue) {
    if (phone.empty() || phone == "∅") return nullptr;
    for (const ConfusionEntry& e : catalogue)
        if (e.target == phone) return &e;
    return nullptr;
}

double severityWeight(PatternSeverity s) {
    switch (s) {
        case PatternSeverity::high:
            return 1.0;
        case PatternSeverity::medium:
            return 0.67;
        case PatternSeverity::low:
            break;
    }
    return 0.34;
}

template <class T>
int descending(T a, T b) {
    return a > b ? -1 : (a < b ? 1 : 0);
}

}  // namespace

PrioritizedPattern scorePattern(const std::vector<ConfusionEntry>& catalogue, const PronunciationPattern& p) {
    const ConfusionEntry* entry = catalogEntryFor(p.phone, catalogue);
    const double catalogTerm = entry ? 0.4 * entry->weight : 0.0;
    const double improvement =
        p.trend.direction == TrendDirection::improving ? std::clamp(p.trend.slope / 20.0, 0.0, 1.0) : 0.0;
    const double score = p.captureShare + 0.6 * p.confidence + 1.2 * severityWeight(p.severity) +
                         0.5 * p.recency - 0.8 * improvement + catalogTerm;
    PrioritizedPattern out{p, score, std::nullopt};
    if (entry) out.confusion = *entry;
    return out;
}

int comparePrioritized(const PrioritizedPattern& a, const PrioritizedPattern& b) {
    const PronunciationPattern& pa = a.pattern;
    const PronunciationPattern& pb = b.pattern;
    if (int c = descending(pa.hitCount > 0, pb.hitCount > 0)) return c;
    if (std::abs(a.priority - b.priority) > 1e-9) return a.priority > b.priority ? -1 : 1;
    if (int c = descending(static_cast<int>(pa.severity), static_cast<int>(pb.severity))) return c;
    if (int c = descending(pa.hitCount, pb.hitCount)) return c;
    if (int c = descending(pa.distinctWordCount, pb.distinctWordCount)) return c;
    if (int c = descending(pa.recency, pb.recency)) return c;
    // Code-unit order, as the other screens sort sounds.
    return QString::compare(QString::fromStdString(pa.phone), QString::fromStdString(pb.phone)) < 0
               ? -1
               : (pa.phone == pb.phone ? 0 : 1);
}

PrioritizationResult prioritizePatterns(const std::vector<PronunciationPattern>& patterns,
                                        const std::string& nativeLanguage,
                                        const std::string& targetLanguage) {
    if (patterns.empty()) return {};
    const auto& catalogue = confusionCatalogFor(nativeLanguage, targetLanguage);
    PrioritizationResult result;
    for (const auto& p : patterns) result.patterns.push_back(scorePattern(catalogue, p));
    std::stable_sort(result.patterns.begin(), result.patterns.end(),
                     [](const auto& a, const auto& b) { return comparePrioritized(a, b) < 0; });
    return result;
}

}  // namespace tarvello::app
