#pragma once

// App's end of the engine pipe over the host's "com.orvandel.quindle.stream/control"
// and "/events" channels: start with a readiness ping, send, reply matching by chunk
// id, whole-file one-shots, side-band routing into the engine state, stop.

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QVariantMap>
#include <map>
#include <memory>

#include "channels/binary_messenger.hpp"
#include "channels/event_channel.hpp"
#include "channels/method_channel.hpp"
#include "engine/client/async.hpp"
#include "engine/client/stream_transport.hpp"
#include "state/engine_state.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

inline const QString kStreamControlChannel = QStringLiteral("com.orvandel.quindle.stream/control");
inline const QString kStreamEventsChannel = QStringLiteral("com.orvandel.quindle.stream/events");

struct TransportChannels {
    channels::BinaryMessenger* messenger = nullptr;
    QString control = kStreamControlChannel;
    QString events = kStreamEventsChannel;
};

class EventChannelTransport final : public StreamTransport {
  public:
    EventChannelTransport(TransportChannels channels, QHash<QString, QString> environment,
                          EngineState& engineState = EngineState::instance(), Clock& clock = Clock::system());
    ~EventChannelTransport() override;

    QFuture<void> start() override;
    bool isRunning() const override { return running_; }
    Subscription listenResponses(ResponseListener listener) override;
    void send(const StreamRequest& request) override;
    QFuture<StreamResponse> ping() override;
    QFuture<StreamResponse> warmup(const QString& chunkId = kWarmupChunkId,
                                   const std::optional<QString>& target = std::nullopt) override;
    QFuture<nlohmann::json> analyzeOneShot(const StreamRequest& request) override;
    QFuture<int> stop() override;

    const QHash<QString, QString>& environment() const { return environment_; }
    std::size_t pendingOneShots() const { return pending_.size(); }

  private:
    struct PendingOneShot {
        Completer<nlohmann::json> completer;
        Subscription timer;
    };

    const ResponseStream& responses();
    QFuture<StreamResponse> exchange(const QString& chunkId, const QString& label, const QString& op,
                                     qint64 limitMs, const std::optional<QString>& target);
    void onEvent(const QVariant& event);
    void onEventError(const channels::ChannelError& error);
    void onEventsDone();
    void failPendingOneShots(const QString& message);
    void sendOneShot(const QByteArray& message, const std::shared_ptr<PendingOneShot>& entry,
                     const QString& chunkId, const std::function<void(const QString&)>& failWith);
    void addError(const std::exception_ptr& error);
    void dropSubscription();
    void listenAndStart(std::function<void(std::exception_ptr)> finish);

    channels::MethodChannel control_;
    channels::EventChannel events_;
    QHash<QString, QString> environment_;
    EngineState* engineState_;
    Clock* clock_;
    QObject context_;  // continuations run on the UI thread while the transport lives
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    channels::EventSubscription eventSubscription_;
    bool subscribed_ = false;
    // Unsettled while the host has not yet answered the cancel of the last stream: what it
    // sent before that (the stream's end above all) must not reach the next listener.
    std::optional<SharedOutcome<void>> cancelling_;
    ResponseStream responses_;
    bool running_ = false;
    bool starting_ = false;
    std::optional<SharedOutcome<void>> startInFlight_;
    std::map<QString, std::shared_ptr<PendingOneShot>> pending_;
    // Builds the one-shots' request lines and encodes their "send" calls, one after the other so
    // they go out in the order asked.
    // Last: destroyed first, so a line in progress finishes while the rest still lives.
    QThreadPool lineBuilder_;
};

// A transport over the given channels with the environment of the model composition
// active now; before the catalogue is loaded this throws StateError.
std::shared_ptr<EventChannelTransport> defaultStreamTransport(
    channels::BinaryMessenger& messenger, const QString& controlChannel = kStreamControlChannel,
    const QString& eventChannel = kStreamEventsChannel);

}  // namespace tarvello::app
