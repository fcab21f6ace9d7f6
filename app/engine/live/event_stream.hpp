#pragma once

// A broadcast stream of events: any number of listeners, nothing buffered, and an end
// after which nothing more is delivered. Used on the UI thread.

#include <functional>
#include <memory>
#include <vector>

#include "util/core/subscription.hpp"

namespace tarvello::app {

template <typename T>
class EventStream {
  public:
    using Listener = std::function<void(const T&)>;

    [[nodiscard]] Subscription listen(Listener listener) {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        state_->entries.push_back(entry);
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, entry] {
            entry->alive = false;
            if (auto state = weak.lock()) std::erase(state->entries, entry);
        });
    }
    // Delivers to every listener unless the stream has ended.
    void add(const T& event) {
        if (state_->closed) return;
        std::shared_ptr<State> state = state_;
        const auto entries = state->entries;
        for (const auto& entry : entries) {
            if (entry->alive) entry->listener(event);
        }
    }
    void close() {
        state_->closed = true;
        state_->entries.clear();
    }
    bool isClosed() const { return state_->closed; }

  private:
    struct Entry {
        Listener listener;
        bool alive;
    };
    struct State {
        bool closed = false;
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tarvello::app
