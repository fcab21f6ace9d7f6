#pragma once
// A binary messenger: named channels carrying byte messages, each answered by
// one byte reply. The interface is abstract so that the App library, which has
// its own copy of this code, calls the host's messenger through the vtable only.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tarvello::channels {

// The reply handle of one incoming message. Copies share one reply: the first
// send wins, later ones are ignored; when the last copy goes without a send, an
// empty reply (not implemented) is sent. May be used from any thread.
class BinaryReply {
  public:
    using Deliver = std::function<void(const QByteArray&)>;
    explicit BinaryReply(Deliver deliver);
    // Returns false when the reply had already been sent.
    bool send(const QByteArray& reply) const;
    bool answered() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;
using BinaryReplyCallback = std::function<void(const QByteArray& reply)>;

class BinaryMessenger {
  public:
    virtual ~BinaryMessenger() = default;
    // Any thread. The message reaches the peer's handler on the peer's thread; the
    // reply callback runs on this messenger's thread.
    virtual void send(const QString& channel, const QByteArray& message,
                      BinaryReplyCallback onReply = {}) = 0;
    // On the messenger's own thread. An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace tarvello::channels
