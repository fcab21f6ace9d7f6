/*
 * Delivers a finished activity in two stages: first through the `reported` signal, then by a
 * direct call to each registered observer. The observer list and the hub object are separate
 * function-local statics built on first use, so observers can be registered before the stream is
 * ever asked for. Nothing here locks, so reporting and registration have to stay on one thread.
 */
#include "services/activity/activity_hub.hpp"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "services/activity/usage_metrics.hpp"

namespace tarvello::app {

Q_LOGGING_CATEGORY(lcActivityHub, "tarvello.activity.hub")

namespace {

std::vector<std::shared_ptr<ActivityObserver>>& activityObservers() {
    static std::vector<std::shared_ptr<ActivityObserver>> observers;
    return observers;
}

}  // namespace

ActivityHub& ActivityHub::stream() {
    static ActivityHub* hub = new ActivityHub;  // lives as long as the process
    return *hub;
}

void ActivityHub::report(const LearnerActivity& activity) {
    emit stream().reported(activity);
    // A snapshot, so an observer that registers or unregisters while being called cannot
    // invalidate the walk.
    const auto observers = activityObservers();
    for (const auto& observer : observers) {
        try {
            // The handler keeps its own copy of the id because the future may fail long after this
            // loop has ended. A throw from the call itself lands in the catch below, and the walk
            // goes on to the next observer.
            observer->onActivity(activity).onFailed(
                [id = observer->id()] { qCWarning(lcActivityHub) << "activity observer failed:" << id; });
        } catch (const std::exception& error) {
            qCWarning(lcActivityHub) << "activity observer failed:" << observer->id() << error.what();
        }
    }
}

void ActivityHub::registerObserver(std::shared_ptr<ActivityObserver> observer) {
    if (!observer) {
        return;
    }
    auto& observers = activityObservers();
    for (auto& existing : observers) {
        if (existing->id() == observer->id()) {
            existing = std::move(observer);
            return;
        }
    }
    observers.push_back(std::move(observer));
}

void ActivityHub::unregisterObserver(const QString& id) {
    std::erase_if(activityObservers(), [&](const auto& observer) { return observer->id() == id; });
}

void ActivityHub::installDefaults() {
    // Registration goes by id, so a repeated call swaps in a fresh observer instead of counting
    // each activity twice.
    registerObserver(std::make_shared<UsageMetricsActivityObserver>());
}

bool ActivityHub::hasObserver(const QString& id) {
    const auto& observers = activityObservers();
    return std::any_of(observers.begin(), observers.end(), [&](const auto& o) { return o->id() == id; });
}

}  // namespace tarvello::app
