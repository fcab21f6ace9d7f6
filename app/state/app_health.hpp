#pragma once

// One observable summary of the engine's condition for the shell, the sidebar, the
// capture screen and the engine settings.

#include <QString>
#include <memory>

#include "state/engine_state.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

enum class AppHealth { warming, ready, error };

struct AppHealthState {
    AppHealth health = AppHealth::warming;
    QString detail;  // shown to the learner
};

// States compare by identity: two separate warming states with the same text are
// different values, so each notifies.
using AppHealthValue = std::shared_ptr<const AppHealthState>;

AppHealthValue initialAppHealth();  // (warming, "Engine not started")
AppHealthValue readyAppHealth();    // (ready, "Ready")
AppHealthValue makeAppHealth(AppHealth health, const QString& detail);

class AppHealthNotifier {
  public:
    AppHealthNotifier() : value_(initialAppHealth()) {}
    ~AppHealthNotifier() { *alive_ = false; }
    AppHealthNotifier(const AppHealthNotifier&) = delete;
    AppHealthNotifier& operator=(const AppHealthNotifier&) = delete;
    static AppHealthNotifier& instance();

    const AppHealthState& value() const { return *value_.value(); }
    const AppHealthValue& current() const { return value_.value(); }
    [[nodiscard]] Subscription listen(std::function<void(const AppHealthValue&)> listener) {
        return value_.listen(std::move(listener));
    }

    // Applies the state one event-loop turn later (never inside the caller's work);
    // nothing happens when it is the current object.
    void setAppHealth(AppHealthValue state);
    // Applies at once (the reconfiguration's reset).
    void setNow(AppHealthValue state) { value_.set(std::move(state)); }

  private:
    Notifier<AppHealthValue> value_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Follows the engine phase and detail from now on; the returned subscription ends it.
[[nodiscard]] Subscription bindEngineStateToAppHealth(EngineState& engine, AppHealthNotifier& health);

}  // namespace tarvello::app
