#include "channels/event_channel.hpp"

#include "channels/method_channel.hpp"

#include <map>
#include <vector>

namespace tarvello::channels {

bool EventSink::isActive() const {
    if (!gate_) return false;
    const std::lock_guard lock(gate_->mutex);
    return gate_->open;
}

void EventSink::post(const QByteArray& message, bool last) const {
    if (!gate_) return;
    const std::lock_guard lock(gate_->mutex);
    if (!gate_->open) return;
    if (last) gate_->open = false;
    messenger_->send(name_, message);
}

void EventSink::close(Gate& gate) {
    const std::lock_guard lock(gate.mutex);
    gate.open = false;
}

void EventSink::success(const QVariant& event) const {
    QByteArray bytes;
    try {
        bytes = StandardMethodCodec::encodeSuccessEnvelope(event);
    } catch (const CodecError& e) {
        bytes = StandardMethodCodec::encodeErrorEnvelope(
            {QStringLiteral("ENCODING_FAILED"), QString::fromUtf8(e.what()), {}});
    }
    post(bytes, false);
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const {
    QByteArray bytes;
    try {
        bytes = StandardMethodCodec::encodeErrorEnvelope({code, message, details});
    } catch (const CodecError&) {
        bytes = StandardMethodCodec::encodeErrorEnvelope({code, message, {}});
    }
    post(bytes, false);
}

void EventSink::endOfStream() const {
    post(QByteArray(), true);
}

void EventChannel::setStreamHandler(StreamHandler* handler) const {
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    auto current = std::make_shared<std::shared_ptr<EventSink::Gate>>();
    BinaryMessenger* messenger = messenger_;
    const QString name = name_;
    messenger_->setMessageHandler(name_, [=](const QByteArray& message, BinaryReply reply) {
        const MethodResult result(std::move(reply));
        MethodCall call;
        try {
            call = StandardMethodCodec::decodeMethodCall(message);
        } catch (const CodecError& e) {
            result.error(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what()));
            return;
        }
        if (call.method == QLatin1String("listen")) {
            if (*current) {
                // A second listen replaces the first listener, as a cancel would.
                EventSink::close(**current);
                handler->onCancel({});
            }
            *current = std::make_shared<EventSink::Gate>();
            if (auto err = handler->onListen(call.arguments, EventSink(messenger, name, *current))) {
                EventSink::close(**current);
                current->reset();
                result.error(err->code, err->message, err->details);
            } else {
                result.success();
            }
        } else if (call.method == QLatin1String("cancel")) {
            if (!*current) {
                result.error(QStringLiteral("error"), QStringLiteral("No active stream to cancel"));
                return;
            }
            EventSink::close(**current);
            current->reset();
            if (auto err = handler->onCancel(call.arguments)) {
                result.error(err->code, err->message, err->details);
            } else {
                result.success();
            }
        } else {
            result.notImplemented();
        }
    });
}

struct EventSubscription::State {
    BinaryMessenger* messenger = nullptr;
    QString name;
    bool listening = false;
    bool sent = false;  // the handler side has been asked to listen
};

namespace {

// A cancel the handler side has not answered yet. Until it has, what arrives on the
// channel is the cancelled stream's, so a new listen on the channel waits for it.
struct Drain {
    std::vector<std::function<void()>> waiting;
    void release() {
        for (auto& next : std::exchange(waiting, {})) next();
    }
    ~Drain() { release(); }  // a cancel never to be answered holds nobody
};

using ChannelKey = std::pair<const BinaryMessenger*, QString>;

std::map<ChannelKey, std::weak_ptr<Drain>>& drains() {
    static std::map<ChannelKey, std::weak_ptr<Drain>> all;
    return all;
}

std::mutex& drainsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Drain> openDrain(const BinaryMessenger* messenger, const QString& name) {
    const std::lock_guard lock(drainsMutex());
    auto& all = drains();
    std::erase_if(all, [](const auto& entry) { return entry.second.expired(); });
    auto drain = std::make_shared<Drain>();
    all[{messenger, name}] = drain;
    return drain;
}

std::shared_ptr<Drain> pendingDrain(const BinaryMessenger* messenger, const QString& name) {
    const std::lock_guard lock(drainsMutex());
    const auto found = drains().find({messenger, name});
    return found == drains().end() ? nullptr : found->second.lock();
}

}  // namespace

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

EventSubscription::~EventSubscription() {
    cancel();
}

bool EventSubscription::isListening() const {
    return state_ && state_->listening;
}

void EventSubscription::cancel() {
    cancel({});
}

void EventSubscription::cancel(std::function<void()> confirmed) {
    if (!state_ || !state_->listening || !state_->sent) {
        if (state_) state_->listening = false;  // a listen still waiting is never sent
        if (confirmed) confirmed();
        return;
    }
    state_->listening = false;
    state_->messenger->setMessageHandler(state_->name, {});
    auto drain = openDrain(state_->messenger, state_->name);
    MethodChannel(*state_->messenger, state_->name)
        .invokeMethod(QStringLiteral("cancel"), {},
                      [drain, confirmed = std::move(confirmed)](const MethodResponse&) {
                          if (confirmed) confirmed();
                          drain->release();
                      });
}

EventSubscription EventChannel::listen(EventCallbacks callbacks, const QVariant& arguments) const {
    EventSubscription subscription;
    auto state = std::make_shared<EventSubscription::State>();
    state->messenger = messenger_;
    state->name = name_;
    state->listening = true;
    subscription.state_ = state;
    std::weak_ptr<EventSubscription::State> weak = state;
    auto shared = std::make_shared<EventCallbacks>(std::move(callbacks));
    auto begin = [weak, shared, arguments] {
        auto s = weak.lock();
        if (!s || !s->listening) return;
        s->sent = true;
        startListening(weak, shared, arguments);
    };
    if (const std::shared_ptr<Drain> drain = pendingDrain(messenger_, name_)) {
        drain->waiting.push_back(std::move(begin));
    } else {
        begin();
    }
    return subscription;
}

void EventChannel::startListening(const std::weak_ptr<EventSubscription::State>& weak,
                                  const std::shared_ptr<EventCallbacks>& shared, const QVariant& arguments) {
    const auto state = weak.lock();
    BinaryMessenger* messenger = state->messenger;
    const QString name = state->name;
    messenger->setMessageHandler(name, [weak, shared](const QByteArray& message, BinaryReply reply) {
        reply.send(QByteArray());
        auto s = weak.lock();
        if (!s || !s->listening) return;
        if (message.isEmpty()) {
            s->listening = false;
            s->messenger->setMessageHandler(s->name, {});
            if (shared->onDone) shared->onDone();
            return;
        }
        MethodResponse envelope;
        try {
            envelope = StandardMethodCodec::decodeEnvelope(message);
        } catch (const CodecError& e) {
            envelope =
                MethodResponse::failure(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what()));
        }
        if (envelope.isSuccess()) {
            if (shared->onEvent) shared->onEvent(envelope.value);
        } else if (shared->onError) {
            shared->onError(envelope.error);
        }
    });
    MethodChannel(*messenger, name)
        .invokeMethod(QStringLiteral("listen"), arguments, [weak, shared](const MethodResponse& response) {
            auto s = weak.lock();
            if (!s || !s->listening || response.isSuccess()) return;
            if (shared->onError) {
                shared->onError(response.isError()
                                    ? response.error
                                    : ChannelError{QStringLiteral("NOT_IMPLEMENTED"),
                                                   QStringLiteral("no stream handler on ") + s->name,
                                                   {}});
            }
        });
}

}  // namespace tarvello::channels
