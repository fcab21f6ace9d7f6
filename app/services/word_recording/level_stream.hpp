#pragma once

// A stream of input levels: each listener gets its own feed (a periodic timer for the
// recorder's level), started when it subscribes and ended with its subscription. Used on
// the UI thread.

#include "util/core/subscription.hpp"

#include <QString>

#include <functional>
#include <utility>

namespace tarvello::app {

class LevelStream {
  public:
    struct Listener {
        std::function<void(double)> onLevel;
        std::function<void(const QString&)> onError;  // the feed may go on after an error
    };
    using Attach = std::function<Subscription(Listener)>;

    // A stream that never delivers anything.
    LevelStream() = default;
    explicit LevelStream(Attach attach) : attach_(std::move(attach)) {}

    [[nodiscard]] Subscription listen(Listener listener) const {
        return attach_ ? attach_(std::move(listener)) : Subscription();
    }

  private:
    Attach attach_;
};

}  // namespace tarvello::app
