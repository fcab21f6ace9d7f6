#include "channels/local_messenger.hpp"

#include <QCoreApplication>

#include <QMetaObject>
#include <atomic>

namespace tarvello::channels {

struct BinaryReply::State {
    Deliver deliver;
    std::atomic<bool> sent{false};
    ~State() {
        if (!sent.exchange(true) && deliver) deliver(QByteArray());
    }
};

BinaryReply::BinaryReply(Deliver deliver) : state_(std::make_shared<State>()) {
    state_->deliver = std::move(deliver);
}

bool BinaryReply::send(const QByteArray& reply) const {
    if (state_->sent.exchange(true)) return false;
    if (state_->deliver) state_->deliver(reply);
    return true;
}

bool BinaryReply::answered() const {
    return state_->sent.load();
}

void LocalMessengerEnd::send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply) {
    QPointer<LocalMessengerEnd> self(this);
    QPointer<LocalMessengerEnd> peer = peer_;
    if (!peer) return;
    // The reply hops to this end's thread before the callback runs.
    BinaryReply reply([self, onReply = std::move(onReply)](const QByteArray& bytes) {
        // A request still unanswered when the application ends is dropped with its queued
        // event, inside the event queue's own lock: posting its reply then would wait on
        // that lock for ever, and nothing would run the reply anyway.
        if (!onReply || !self || QCoreApplication::closingDown()) return;
        QMetaObject::invokeMethod(
            self.data(), [onReply, bytes] { onReply(bytes); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(
        peer.data(), [peer, channel, message, reply] { peer->deliver(channel, message, reply); },
        Qt::QueuedConnection);
}

void LocalMessengerEnd::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

void LocalMessengerEnd::deliver(const QString& channel, const QByteArray& message, const BinaryReply& reply) {
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        reply.send(QByteArray());
        return;
    }
    const BinaryMessageHandler handler = it.value();  // a copy: the handler may replace itself
    handler(message, reply);
}

LocalMessengerPair::LocalMessengerPair() : host_(new LocalMessengerEnd), app_(new LocalMessengerEnd) {
    host_->peer_ = app_;
    app_->peer_ = host_;
}

LocalMessengerPair::~LocalMessengerPair() {
    delete app_;
    delete host_;
}

}  // namespace tarvello::channels
