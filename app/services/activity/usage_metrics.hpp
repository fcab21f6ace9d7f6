#pragma once
// The one writer of usage events: each goes into the usage_events table of the account that is
// active when it is recorded, through a facade shared by all callers and reopened when the
// active account changes. Best effort: recording never fails towards the caller.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "services/activity/learner_activity.hpp"

namespace tarvello::app {

class ErrorLibrary;

class UsageMetrics {
  public:
    struct Config {
        // Opens the facade of the account named by `scope`.
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>(const QString& scope)> open;
        // The active account's key.
        std::function<QString()> scope;
        // The running application's version and build ("1.4.2+87"); none until it is known.
        std::function<std::optional<QString>()> version;
    };

    // Set once by the start-up (tests set their own); before that nothing is recorded.
    static void configure(Config config);
    static bool isConfigured();

    // `at` defaults to now and is stored in UTC. The future completes (never fails) once the row
    // is written or the write has failed.
    static QFuture<void> recordEvent(const QString& kind, std::optional<QDateTime> at = std::nullopt,
                                     std::optional<nlohmann::ordered_json> payload = std::nullopt);
    // Forgets the shared facade and closes it once its opening completes.
    static QFuture<void> disposeShared();
};

// Records a "practice_activity" event for every reported activity that did anything.
class UsageMetricsActivityObserver final : public ActivityObserver {
  public:
    static constexpr const char* kId = "usage-metrics";
    QString id() const override { return QString::fromLatin1(kId); }
    QFuture<void> onActivity(const LearnerActivity& activity) override;
};

}  // namespace tarvello::app
