#pragma once
// Data access of motivation messages shown to the learner and how often. Statements run on the
// database worker; results arrive on the caller's loop.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarvello::app {

class AppDatabase;

// How often a motivation intent was shown, and when last (UTC).
struct MotivationImpressionStats {
    std::int64_t count = 0;
    std::optional<QDateTime> lastAt;
    bool operator==(const MotivationImpressionStats&) const = default;
};

// The motivation messages shown to the learner and what they did about them (motivation_impressions).
class MotivationDao {
  public:
    explicit MotivationDao(AppDatabase& db) : db_(db) {}

    QFuture<std::int64_t> recordImpression(const QDateTime& at, const std::string& intentId,
                                           const std::string& surface);
    // A missing impression changes nothing and is no error.
    QFuture<void> recordAction(const std::string& action, const QDateTime& at, std::int64_t impressionId);
    // The live impressions per intent.
    QFuture<std::map<std::string, MotivationImpressionStats>> impressionStats();

  private:
    AppDatabase& db_;
};

}  // namespace tarvello::app
