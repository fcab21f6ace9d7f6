#include "util/core/route_telemetry.hpp"

namespace tarvello::app {

void RouteTelemetry::recordRouteSelection(const QString& screenLabel, const QString& screen,
                                          const QString& source,
                                          const std::optional<QString>& actionId) const {
    UsagePayload payload{{QStringLiteral("screen"), screen},
                         {QStringLiteral("screen_label"), screenLabel},
                         {QStringLiteral("source"), source}};
    if (actionId) payload.append({QStringLiteral("action_id"), *actionId});
    const auto sync = [syncNow = syncNow] {
        try {
            if (syncNow) syncNow();
        } catch (...) {  // a failing sync is not the navigation's concern
        }
    };
    QFuture<void> recorded;
    try {
        if (!recordUsage) return sync();
        recorded = recordUsage(QStringLiteral("screen_visit"), payload);
    } catch (...) {
        return sync();
    }
    recorded.then([sync](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
        }
        sync();
    });
}

const QStringList& navigationScreenLabels() {
    static const QStringList labels{"Home",     "Curriculum",     "Speak freely", "My Pitch",
                                    "Library",  "Words & errors", "Language",     "Training",
                                    "Together", "History",        "Settings"};
    return labels;
}

}  // namespace tarvello::app
