#pragma once

// A stand-in for the host's stream channels: it answers start, send and stop like the
// host and plays the engine's part from a script (reply lines per request, a hang, an
// exit). Everything runs on the test's event loop.

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "channels/event_channel.hpp"
#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "engine/client/async.hpp"
#include "testsupport/wait/event_wait.hpp"

namespace tarvello::app::testing {

class FakeEngineHost : public channels::StreamHandler {
  public:
    FakeEngineHost();
    ~FakeEngineHost() override;

    channels::BinaryMessenger& appSide() { return pair_.app(); }
    channels::BinaryMessenger& hostSide() { return pair_.host(); }

    // The engine's answer to one request line: the lines it prints (none: it hangs).
    std::function<QStringList(const nlohmann::json& request)> engine;
    // How a request line is read: parsed whole when unset. The real host reads none of it; a
    // benchmark reads only the keys it answers by.
    std::function<nlohmann::json(const QByteArray& line)> readLine;
    // As the real host: a "send" call, whose line may hold a whole recording, is decoded on a
    // thread of its own and then handled here; false: every call is decoded on the test's loop.
    bool decodesSendOnAThread = false;
    // A refused start or send: the host's error code and message.
    std::optional<std::pair<QString, QString>> startError;
    std::optional<std::pair<QString, QString>> sendError;
    bool stopAnswers = true;  // false: the host never answers stop
    // true: stop is answered first and the stream ends after, the order a host that
    // answers before its child's exit is handled would use.
    bool endsAfterStopReply = false;
    // Drop the control handler (the plug-in is not registered).
    void unregister();

    // The engine process ends: the event stream is done.
    void exitEngine();
    // One line printed by the engine now.
    void print(const QString& line);

    int starts = 0;
    int stops = 0;
    bool childRunning = false;
    QVariantMap lastEnvironment;
    std::vector<nlohmann::json> received;  // request lines, in order
    std::vector<QString> receivedOps() const;

    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

  private:
    void handle(const channels::MethodCall& call, const channels::MethodResult& result);

    channels::LocalMessengerPair pair_;
    channels::MethodChannel control_;
    channels::EventChannel events_;
    channels::EventSink sink_;
    QStringList held_;
    std::optional<channels::MethodResult> heldStop_;
    QObject context_;
    QThreadPool decoder_;  // last: destroyed first, so a decode in progress ends while the rest lives
};

// Replies like the scripted engine: pings answered, warm-ups warmed, analyses scored.
QStringList readyEngine(const nlohmann::json& request);
nlohmann::json engineResult(const QString& transcript = QStringLiteral("hello world"));

void pump(int rounds = 10);
// Whether `future` finished, events delivered meanwhile: some steps (a one-shot's request line)
// are built on a pool thread.
template <typename T>
bool settle(const QFuture<T>& future) {
    return test_wait::waitForFuture(future, 10'000);
}

}  // namespace tarvello::app::testing
