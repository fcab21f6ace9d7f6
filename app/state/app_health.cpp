#include "state/app_health.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarvello::app {

AppHealthValue initialAppHealth() {
    static const AppHealthValue state = std::make_shared<const AppHealthState>(
        AppHealthState{AppHealth::warming, QStringLiteral("Engine not started")});
    return state;
}

AppHealthValue readyAppHealth() {
    static const AppHealthValue state =
        std::make_shared<const AppHealthState>(AppHealthState{AppHealth::ready, QStringLiteral("Ready")});
    return state;
}

AppHealthValue makeAppHealth(AppHealth health, const QString& detail) {
    return std::make_shared<const AppHealthState>(AppHealthState{health, detail});
}

AppHealthNotifier& AppHealthNotifier::instance() {
    static AppHealthNotifier notifier;
    return notifier;
}

void AppHealthNotifier::setAppHealth(AppHealthValue state) {
    if (!state || state == value_.value()) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        value_.set(std::move(state));
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [this, alive = alive_, state = std::move(state)] {
            if (*alive) value_.set(state);
        },
        Qt::QueuedConnection);
}

Subscription bindEngineStateToAppHealth(EngineState& engine, AppHealthNotifier& health) {
    auto update = [&engine, &health] {
        const QString& detail = engine.engineStateDetail.value();
        switch (engine.engineStatePhase.value()) {
            case EngineStatePhase::starting:
            case EngineStatePhase::warming:
                health.setAppHealth(makeAppHealth(
                    AppHealth::warming, detail.isEmpty() ? QStringLiteral("Preparing model") : detail));
                break;
            case EngineStatePhase::ready:
            case EngineStatePhase::analyzing:
                health.setAppHealth(readyAppHealth());
                break;
            case EngineStatePhase::stopping:
                break;
            case EngineStatePhase::error:
                health.setAppHealth(
                    makeAppHealth(AppHealth::error,
                                  detail.isEmpty() ? QStringLiteral("Engine reported an error") : detail));
                break;
        }
    };
    auto phase =
        std::make_shared<Subscription>(engine.engineStatePhase.listen([update](const auto&) { update(); }));
    auto detail =
        std::make_shared<Subscription>(engine.engineStateDetail.listen([update](const auto&) { update(); }));
    update();
    return Subscription([phase, detail] {
        phase->reset();
        detail->reset();
    });
}

}  // namespace tarvello::app
