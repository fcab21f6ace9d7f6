#pragma once

// A broadcast stream of PCM chunks. Copies share one stream; any number of listeners
// may subscribe. A stream made with an attach step starts its source when the first
// listener arrives and ends it when the last one leaves, so nothing is received while
// nobody listens. Used on the UI thread only.

#include "util/core/subscription.hpp"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvello::app {

// The error a stream reports when its microphone or sound server went away; the stream ends after it.
inline constexpr const char* kMicLostError = "AUDIO_STREAM_DEVICE_LOST";
inline bool isMicLost(const QString& streamError) {
    return streamError.startsWith(QLatin1String(kMicLostError));
}

// A take that ended because its microphone went away.
class MicLostError : public std::runtime_error {
  public:
    MicLostError() : std::runtime_error("The microphone went away during the take.") {}
};
inline bool isMicLostFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const MicLostError&) {
        return true;
    } catch (...) {
        return false;
    }
}

class ChunkStream {
  public:
    struct Listener {
        std::function<void(const QByteArray&)> onChunk;
        std::function<void(const QString&)> onError;  // the stream goes on after an error
        std::function<void()> onDone = {};            // the source ended: nothing more comes
    };

    // What a source feeds the stream with; inert once the stream is gone.
    class Emitter {
      public:
        Emitter() = default;
        void chunk(const QByteArray& bytes) const;
        void error(const QString& message) const;
        // The source has handed over everything it will: after its last chunk.
        void done() const;

      private:
        friend class ChunkStream;
        explicit Emitter(std::weak_ptr<void> state) : state_(std::move(state)) {}
        std::weak_ptr<void> state_;
    };

    using Attach = std::function<Subscription(const Emitter&)>;

    // A stream that never delivers anything.
    ChunkStream();
    explicit ChunkStream(Attach attach);
    // A stream fed by the returned emitter, whether or not anyone listens.
    static ChunkStream fedBy(Emitter* emitter);

    [[nodiscard]] Subscription listen(Listener listener) const;
    std::size_t listenerCount() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tarvello::app
