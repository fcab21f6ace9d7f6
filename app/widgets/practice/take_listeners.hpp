#pragma once

// The change listeners of a take controller: every listener is told of every change until
// its subscription ends or the controller drops them all.

#include "engine/live/event_stream.hpp"
#include "util/core/subscription.hpp"

#include <functional>

namespace tarvello::app {

class TakeChangeListeners {
  public:
    [[nodiscard]] Subscription listen(std::function<void()> onChange) {
        return stream_.listen([onChange = std::move(onChange)](const int&) { onChange(); });
    }
    void notify() { stream_.add(0); }
    void drop() { stream_.close(); }

  private:
    EventStream<int> stream_;
};

}  // namespace tarvello::app
