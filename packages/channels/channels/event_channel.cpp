#include "channels/event_channel.hpp"

#include "channels/method_channel.hpp"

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
};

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
    if (!state_ || !state_->listening) {
        if (confirmed) confirmed();
        return;
    }
    state_->listening = false;
    state_->messenger->setMessageHandler(state_->name, {});
    MethodResponseCallback onReply;
    if (confirmed) onReply = [confirmed = std::move(confirmed)](const MethodResponse&) { confirmed(); };
    MethodChannel(*state_->messenger, state_->name).invokeMethod(QStringLiteral("cancel"), {}, onReply);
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

    messenger_->setMessageHandler(name_, [weak, shared](const QByteArray& message, BinaryReply reply) {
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
    MethodChannel(*messenger_, name_)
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
    return subscription;
}

}  // namespace tarvello::channels
