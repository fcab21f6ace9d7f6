#pragma once
// The stream child: one `engined --stream` process behind the channels
// "com.orvandel.quindle.stream/control" and "/events". Request lines go to its
// stdin; every stdout line becomes one event; stderr goes to the host log. All
// state lives on the serial thread "quindle.stream".
#include "channels/event_channel.hpp"
#include "channels/method_channel.hpp"

#include <QThread>
#include <chrono>

namespace tarvello::host {

struct StreamTimings {
    std::chrono::milliseconds terminateAfter{3000};       // stop: SIGTERM if the child still runs
    std::chrono::milliseconds abandonAfter{4000};         // stop: answer and forget the child
    std::chrono::milliseconds killAbandonedAfter{10000};  // an abandoned child that ignored SIGTERM
};

inline constexpr int kMaxPendingStreamEvents = 100;

class StreamSessionHandler final : public channels::StreamHandler {
  public:
    explicit StreamSessionHandler(StreamTimings timings = {});
    ~StreamSessionHandler() override;
    StreamSessionHandler(const StreamSessionHandler&) = delete;
    StreamSessionHandler& operator=(const StreamSessionHandler&) = delete;

    // The control channel's methods: start, stop, send, ping, deviceInfo.
    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    // The control channel's messages as they come, for its binary handler: a "send", whose line
    // may hold a whole recording, is decoded on the writer thread; every other call here, then
    // handled as by `handle`.
    void handleMessage(const QByteArray& message, const channels::BinaryReply& reply);

    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

    // model, memoryBytes, processorCount of this machine.
    static QVariantMap deviceInfo();

  private:
    class Worker;
    QThread thread_;
    Worker* worker_;
};

}  // namespace tarvello::host
