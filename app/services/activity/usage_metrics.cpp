/*
 * Records usage events in the database of the account that is active at the time of the call.
 * recordEvent gets the facade from usageFacadeForActiveScope, waits on ensure() for its library
 * and then inserts the row; the activity observer feeds the same path. The facade, its scope and
 * the callbacks sit in one process-wide state that has no lock, so calls must not overlap across
 * threads.
 */
#include "services/activity/usage_metrics.hpp"

#include <QCoreApplication>

#include <vector>

#include "engine/dao/error_library.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

struct UsageMetricsState {
    UsageMetrics::Config config;
    QString scope;
    std::shared_ptr<OwnedErrorLibrary> facade;
    // Facades of earlier accounts, kept until their pending open has settled and closed them.
    std::vector<std::shared_ptr<OwnedErrorLibrary>> retired;
};

UsageMetricsState& usageMetricsState() {
    static auto* state = new UsageMetricsState;  // lives as long as the process
    return *state;
}

// The facade of the account active now: reused for the same account, replaced on a switch.
std::shared_ptr<OwnedErrorLibrary> usageFacadeForActiveScope() {
    UsageMetricsState& s = usageMetricsState();
    // Without both callbacks no account can be named or opened; the null tells recordEvent to
    // complete without a row.
    if (!s.config.open || !s.config.scope) return nullptr;
    const QString scope = s.config.scope();
    // The pointer is tested as well as the key: after a reset the stored scope is empty, and an
    // empty account key would otherwise match with no facade there.
    if (s.facade && s.scope == scope) return s.facade;
    if (s.facade) {
        s.facade->dispose();
        s.retired.push_back(std::move(s.facade));
    }
    s.scope = scope;
    // Copied so that the facade's opener keeps the callback and the account it was made for, even
    // if configure or an account switch comes before it runs.
    auto open = s.config.open;
    s.facade = std::make_shared<OwnedErrorLibrary>([open, scope] { return open(scope); });
    return s.facade;
}

}  // namespace

void UsageMetrics::configure(Config config) {
    UsageMetricsState& s = usageMetricsState();
    // The old facade was opened through the old callbacks, so it is retired here and the next
    // event opens a new one, even for the same account key.
    if (s.facade) {
        s.facade->dispose();
        s.retired.push_back(std::move(s.facade));
    }
    s.scope.clear();
    s.config = std::move(config);
}

bool UsageMetrics::isConfigured() {
    return static_cast<bool>(usageMetricsState().config.open);
}

QFuture<void> UsageMetrics::recordEvent(const QString& kind, std::optional<QDateTime> at,
                                        std::optional<nlohmann::ordered_json> payload) {
    try {
        const std::shared_ptr<OwnedErrorLibrary> facade = usageFacadeForActiveScope();
        if (!facade) return QtFuture::makeReadyFuture();
        // Taken before the facade opens, so the row holds the time of the event and not of the
        // write. A time of 14:00 at UTC+2 becomes 12:00 UTC.
        const QDateTime when = (at ? *at : QDateTime::currentDateTimeUtc()).toUTC();
        const auto& versionOf = usageMetricsState().config.version;
        const std::optional<QString> known = versionOf ? versionOf() : std::nullopt;
        // No callback, no value and an empty text all end in the placeholder, so the row's version
        // is never empty.
        const std::string version = known && !known->isEmpty() ? known->toStdString() : "0.0.0+dev";
        const std::string name = kind.toStdString();
        return chainFuture(facade->ensure(), QCoreApplication::instance(),
                           [name, when, version, payload](std::shared_ptr<ErrorLibrary> library) {
                               if (!library) return QtFuture::makeReadyFuture();
                               return library->insertUsageEvent(name, when, version, payload);
                           })
            .onFailed([] {});
    } catch (...) {
        // Reached when something throws before there is a future, such as the scope callback;
        // onFailed covers only failures inside the chain.
        return QtFuture::makeReadyFuture();
    }
}

QFuture<void> UsageMetrics::disposeShared() {
    UsageMetricsState& s = usageMetricsState();
    if (s.facade) {
        s.facade->dispose();
        s.retired.push_back(std::move(s.facade));
    }
    // The config stays, so a later event opens a facade again.
    s.scope.clear();
    return QtFuture::makeReadyFuture();
}

QFuture<void> UsageMetricsActivityObserver::onActivity(const LearnerActivity& activity) {
    // Skipped only if both are zero or less: no items but 1500 ms of speech is still recorded.
    if (activity.items <= 0 && activity.spokenMs <= 0) return QtFuture::makeReadyFuture();
    return UsageMetrics::recordEvent(QStringLiteral("practice_activity"),
                                     activity.at.isValid() ? std::optional(activity.at) : std::nullopt,
                                     activity.toUsagePayload());
}

}  // namespace tarvello::app
