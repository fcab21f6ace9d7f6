#include <gtest/gtest.h>

#include "engine/client/engine_errors.hpp"
#include "engine/client/event_channel_transport.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "fake_engine_host.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using testing::FakeEngineHost;
using testing::pump;
using testing::settle;

template <typename T>
QString failureText(const QFuture<T>& f) {
    EXPECT_TRUE(settle(f));
    return errorText(failureOf(f));
}

struct Rig {
    FakeEngineHost host;
    FakeClock clock;
    EngineState state;
    EventChannelTransport transport{
        TransportChannels{&host.appSide()}, {{"QUINDLE_MODEL_PACK_ID", "pack-a"}}, state, clock};
    std::vector<StreamResponse> heard;
    std::vector<QString> errors;
    bool done = false;
    Subscription listening = listen();

    Subscription listen() {
        return transport.listenResponses(
            {[this](const StreamResponse& r) { heard.push_back(r); },
             [this](const std::exception_ptr& e) { errors.push_back(errorText(e)); },
             [this] { done = true; }});
    }
    void started() {
        QFuture<void> f = transport.start();
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(failureOf(f)) << errorText(failureOf(f)).toStdString();
        heard.clear();
    }
    StreamRequest oneShot(const QString& id) {
        StreamRequest r;
        r.chunkId = id;
        r.op = "analyze";
        r.isFinal = true;
        r.oneShot = true;
        return r;
    }
};

TEST(TransportStart, ConcurrentStartsShareOneStartAndPing) {
    Rig rig;
    QFuture<void> a = rig.transport.start();
    QFuture<void> b = rig.transport.start();
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    EXPECT_FALSE(failureOf(a));
    EXPECT_FALSE(failureOf(b));
    EXPECT_TRUE(rig.transport.isRunning());
    EXPECT_EQ(rig.host.starts, 1);
    EXPECT_EQ(rig.host.receivedOps(), std::vector<QString>{"ping"});
    EXPECT_EQ(rig.host.received[0]["chunk_id"], "__transport_ready__");
    EXPECT_EQ(rig.host.lastEnvironment.value("QUINDLE_MODEL_PACK_ID"), "pack-a");

    QFuture<void> again = rig.transport.start();
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(rig.host.received.size(), 1u);  // a running transport sends nothing
}

TEST(TransportStart, FailureTexts) {
    {
        Rig rig;
        rig.host.startError = {{"ENGINE_MISSING", "engined not found"}};
        EXPECT_EQ(failureText(rig.transport.start()),
                  "Could not start the native engine: ENGINE_MISSING engined not found");
        EXPECT_FALSE(rig.transport.isRunning());
    }
    {
        Rig rig;
        rig.host.startError = {{"ENGINE_SPAWN_FAILED", ""}};
        EXPECT_EQ(failureText(rig.transport.start()),
                  "Could not start the native engine: ENGINE_SPAWN_FAILED (no message)");
    }
    {
        Rig rig;
        rig.host.unregister();
        EXPECT_EQ(failureText(rig.transport.start()),
                  "Native engine plugin is not registered. Check QuindleEnginePlugin in the Linux host.");
    }
    {
        Rig rig;
        rig.host.engine = [](const json&) { return QStringList{}; };  // never answers
        QFuture<void> f = rig.transport.start();
        pump();
        rig.clock.advance(kReadyPingLimitMs);
        EXPECT_EQ(failureText(f),
                  "Native engine did not respond to ping within 90s: Ping \"__transport_ready__\" timed out");
        EXPECT_EQ(rig.host.stops, 1);  // the half-started engine is stopped
        EXPECT_FALSE(rig.transport.isRunning());
    }
    {
        // An engine that dies while starting is a death, not a silence.
        Rig rig;
        rig.host.engine = [](const json&) { return QStringList{}; };
        QFuture<void> f = rig.transport.start();
        pump();
        ASSERT_EQ(rig.host.receivedOps(), std::vector<QString>{"ping"});
        rig.host.exitEngine();
        EXPECT_EQ(failureText(f),
                  "Native engine failed before it answered its readiness ping: Native engine event stream "
                  "closed unexpectedly.");
        EXPECT_FALSE(rig.transport.isRunning());
    }
    {
        // A stop that comes while the host starts the child: no ping into a stopped
        // transport, and the child the host started is stopped.
        Rig rig;
        QFuture<void> f = rig.transport.start();
        QFuture<int> stopped = rig.transport.stop();
        EXPECT_EQ(failureText(f), "Native engine transport stopped before it started.");
        ASSERT_TRUE(settle(stopped));
        pump();
        EXPECT_TRUE(rig.host.receivedOps().empty());
        EXPECT_FALSE(rig.host.childRunning);
        EXPECT_FALSE(rig.transport.isRunning());
    }
}

TEST(TransportStart, APingReplyWithAnErrorStillStarts) {
    Rig rig;
    rig.host.engine = [](const json& r) {
        return QStringList{QString::fromStdString(
            json{{"chunk_id", r["chunk_id"]}, {"error", {{"code", "bad_request"}, {"message", "m"}}}}
                .dump())};
    };
    rig.started();
    EXPECT_TRUE(rig.transport.isRunning());
}

TEST(TransportRouting, SideBandLines) {
    Rig rig;
    rig.started();
    // A warm-up reply publishes the bundle and completes with an empty response.
    QFuture<StreamResponse> warm = rig.transport.warmup("__warmup_asr", QString("asr"));
    ASSERT_TRUE(settle(warm));
    EXPECT_EQ(rig.host.received.back()["warmup_target"], "asr");
    EXPECT_EQ(warm.result().chunkId, "__warmup_asr");
    EXPECT_FALSE(warm.result().result || warm.result().error);
    ASSERT_TRUE(rig.state.engineModelBundle.value());
    EXPECT_EQ(rig.state.engineModelBundle.value()->models.size(), 1);

    rig.heard.clear();
    const auto line = [&](const json& j) { rig.host.print(QString::fromStdString(j.dump())); };
    line(json{{"chunk_id", "c1"}, {"progress", {{"stage", "scoring"}, {"ordinal", 3}}}});
    line(json{{"chunk_id", "c1"}, {"progress", {{"stage", "decoding_audio"}, {"ordinal", 2}}}});
    pump();
    EXPECT_EQ(rig.state.engineAnalyzeProgress.value(),
              (EngineAnalyzeProgress{"c1", EngineAnalyzeStage::scoring, 3}));
    line(json{{"chunk_id", "c2"}, {"progress", {{"stage", "later_stage"}, {"ordinal", 0}}}});
    line(json{{"chunk_id", "__engine_state__"},
              {"engine_state", {{"phase", "analyzing"}, {"detail", "chunk c2"}}}});
    line(json{{"chunk_id", "__engine_state__"}, {"engine_state", {{"phase", "melting"}}}});
    line(json{{"chunk_id", 7}, {"stable_word_count", 0}});
    rig.host.print("");
    rig.host.print("[1, 2]");
    rig.host.print("not json");
    pump();
    EXPECT_EQ(rig.state.engineAnalyzeProgress.value(), (EngineAnalyzeProgress{"c2", std::nullopt, 0}));
    EXPECT_EQ(rig.state.engineStatePhase.value(), EngineStatePhase::analyzing);
    EXPECT_EQ(rig.state.engineStateDetail.value(), "chunk c2");
    // Only the unknown phase reaches the responses, as an ordinary line; the numeric
    // chunk id is a decoding error.
    ASSERT_EQ(rig.heard.size(), 1u);
    EXPECT_EQ(rig.heard[0].chunkId, "__engine_state__");
    ASSERT_EQ(rig.errors.size(), 1u);
}

TEST(TransportOneShot, OutcomesAndTexts) {
    struct Case {
        const char* name;
        json reply;  // printed for the one-shot's id
        QString failure;
    };
    const Case cases[] = {
        {"engine error", json{{"error", {{"code", "analyze_failed"}, {"message", "boom"}}}},
         "Engine analyze failed: analyze_failed boom"},
        {"error without message", json{{"error", {{"code", "io_failed"}}}},
         "Engine analyze failed: io_failed (no message)"},
        {"error without code", json{{"error", {{"message", "m"}}}}, "Engine analyze failed: unknown m"},
        {"list result", json{{"result", json::array()}}, "Engine one-shot analyze returned no result."},
        {"result", json{{"result", {{"transcript", "ok"}}}}, ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.started();
        rig.host.engine = [&c](const json& r) {
            json line = c.reply;
            line["chunk_id"] = r["chunk_id"];
            return QStringList{QString::fromStdString(line.dump())};
        };
        QFuture<json> f = rig.transport.analyzeOneShot(rig.oneShot("__oneshot_1__"));
        ASSERT_TRUE(settle(f)) << c.name;
        if (c.failure.isEmpty()) {
            EXPECT_EQ(f.result()["transcript"], "ok");
        } else {
            EXPECT_EQ(errorText(failureOf(f)), c.failure) << c.name;
        }
        EXPECT_EQ(rig.transport.pendingOneShots(), 0u);
        EXPECT_TRUE(rig.heard.empty()) << c.name;  // one-shot replies are not broadcast
        EXPECT_EQ(rig.host.received.back()["one_shot"], true);
    }
}

TEST(TransportOneShot, RefusedUnsentAndTimedOut) {
    {
        Rig rig;
        EXPECT_EQ(failureText(rig.transport.analyzeOneShot(rig.oneShot("__oneshot_9__"))),
                  "Native engine transport is not running for one-shot analyze \"__oneshot_9__\".");
    }
    {
        Rig rig;
        rig.started();
        rig.host.sendError = {{"WRITE_FAILED", "could not write to stream stdin: broken pipe"}};
        EXPECT_EQ(failureText(rig.transport.analyzeOneShot(rig.oneShot("a"))),
                  "One-shot analyze send failed: WRITE_FAILED could not write to stream stdin: broken pipe");
    }
    {
        Rig rig;
        rig.started();
        rig.host.unregister();
        EXPECT_EQ(
            failureText(rig.transport.analyzeOneShot(rig.oneShot("a"))),
            "Native engine plugin is not registered. Check QuindleEnginePlugin in the platform Runner.");
    }
    {
        Rig rig;
        rig.started();
        rig.host.engine = [](const json&) { return QStringList{}; };
        QFuture<json> f = rig.transport.analyzeOneShot(rig.oneShot("slow"));
        // The limit runs from the request's send, once its line is built.
        ASSERT_TRUE(
            test_wait::waitUntil([&] { return rig.host.received.back()["chunk_id"] == "slow"; }, 10'000));
        test_wait::deliverPendingEvents();  // the host's answer to the send arms the limit
        rig.clock.advance(kOneShotLimitMs - 1);
        pump();
        EXPECT_FALSE(f.isFinished());
        rig.clock.advance(1);
        EXPECT_EQ(failureText(f), "One-shot analyze \"slow\" timed out.");
        EXPECT_EQ(rig.transport.pendingOneShots(), 0u);
    }
}

TEST(TransportSend, WhileNotStartedReportsOnTheResponses) {
    Rig rig;
    StreamRequest r;
    r.chunkId = "c9";
    r.op = "analyze";
    rig.transport.send(r);
    pump();
    EXPECT_EQ(rig.errors, std::vector<QString>{"Native engine transport is not running for chunk \"c9\"."});
    EXPECT_TRUE(rig.host.received.empty());
}

TEST(TransportStop, FailsPendingOneShotsAndEndsTheStream) {
    {
        Rig rig;
        QFuture<int> f = rig.transport.stop();
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(rig.host.stops, 0);  // never started: nothing sent
    }
    Rig rig;
    rig.started();
    rig.host.engine = [](const json&) { return QStringList{}; };
    QFuture<json> a = rig.transport.analyzeOneShot(rig.oneShot("a"));
    QFuture<json> b = rig.transport.analyzeOneShot(rig.oneShot("b"));
    pump();
    QFuture<int> stopped = rig.transport.stop();
    ASSERT_TRUE(settle(stopped));
    EXPECT_EQ(stopped.result(), 0);
    EXPECT_EQ(failureText(a), "Native engine transport stopped during one-shot analyze.");
    EXPECT_EQ(failureText(b), "Native engine transport stopped during one-shot analyze.");
    EXPECT_TRUE(rig.done);
    EXPECT_TRUE(rig.errors.empty());  // the stream's end after a stop is not a failure
    EXPECT_FALSE(rig.transport.isRunning());

    // A fresh stream and a fresh start afterwards.
    rig.done = false;
    rig.listening = rig.listen();
    rig.host.engine = testing::readyEngine;
    rig.started();
    EXPECT_EQ(rig.host.starts, 2);
    EXPECT_FALSE(rig.done);
}

TEST(TransportStop, AStartRightAfterAStopIsNotEndedByTheOldStreamsEnd) {
    struct Case {
        const char* name;
        bool endsAfterReply;
        bool nextTransport;  // the restart is a new transport on the same channels, as after a release
    };
    for (const Case& c : {Case{"it ends before stop's reply", false, false},
                          Case{"the old stream ends after stop's reply", true, false},
                          Case{"a new transport, the old stream ending before", false, true},
                          Case{"a new transport, the old stream ending after", true, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        int lost = 0;
        rig.transport.onEngineLost = [&] { ++lost; };
        EventChannelTransport next{TransportChannels{&rig.host.appSide()}, {}, rig.state, rig.clock};
        next.onEngineLost = [&] { ++lost; };
        EventChannelTransport& restarting = c.nextTransport ? next : rig.transport;
        rig.started();
        rig.host.endsAfterStopReply = c.endsAfterReply;
        // The restart runs as stop completes, before anything else queued is handled.
        QFuture<void> restarted;
        QFuture<int> stopped = rig.transport.stop();
        auto chained = stopped.then([&](int) { restarted = restarting.start(); });
        ASSERT_TRUE(settle(chained));
        ASSERT_TRUE(settle(restarted));
        EXPECT_FALSE(failureOf(restarted)) << errorText(failureOf(restarted)).toStdString();
        EXPECT_TRUE(restarting.isRunning());
        EXPECT_EQ(rig.host.starts, 2);
        EXPECT_EQ(rig.host.receivedOps(), (std::vector<QString>{"ping", "ping"}));
        EXPECT_EQ(lost, 0);
        EXPECT_NE(rig.state.engineStatePhase.value(), EngineStatePhase::error);
    }

    // A stop while the restart still waits for the old stream to go ends that restart.
    Rig rig;
    rig.started();
    rig.host.endsAfterStopReply = true;
    QFuture<void> restarted;
    auto chained = rig.transport.stop().then([&](int) {
        restarted = rig.transport.start();
        (void)rig.transport.stop();
    });
    ASSERT_TRUE(settle(chained));
    EXPECT_EQ(failureText(restarted), "Native engine transport stopped before it started.");
    EXPECT_FALSE(rig.transport.isRunning());
    EXPECT_EQ(rig.host.starts, 1);
}

TEST(TransportStop, GivesUpOnASilentHostAfterThreeSeconds) {
    Rig rig;
    rig.started();
    rig.host.stopAnswers = false;
    QFuture<int> f = rig.transport.stop();
    pump();
    EXPECT_FALSE(f.isFinished());
    rig.clock.advance(kStopLimitMs);
    ASSERT_TRUE(settle(f));
    EXPECT_EQ(f.result(), 0);
}

TEST(TransportEngineExit, FailsWaitersAndLeavesTheTransportIdle) {
    Rig rig;
    int lost = 0;
    rig.transport.onEngineLost = [&] { ++lost; };
    rig.started();
    rig.host.engine = [](const json&) { return QStringList{}; };
    QFuture<json> pending = rig.transport.analyzeOneShot(rig.oneShot("a"));
    pump();
    rig.host.exitEngine();
    EXPECT_EQ(failureText(pending), "Native engine event stream closed unexpectedly.");
    EXPECT_EQ(rig.errors, std::vector<QString>{"Native engine event stream closed unexpectedly."});
    EXPECT_FALSE(rig.transport.isRunning());
    EXPECT_EQ(rig.state.engineStatePhase.value(), EngineStatePhase::error);
    EXPECT_EQ(lost, 1);
}

TEST(DefaultStreamTransport, TakesTheActiveCompositionsEnvironment) {
    FakeEngineHost host;
    ModelConfig::setActive(std::nullopt);
    EXPECT_THROW(defaultStreamTransport(host.appSide()), StateError);
    ModelConfig config;
    config.id = "pack-z";
    config.phoneme.windowsSeconds = {5, 10};
    ModelConfig::setActive(config);
    const std::shared_ptr<EventChannelTransport> transport = defaultStreamTransport(host.appSide());
    EXPECT_EQ(transport->environment().value("QUINDLE_MODEL_PACK_ID"), "pack-z");
    EXPECT_EQ(transport->environment().value("QUINDLE_PHONEME_WINDOW"), "all");
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
