/*
 * Drives method calls, event streams and plug-in registration over an in-process messenger pair,
 * with handlers on the host end and callers on the app end. Messages move only while the Qt event
 * loop runs, so a test starts an exchange, spins the loop until the expected result shows up, and
 * often spins a little longer to catch anything that should not have arrived. Worker threads send
 * answers and events from outside the UI thread. Callbacks write into locals of the test, which
 * must outlive the spinning.
 */
#include "channels/event_channel.hpp"
#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tarvello::channels;

namespace {

// Tests the condition before pumping events, so one that already holds returns at once, and tests
// it again after the last pump. A timeout gives false, which makes the calling assertion fail
// instead of hanging the run.
bool spinUntil(const std::function<bool()>& done, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// For checks that nothing more arrives: there is no condition to wait for, so the loop simply runs
// for the given time.
void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

TEST(MethodChannel, AnswerFromWorkerThreadArrivesOnUiThread) {
    LocalMessengerPair pair;
    MethodChannel(pair.host(), "test/echo")
        .setMethodCallHandler([](const MethodCall& call, const MethodResult& r) {
            // Both are captured by copy because the handler returns before the thread is done. The
            // copied result handle also keeps the call open; without it the last handle would be
            // dropped and the call answered not-implemented.
            std::thread([call, r] { r.success(QVariantMap{{"echo", call.arguments}}); }).detach();
        });
    std::optional<MethodResponse> got;
    QThread* replyThread = nullptr;
    MethodChannel(pair.app(), "test/echo")
        .invokeMethod("m", QVariantList{1, "two"}, [&](const MethodResponse& r) {
            got = r;
            // Recorded inside the callback, since that is where the delivering thread can be seen;
            // the answer itself was sent from the worker.
            replyThread = QThread::currentThread();
        });
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->isSuccess());
    // The arguments cross the codec twice, once in the call and once inside the answer, and must
    // keep their types: 1 stays an int and "two" a string.
    EXPECT_EQ(got->value, QVariant(QVariantMap{{"echo", QVariantList{1, "two"}}}));
    EXPECT_EQ(replyThread, QCoreApplication::instance()->thread());
}

TEST(MethodChannel, EveryCallIsAnsweredExactlyOnce) {
    LocalMessengerPair pair;
    MethodChannel(pair.host(), "test/once")
        .setMethodCallHandler([](const MethodCall& call, const MethodResult& r) {
            if (call.method == "twice") {
                // The error comes first, so it is the answer the caller must see; the success
                // after it must be dropped.
                r.error("FIRST", "first answer");
                r.success(1);
            } else if (call.method == "dropped") {
                // no answer: dropping the handle answers not-implemented
            } else {
                r.notImplemented();
            }
        });
    std::vector<std::pair<QString, MethodResponse>> got;
    const MethodChannel caller(pair.app(), "test/once");
    // Capturing m by value is enough, as it points to a string literal that lives for the whole
    // program.
    for (const char* m : {"twice", "dropped", "other"})
        caller.invokeMethod(m, {}, [&got, m](const MethodResponse& r) { got.emplace_back(m, r); });
    // No handler is set for this name on the host, and the caller must still get an answer.
    MethodChannel(pair.app(), "test/nobody").invokeMethod("x", {}, [&](const MethodResponse& r) {
        got.emplace_back("nobody", r);
    });
    ASSERT_TRUE(spinUntil([&] { return got.size() == 4; }));
    // All four answers are in by now; the extra time would let a second answer to "twice" show up
    // and raise the count to 5.
    spinFor(50);
    ASSERT_EQ(got.size(), 4u);
    for (const auto& [method, r] : got) {
        SCOPED_TRACE(method.toStdString());
        if (method == "twice") {
            ASSERT_TRUE(r.isError());
            EXPECT_EQ(r.error.code, "FIRST");
        } else {
            EXPECT_EQ(r.kind, MethodResponse::Kind::NotImplemented);
        }
    }
}

TEST(MethodChannel, UnencodableAnswerBecomesAnError) {
    LocalMessengerPair pair;
    MethodChannel(pair.host(), "test/bad").setMethodCallHandler([](const MethodCall&, const MethodResult& r) {
        // The codec has no tag for a QPoint, so encoding throws inside respond, which sends an
        // error envelope in place of the value.
        r.success(QVariant::fromValue(QPoint(1, 1)));
    });
    std::optional<MethodResponse> got;
    MethodChannel(pair.app(), "test/bad").invokeMethod("m", {}, [&](const MethodResponse& r) { got = r; });
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->isError());
    EXPECT_EQ(got->error.code, "ENCODING_FAILED");
}

namespace {

// Emits 0..count-1 from a worker thread after listen, then keeps the sink for later use.
class CountingHandler : public StreamHandler {
  public:
    // The listen arguments steer the handler: "refuse" makes it return an error, and a number is
    // how many events it sends. Joining the worker means every event has been sent before onListen
    // returns.
    std::optional<ChannelError> onListen(const QVariant& arguments, const EventSink& sink) override {
        // A refused listen returns before the sink is stored or the listen counted, so listens
        // counts accepted ones only.
        if (arguments == QVariant("refuse")) return ChannelError{"LISTEN_REFUSED", "no", {}};
        // The parameter hides the member of the same name, hence the explicit this.
        this->sink = sink;
        const int count = arguments.toInt();
        std::thread([sink, count] {
            for (int i = 0; i < count; ++i) sink.success(i);
        }).join();
        ++listens;
        return std::nullopt;
    }
    std::optional<ChannelError> onCancel(const QVariant&) override {
        ++cancels;
        return std::nullopt;
    }
    EventSink sink;
    int listens = 0;
    int cancels = 0;
};

}  // namespace

TEST(EventChannel, DeliversInOrderAndStopsAfterCancel) {
    LocalMessengerPair pair;
    CountingHandler handler;
    EventChannel(pair.host(), "test/events").setStreamHandler(&handler);
    std::vector<int> events;
    EventSubscription sub =
        EventChannel(pair.app(), "test/events")
            .listen({[&](const QVariant& e) { events.push_back(e.toInt()); }, {}, {}}, 500);
    ASSERT_TRUE(spinUntil([&] { return events.size() == 500; }));
    // The worker sends 0 to 499, so each value must equal its index; a lost, doubled or reordered
    // event breaks the match.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(events[i], i);

    sub.cancel();
    ASSERT_TRUE(spinUntil([&] { return handler.cancels == 1; }));
    EXPECT_FALSE(handler.sink.isActive());
    // Sent through a sink whose stream is cancelled, so the count checked below must stay at 500.
    handler.sink.success(999);
    spinFor(50);
    EXPECT_EQ(events.size(), 500u);
}

TEST(EventChannel, ErrorsAndEndOfStreamReachTheListener) {
    LocalMessengerPair pair;
    CountingHandler handler;
    EventChannel(pair.host(), "test/events").setStreamHandler(&handler);
    const EventChannel listener(pair.app(), "test/events");

    std::vector<QString> seen;
    EventCallbacks callbacks{[&](const QVariant& e) { seen.push_back("event " + e.toString()); },
                             [&](const ChannelError& e) { seen.push_back("error " + e.code); },
                             [&] { seen.push_back("done"); }};
    EventSubscription refused = listener.listen(callbacks, "refuse");
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], "error LISTEN_REFUSED");
    refused = EventSubscription();

    seen.clear();
    EventSubscription sub = listener.listen(callbacks, 1);
    // Waiting for the accepted listen ensures that handler.sink is set and belongs to this stream
    // before the test sends through it.
    ASSERT_TRUE(spinUntil([&] { return handler.listens == 1 && seen.size() == 1; }));
    handler.sink.error("STREAM_BROKE", "x");
    handler.sink.endOfStream();
    handler.sink.success(5);  // after the end: dropped
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    spinFor(50);
    // An argument of 1 yields the single event 0; the error does not end the stream, so "done"
    // still follows it.
    EXPECT_EQ(seen, (std::vector<QString>{"event 0", "error STREAM_BROKE", "done"}));
    EXPECT_FALSE(sub.isListening());
}

TEST(EventChannel, AListenAfterAConfirmedCancelHearsNothingOfTheOldStream) {
    LocalMessengerPair pair;
    CountingHandler handler;
    EventChannel(pair.host(), "test/events").setStreamHandler(&handler);
    const EventChannel listener(pair.app(), "test/events");
    std::vector<QString> seen;
    // Each listener's name goes into what it records, so an event that reaches the wrong one is
    // visible in seen.
    const auto callbacks = [&](const QString& who) {
        return EventCallbacks{
            [&seen, who](const QVariant& e) { seen.push_back(who + " event " + e.toString()); },
            {},
            [&seen, who] { seen.push_back(who + " done"); }};
    };
    // A count of 0 keeps the worker silent, so the old stream carries only what the test sends by
    // hand.
    EventSubscription old = listener.listen(callbacks("old"), 0);
    ASSERT_TRUE(spinUntil([&] { return handler.listens == 1; }));

    // The old stream's last words are on their way when the listener moves on.
    handler.sink.success(7);
    handler.sink.endOfStream();
    // Declared outside the callback so that the subscription made in there lives on until the
    // checks at the end.
    EventSubscription fresh;
    bool confirmed = false;
    old.cancel([&] {
        confirmed = true;
        fresh = listener.listen(callbacks("new"), 1);
    });
    EXPECT_FALSE(confirmed);  // the handler side has not answered yet
    ASSERT_TRUE(spinUntil([&] { return handler.listens == 2 && !seen.empty(); }));
    spinFor(50);
    // An "old event 7" or "old done" here would mean that the cancelled stream's queued messages
    // were still delivered.
    EXPECT_EQ(seen, std::vector<QString>{"new event 0"});
    EXPECT_TRUE(fresh.isListening());

    // Nothing listening: confirmed at once.
    EventSubscription idle;
    bool atOnce = false;
    idle.cancel([&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
}

// Two owners of one channel, as when one engine client goes and the next comes: the next
// listens at once after the first cancels, with the first stream's end still on its way.
TEST(EventChannel, AListenRightAfterAnotherListenersCancelHearsNothingOfItsStream) {
    LocalMessengerPair pair;
    CountingHandler handler;
    EventChannel(pair.host(), "test/events").setStreamHandler(&handler);
    std::vector<std::string> seen;
    const auto callbacks = [&seen](const std::string& who) {
        return EventCallbacks{
            [&seen, who](const QVariant& e) { seen.push_back(who + " event " + e.toString().toStdString()); },
            {},
            [&seen, who] { seen.push_back(who + " done"); }};
    };
    // The channel object is a temporary and is gone after this statement, while the subscription
    // carries on.
    EventSubscription old = EventChannel(pair.app(), "test/events").listen(callbacks("old"), 0);
    ASSERT_TRUE(spinUntil([&] { return handler.listens == 1; }));

    handler.sink.success(7);
    handler.sink.endOfStream();
    old.cancel();
    // Unlike the previous test, this listens without waiting for the cancel to be confirmed, and
    // through a separate channel object.
    EventSubscription next = EventChannel(pair.app(), "test/events").listen(callbacks("new"), 1);
    ASSERT_TRUE(spinUntil([&] { return handler.listens == 2 && !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"new event 0"});
    EXPECT_TRUE(next.isListening());

    // A listen that waits and is cancelled before its turn never reaches the handler side.
    next.cancel();
    EventSubscription gone = EventChannel(pair.app(), "test/events").listen(callbacks("gone"), 1);
    gone.cancel();
    EventSubscription last = EventChannel(pair.app(), "test/events").listen(callbacks("last"), 2);
    // "last" asks for two events, which with the earlier "new event 0" makes three.
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"new event 0", "last event 0", "last event 1"}));
    // The accepted listens are old, new and last; "gone" must not be counted.
    EXPECT_EQ(handler.listens, 3);
}

namespace {

// The host's end, with a hold on the worker thread's next send: it enters the send and
// waits there until the cancel call reaches the host's handler.
class HoldingMessenger final : public BinaryMessenger {
  public:
    explicit HoldingMessenger(BinaryMessenger& inner) : inner_(inner) {}

    // Only sends from other threads are held. Holding the UI thread would deadlock, because the
    // release comes from a handler that runs on it.
    void send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex so that release() can take it, and the lock ends with
            // this block, so the inner send runs unlocked.
            changed_.wait(lock, [this] { return released_; });
        }
        inner_.send(channel, message, std::move(onReply));
    }
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
        // An empty handler is forwarded as empty, since the wrapper below would make it look set.
        if (!handler) return inner_.setMessageHandler(channel, {});
        inner_.setMessageHandler(channel, [this, handler](const QByteArray& message, BinaryReply reply) {
            // Releasing before the handler runs lets the held send go on while the cancel is being
            // handled, which is the overlap the test wants.
            release();
            handler(message, std::move(reply));
        });
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    // Call this after the listen has been delivered, since any delivered message releases the
    // hold, and before the worker starts, so that waitUntilEntered does not see the previous
    // round's flag.
    void arm() {
        const std::lock_guard lock(mutex_);
        entered_ = released_ = false;
    }

  private:
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    BinaryMessenger& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    // Starts released, so sends pass straight through until arm() is called.
    bool released_ = true;
};

}  // namespace

// The engine's thread ends the stream at the moment the listener cancels: the end it had
// begun to send belongs to the old stream, so it must come before the cancel's answer.
TEST(EventChannel, AnEndSentFromAnotherThreadDuringTheCancelNeverReachesTheNextListener) {
    LocalMessengerPair pair;
    HoldingMessenger host(pair.host());
    CountingHandler handler;
    EventChannel(host, "test/events").setStreamHandler(&handler);
    const EventChannel listener(pair.app(), "test/events");
    MethodChannel(host, "test/ping").setMethodCallHandler([](const MethodCall&, const MethodResult& r) {
        r.success();
    });
    // Rounds, because on a sink that tests and sends in two steps the late end wins only
    // when the worker wakes after the cancel is answered.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> seen;
        const auto callbacks = [&seen](const std::string& who) {
            return EventCallbacks{{}, {}, [&seen, who] { seen.push_back(who + " done"); }};
        };
        // The handler is shared by all rounds, so its count is compared with the value at the
        // start of the round.
        const int listensBefore = handler.listens;
        EventSubscription old = listener.listen(callbacks("old"), 0);
        ASSERT_TRUE(spinUntil([&] { return handler.listens == listensBefore + 1; }));

        host.arm();
        // Copied because the next listen overwrites handler.sink while the worker may still be
        // using the old one.
        const EventSink sink = handler.sink;
        std::thread engine([sink] { sink.endOfStream(); });
        // The cancel must start only once the worker is inside its send; otherwise the end might
        // not have begun before it.
        host.waitUntilEntered();
        EventSubscription fresh;
        bool confirmed = false;
        old.cancel([&] {
            confirmed = true;
            fresh = listener.listen(callbacks("new"), 0);
        });
        ASSERT_TRUE(spinUntil([&] { return confirmed && handler.listens == listensBefore + 2; }));
        // Joined only after spinning: the worker waits for the cancel to be delivered on this
        // thread, so joining earlier would block forever.
        engine.join();
        // A round trip queued behind whatever the engine's thread sent.
        bool answered = false;
        MethodChannel(pair.app(), "test/ping").invokeMethod("ping", {}, [&](const MethodResponse&) {
            answered = true;
        });
        ASSERT_TRUE(spinUntil([&] { return answered; }));
        // Neither listener may record an end: the old one has cancelled, and the new one's stream
        // is still open.
        EXPECT_EQ(seen, std::vector<std::string>{});
        EXPECT_TRUE(fresh.isListening());
        fresh.cancel();
        // Waits for the cancel to take effect so that the next round starts with no active stream.
        ASSERT_TRUE(spinUntil([&] { return !handler.sink.isActive(); }));
    }
}

TEST(PluginRegistry, KeepsRegistrationOrderAndOneRegistrarPerName) {
    LocalMessengerPair pair;
    PluginRegistry registry(pair.host());
    PluginRegistrar& a = registry.registrarForPlugin("A");
    registry.registrarForPlugin("B");
    // The address is compared because a second registrar with the same name would otherwise look
    // alike.
    EXPECT_EQ(&registry.registrarForPlugin("A"), &a);
    EXPECT_EQ(registry.registeredPlugins(), (QStringList{"A", "B"}));
    // LocalMessengerEnd also derives from QObject, so the comparison is made on its
    // BinaryMessenger part.
    EXPECT_EQ(&a.messenger(), static_cast<BinaryMessenger*>(&pair.host()));
}
