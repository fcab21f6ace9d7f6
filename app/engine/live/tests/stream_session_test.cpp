// The live stream session against a scripted engine stream on the fake clock: in-flight
// limits, queueing and deferring, in-order settling, skips, stale and abandoned chunks,
// hallucinated and failed answers, script windows and cursor, language mismatch, stop
// and close.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QtEndian>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/live/stream_session.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

// Answers reach the session through futures, so continuations may wait in the event loop. Several
// passes are made because one continuation can post another, which a single pass could leave
// pending.
void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A constant level of 1000 in 16-bit little-endian samples, two bytes each. The chunker has to
// take this for speech: a chunk of silentFrame() data is skipped and never becomes a request.
QByteArray speechFrame() {
    QByteArray frame(kLiveFrameBytes, '\0');
    for (int i = 0; i < kLiveFrameSamples; ++i) qToLittleEndian<qint16>(1000, frame.data() + 2 * i);
    return frame;
}
QByteArray silentFrame() {
    return QByteArray(kLiveFrameBytes, '\0');
}

// The engine stream as the session sees it: every request is kept and answered by the test.
struct ScriptedSidecar {
    std::vector<StreamRequest> requests;
    std::map<QString, Completer<StreamResponse>> open;

    ChunkAnalyzer analyzer() {
        return [this](const StreamRequest& request) {
            requests.push_back(request);
            Completer<StreamResponse> reply;
            // The map gets a copy of the completer while the future comes from the local one. Both
            // must share one state, or completing the stored copy would never reach the session.
            open.emplace(request.chunkId, reply);
            return reply.future();
        };
    }
    void answer(const QString& id, const QString& text, nlohmann::json debug = nullptr) {
        StreamResponse response;
        response.chunkId = id;
        AnalyzeResponse result;
        result.transcript.text = text;
        // Without debug data the field stays unset, which is how a plain transcript differs from
        // one carrying language or script evidence.
        if (!debug.is_null()) result.phonemeDebug = std::move(debug);
        response.result = result;
        reply(id, response);
    }
    // The future succeeds here and the error travels inside the response. fail() covers the other
    // path, where the future itself ends in an exception.
    void answerError(const QString& id) {
        StreamResponse response;
        response.chunkId = id;
        response.error = EngineError{"internal", "boom"};
        reply(id, response);
    }
    void fail(const QString& id) {
        open.at(id).fail(TimeoutException("No progress", 90'000));
        open.erase(id);
        pump();
    }
    // Takes a chunk out of `open` once it is answered, so a second answer for the same id throws
    // from at(). Completing it can free a slot and make the session send another chunk, so
    // `requests` may have grown when this returns.
    void reply(const QString& id, const StreamResponse& response) {
        open.at(id).complete(response);
        open.erase(id);
        pump();
    }
    // Indexes by sending order, which is not the sequence number inside the id once chunks are
    // skipped, deferred or overtaken. It returns a copy because answering can append to `requests`
    // and move its elements.
    QString id(int i) const { return requests.at(static_cast<size_t>(i)).chunkId; }
};

// Member order matters: members are destroyed in reverse, so the subscriptions go first, then the
// session, and only then the engine, log and clock it uses. The callbacks capture this object, so
// a Rig must not be moved.
struct Rig {
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    ScriptedSidecar engine;
    std::vector<StitchedResult> published;
    std::vector<QString> notices;
    std::vector<LanguageMismatchVerdict> verdicts;
    std::vector<ChunkDispatch> dispatches;
    std::vector<ChunkTiming> timings;
    std::unique_ptr<StreamSession> session;
    std::vector<Subscription> subscriptions;
    // Kept equal to the chunk length so that speech(n) and silence(n) feed exactly n chunks. Loose
    // frames fed by hand shift the later boundaries, which is why tests feed them just before
    // stop().
    int chunkFrames = 10;

    // Every chunk is `chunkFrames` frames long (min, hard cap and max alike).
    void start(StreamSessionConfig config, int frames = 10) {
        chunkFrames = frames;
        config.sidecar = engine.analyzer();
        const int ms = frames * kLiveFrameMs;
        // With all three lengths equal, a chunk is cut at an exact frame count: 10 frames of 30 ms
        // give 300 ms. The zero edge leaves offsets at plain multiples of that. A test that brings
        // its own chunker must pass a matching frame count.
        if (!config.chunker) config.chunker = std::make_shared<StreamingChunker>(ms, ms, ms, 0);
        if (config.languageCode.isEmpty()) config.languageCode = "fr-FR";
        config.onDispatch = [this](const ChunkDispatch& d) { dispatches.push_back(d); };
        config.onTiming = [this](const ChunkTiming& t) { timings.push_back(t); };
        config.residentMemory = [] { return std::int64_t{1234}; };
        // The config is moved away here, so the callbacks and defaults have to be set before this
        // line. Listeners are attached straight afterwards, before a frame is fed, so they see the
        // first events.
        session = std::make_unique<StreamSession>(std::move(config), clock, log);
        subscriptions.push_back(
            session->results().listen([this](const StitchedResult& r) { published.push_back(r); }));
        subscriptions.push_back(
            session->audioDrops().listen([this](const QString& n) { notices.push_back(n); }));
        subscriptions.push_back(session->languageMismatch().listen(
            [this](const LanguageMismatchVerdict& v) { verdicts.push_back(v); }));
    }
    void speech(int chunks = 1) {
        for (int i = 0; i < chunks * chunkFrames; ++i) session->feedFrame(speechFrame());
    }
    void silence(int chunks = 1) {
        for (int i = 0; i < chunks * chunkFrames; ++i) session->feedFrame(silentFrame());
    }
    QStringList lastWords() const { return published.empty() ? QStringList() : published.back().words; }
};

// The tight policy for scripted reading: one chunk in flight, and with that slot taken the newest
// chunk waits while an older waiting one is given up. A sent chunk turns stale at 5000 ms.
StreamSessionConfig scriptConfig() {
    StreamSessionConfig config;
    config.scriptMode = true;
    config.maxInFlight = 1;
    config.dropWhenBacklogged = true;
    config.deferLatestWhenBacklogged = true;
    config.staleAfterMs = 5000;
    return config;
}

TEST(StreamSession, NinthChunkQueuesAndAnswersPublishInChunkOrder) {
    Rig rig;
    rig.start({});
    rig.speech(9);
    // With the default settings eight chunks may be in flight, so the ninth is cut and numbered
    // but held back.
    ASSERT_EQ(rig.engine.requests.size(), 8u);
    EXPECT_EQ(rig.session->queuedCount(), 1);
    const QString prefix = rig.session->idPrefix();
    EXPECT_TRUE(prefix.startsWith('c') && prefix.endsWith('_'));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rig.engine.id(i), prefix + QString::number(i));
        EXPECT_EQ(rig.engine.requests[static_cast<size_t>(i)].audioOffsetMs, i * 300);
        // The pending count includes the chunk being sent, so it runs from 1 to 8.
        EXPECT_EQ(rig.dispatches[static_cast<size_t>(i)].pending, i + 1);
    }

    // Answers for 1 and 2 before 0 publish nothing; the first answer frees a slot.
    rig.engine.answer(rig.engine.id(2), "two");
    ASSERT_EQ(rig.engine.requests.size(), 9u);
    EXPECT_EQ(rig.engine.id(8), prefix + "8");
    EXPECT_EQ(rig.engine.requests[8].audioOffsetMs, 2400);  // fixed when it was queued
    rig.engine.answer(rig.engine.id(1), "one");
    EXPECT_TRUE(rig.published.empty());
    rig.engine.answer(rig.engine.id(0), "zero");
    // The answer for chunk 0 closes the gap and releases all three at once. Each settled chunk
    // publishes its own cumulative result, so the last one holds three words and 3 × 300 = 900 ms.
    ASSERT_EQ(rig.published.size(), 3u);
    EXPECT_EQ(rig.published[0].words, QStringList({"zero"}));
    EXPECT_EQ(rig.published[2].words, QStringList({"zero", "one", "two"}));
    EXPECT_EQ(rig.published[2].totalDurationMs, 900);
    // Queued chunks are not counted as pending, so the peak is 8 although nine chunks existed.
    EXPECT_EQ(rig.session->metrics().maxPending(), 8);
}

TEST(StreamSession, ChunkerSkipTakesSequenceAndShiftsOffset) {
    Rig rig;
    rig.start({});
    rig.silence();  // 300 ms without speech: skipped
    rig.speech();
    ASSERT_EQ(rig.engine.requests.size(), 1u);
    const QString prefix = rig.session->idPrefix();
    EXPECT_EQ(rig.engine.id(0), prefix + "1");
    EXPECT_EQ(rig.engine.requests[0].audioOffsetMs, 300);
    ASSERT_EQ(rig.dispatches.size(), 2u);
    // A skipped chunk is still shown to the dispatch observer, with a "_skip" suffix and nothing
    // pending, so the observer can account for every sequence number here.
    EXPECT_EQ(rig.dispatches[0], (ChunkDispatch{prefix + "0_skip", 300, 0, false, 0, true, {}, {}, {}}));
    EXPECT_EQ(rig.timings[0], (ChunkTiming{prefix + "0_skip", 300, 0, ChunkOutcome::skipped}));
    EXPECT_TRUE(rig.published.empty());
    // Skipped audio settles at once and adds its 300 ms, but publishes nothing. Without that time
    // the offsets of later words would drift from the recording.
    EXPECT_EQ(rig.session->stitched().totalDurationMs, 300);

    rig.clock.advance(420);
    rig.engine.answer(rig.engine.id(0), "bonjour");
    ASSERT_EQ(rig.published.size(), 1u);
    EXPECT_EQ(rig.published[0].totalDurationMs, 600);
    // The latency of 420 is exactly the fake clock's advance between sending and answering.
    EXPECT_EQ(rig.timings.back(), (ChunkTiming{prefix + "1", 300, 420, ChunkOutcome::stitched}));
    EXPECT_EQ(rig.session->metrics().skippedDispatches(), 1);
    EXPECT_EQ(rig.session->metrics().sent(), 1);
}

TEST(StreamSession, RequestCarriesSessionSettingsAndDetectionPolicy) {
    Rig rig;
    StreamSessionConfig config;
    config.denoiseLevel = 1;
    config.expectedAsrLanguage = "fr";
    // The edge repeats 90 ms, three frames, of earlier audio in front of a chunk. The checks on
    // offset and payload size below depend on it.
    config.chunker = std::make_shared<StreamingChunker>(1200, 1200, 1200, 90);
    rig.start(config, 40);  // 1200 ms chunks
    std::vector<bool> asked;
    for (int i = 0; i < 11; ++i) {
        rig.speech();
        asked.push_back(rig.engine.requests.back().detectLanguage);
        // Answering each chunk before feeding the next keeps slots free. Otherwise the ninth chunk
        // would be queued and requests.back() would still be the eighth.
        rig.engine.answer(rig.engine.id(i), "oui");
    }
    // 4800 ms is the first ask; 12000 is only 7200 after it, 13200 is 8400 after it.
    EXPECT_EQ(asked,
              (std::vector<bool>{false, false, false, true, false, false, false, false, false, false, true}));
    // The second request is inspected because it is the first with audio before it to use as an
    // edge. The reference lasts only until the next request is appended, so it is not used after
    // the frames below.
    const StreamRequest& r = rig.engine.requests[1];
    EXPECT_EQ(r.op, "analyze");
    EXPECT_EQ(r.edgeMs, 90);
    EXPECT_EQ(r.highPassHz, 80.0);
    EXPECT_EQ(r.denoiseLevel, 1);
    EXPECT_EQ(r.languageCode, "fr-FR");
    EXPECT_EQ(r.audioOffsetMs, 1200 - 90);
    EXPECT_FALSE(r.skipAsr);
    EXPECT_FALSE(r.oneShot);
    EXPECT_FALSE(r.targetText || r.transcriptWindow || r.liveContext || r.targetPronunciations);
    // The decoded payload is a 44-byte WAV header, 3 edge frames and the 40 frames of the chunk
    // itself.
    EXPECT_EQ(QByteArray::fromBase64(*r.audioB64).size(), 44 + 3 * kLiveFrameBytes + 40 * kLiveFrameBytes);
    // Four frames are 120 ms, far short of a chunk, so stop() has to flush them as the final one.
    // That chunk asks for detection although the last request had just done so.
    for (int i = 0; i < 4; ++i) rig.session->feedFrame(speechFrame());
    (void)rig.session->stop();
    EXPECT_TRUE(rig.engine.requests.back().isFinal);
    EXPECT_TRUE(rig.engine.requests.back().detectLanguage);
}

TEST(StreamSession, LanguageMismatchIsPublishedWhileEvidenceHolds) {
    Rig rig;
    StreamSessionConfig config;
    // The padding and capitals show that the expected language is normalised before it is compared
    // with the engine's "fr".
    config.expectedAsrLanguage = " FR ";
    rig.start(config);
    rig.speech(4);
    rig.engine.answer(rig.engine.id(0), "hello",
                      {{"detected_language", "en"}, {"detected_language_prob", 0.9}});
    // A single counted detection is not enough for a verdict, even at probability 0.9.
    EXPECT_TRUE(rig.verdicts.empty());
    rig.engine.answer(rig.engine.id(1), "there",
                      {{"detected_language", "en"}, {"detected_language_prob", "x"}});
    EXPECT_TRUE(rig.verdicts.empty());  // probability 0 is not counted
    rig.engine.answer(rig.engine.id(2), "friend",
                      {{"detected_language", "en"}, {"detected_language_prob", 0.8}});
    ASSERT_EQ(rig.verdicts.size(), 1u);
    // Only the 0.9 and 0.8 answers count, giving n=2. Both say "en", so the share is 1.7 / 1.7 =
    // 1.00.
    EXPECT_EQ(rig.verdicts[0].toString(), "LanguageMismatchVerdict(en, 1.00, n=2)");
    rig.engine.answer(rig.engine.id(3), "bonjour",
                      {{"detected_language", "fr"}, {"detected_language_prob", 0.9}});
    ASSERT_EQ(rig.verdicts.size(), 2u);
    // Shares are weighted by probability: 0.9 + 0.8 for "en" against a total of 2.6 with the
    // French 0.9, about 0.65. That is still enough to publish another verdict.
    EXPECT_EQ(rig.verdicts[1].share, 1.7 / 2.6);

    // Without an expected language there is nothing to mismatch: two strong detections give no
    // verdict, and requests do not ask for detection.
    Rig silent;
    silent.start({});
    silent.speech(2);
    silent.engine.answer(silent.engine.id(0), "a",
                         {{"detected_language", "en"}, {"detected_language_prob", 0.9}});
    silent.engine.answer(silent.engine.id(1), "b",
                         {{"detected_language", "en"}, {"detected_language_prob", 0.9}});
    EXPECT_TRUE(silent.verdicts.empty());
    EXPECT_FALSE(silent.engine.requests[1].detectLanguage);
}

TEST(StreamSession, HallucinatedErroredAndFailedChunksYieldSilentAudio) {
    Rig rig;
    rig.start({});
    rig.speech(4);
    rig.engine.answer(rig.engine.id(0), "Thanks for watching!");
    rig.engine.answer(rig.engine.id(1), "Thank you.");  // not final: kept
    rig.engine.answerError(rig.engine.id(2));
    rig.engine.fail(rig.engine.id(3));
    // Only chunk 1 publishes. The other three settle as silence, so their time shows up in the
    // stitched total but triggers no result: 600 ms at the time of publishing, 1200 ms once all
    // four have settled.
    ASSERT_EQ(rig.published.size(), 1u);
    EXPECT_EQ(rig.published[0].words, QStringList({"Thank", "you."}));
    EXPECT_EQ(rig.published[0].totalDurationMs, 600);
    EXPECT_EQ(rig.session->stitched().totalDurationMs, 1200);
    EXPECT_EQ(rig.session->metrics().outcomeCount("stitched"), 2);
    EXPECT_EQ(rig.session->metrics().outcomeCount("error"), 2);
    EXPECT_EQ(rig.timings[2].outcome, ChunkOutcome::error);
    EXPECT_EQ(toString(rig.timings[3].outcome), "ChunkOutcome.error");
    EXPECT_EQ(toString(rig.timings[0].outcome),
              "ChunkOutcome.stitched");  // a hallucination still counts as answered

    // "thank you" on the final chunk is a closing hallucination.
    rig.session->feedFrame(speechFrame());
    for (int i = 0; i < 4; ++i) rig.session->feedFrame(speechFrame());
    QFuture<StitchedResult> stopped = rig.session->stop();
    ASSERT_TRUE(rig.engine.requests.back().isFinal);
    rig.engine.answer(rig.engine.id(4), "thank you");
    pump();
    ASSERT_TRUE(stopped.isFinished());
    // These are the words kept from chunk 1. The same phrase in the final chunk adds only its
    // duration.
    EXPECT_EQ(stopped.result().words, QStringList({"Thank", "you."}));
    EXPECT_EQ(stopped.result().totalDurationMs, 1350);
}

TEST(StreamSession, ScriptModeDefersNewestChunkAndSkipsTheReplacedOne) {
    Rig rig;
    rig.start(scriptConfig());
    // The first chunk takes the only slot and the second is deferred, which raises one notice. The
    // third then replaces the second, so the skip notice comes before the new deferral notice.
    rig.speech();
    rig.speech();
    EXPECT_EQ(rig.notices,
              std::vector<QString>{"Live transcript is catching up; latest audio will be retried."});
    rig.speech();
    EXPECT_EQ(rig.notices,
              (std::vector<QString>{"Live transcript is catching up; latest audio will be retried.",
                                    "Skipped 300 ms of audio (engine catching up)",
                                    "Live transcript is catching up; latest audio will be retried."}));
    EXPECT_EQ(rig.session->metrics().skippedDispatches(), 1);
    EXPECT_EQ(rig.dispatches.size(), 1u);  // the replaced chunk does not reach the observer
    ASSERT_EQ(rig.engine.requests.size(), 1u);
    EXPECT_TRUE(rig.engine.requests[0].skipAsr);
    const QString prefix = rig.session->idPrefix();

    rig.engine.answer(rig.engine.id(0), "un");
    ASSERT_EQ(rig.engine.requests.size(), 2u);
    // The replaced chunk has used up sequence 1, so the newest keeps number 2 and its offset of 2
    // × 300 ms.
    EXPECT_EQ(rig.engine.id(1), prefix + "2");  // only the newest was sent
    EXPECT_EQ(rig.engine.requests[1].audioOffsetMs, 600);
    rig.engine.answer(rig.engine.id(1), "trois");
    ASSERT_EQ(rig.published.size(), 2u);
    EXPECT_EQ(rig.published[1].words, QStringList({"un", "trois"}));
    // The 900 ms include the 300 ms of the replaced chunk, which is stitched as silence between
    // the two words.
    EXPECT_EQ(rig.published[1].totalDurationMs, 900);

    // A final chunk goes out even with the slot taken.
    rig.speech();
    for (int i = 0; i < 4; ++i) rig.session->feedFrame(speechFrame());
    (void)rig.session->stop();
    ASSERT_EQ(rig.engine.requests.size(), 4u);
    EXPECT_TRUE(rig.engine.requests[3].isFinal);
    // The limit is 1, yet two are in flight: the ordinary fourth chunk and the final one that did
    // not wait for it.
    EXPECT_EQ(rig.session->inFlightCount(), 2);
}

TEST(StreamSession, StaleChunksDropOnlyAfterTheEngineHasAnswered) {
    Rig rig;
    rig.start(scriptConfig());
    rig.speech();
    rig.clock.advance(60'000);
    rig.speech();  // no answer yet: nothing expires, however old
    EXPECT_EQ(rig.notices.size(), 1u);
    rig.engine.answer(rig.engine.id(0), "un");
    ASSERT_EQ(rig.engine.requests.size(), 2u);  // the deferred one
    // The deferred chunk was sent when the first answer arrived, so its age is now exactly 5000
    // ms. The limit is inclusive, and the check runs when the next chunk is cut.
    rig.clock.advance(5'000);
    rig.speech();
    ASSERT_GE(rig.notices.size(), 2u);
    EXPECT_EQ(rig.notices[1], "Dropped 300 ms of stale audio (engine latency 5000 ms)");
    // It still holds the slot until its answer comes; its late error changes nothing.
    EXPECT_EQ(rig.session->inFlightCount(), 1);
    EXPECT_TRUE(rig.session->hasDeferred());
    const std::size_t publishedBefore = rig.published.size();
    rig.engine.answerError(rig.engine.id(1));
    // The chunk was settled as dropped when it expired. Its late answer only frees the slot, which
    // lets the deferred third chunk go out, and is not counted as an error as well.
    EXPECT_EQ(rig.timings.back().outcome, ChunkOutcome::dropped);
    EXPECT_EQ(rig.published.size(), publishedBefore);
    EXPECT_EQ(rig.session->metrics().outcomeCount("error"), 0);
    ASSERT_EQ(rig.engine.requests.size(), 3u);
    rig.engine.answer(rig.engine.id(2), "trois");
    EXPECT_EQ(rig.lastWords(), QStringList({"un", "trois"}));
    // The dropped chunk still takes up its 300 ms between the two words.
    EXPECT_EQ(rig.published.back().totalDurationMs, 900);
}

TEST(StreamSession, StopWithoutAudioReturnsAtOnceWithMetrics) {
    Rig rig;
    rig.start({});
    QFuture<StitchedResult> stopped = rig.session->stop();
    ASSERT_TRUE(stopped.isFinished());
    ASSERT_TRUE(stopped.result().liveAnalysisMetrics);
    EXPECT_EQ((*stopped.result().liveAnalysisMetrics)["session"], rig.session->idPrefix().toStdString());
    const CaptureLogEntry entry = rig.log.snapshot().first();
    EXPECT_EQ(entry.event, "live.analysis");
    ASSERT_EQ(entry.data.size(), 1);
    EXPECT_EQ(entry.data[0].first, "json");
    // The log entry carries the metrics as one JSON string, so it has to be parsed before a field
    // can be checked.
    EXPECT_EQ(nlohmann::json::parse(entry.data[0].second.toString().toStdString())["policy"],
              "bounded-native-v1");
    // Stopped: frames are ignored and a second stop returns at once.
    rig.speech();
    EXPECT_TRUE(rig.engine.requests.empty());
    EXPECT_TRUE(rig.session->stop().isFinished());
}

TEST(StreamSession, StopWaitsForOutstandingAnswersInOrder) {
    Rig rig;
    rig.start({});
    rig.speech(9);
    // Five frames make a 150 ms final chunk with sequence 9. It overtakes the queued chunk, so
    // requests[8] holds sequence 9 and requests[9] will hold sequence 8.
    for (int i = 0; i < 5; ++i) rig.session->feedFrame(speechFrame());
    QFuture<StitchedResult> stopped = rig.session->stop();
    EXPECT_EQ(rig.engine.requests.size(), 9u);  // the final chunk goes out at once
    EXPECT_TRUE(rig.engine.requests.back().isFinal);
    // Answers run backwards from the final chunk, leaving out the first. Everything later is then
    // held behind chunk 0, and stop() cannot finish.
    for (int i = 8; i >= 1; --i) rig.engine.answer(rig.engine.id(i), QStringLiteral("w%1").arg(i));
    EXPECT_FALSE(stopped.isFinished());
    ASSERT_EQ(rig.engine.requests.size(), 10u);  // the queued ninth chunk
    rig.engine.answer(rig.engine.id(9), "w9");
    rig.engine.answer(rig.engine.id(0), "w0");
    pump();
    ASSERT_TRUE(stopped.isFinished());
    const StitchedResult result = stopped.result();
    // Chunk order, not answer order: the ninth chunk (sequence 8) comes before the final one.
    EXPECT_EQ(result.words, QStringList({"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w9", "w8"}));
    EXPECT_EQ(result.totalDurationMs, 9 * 300 + 150);
    EXPECT_EQ((*result.liveAnalysisMetrics)["sent"], 10);
    EXPECT_EQ((*result.liveAnalysisMetrics)["outcomes"]["stitched"], 10);
}

TEST(StreamSession, StopWithDeadlineAbandonsUnansweredChunks) {
    Rig rig;
    rig.start(scriptConfig());
    rig.speech();
    rig.speech();  // deferred
    for (int i = 0; i < 4; ++i) rig.session->feedFrame(speechFrame());
    QFuture<StitchedResult> stopped = rig.session->stop(8'000);
    ASSERT_EQ(rig.engine.requests.size(), 2u);  // the first and the final chunk
    // One millisecond before the deadline stop() is still waiting, and at exactly 8000 ms it gives
    // up. The pump after each step lets the timer's result arrive.
    rig.clock.advance(7'999);
    pump();
    EXPECT_FALSE(stopped.isFinished());
    rig.clock.advance(1);
    pump();
    ASSERT_TRUE(stopped.isFinished());
    // Three chunks are unanswered, but only two are reported as abandoned. The 120 ms one is the
    // final chunk. The total below still covers all three, the deferred one included, so no time
    // is lost.
    EXPECT_EQ(std::count_if(rig.notices.begin(), rig.notices.end(),
                            [](const QString& n) { return n.startsWith("Abandoned"); }),
              2);
    EXPECT_NE(std::find(rig.notices.begin(), rig.notices.end(),
                        QString("Abandoned 120 ms of audio at stop (engine never answered)")),
              rig.notices.end());
    EXPECT_EQ(stopped.result().totalDurationMs, 300 + 300 + 120);
    EXPECT_FALSE(rig.session->hasDeferred());
    // Late answers change nothing.
    rig.engine.answer(rig.engine.id(0), "tard");
    EXPECT_TRUE(rig.published.empty());
    // A late answer frees no slot for new work: after the deadline nothing is sent or published.
    EXPECT_EQ(rig.engine.requests.size(), 2u);
}

TEST(StreamSession, CloseClearsDeferredChunkSoNothingIsSentAfterIt) {
    Rig rig;
    rig.start(scriptConfig());
    rig.speech();
    rig.speech();
    ASSERT_TRUE(rig.session->hasDeferred());
    QFuture<void> closed = rig.session->close();
    // close() does not wait for the chunk in flight, unlike stop() without a deadline.
    ASSERT_TRUE(closed.isFinished());
    EXPECT_FALSE(rig.session->hasDeferred());
    rig.engine.answer(rig.engine.id(0), "un");
    EXPECT_EQ(rig.engine.requests.size(), 1u);
    EXPECT_TRUE(rig.published.empty());
    EXPECT_EQ(rig.session->stitched().words, QStringList({"un"}));  // still stitched
    // 300 ms come from the answered chunk and 300 ms from the cleared deferred one, which counts
    // as silence.
    EXPECT_EQ(rig.session->stitched().totalDurationMs, 600);
    rig.speech();
    EXPECT_EQ(rig.engine.requests.size(), 1u);
    EXPECT_TRUE(rig.session->stop().isFinished());

    Rig queued;
    queued.start({});
    queued.speech(10);
    EXPECT_EQ(queued.session->queuedCount(), 2);
    (void)queued.session->close();
    for (int i = 0; i < 8; ++i) queued.engine.answer(queued.engine.id(i), "x");
    EXPECT_EQ(queued.engine.requests.size(), 8u);
    // The two queued chunks are given up at close but keep their time: 10 × 300 ms, although only
    // eight were sent.
    EXPECT_EQ(queued.session->stitched().totalDurationMs, 3000);
}

TEST(StreamSession, ScriptWindowScoredStartAndCursor) {
    Rig rig;
    StreamSessionConfig config = scriptConfig();
    // The window ignores the stitched result, so each chunk gets the same words 10 to 26.
    config.targetWindowFor = [](const StitchedResult&) {
        return std::optional<StreamTargetWindow>(StreamTargetWindow{"a b c", {}, 10, 26});
    };
    config.seedScriptCursor = 12;
    rig.start(config, 60);  // 1800 ms chunks
    rig.speech();
    ASSERT_EQ(rig.engine.requests.size(), 1u);
    const StreamRequest& r = rig.engine.requests[0];
    // The scored start is relative to the window: the seeded cursor 12 minus the window start 10.
    EXPECT_EQ(r.targetScoredStartWord, 2);
    EXPECT_EQ(r.targetText, "a b c");
    EXPECT_EQ(r.transcriptWindow, "a b c");
    EXPECT_EQ(*r.liveContext,
              (nlohmann::json{{"session", rig.session->idPrefix().toStdString()}, {"window_start", 10}}));
    // Counted from the window bounds, 26 - 10, and not from the three words in its text.
    EXPECT_EQ(rig.dispatches[0].targetWords, 16);
    rig.engine.answer(
        rig.engine.id(0), "a b",
        {{"script_words_reached", 9}, {"script_confidence", 0.2}, {"script_actual_phone_count", 8}});
    // The engine counts words from the start of the window, so 9 reached words mean 10 + 9 = 19.
    EXPECT_EQ(rig.session->scriptCursor(), 19);  // candidate 19 under the cap 12 + 9 + 3
    EXPECT_EQ(rig.published.back().scriptCursor, 19);
    EXPECT_EQ(rig.published.back().scriptCursorConfidence, 0.2);

    // Low confidence: 3 phones leave the streak alone, two chunks with 5 lose tracking.
    const std::pair<int, bool> steps[] = {{5, false}, {3, false}, {5, true}};
    int answered = 1;
    for (const auto& [phones, lost] : steps) {
        rig.speech();
        rig.engine.answer(
            rig.engine.id(answered++), "x",
            {{"script_words_reached", 0}, {"script_confidence", 0.1}, {"script_actual_phone_count", phones}});
        EXPECT_EQ(rig.session->scriptTrackingLost(), lost) << phones;
        EXPECT_EQ(rig.published.back().scriptTrackingLost, lost);
    }
    // Zero words reached would put the reader back at the window start, 10, but the cursor keeps
    // its highest value.
    EXPECT_EQ(rig.session->scriptCursor(), 19);  // never moves back
}

TEST(BuildTakeStreamSession, ScriptPolicyWindowAndDiagnosticLog) {
    ModelConfig config;
    config.phoneme.chunkMinMs = 300;
    config.phoneme.chunkHardCapMs = 300;
    config.phoneme.chunkMaxMs = 300;
    // The active model config is global state. The builder takes its chunk lengths from it, so it
    // must be set before the session is built, and it is cleared at the end so later tests do not
    // inherit it.
    ModelConfig::setActive(config);
    FakeClock clock;
    CaptureLog log([] { return std::int64_t{0}; });
    ScriptedSidecar engine;
    int elapsedCalls = 0;
    QStringList words;
    for (int i = 0; i < 30; ++i) words << QStringLiteral("w%1").arg(i);
    const Script script("s1", words.join(' '), "Title");
    TakeStreamOptions options;
    options.seedScriptCursor = 8;
    std::unique_ptr<StreamSession> session = buildTakeStreamSession(
        2, [&] { return std::int64_t{++elapsedCalls}; }, "en-US", script, engine.analyzer(), options, clock,
        log);
    std::vector<QString> notices;
    Subscription listening = session->audioDrops().listen([&](const QString& n) { notices.push_back(n); });
    // This cuts two speech chunks and one silent one. The first is sent, the second deferred, and
    // the third skipped by the chunker without replacing the deferred one.
    for (int i = 0; i < 20; ++i) session->feedFrame(speechFrame());
    for (int i = 0; i < 10; ++i) session->feedFrame(silentFrame());

    ASSERT_EQ(engine.requests.size(), 1u);  // one in flight, the next deferred
    EXPECT_EQ(notices.size(), 1u);
    // The elapsed-time callback ran once for three chunks, so neither deferring nor skipping reads
    // it.
    EXPECT_EQ(elapsedCalls, 1);
    const StreamRequest& r = engine.requests[0];
    EXPECT_TRUE(r.skipAsr);
    EXPECT_EQ(r.highPassHz, 80.0);
    // The result holds no cursor yet, so the heard words (none) place the window.
    EXPECT_EQ(r.targetText, words.mid(0, 10).join(' '));
    // The seeded cursor 8 is measured from a window that starts at 0. The seed moves the scored
    // start but not the window itself.
    EXPECT_EQ(r.targetScoredStartWord, 8);
    const QString prefix = session->idPrefix();
    QList<CaptureLogEntry> entries = log.snapshot();
    ASSERT_GE(entries.size(), 3);
    // The snapshot lists the newest entry first: the skip of chunk 2 comes before the sending of
    // chunk 0, and the skip's outcome was logged before its dispatch.
    EXPECT_EQ(entries[1].event, "engine.chunk.skipped");
    EXPECT_EQ(entries[0].event, "engine.chunk.skipped_dispatch");
    EXPECT_EQ(entries[0].data, (CaptureLogData{{"id", prefix + "2_skip"},
                                               {"audio_ms", 300},
                                               {"seq", 2},
                                               {"final", false},
                                               {"pending", 1},
                                               {"skipped_before_dispatch", true}}));
    EXPECT_EQ(entries[2].event, "engine.chunk.sent");
    EXPECT_EQ(entries[2].data, (CaptureLogData{{"id", prefix + "0"},
                                               {"audio_ms", 300},
                                               {"seq", 0},
                                               {"final", false},
                                               {"pending", 1},
                                               {"target_start", 0},
                                               {"target_end", 10},
                                               {"target_words", 10}}));
    clock.advance(250);
    engine.answer(engine.id(0), "w0 w1");
    entries = log.snapshot();
    const auto stitched = std::find_if(entries.begin(), entries.end(), [](const CaptureLogEntry& e) {
        return e.event == "engine.chunk.stitched";
    });
    ASSERT_NE(stitched, entries.end());
    EXPECT_EQ(stitched->data,
              (CaptureLogData{{"id", prefix + "0"}, {"audio_ms", 300}, {"latency_ms", qint64{250}}}));
    ASSERT_EQ(engine.requests.size(), 2u);
    // The deferred speech chunk survived the silent chunk that followed it and goes out once the
    // slot is free.
    EXPECT_EQ(engine.id(1), prefix + "1");
    ModelConfig::setActive(std::nullopt);
}

TEST(ScriptTargetWindow, WindowTable) {
    QStringList script;
    for (int i = 0; i < 40; ++i) script << QStringLiteral("s%1").arg(i);
    const QStringList pron39 = script.mid(0, 39);
    struct Case {
        std::optional<int> cursor;
        int start, end;
    };
    // The window runs from 6 words before the cursor to 10 after it, clamped to the script. Cursor
    // 3 gives 0 to 13, and 38 gives 32 to 40. The cursor itself is clamped first: -4 counts as 0,
    // and 99 as 40, which gives 34 to 40.
    for (const Case& c : {Case{3, 0, 13}, Case{38, 32, 40}, Case{-4, 0, 10}, Case{99, 34, 40}}) {
        const auto w = scriptTargetWindow(c.cursor, {}, script, script);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->start, c.start);
        EXPECT_EQ(w->end, c.end);
        EXPECT_EQ(w->text, script.mid(c.start, c.end - c.start).join(' '));
        EXPECT_EQ(w->pronunciations, script.mid(c.start, c.end - c.start));
    }
    // Pronunciations are matched to words by position, so a list of 39 for 40 words cannot be
    // lined up and is left out. The window itself is still returned.
    EXPECT_TRUE(scriptTargetWindow(3, {}, pron39, script)->pronunciations.isEmpty());
    // An empty script has no window at all, whatever the cursor says.
    EXPECT_FALSE(scriptTargetWindow(3, {}, {}, {}));
    // Without a cursor the heard words place the reader.
    const auto rolling =
        scriptTargetWindow(std::nullopt, {"S0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"}, {}, script);
    // Eight heard words put the reader at 8, and the same reach of 6 back and 10 ahead gives 2 to
    // 18.
    EXPECT_EQ(rolling->start, 2);
    EXPECT_EQ(rolling->end, 18);
}

}  // namespace
}  // namespace tarvello::app
