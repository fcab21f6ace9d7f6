#pragma once
// Mines the learner's recurring phone-level errors from the free-speech takes of the last 30 days.

#include <QDateTime>
#include <QFuture>

#include <memory>
#include <string>
#include <vector>

#include "engine/coaching/pattern_prioritization.hpp"
#include "engine/takes/pronunciation_patterns.hpp"
#include "engine/takes/take_records.hpp"

namespace tarvello::app {

class ErrorLibrary;

// One pattern per phone that slipped ("likely_issue" or "clarity_risk") at least once in the
// free-speech takes given, ordered by hit count (most first), then phone by code units. The two
// language codes are accepted for symmetry with the store and not used.
std::vector<PronunciationPattern> materializePatterns(const std::vector<Capture>& takes,
                                                      const std::string& nativeLanguage,
                                                      const std::string& targetLanguage,
                                                      const QDateTime& now);

// The least-squares slope of values over their positions (0 for fewer than two).
double leastSquaresSlope(const std::vector<double>& values);
// 1 for an error now or in the future, falling linearly to 0 over 30 days.
double patternRecency(std::int64_t newestMs, std::int64_t nowMs);

// The patterns of one workspace, read through an open error library that the caller closes.
class PatternStore {
  public:
    explicit PatternStore(std::shared_ptr<ErrorLibrary> library, std::function<QDateTime()> now = {});

    QFuture<std::vector<PronunciationPattern>> patternsForRollingDays(const std::string& nativeLanguage,
                                                                      const std::string& targetLanguage,
                                                                      const std::string& workspaceId);
    QFuture<PrioritizationResult> prioritizedForRollingDays(const std::string& nativeLanguage,
                                                            const std::string& targetLanguage,
                                                            const std::string& workspaceId);

  private:
    std::shared_ptr<ErrorLibrary> library_;
    std::function<QDateTime()> now_;
};

}  // namespace tarvello::app
