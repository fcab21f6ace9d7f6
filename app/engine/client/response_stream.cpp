/*
 * Keeps the listeners in a state that copies of the stream share, so a listener added through one
 * copy hears what another adds. Delivery and closing both walk a snapshot of the list. Each
 * entry's alive flag decides whether it still hears.
 */
#include "engine/client/response_stream.hpp"

#include <algorithm>

namespace tarvello::app {

Subscription ResponseStream::listen(ResponseListener listener) const {
    auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
    if (state_->closed) {
        // Done fires inside this call, before the caller has a Subscription in hand.
        if (entry->listener.onDone) entry->listener.onDone();
        return {};
    }
    state_->entries.push_back(entry);
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, entry] {
        // Cleared first, so a delivery already walking its copy skips this listener.
        entry->alive = false;
        if (auto state = weak.lock()) std::erase(state->entries, entry);
    });
}

template <typename Call>
void ResponseStream::each(Call call) const {
    if (state_->closed) return;
    // Listeners may subscribe or cancel while they hear: work on a copy.
    const std::shared_ptr<State> keep = state_;
    const auto entries = keep->entries;
    for (const auto& entry : entries)
        if (entry->alive) call(entry->listener);
}

void ResponseStream::add(const StreamResponse& response) const {
    each([&](const ResponseListener& l) {
        if (l.onResponse) l.onResponse(response);
    });
}

void ResponseStream::addError(const std::exception_ptr& error) const {
    each([&](const ResponseListener& l) {
        if (l.onError) l.onError(error);
    });
}

void ResponseStream::close() const {
    if (state_->closed) return;
    // Set before the callbacks, so a listener that subscribes again from onDone gets done at once
    // instead of joining the list.
    state_->closed = true;
    const auto entries = std::exchange(state_->entries, {});
    for (const auto& entry : entries) {
        if (!entry->alive) continue;
        entry->alive = false;
        if (entry->listener.onDone) entry->listener.onDone();
    }
}

}  // namespace tarvello::app
