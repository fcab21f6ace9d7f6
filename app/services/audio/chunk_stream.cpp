#include "services/audio/chunk_stream.hpp"

#include <algorithm>

namespace tarvello::app {

struct ChunkStream::State {
    struct Entry {
        Listener listener;
        bool alive = true;
    };
    Attach attach;
    Subscription source;
    std::vector<std::shared_ptr<Entry>> entries;

    template <typename F>
    void each(F f) {
        // Listeners may subscribe or leave while they are told: work on a copy.
        const auto copy = entries;
        for (const auto& e : copy)
            if (e->alive) f(e->listener);
    }
};

void ChunkStream::Emitter::chunk(const QByteArray& bytes) const {
    if (auto s = std::static_pointer_cast<ChunkStream::State>(state_.lock()))
        s->each([&](const Listener& l) {
            if (l.onChunk) l.onChunk(bytes);
        });
}

void ChunkStream::Emitter::error(const QString& message) const {
    if (auto s = std::static_pointer_cast<ChunkStream::State>(state_.lock()))
        s->each([&](const Listener& l) {
            if (l.onError) l.onError(message);
        });
}

void ChunkStream::Emitter::done() const {
    if (auto s = std::static_pointer_cast<ChunkStream::State>(state_.lock()))
        s->each([](const Listener& l) {
            if (l.onDone) l.onDone();
        });
}

ChunkStream::ChunkStream() : state_(std::make_shared<State>()) {}

ChunkStream::ChunkStream(Attach attach) : state_(std::make_shared<State>()) {
    state_->attach = std::move(attach);
}

ChunkStream ChunkStream::fedBy(Emitter* emitter) {
    ChunkStream stream;
    *emitter = Emitter(std::weak_ptr<void>(stream.state_));
    return stream;
}

Subscription ChunkStream::listen(Listener listener) const {
    auto entry = std::make_shared<State::Entry>(State::Entry{std::move(listener), true});
    state_->entries.push_back(entry);
    if (state_->entries.size() == 1 && state_->attach)
        state_->source = state_->attach(Emitter(std::weak_ptr<void>(state_)));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, entry] {
        entry->alive = false;
        auto s = weak.lock();
        if (!s) return;
        std::erase(s->entries, entry);
        if (s->entries.empty()) s->source.reset();
    });
}

std::size_t ChunkStream::listenerCount() const {
    return state_->entries.size();
}

}  // namespace tarvello::app
