#pragma once

// One observable value: the current value, set-if-changed, and listeners held by
// RAII subscriptions. Every setting and every piece of observable state in the App
// is one of these. Not thread-safe: owned and used on the UI thread.

#include "util/core/subscription.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvello::app {

template <typename T>
class Notifier {
  public:
    using Listener = std::function<void(const T&)>;

    Notifier() : state_(std::make_shared<State>()) {}
    explicit Notifier(T initial) : state_(std::make_shared<State>()) { state_->value = std::move(initial); }
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const T& value() const { return state_->value; }

    // Stores the value and tells every listener, unless it equals the current one.
    // Returns whether it changed.
    bool set(T value) {
        if (state_->value == value) return false;
        state_->value = std::move(value);
        notify();
        return true;
    }

    // Tells every listener the current value even when nothing changed (for values
    // without a meaningful equality, or a forced refresh).
    void notify() {
        // A listener may add or remove listeners, or destroy the notifier: work on a copy
        // and keep the state alive until the round ends.
        std::shared_ptr<State> state = state_;
        const auto entries = state->entries;
        for (const auto& entry : entries) {
            if (entry->alive) entry->listener(state->value);
        }
    }

    // The listener is called on every change until the subscription ends.
    [[nodiscard]] Subscription listen(Listener listener) {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        state_->entries.push_back(entry);
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, entry] {
            entry->alive = false;
            if (auto state = weak.lock()) std::erase(state->entries, entry);
        });
    }

    std::size_t listenerCount() const { return state_->entries.size(); }

  private:
    struct Entry {
        Listener listener;
        bool alive;
    };
    struct State {
        T value{};
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tarvello::app
