#pragma once

// Each navigation to a screen, recorded as a "screen_visit" usage event. Never waited for
// and never failing towards the caller.

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvello::app {

using UsagePayload = QList<QPair<QString, QString>>;

struct RouteTelemetry {
    // Stores one usage event (the learner database's usage events).
    std::function<QFuture<void>(const QString& kind, const UsagePayload& payload)> recordUsage;
    // Asks the activity sync to run now; empty when there is no sync service.
    std::function<void()> syncNow;

    // Payload: screen, screen_label, source ("sidebar", "home_card", …) and action_id when given.
    void recordRouteSelection(const QString& screenLabel, const QString& screen, const QString& source,
                              const std::optional<QString>& actionId = std::nullopt) const;
};

// The English names of the navigation's screens, in item order.
const QStringList& navigationScreenLabels();

}  // namespace tarvello::app
