#pragma once
// Two connected in-process messenger ends: what one end sends reaches the
// handlers set on the other. Each end belongs to the thread it was created on
// (the UI thread); all delivery goes through that thread's Qt event loop, so
// messages and replies sent from one thread arrive in the order they were sent.
#include "channels/binary_messenger.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace tarvello::channels {

class LocalMessengerEnd final : public QObject, public BinaryMessenger {
  public:
    void send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply = {}) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;

  private:
    friend class LocalMessengerPair;
    LocalMessengerEnd() = default;
    void deliver(const QString& channel, const QByteArray& message, const BinaryReply& reply);

    QPointer<LocalMessengerEnd> peer_;
    QHash<QString, BinaryMessageHandler> handlers_;
};

class LocalMessengerPair {
  public:
    LocalMessengerPair();
    ~LocalMessengerPair();
    LocalMessengerPair(const LocalMessengerPair&) = delete;
    LocalMessengerPair& operator=(const LocalMessengerPair&) = delete;

    // The host's end: plug-ins set their handlers here.
    LocalMessengerEnd& host() { return *host_; }
    // The App's end: handed to the App library.
    LocalMessengerEnd& app() { return *app_; }

  private:
    LocalMessengerEnd* host_;
    LocalMessengerEnd* app_;
};

}  // namespace tarvello::channels
