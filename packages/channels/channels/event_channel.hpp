#pragma once
// Event channels: a stream of events from the side that set a stream handler to
// the side that listens. The listener sends "listen" and "cancel" method calls;
// the handler side sends success envelopes (events), error envelopes (errors)
// and an empty message (end of stream).
#include "channels/binary_messenger.hpp"
#include "channels/method_codec.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvello::channels {

// Sends events to the current listener. Copyable; usable from any thread. A
// sink goes inert after the listener cancels, after a newer listen, and after
// end of stream: what it sends then is dropped. A send that was under way when
// the cancel came is on the messenger before the cancel is answered.
class EventSink {
  public:
    EventSink() = default;
    void success(const QVariant& event) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void endOfStream() const;
    bool isActive() const;

  private:
    friend class EventChannel;
    // The test and the send are one step under the lock, and so is closing: a thread
    // that found the sink open has handed its message over before a close returns.
    struct Gate {
        std::mutex mutex;
        bool open = true;
    };
    EventSink(BinaryMessenger* messenger, QString name, std::shared_ptr<Gate> gate)
        : messenger_(messenger), name_(std::move(name)), gate_(std::move(gate)) {}
    void post(const QByteArray& message, bool last) const;
    static void close(Gate& gate);

    BinaryMessenger* messenger_ = nullptr;
    QString name_;
    std::shared_ptr<Gate> gate_;
};

class StreamHandler {
  public:
    virtual ~StreamHandler() = default;
    // Both on the messenger's thread; an error refuses the listen or cancel.
    virtual std::optional<ChannelError> onListen(const QVariant& arguments, const EventSink& sink) = 0;
    virtual std::optional<ChannelError> onCancel(const QVariant& arguments) = 0;
};

// The listening side's handle; cancel() (or destruction) ends the delivery.
class EventSubscription {
  public:
    EventSubscription() = default;
    EventSubscription(EventSubscription&&) noexcept = default;
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    ~EventSubscription();
    void cancel();
    // Cancels, then runs `confirmed` once the handler side has answered the cancel (at
    // once when nothing was listening). What that side sent before it saw the cancel
    // has arrived by then, so a new listen on the channel hears nothing of this stream.
    void cancel(std::function<void()> confirmed);
    bool isListening() const;

  private:
    friend class EventChannel;
    struct State;
    std::shared_ptr<State> state_;
};

struct EventCallbacks {
    std::function<void(const QVariant& event)> onEvent;
    std::function<void(const ChannelError& error)> onError;
    std::function<void()> onDone;
};

class EventChannel {
  public:
    EventChannel(BinaryMessenger& messenger, QString name) : messenger_(&messenger), name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // Handler side. The handler must outlive the messenger's use of the channel.
    void setStreamHandler(StreamHandler* handler) const;

    // Listening side: sends "listen" with the arguments; events, errors (also a
    // refused listen) and the end of stream arrive on the messenger's thread. While an
    // earlier listener's cancel on this channel is unanswered, the listen waits for the
    // answer: until then the channel still carries that listener's stream.
    EventSubscription listen(EventCallbacks callbacks, const QVariant& arguments = {}) const;

  private:
    static void startListening(const std::weak_ptr<EventSubscription::State>& state,
                               const std::shared_ptr<EventCallbacks>& callbacks, const QVariant& arguments);

    BinaryMessenger* messenger_;
    QString name_;
};

}  // namespace tarvello::channels
