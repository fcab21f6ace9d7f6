#pragma once

// A broadcast stream of the engine's reply lines: every listener hears what arrives
// after it subscribed; nothing is kept. Closing it ends every listener (done) and a
// closed stream hears nothing more.

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/records/stream_records.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

struct ResponseListener {
    std::function<void(const StreamResponse&)> onResponse;
    std::function<void(const std::exception_ptr&)> onError;
    std::function<void()> onDone;
};

class ResponseStream {
  public:
    ResponseStream() : state_(std::make_shared<State>()) {}

    [[nodiscard]] Subscription listen(ResponseListener listener) const;
    void add(const StreamResponse& response) const;
    void addError(const std::exception_ptr& error) const;
    void close() const;
    bool isClosed() const { return state_->closed; }
    std::size_t listenerCount() const { return state_->entries.size(); }

  private:
    struct Entry {
        ResponseListener listener;
        bool alive = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        bool closed = false;
    };
    template <typename Call>
    void each(Call call) const;
    std::shared_ptr<State> state_;
};

}  // namespace tarvello::app
