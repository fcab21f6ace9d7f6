#include "host/engine/stream_session_handler.hpp"
#include "channel_fixture.hpp"

#include <gtest/gtest.h>
#include <QElapsedTimer>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;
using namespace std::chrono_literals;

namespace {

const QString kControl = "com.orvandel.quindle.stream/control";
const QString kEvents = "com.orvandel.quindle.stream/events";
const QString kEcho = "while IFS= read -r l; do printf '%s\\n' \"$l\"; done";

struct StreamFixture : AppSide {
    std::unique_ptr<StreamSessionHandler> handler;
    std::vector<QString> seen;  // "event <text>", "error <code> <message>", "done", "stop answered"
    channels::EventSubscription subscription;

    explicit StreamFixture(StreamTimings timings = {300ms, 400ms, 2000ms})
        : handler(std::make_unique<StreamSessionHandler>(timings)) {
        StreamSessionHandler* h = handler.get();
        // As the engine plug-in registers it: the messages as they come.
        pair.host().setMessageHandler(kControl,
                                      [h](const QByteArray& message, const channels::BinaryReply& reply) {
                                          h->handleMessage(message, reply);
                                      });
        channels::EventChannel(pair.host(), kEvents).setStreamHandler(h);
    }
    ~StreamFixture() { handler.reset(); }

    void listen() {
        subscription = channels::EventChannel(pair.app(), kEvents)
                           .listen({[this](const QVariant& e) { seen.push_back("event " + e.toString()); },
                                    [this](const channels::ChannelError& e) {
                                        seen.push_back("error " + e.code + " " + e.message);
                                    },
                                    [this] { seen.push_back("done"); }});
    }
    channels::MethodResponse control(const QString& method, const QVariant& args = {},
                                     int timeoutMs = 10000) {
        return call(kControl, method, args, timeoutMs);
    }
    // The answer to a control message of these bytes.
    channels::MethodResponse controlMessage(const QByteArray& message) {
        std::optional<channels::MethodResponse> got;
        channels::MethodChannel(pair.app(), kControl)
            .invokeEncoded(message, [&](const channels::MethodResponse& r) { got = r; });
        EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
        return got.value_or(channels::MethodResponse::failure("TEST_TIMEOUT", "no reply"));
    }
    std::vector<QString> events() const {
        std::vector<QString> out;
        for (const QString& s : seen)
            if (s.startsWith("event ")) out.push_back(s.mid(6));
        return out;
    }
    bool sawDone() const { return std::find(seen.begin(), seen.end(), "done") != seen.end(); }
    bool sawEvent(const QString& text) const {
        const std::vector<QString> all = events();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    void stopWithoutWaiting() {
        channels::MethodChannel(pair.app(), kControl)
            .invokeMethod("stop", {}, [this](const channels::MethodResponse& r) {
                seen.push_back(r.isSuccess() ? "stop answered" : "stop failed");
            });
    }
    // A line through the current child and back: whatever the host sent before it has arrived.
    void roundTrip(const QString& line) {
        ASSERT_TRUE(control("send", line).isSuccess());
        ASSERT_TRUE(spinUntil([&] { return sawEvent(line); }));
    }
};

// The first run of the script ignores the end of its input and SIGTERM, then, once the test
// creates "go", prints "late" and exits; every later run says "fresh" and echoes.
const QString kSlowFirstChild =
    "if [ ! -e \"$DIR/first\" ]; then trap '' TERM; : > \"$DIR/first\"; cat > /dev/null; "
    "while [ ! -e \"$DIR/go\" ]; do sleep 0.02; done; echo late; exit 0; fi; echo fresh; " +
    kEcho;

void letTheFirstChildEnd(const FakeEngined& fake) {
    QFile go(fake.dir() + "/go");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(StreamSessionHandler, TwoStartsGiveOneChildWithTheCallEnvironment) {
    LogCapture log;
    FakeEngined fake("echo $$ >> \"$DIR/pids\"; echo \"pack=$QUINDLE_MODEL_PACK_ID arg=$1\"; " + kEcho);
    StreamFixture f;
    f.listen();
    const QVariantMap args{{"environment", QVariantMap{{"QUINDLE_MODEL_PACK_ID", "pack-a"}}}};
    EXPECT_TRUE(f.control("start", args).isSuccess());
    EXPECT_TRUE(f.control("start", QVariantMap{}).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return f.events().size() == 1; }));
    EXPECT_EQ(f.events()[0], "pack=pack-a arg=--stream");
    EXPECT_EQ(fake.readFile("pids").count('\n'), 1);
    ASSERT_EQ(log.count("stream.start pid="), 1);
    EXPECT_TRUE(
        log.lines().filter("stream.start").first().endsWith("binary=" + fake.path() + " model_pack=pack-a"));
    EXPECT_TRUE(f.control("send", "{\"op\":\"ping\"}").isSuccess());
    ASSERT_TRUE(spinUntil([&] { return f.events().size() == 2; }));
    EXPECT_EQ(f.events()[1], "{\"op\":\"ping\"}");
}

TEST(StreamSessionHandler, SplitOutputPiecesJoinAtLineEnds) {
    FakeEngined fake(
        "printf 'ab'; sleep 0.2; printf 'c\\nd'; sleep 0.2; printf '\\n\\n'; sleep 0.2; printf 'e\\r\\n'; "
        "printf '\\377\\n'; printf 'f\\n'; cat > /dev/null");
    StreamFixture f;
    f.listen();
    ASSERT_TRUE(f.control("start").isSuccess());
    ASSERT_TRUE(spinUntil([&] { return f.events().size() == 4; }));
    EXPECT_EQ(f.events(), (std::vector<QString>{"abc", "d", "e\r", "f"}));
}

TEST(StreamSessionHandler, LinesBeforeListenAreBufferedNewestHundred) {
    FakeEngined fake(
        "i=1; while [ $i -le 150 ]; do echo \"line $i\"; i=$((i+1)); done; echo ready > \"$DIR/ready\"; " +
        kEcho);
    StreamFixture f;
    ASSERT_TRUE(f.control("start").isSuccess());
    ASSERT_TRUE(spinUntil([&] { return !fake.readFile("ready").isEmpty(); }));
    spinFor(300);  // the last lines travel through the handler's queue
    f.listen();
    ASSERT_TRUE(spinUntil([&] { return f.events().size() == 100; }));
    EXPECT_EQ(f.events().front(), "line 51");
    EXPECT_EQ(f.events().back(), "line 150");
    EXPECT_TRUE(f.control("send", "live").isSuccess());
    ASSERT_TRUE(spinUntil([&] { return f.events().size() == 101; }));
    EXPECT_EQ(f.events().back(), "live");
}

TEST(StreamSessionHandler, WritesLinesAndPingsToStdin) {
    FakeEngined fake("cat > \"$DIR/stdin\"");
    StreamFixture f;
    expectError(f.control("send", "x"), "ENGINE_NOT_STARTED", "stream subprocess is not running");
    expectError(f.control("send", QVariantMap{{"op", "ping"}}), "BAD_ARGUMENTS",
                "send requires a JSON string argument");
    ASSERT_TRUE(f.control("start").isSuccess());
    EXPECT_TRUE(f.control("send", "a").isSuccess());
    EXPECT_TRUE(f.control("send", "b\n").isSuccess());
    // A line that holds a whole recording comes as UTF-8 bytes; bytes that are not UTF-8 are refused.
    EXPECT_TRUE(f.control("send", QByteArray("{\"é\":1}")).isSuccess());
    expectError(f.control("send", QByteArray("\xff\xfe")), "ENCODING_FAILED",
                "send payload was not UTF-8 encodable");
    // A call encoded elsewhere, as the App sends a whole recording, reads as any other; a message
    // that is not a whole call, a "send" cut short among them, is refused as such.
    EXPECT_TRUE(
        f.controlMessage(channels::StandardMethodCodec::encodeMethodCall({"send", QByteArray("{\"d\":2}")}))
            .isSuccess());
    QByteArray cut = channels::StandardMethodCodec::encodeMethodCall({"send", QByteArray("{\"e\":3}")});
    cut.chop(2);
    for (const QByteArray& broken : {cut, QByteArray("\xff", 1)}) {
        const channels::MethodResponse refused = f.controlMessage(broken);
        ASSERT_TRUE(refused.isError());
        EXPECT_EQ(refused.error.code, "DECODING_FAILED");
    }
    EXPECT_TRUE(f.control("ping").isSuccess());
    EXPECT_TRUE(f.control("ping", "c\"7").isSuccess());
    EXPECT_TRUE(f.control("stop").isSuccess());
    EXPECT_EQ(fake.readFile("stdin"),
              "a\nb\n{\"é\":1}\n{\"d\":2}\n{\"chunk_id\":\"__ping__\",\"op\":\"ping\"}\n{\"chunk_id\":"
              "\"c\\\"7\",\"op\":\"ping\"}\n");
    expectError(f.control("send", "late"), "ENGINE_NOT_STARTED", "stream subprocess is not running");
}

TEST(StreamSessionHandler, StopWithPromptExitAnswersThenEndsTheStream) {
    LogCapture log;
    FakeEngined fake("printf 'warn one\\nlast words' >&2; " + kEcho);
    StreamFixture f;
    f.listen();
    ASSERT_TRUE(f.control("start").isSuccess());
    channels::MethodChannel(f.pair.app(), kControl)
        .invokeMethod("stop", {}, [&](const channels::MethodResponse& r) {
            f.seen.push_back(r.isSuccess() ? "stop answered" : "stop failed");
        });
    ASSERT_TRUE(spinUntil([&] { return f.sawDone(); }));
    const auto stopAt = std::find(f.seen.begin(), f.seen.end(), "stop answered");
    EXPECT_LT(stopAt, std::find(f.seen.begin(), f.seen.end(), "done"));
    ASSERT_TRUE(spinUntil([&] { return log.count("stream.exit") == 1; }));
    EXPECT_EQ(log.count("engined warn one"), 1);
    EXPECT_EQ(log.count("engined last words"), 1);
    EXPECT_TRUE(f.control("stop").isSuccess());  // no child: at once
}

TEST(StreamSessionHandler, StopTerminatesAChildThatIgnoresEndOfInput) {
    FakeEngined fake("while :; do sleep 0.05; done");
    StreamFixture f;
    f.listen();
    ASSERT_TRUE(f.control("start").isSuccess());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(f.control("stop").isSuccess());
    EXPECT_GE(timer.elapsed(), 280);
    ASSERT_TRUE(spinUntil([&] { return f.sawDone(); }));
}

TEST(StreamSessionHandler, StopAbandonsAChildThatIgnoresTerminateAfterFourSeconds) {
    LogCapture log;
    FakeEngined fake("trap '' TERM; while :; do sleep 0.05; done");
    StreamFixture f(StreamTimings{});  // the real 3 s and 4 s
    f.listen();
    ASSERT_TRUE(f.control("start").isSuccess());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(f.control("stop").isSuccess());
    EXPECT_GE(timer.elapsed(), 3900);
    EXPECT_LT(timer.elapsed(), 5500);
    spinFor(100);
    EXPECT_FALSE(f.sawDone());
    expectError(f.control("send", "x"), "ENGINE_NOT_STARTED", "stream subprocess is not running");
    // Idle again: a new child starts while the abandoned one still runs.
    EXPECT_TRUE(f.control("start").isSuccess());
    EXPECT_EQ(log.count("stream.start"), 2);
}

TEST(StreamSessionHandler, MissingEngineDeviceInfoAndUnknownMethods) {
    MissingEngined missing;
    StreamFixture f;
    expectError(f.control("start"), "ENGINE_MISSING", missing.hinted());
    const channels::MethodResponse info = f.control("deviceInfo");
    ASSERT_TRUE(info.isSuccess());
    const QVariantMap map = info.value.toMap();
    EXPECT_FALSE(map.value("model").toString().isEmpty());
    EXPECT_GT(map.value("memoryBytes").toLongLong(), 0);
    EXPECT_GT(map.value("processorCount").toInt(), 0);
    EXPECT_EQ(f.control("restart").kind, channels::MethodResponse::Kind::NotImplemented);
}

// A child that outlives its stream belongs to no later stream: neither its last lines nor
// its exit reach the listener of the next child, whether the stop gave up on it or a new
// listener came while it was still stopping.
TEST(StreamSessionHandler, AnOldChildThatEndsLateReachesNoLaterStream) {
    struct Case {
        const char* name;
        StreamTimings timings;
        bool stopAnswersFirst;  // true: the stop's own limit abandons the child
    };
    for (const Case& c :
         {Case{"abandoned by the stop", {200ms, 300ms, 20000ms}, true},
          Case{"stopping when the next stream listens", {20000ms, 30000ms, 40000ms}, false}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FakeEngined fake(kSlowFirstChild);
        StreamFixture f(c.timings);
        f.listen();
        ASSERT_TRUE(f.control("start").isSuccess());
        // The first child marks itself before it is stopped: on a slow machine the second
        // could otherwise start first and take the slow child's part.
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(fake.dir() + "/first"); }));
        f.stopWithoutWaiting();
        if (c.stopAnswersFirst) {
            ASSERT_TRUE(spinUntil(
                [&] { return std::find(f.seen.begin(), f.seen.end(), "stop answered") != f.seen.end(); }));
        }
        f.seen.clear();
        f.subscription.cancel();  // first: a listen assigned over a live one is cancelled with it
        f.listen();
        ASSERT_TRUE(f.control("start").isSuccess());
        ASSERT_TRUE(spinUntil([&] { return f.sawEvent("fresh"); }));
        EXPECT_EQ(log.count("stream.start pid="), 2);
        if (!c.stopAnswersFirst) {
            EXPECT_EQ(f.seen.front(), "stop answered");
        }

        letTheFirstChildEnd(fake);
        ASSERT_TRUE(spinUntil([&] { return log.count("stream.exit") == 1; }));
        f.roundTrip("after");
        EXPECT_EQ(f.events(), (std::vector<QString>{"fresh", "after"}));
        EXPECT_FALSE(f.sawDone());
    }
}

// An engine that ends unasked is reported as a death with its last words; one asked to
// stop just ends the stream.
TEST(StreamSessionHandler, AnEngineThatDiesSaysSoBeforeTheStreamEnds) {
    {
        FakeEngined fake("echo 'model file missing' >&2; exit 3");
        StreamFixture f;
        f.listen();
        ASSERT_TRUE(f.control("start").isSuccess());
        ASSERT_TRUE(spinUntil([&] { return f.sawDone(); }));
        EXPECT_EQ(f.seen, (std::vector<QString>{
                              "error ENGINE_EXITED engined exited with code 3: model file missing", "done"}));
    }
    {
        FakeEngined fake("echo 'bye' >&2; " + kEcho);
        StreamFixture f;
        f.listen();
        ASSERT_TRUE(f.control("start").isSuccess());
        f.stopWithoutWaiting();
        ASSERT_TRUE(spinUntil([&] { return f.sawDone(); }));
        EXPECT_EQ(f.seen, (std::vector<QString>{"stop answered", "done"}));
    }
}
