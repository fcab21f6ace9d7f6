/*
 * Exercises a SidecarClient over a fake engine host and a fake clock: one-shot analysis,
 * phonemization, the chunk stream and the denoise preview. Requests pass through a TransportCache
 * and an EventChannelTransport, arrive as JSON in host.received, and the host's engine function
 * supplies the lines sent back. The tests check both ends, that is, what the engine got and what
 * the returned future holds. Limits run on the fake clock, so a request has to be sent and its
 * limit armed before a test advances the time.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "engine/client/engine_errors.hpp"
#include "engine/client/event_channel_transport.hpp"
#include "engine/client/sidecar_client.hpp"
#include "fake_engine_host.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using testing::FakeEngineHost;
using testing::pump;
using testing::settle;

// Member order matters here: the cache takes references to state, health and clock, and the client
// takes the cache, so each is declared after what it uses. Destruction runs the other way, with
// the client going before the cache.
struct ClientRig {
    FakeEngineHost host;
    FakeClock clock;
    EngineState state;
    AppHealthNotifier health;
    // The factory runs when a transport is first needed, not when the rig is built, which lets a
    // test set host.engine or host.startError beforehand.
    TransportCache cache{[this] {
                             return std::make_shared<EventChannelTransport>(
                                 TransportChannels{&host.appSide()}, QHash<QString, QString>{}, state, clock);
                         },
                         state, health, clock};
    SidecarClient client{host.appSide(), cache, state, clock};
    QTemporaryDir dir;
    QString wav = dir.filePath("take.wav");
    int preparations = 0;

    ClientRig() {
        QFile f(wav);
        f.open(QIODevice::WriteOnly);
        // Not valid audio. The client sends the file's bytes without parsing them, and the
        // whole-file test compares the base64 of exactly this text.
        f.write("RIFF-not-really");
        // Splits on spaces and uses the pieces both as words and as readings, so "hello world"
        // gives {hello, world} twice. Other languages and blank text get an empty optional, which
        // is a completed answer and not a failure.
        client.japanesePreparer = [this](const QString& text, const QString& language,
                                         const std::optional<QString>&) {
            ++preparations;
            Completer<std::optional<JapaneseAnalysisText>> c;
            if (language.startsWith("ja") && !text.trimmed().isEmpty()) {
                c.complete(std::optional<JapaneseAnalysisText>(JapaneseAnalysisText{
                    text.split(' ', Qt::SkipEmptyParts), text.split(' ', Qt::SkipEmptyParts)}));
            } else {
                c.complete(std::optional<JapaneseAnalysisText>());
            }
            return c.future();
        };
    }
    std::vector<json> analyses() const {
        std::vector<json> out;
        for (const json& r : host.received)
            if (r["op"] == "analyze") out.push_back(r);
        return out;
    }
};

// Options outside the supported range must fail through the future with a fixed text. Zero starts
// and zero references afterwards show that the client refused before it took a transport from the
// cache.
TEST(SidecarAnalyze, PreprocessingIsRefusedBeforeAnyEngineCall) {
    struct Case {
        int denoise;
        std::optional<double> highPass;
        QString failure;
    };
    // Each row breaks one rule and keeps the other valid: levels 3 and -1 lie just outside 0 to 2,
    // and 79.9 shows that the high-pass value is not rounded up to 80.
    const Case cases[] = {
        {3, std::nullopt, "Native one-shot preprocessing supports denoise levels 0 through 2."},
        {-1, std::nullopt, "Native one-shot preprocessing supports denoise levels 0 through 2."},
        {0, 79.9, "Native one-shot preprocessing supports only the calibrated hp80 high-pass variant."},
    };
    for (const Case& c : cases) {
        ClientRig rig;
        AnalyzeOptions o;
        o.denoiseLevel = c.denoise;
        o.highPassHz = c.highPass;
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(errorText(failureOf(f)), c.failure);
        EXPECT_EQ(rig.host.starts, 0);
        EXPECT_EQ(rig.cache.referenceCount(), 0);
    }
    ClientRig rig;
    AnalyzeOptions o;
    o.highPassHz = 80.0;
    o.denoiseLevel = 2;
    QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
    ASSERT_TRUE(settle(f));
    EXPECT_FALSE(failureOf(f));
}

// Two analyses overlap on one engine. Each holds a reference while it runs, so the first to finish
// leaves the engine up for the other, and the pair costs one start and one stop.
TEST(SidecarAnalyze, AWholeFileStartsTheEngineAndItsReleaseStopsIt) {
    ClientRig rig;
    AnalyzeOptions o;
    o.targetText = "  ";
    QFuture<AnalyzeResponse> a = rig.client.analyze(rig.wav, o);
    QFuture<AnalyzeResponse> b = rig.client.analyze(rig.wav);
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    ASSERT_FALSE(failureOf(a)) << errorText(failureOf(a)).toStdString();
    EXPECT_EQ(a.result().transcript.text, "hello world");
    EXPECT_TRUE(a.result().debugJson.startsWith("{\n  \"accent_markers\""));

    // Either request may come first, so the checks on sent[0] below use what both share: the same
    // file, no usable target, one-shot and final.
    const std::vector<json> sent = rig.analyses();
    ASSERT_EQ(sent.size(), 2u);
    // "__oneshot_" is 10 characters long, so substr(10) begins at the counter, and stoi stops at
    // the first non-digit: "__oneshot_7__" gives 7.
    const auto number = [](const json& r) {
        const std::string id = r["chunk_id"];
        EXPECT_EQ(id.rfind("__oneshot_", 0), 0u);
        return std::stoi(id.substr(10));
    };
    // Each file is read on a worker: two analyses asked together may go out in either order.
    EXPECT_EQ(std::abs(number(sent[1]) - number(sent[0])), 1);
    EXPECT_EQ(sent[0]["audio_b64"], QByteArray("RIFF-not-really").toBase64().toStdString());
    EXPECT_FALSE(sent[0].contains("target_text"));  // blank target
    EXPECT_EQ(sent[0]["one_shot"], true);
    EXPECT_EQ(sent[0]["is_final"], true);
    EXPECT_TRUE(test_wait::waitUntil([&] { return rig.host.stops == 1; }, 10'000))
        << "the last release stops";
    EXPECT_EQ(rig.host.starts, 1);
    EXPECT_EQ(rig.host.stops, 1);
    EXPECT_EQ(rig.cache.referenceCount(), 0);
}

// Each block makes a different stage fail: the engine's reply, the time limit, the engine start
// and the file read. The first three share the prefix "Native engine analyze failed: "; a file
// that can't be read is reported without it, and the engine is not started for it.
TEST(SidecarAnalyze, FailuresAreFoldedIntoTheClientsTexts) {
    {
        ClientRig rig;
        rig.host.engine = [](const json& r) {
            if (r["op"] != "analyze") return testing::readyEngine(r);
            return QStringList{QString::fromStdString(json{
                {"chunk_id", r["chunk_id"]}, {"error", {{"code", "analyze_failed"}, {"message", "boom"}}}}
                                                          .dump())};
        };
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(errorText(failureOf(f)),
                  "Native engine analyze failed: Engine analyze failed: analyze_failed boom");
        EXPECT_EQ(rig.cache.referenceCount(), 0);
    }
    {
        ClientRig rig;
        // Answers the ping so that the engine start succeeds, then stays silent, which leaves the
        // time limit as the way for the analysis to end.
        rig.host.engine = [](const json& r) {
            return r["op"] == "ping" ? testing::readyEngine(r) : QStringList{};
        };
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav);
        // The limit runs from the request's send, once the file is read and its line built.
        ASSERT_TRUE(test_wait::waitUntil([&] { return !rig.analyses().empty(); }, 10'000));
        test_wait::deliverPendingEvents();  // the host's answer to the send arms the limit
        rig.clock.advance(kOneShotLimitMs);
        ASSERT_TRUE(settle(f));
        const QString text = errorText(failureOf(f));
        EXPECT_TRUE(text.startsWith("Native engine analyze failed: One-shot analyze \"__oneshot_"))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith("__\" timed out.")) << text.toStdString();
    }
    {
        ClientRig rig;
        rig.host.startError = {{"ENGINE_MISSING", "no engined"}};
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(
            errorText(failureOf(f)),
            "Native engine analyze failed: Could not start the native engine: ENGINE_MISSING no engined");
        EXPECT_EQ(rig.cache.referenceCount(), 0);
    }
    {
        ClientRig rig;
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.dir.filePath("missing.wav"));
        ASSERT_TRUE(settle(f));
        EXPECT_TRUE(errorText(failureOf(f)).startsWith("Could not read the audio file "));
        EXPECT_EQ(rig.host.starts, 0);
    }
}

TEST(SidecarAnalyze, JapaneseTargetsAndFreeSpeech) {
    {
        ClientRig rig;
        AnalyzeOptions o;
        o.languageCode = "ja-JP";
        o.targetText = "今日は いい天気";
        o.targetJapaneseAnalysis =
            JapaneseAnalysisText{{"今日", "は", "いい", "天気"}, {"きょう", "わ", "いい", "てんき"}};
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(rig.preparations, 0);  // the supplied analysis is used as it is
        const std::vector<json> sent = rig.analyses();
        ASSERT_EQ(sent.size(), 1u);
        // The words are joined with single spaces, so the engine gets the analysis's four words
        // and not the two-part spacing of the target text. The four readings pair with them by
        // position.
        EXPECT_EQ(sent[0]["target_text"], "今日 は いい 天気");
        EXPECT_EQ(sent[0]["target_pronunciations"], json({"きょう", "わ", "いい", "てんき"}));
    }
    {
        ClientRig rig;
        AnalyzeOptions o;
        o.languageCode = "ja";
        o.targetText = "a b";
        // Two words against one reading can't be paired, so the supplied analysis is dropped and
        // the preparer is asked once instead.
        o.targetJapaneseAnalysis = JapaneseAnalysisText{{"a", "b"}, {"x"}};  // counts differ
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(rig.preparations, 1);
    }
    {
        // Free speech: the second analysis uses the readings of what was heard.
        ClientRig rig;
        AnalyzeOptions o;
        o.languageCode = "ja";
        o.skipAsr = true;
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
        ASSERT_TRUE(settle(f));
        const std::vector<json> sent = rig.analyses();
        // The first request has no target. Its reply is heard as "hello world", the preparer turns
        // that into two readings, and a second request carries the heard text as its target. It
        // goes out with skip_asr false although the options set skipAsr.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1]["target_text"], "hello world");
        EXPECT_EQ(sent[1]["skip_asr"], false);
    }
    {
        ClientRig rig;
        rig.client.japanesePreparer = [](const QString& text, const QString&, const std::optional<QString>&) {
            Completer<std::optional<JapaneseAnalysisText>> c;
            c.complete(text.isEmpty()
                           ? std::optional<JapaneseAnalysisText>()
                           : std::optional<JapaneseAnalysisText>(JapaneseAnalysisText{{"x"}, {""}}));
            return c.future();
        };
        AnalyzeOptions o;
        o.languageCode = "ja";
        QFuture<AnalyzeResponse> f = rig.client.analyze(rig.wav, o);
        ASSERT_TRUE(settle(f));
        EXPECT_EQ(rig.analyses().size(), 1u);  // only empty readings: no second analysis
    }
}

TEST(SidecarPhonemize, TrimsAndSkipsBlankTexts) {
    ClientRig rig;
    const channels::MethodChannel engine(rig.host.hostSide(), "com.orvandel.quindle.engine");
    std::vector<QVariantMap> calls;
    // The handler captures answer by reference, so assigning it between calls picks the next
    // outcome: a list or an invalid variant is sent as a success, a string becomes the text of an
    // ENGINE_FAILED error.
    QVariant answer = QVariantList{" h ə", "l oʊ "};
    engine.setMethodCallHandler([&](const channels::MethodCall& call, const channels::MethodResult& result) {
        if (call.method != "espeakProbe") return result.notImplemented();
        calls.push_back(call.arguments.toMap());
        if (answer.typeId() == QMetaType::QString) return result.error("ENGINE_FAILED", answer.toString());
        result.success(answer);
    });

    QFuture<QStringList> blank = rig.client.phonemizeTarget("en-US", "   ");
    ASSERT_TRUE(settle(blank));
    EXPECT_TRUE(blank.result().isEmpty());
    EXPECT_TRUE(calls.empty());

    // Blanks are trimmed on both sides of the call: the host is asked for "hello", and its " h ə"
    // and "l oʊ " come back without outer spaces while the inner ones stay.
    QFuture<QStringList> words = rig.client.phonemizeTarget("en-US", " hello ");
    ASSERT_TRUE(settle(words));
    EXPECT_EQ(words.result(), (QStringList{"h ə", "l oʊ"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("text"), "hello");
    EXPECT_EQ(calls[0].value("language"), "en-US");

    answer = QVariant();
    QFuture<QStringList> none = rig.client.phonemizeTarget("en-US", "x");
    ASSERT_TRUE(settle(none));
    EXPECT_TRUE(none.result().isEmpty());

    answer = QStringLiteral("exit 1");
    QFuture<QStringList> failed = rig.client.phonemizeTarget("en-US", "x");
    ASSERT_TRUE(settle(failed));
    EXPECT_EQ(errorText(failureOf(failed)), "ENGINE_FAILED exit 1");  // passed on as the host said it
}

// Follows one session through a refused request, a normal reply, a stall and a hard deadline. The
// test acquires the transport itself, and opening the session is what starts the engine.
TEST(SidecarStream, ChunkStallDeadlineAndReply) {
    ClientRig rig;
    std::shared_ptr<StreamTransport> transport = rig.cache.acquire();
    QFuture<std::shared_ptr<SidecarStreamSession>> opened = rig.client.openStream(transport);
    ASSERT_TRUE(settle(opened));
    ASSERT_FALSE(failureOf(opened));
    std::shared_ptr<SidecarStreamSession> session = opened.result();
    EXPECT_TRUE(transport->isRunning());

    StreamRequest chunk;
    chunk.chunkId = "live-1";
    chunk.op = "warmup";
    QFuture<StreamResponse> wrong = session->analyzeChunk(chunk);
    ASSERT_TRUE(settle(wrong));
    try {
        std::rethrow_exception(failureOf(wrong));
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), "request.op");
        EXPECT_EQ(e.message(), "analyzeChunk requires op=\"analyze\"");
        EXPECT_EQ(e.invalidValue().toString(), "warmup");
    }
    const std::size_t sentBefore = rig.host.received.size();
    pump();
    EXPECT_EQ(rig.host.received.size(), sentBefore);

    chunk.op = "analyze";
    QFuture<StreamResponse> answered = session->analyzeChunk(chunk);
    ASSERT_TRUE(settle(answered));
    EXPECT_EQ(answered.result().stableWordCount, 2);
    EXPECT_EQ(answered.result().result->transcript.text, "hello world");

    rig.host.engine = [](const json&) { return QStringList{}; };
    chunk.chunkId = "live-2";
    // The engine is silent from here on. The pump comes before the advance so that the request is
    // out and its stall limit is running when the clock moves.
    QFuture<StreamResponse> stalled = session->analyzeChunk(chunk);
    pump();
    rig.clock.advance(kChunkStallLimitMs);
    ASSERT_TRUE(settle(stalled));
    EXPECT_EQ(errorText(failureOf(stalled)), "No progress for chunk \"live-2\" within 90s");

    // Progress every 60 s keeps the stall away; the deadline still ends it.
    chunk.chunkId = "live-3";
    QFuture<StreamResponse> slow = session->analyzeChunk(chunk);
    pump();
    // Five rounds of 60 s. Each gap is under the 90 s stall limit, so the chunk is still open
    // after round four, at 240 s. The fifth advance reaches 300 s, where the hard deadline ends it
    // before that round's progress line is printed.
    for (int ordinal = 0; ordinal < 5; ++ordinal) {
        rig.clock.advance(60'000);
        rig.host.print(QString::fromStdString(
            json{{"chunk_id", "live-3"}, {"progress", {{"stage", "scoring"}, {"ordinal", ordinal}}}}.dump()));
        pump();
        if (ordinal < 4) {
            EXPECT_FALSE(slow.isFinished()) << ordinal;
        }
    }
    ASSERT_TRUE(settle(slow));
    EXPECT_EQ(errorText(failureOf(slow)), "Chunk \"live-3\" exceeded hard deadline of 300s (stopwatch=300s)");
    EXPECT_EQ(rig.clock.pendingTimers(), 0u);  // every outcome cleans up its timers
}

TEST(SidecarStream, ProgressResetsOnlyItsChunkAndAnErrorFailsEveryWaiter) {
    ClientRig rig;
    std::shared_ptr<StreamTransport> transport = rig.cache.acquire();
    QFuture<std::shared_ptr<SidecarStreamSession>> opened = rig.client.openStream(transport);
    ASSERT_TRUE(settle(opened));
    rig.host.engine = [](const json&) { return QStringList{}; };
    const auto chunk = [](const QString& id) {
        StreamRequest r;
        r.chunkId = id;
        r.op = "analyze";
        return r;
    };
    QFuture<StreamResponse> a = opened.result()->analyzeChunk(chunk("a"));
    QFuture<StreamResponse> b = opened.result()->analyzeChunk(chunk("b"));
    pump();
    rig.clock.advance(60'000);
    rig.host.print(QString::fromStdString(
        json{{"chunk_id", "a"}, {"progress", {{"stage", "scoring"}, {"ordinal", 1}}}}.dump()));
    pump();
    // b has now been silent for 60 + 30 = 90 s and stalls; a has been silent for 30 s since its
    // progress.
    rig.clock.advance(30'000);
    ASSERT_TRUE(settle(b));
    EXPECT_EQ(errorText(failureOf(b)), "No progress for chunk \"b\" within 90s");
    EXPECT_FALSE(a.isFinished());  // its progress restarted its own stall limit only

    QFuture<StreamResponse> c = opened.result()->analyzeChunk(chunk("c"));
    pump();
    rig.host.sendError = {{"WRITE_FAILED", "broken pipe"}};
    // Sent on the transport directly, so d has no waiter in the session. Its write error still
    // reaches a and c, which were sent before the error was set.
    opened.result()->transport()->send(chunk("d"));
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(errorText(failureOf(a)), "WRITE_FAILED broken pipe");
    ASSERT_TRUE(settle(c));
    EXPECT_EQ(errorText(failureOf(c)), "WRITE_FAILED broken pipe");
}

// A preview is a path or nothing: a missing handler, an empty path and an engine error give an
// empty optional. An error from the environment provider is different and is passed on.
TEST(SidecarPreview, PathOrNothing) {
    ClientRig rig;
    rig.client.environment = [] { return EnvironmentEntries{{"QUINDLE_MODEL_PACK_ID", "p"}}; };
    QFuture<std::optional<QString>> missing = rig.client.previewDenoise("/a.wav", 1);
    ASSERT_TRUE(settle(missing));
    EXPECT_FALSE(missing.result());  // no engine channel handler: none

    const channels::MethodChannel engine(rig.host.hostSide(), "com.orvandel.quindle.engine");
    QVariantMap arguments;
    QVariant answer = QStringLiteral("/cache/a.denoised.wav");
    engine.setMethodCallHandler([&](const channels::MethodCall& call, const channels::MethodResult& result) {
        arguments = call.arguments.toMap();
        if (!answer.isValid()) return result.error("ENGINE_FAILED", "exit 2");
        result.success(answer);
    });
    QFuture<std::optional<QString>> made = rig.client.previewDenoise("/a.wav", 1);
    ASSERT_TRUE(settle(made));
    EXPECT_EQ(made.result(), "/cache/a.denoised.wav");
    EXPECT_EQ(arguments.value("audio_path"), "/a.wav");
    EXPECT_EQ(arguments.value("denoise_level"), 1);
    EXPECT_EQ(arguments.value("environment").toMap().value("QUINDLE_MODEL_PACK_ID"), "p");
    for (const QVariant& a : {QVariant(QString()), QVariant()}) {
        answer = a;
        QFuture<std::optional<QString>> f = rig.client.previewDenoise("/a.wav", 1);
        ASSERT_TRUE(settle(f));
        EXPECT_FALSE(f.result());
    }

    // The return type is spelled out because a lambda that just throws would be deduced as
    // returning void and would not fit the hook. The StateError must come back in the future, not
    // out of previewDenoise itself.
    rig.client.environment = []() -> EnvironmentEntries { throw StateError("not loaded"); };
    QFuture<std::optional<QString>> early = rig.client.previewDenoise("/a.wav", 1);
    ASSERT_TRUE(settle(early));
    EXPECT_THROW(std::rethrow_exception(failureOf(early)), StateError);
}

}  // namespace
}  // namespace tarvello::app
