#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../db/tests/db_test_support.hpp"
#include "channels/local_messenger.hpp"
#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

const QDateTime kRefineStart = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);

StitchedResult liveWords(const QStringList& words) {
    StitchedResult r;
    r.words = words;
    r.transcript = words.join(' ');
    r.overallScore = 40;
    for (int i = 0; i < words.size(); ++i)
        r.accentMarkers.append(AccentMarker{i, words[i].toStdString(), "x", "y", 1});
    return r;
}

AnalyzeResponse wholeTake(const QString& text, int score = 88) {
    AnalyzeResponse r;
    r.transcript.text = text;
    r.utteranceGop = json{{"utterance_score_0_100", score}};
    r.accentMarkers = {AccentMarker{0, "one", "wan", "wʌn", 4}};
    r.preprocessingVersion = QStringLiteral("pp-1");
    return r;
}

// Answers every analysis with `response`, or holds it until `release` when `hold` is set.
struct FakeEngine {
    AnalyzeResponse response;
    bool fail = false;
    bool hold = false;
    bool drop = false;  // the call's promise goes away unfulfilled, as a torn-down client's does
    std::vector<std::pair<QString, AnalyzeOptions>> calls;
    std::vector<Completer<AnalyzeResponse>> held;

    EngineAnalyze client() {
        return [this](const QString& wav, const AnalyzeOptions& o) {
            calls.emplace_back(wav, o);
            Completer<AnalyzeResponse> c;
            if (drop) return Completer<AnalyzeResponse>().future();
            if (hold) {
                held.push_back(c);
            } else if (fail) {
                c.fail(std::runtime_error("engine gone"));
            } else {
                c.complete(response);
            }
            return c.future();
        };
    }
    // A completion can run the next queued refinement at once, which calls the engine
    // again: the held calls are taken out before any is completed.
    void release() {
        std::vector<Completer<AnalyzeResponse>> now;
        now.swap(held);
        for (auto& c : now) c.complete(response);
    }
};

class CaptureRefinerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-refiner-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        db_ = await(AppDatabase::openAt(dir_->filePath(AppDatabase::fileName())));
        writerEnv_.capturesDir = [this](bool) {
            QDir().mkpath(dir_->filePath("captures"));
            return QtFuture::makeReadyFuture(dir_->filePath("captures"));
        };
        writerEnv_.openLibrary = [this] { return ErrorLibrary::openOn(db_, {}); };
        env_.openLibrary = [this] {
            ++opened_;
            return ErrorLibrary::openOn(db_, {});
        };
        env_.summariseTake = [](const QString&, const QString& transcript, double) {
            return QtFuture::makeReadyFuture(QStringLiteral("About: ") + transcript.left(10));
        };
        env_.log = &log_;
        env_.events = &events_;
        env_.deferPollInterval = milliseconds(5);
    }
    void TearDown() override {
        db_.reset();
        await(AppDatabase::closeAllShared());
    }

    Capture written(const StitchedResult& live, int seconds = 2,
                    const PersistedCaptureContext& context = englishContext()) {
        QList<QByteArray> pcm{QByteArray(seconds * 32000, '\0')};
        return *await(CaptureWriter(writerEnv_)
                          .persist(pcm, context, milliseconds(seconds * 1000), live, kRefineStart,
                                   QStringLiteral("Live title")));
    }
    static PersistedCaptureContext englishContext() {
        PersistedCaptureContext c;
        c.workspaceId = "en-us";
        c.l2Code = "en-US";
        return c;
    }
    std::int64_t scalar(const std::string& sql) {
        return await(db_->run<std::int64_t>(
            [sql](Connection& c) { return std::get<std::int64_t>(c.select(sql).at(0).values().at(0)); }));
    }
    std::optional<Capture> stored(const Capture& c) { return await(db_->capturesDao().captureById(*c.id)); }
    QStringList events() const {
        QStringList names;
        for (const CaptureLogEntry& e : log_.snapshot()) names.prepend(e.event);
        return names;
    }
    std::optional<CaptureLogEntry> entry(const QString& name) const {
        for (const CaptureLogEntry& e : log_.snapshot())
            if (e.event == name) return e;
        return std::nullopt;
    }
    RefineOptions options(FakeEngine& engine) {
        RefineOptions o;
        o.client = engine.client();
        return o;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDatabase> db_;
    CaptureWriterEnvironment writerEnv_;
    CaptureRefinerEnvironment env_;
    CaptureLog log_{[] { return std::int64_t(0); }};
    LibraryEvents events_;
    int opened_ = 0;
};

TEST_F(CaptureRefinerTest, ATakeIsRewrittenFromItsWholeTakeAnalysis) {
    const Capture take = written(StitchedResult{});  // audio, no live words
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one two three thank you for watching"));
    const std::int64_t revision = events_.libraryRevision.value();

    const std::optional<Capture> refined = await(CaptureRefiner(env_).refine(take, options(engine)));
    ASSERT_TRUE(refined);

    // One engine call on the take's own file (free speech without a script).
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].first.toStdString(), *take.audioPath);
    EXPECT_TRUE(engine.calls[0].second.preferRecognized);
    EXPECT_EQ(engine.calls[0].second.languageCode, QStringLiteral("en-US"));
    EXPECT_FALSE(engine.calls[0].second.highPassHz);

    // The stored take: refined score, analysis without the made-up tail, new title, new entries.
    EXPECT_EQ(stored(take), refined);
    EXPECT_EQ(refined->score, 88);
    EXPECT_EQ(refined->title, "About: one two th");
    const json analysis = json::parse(refined->transcriptJson);
    EXPECT_EQ(analysis["refined"], true);
    EXPECT_EQ(analysis["words"].size(), 3u);
    EXPECT_EQ(analysis["engine_debug"]["preprocessing_version"], "pp-1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences WHERE word_index >= 0"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE severity = 'high'"), 1);
    EXPECT_EQ(events_.libraryRevision.value(), revision + 1);
    EXPECT_TRUE(events_.refiningCaptures.value().isEmpty());
    EXPECT_TRUE(events_.refineWasAttemptedThisSession(*take.id));
    EXPECT_EQ(opened_, 1);

    EXPECT_EQ(events(),
              (QStringList{"capture.refine.queued", "capture.refine.start", "capture.refine.analyze.start",
                           "capture.refine.analyze.done", "capture.refine.hallucination-trimmed",
                           "capture.refine.done", "capture.refine.finish"}));
    EXPECT_EQ(entry("capture.refine.done")->data.last().first, QStringLiteral("title"));
}

// The practice attempts that scored a take keep the number its review shows: a refinement given
// the learner's review tolerance rewrites them, with the take, to the new review's number (its
// words' median here, 80, not the utterance score 88); other takes' attempts stay, and without
// the tolerance nothing but the take changes.
TEST_F(CaptureRefinerTest, TheTakesAttemptsFollowItsRefinedReview) {
    env_.payloadReader = [](const nlohmann::ordered_json& payload, std::optional<int>, const QString&,
                            FeedbackTolerance tolerance) {
        DetailTranscript t;
        if (payload.value("refined", false) && tolerance == FeedbackTolerance::strict)
            t.wordScores = {70, 80, 90};
        return t;
    };
    for (const bool withTolerance : {false, true}) {
        SCOPED_TRACE(withTolerance);
        const Capture take = written(liveWords({"one", "two", "three"}));
        const Capture other = written(liveWords({"four"}));
        auto library = await(ErrorLibrary::openOn(db_, {}));
        const std::int64_t session = await(library->startExerciseSession(
            {.kind = "read_passage", .l2Code = std::string("en-US"), .startedAt = kRefineStart}));
        for (const Capture& c : {take, other})
            await(library->recordExerciseAttempt({.sessionId = session,
                                                  .startedAt = kRefineStart,
                                                  .status = "completed",
                                                  .score = 40,
                                                  .payload = JsonObject{{"capture_id", *c.id}}}));
        FakeEngine engine;
        engine.response = wholeTake(QStringLiteral("one two three"));
        RefineOptions o = options(engine);
        if (withTolerance) o.reviewTolerance = FeedbackTolerance::strict;
        ASSERT_TRUE(await(CaptureRefiner(env_).refine(take, o)));
        std::map<std::int64_t, std::optional<std::int64_t>> scores;
        for (const ExerciseAttemptRow& a : await(library->queryExerciseAttempts(session)))
            scores[a.payload->at("capture_id").get<std::int64_t>()] = a.score;
        EXPECT_EQ(scores[*take.id], withTolerance ? 80 : 40);
        EXPECT_EQ(scores[*other.id], 40);
        // The take itself shows that number too, wherever its stored score is read.
        EXPECT_EQ(stored(take)->score, withTolerance ? 80 : 88);
        await(library->close());
    }
}

// A refined take's rows carry the stamp of the voice that phonemised them, so the next library
// open finds nothing stale and asks the engine for nothing.
TEST_F(CaptureRefinerTest, RefinedRowsAreStampedAndTheNextOpenReKeysNothing) {
    struct Case {
        const char* name;
        std::string token;  // apart, so the entries do not merge with the other case's
        std::optional<json> phonemeDebug;
        std::optional<QString> registryVoice;
    };
    const Case cases[] = {
        {"voice from the analysis", "one", json{{"espeak_voice", "en-us"}}, std::nullopt},
        {"voice from the language registry", "two", std::nullopt, QStringLiteral("en-us")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Capture take = written(StitchedResult{});
        FakeEngine engine;
        engine.response = wholeTake(QStringLiteral("one two three"));
        engine.response.phonemeDebug = c.phonemeDebug;
        engine.response.accentMarkers = {AccentMarker{0, c.token, "wan", "wʌn", 4}};
        env_.espeakVoice = [&c](const QString&) { return c.registryVoice; };
        ASSERT_TRUE(await(CaptureRefiner(env_).refine(take, options(engine))));

        const std::string id = std::to_string(*take.id);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE capture_id = " + id +
                         " AND kind = 'accent' AND target_notation_stamp = 'en-us|learner-notation.v2'"),
                  1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences WHERE capture_id = " + id +
                         " AND (target_notation_stamp IS NOT 'en-us|learner-notation.v2')"),
                  0);

        int phonemized = 0;
        NotationServices services;
        services.currentStamp = [](const std::string&) {
            return std::optional<std::string>("en-us|learner-notation.v2");
        };
        services.phonemize = [&phonemized](const std::string&, const std::string&) {
            ++phonemized;
            return QtFuture::makeReadyFuture(std::vector<std::string>{"x"});
        };
        services.log = &log_;
        EXPECT_EQ(await(await(ErrorLibrary::openOn(db_, services))->notationCheck()), RekeyReport{});
        EXPECT_EQ(phonemized, 0);
        EXPECT_FALSE(entry("library.target_ipa_rekey"));
    }
}

TEST_F(CaptureRefinerTest, TakesLongerThanThreeMinutesAreNotRefined) {
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one"));
    Capture take = written(liveWords({"one"}));
    take.durationS = 180.5;
    EXPECT_EQ(await(CaptureRefiner(env_).refine(take, options(engine))), take);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(events_.refineWasAttemptedThisSession(*take.id));
    EXPECT_EQ(events(), QStringList{"capture.refine.skipped-too-long"});

    take.durationS = 180.0;
    EXPECT_TRUE(await(CaptureRefiner(env_).refine(take, options(engine))));
    EXPECT_EQ(engine.calls.size(), 1u);
}

TEST_F(CaptureRefinerTest, ALowYieldAnalysisIsRejectedAndNothingIsWritten) {
    const Capture take = written(liveWords({"a", "b", "c", "d", "e", "f", "g", "h"}));
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("a b c"));
    EXPECT_EQ(await(CaptureRefiner(env_).refine(take, options(engine))), take);
    EXPECT_EQ(stored(take), take);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries"), 8);
    EXPECT_TRUE(entry("capture.refine.rejected-low-yield"));
    EXPECT_EQ(opened_, 0);

    engine.response = wholeTake(QStringLiteral("a b c d"));
    EXPECT_NE(await(CaptureRefiner(env_).refine(take, options(engine))), take);
}

TEST_F(CaptureRefinerTest, NothingIsRefinedWithoutAudioOrEngine) {
    FakeEngine engine;
    engine.fail = true;
    const Capture take = written(liveWords({"one"}));
    EXPECT_FALSE(await(CaptureRefiner(env_).refine(take, options(engine))));
    EXPECT_EQ(stored(take), take);
    EXPECT_EQ(entry("capture.refine.failed")->data.last().second.toString(), QStringLiteral("engine gone"));

    EXPECT_FALSE(await(CaptureRefiner(env_).refine(take, RefineOptions{})));  // no client at all
    Capture silent = take;
    silent.audioPath = dir_->filePath("captures/missing.wav").toStdString();
    const std::size_t calls = engine.calls.size();
    EXPECT_FALSE(await(CaptureRefiner(env_).refine(silent, options(engine))));
    EXPECT_EQ(engine.calls.size(), calls);
}

// The learner deletes the take while its refinement waits: it stays deleted, its entries too.
TEST_F(CaptureRefinerTest, ATakeDeletedWhileWaitingStaysDeleted) {
    const Capture take = written(liveWords({"one", "two"}));
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one two"));
    RefineOptions o = options(engine);
    int polls = 0;
    o.deferWhile = [&] {
        if (++polls == 2) await(db_->capturesDao().deleteCapture(take));
        return polls < 3;
    };
    const std::int64_t revision = events_.libraryRevision.value();
    EXPECT_FALSE(await(CaptureRefiner(env_).refine(take, o)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE deleted_at IS NULL"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE deleted_at IS NULL"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences WHERE deleted_at IS NULL"), 0);
    EXPECT_EQ(events_.libraryRevision.value(), revision);
    EXPECT_TRUE(entry("capture.refine.defer.done"));
    EXPECT_FALSE(entry("capture.refine.done"));
}

// A failure after the old entries went but before the new ones are in keeps the old ones.
TEST_F(CaptureRefinerTest, AFailedRewriteKeepsTheOldAnalysisAndEntries) {
    const Capture take = written(liveWords({"one", "two"}));
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "CREATE TRIGGER refuse_entries BEFORE INSERT ON error_entries "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one two"));
    EXPECT_ANY_THROW(await(CaptureRefiner(env_).refine(take, options(engine))));
    EXPECT_EQ(stored(take), take);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE severity = 'low'"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries"), 2);
    EXPECT_TRUE(events_.refiningCaptures.value().isEmpty());
    EXPECT_TRUE(entry("capture.refine.finish"));

    // The queue goes on with the next one.
    await(db_->run<void>([](Connection& c) { c.execute("DROP TRIGGER refuse_entries"); }));
    EXPECT_TRUE(await(CaptureRefiner(env_).refine(take, options(engine))));
}

TEST_F(CaptureRefinerTest, RefinementsRunOneAtATimeInOrder) {
    const Capture first = written(liveWords({"one"}));
    Capture second = first;
    FakeEngine engine;
    engine.hold = true;
    engine.response = wholeTake(QStringLiteral("one"));
    const CaptureRefiner refiner(env_);
    QFuture<std::optional<Capture>> a = refiner.refine(first, options(engine));
    QFuture<std::optional<Capture>> b = refiner.refine(second, options(engine));
    for (int i = 0; i < 40; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(engine.calls.size(), 1u);  // the second waits for the first
    engine.release();
    while (engine.calls.size() < 2 && !b.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(a.isFinished());
    EXPECT_EQ(engine.calls.size(), 2u);
    engine.release();
    EXPECT_TRUE(await(b));
}

TEST_F(CaptureRefinerTest, ADroppedEngineCallEndsItsStepAndLaterTakesAreStillRefined) {
    const Capture take = written(liveWords({"one"}));
    FakeEngine gone;
    gone.drop = true;
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one"));
    const CaptureRefiner refiner(env_);
    QFuture<std::optional<Capture>> dropped = refiner.refine(take, options(gone));
    QFuture<std::optional<Capture>> next = refiner.refine(take, options(engine));
    EXPECT_THROW(await(dropped), std::runtime_error);
    EXPECT_TRUE(await(next));
    EXPECT_EQ(engine.calls.size(), 1u);
}

TEST_F(CaptureRefinerTest, AScriptTakeIsAnalysedAgainstItsCoveredScriptFromATrimmedCopy) {
    PersistedCaptureContext script = englishContext();
    script.captureMode = CaptureMode::scriptReading;
    script.sourceMode = "script-1";
    script.expectedText = "one two three four five six seven eight nine ten eleven twelve";
    // Half a second of tone, then silence: the copy loses the silence beyond 15 % of the take.
    QByteArray pcm;
    for (int i = 0; i < 16000 * 4; ++i) {
        const qint16 v = i < 8000 * 7 ? qint16((i / 8) % 2 ? 8000 : -8000) : 0;
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    const Capture take = *await(
        CaptureWriter(writerEnv_)
            .persist({pcm}, script, milliseconds(4000), liveWords({"one", "two"}), kRefineStart, "Script"));
    FakeEngine engine;
    engine.response = wholeTake(QStringLiteral("one two"));
    RefineOptions o = options(engine);
    o.denoiseLevel = 1;
    const auto refined = await(CaptureRefiner(env_).refine(take, o));
    ASSERT_TRUE(refined);
    ASSERT_EQ(engine.calls.size(), 1u);
    const auto& [wav, opts] = engine.calls[0];
    EXPECT_TRUE(QFileInfo(wav).fileName().startsWith("_refine-trim-")) << wav.toStdString();
    EXPECT_FALSE(QFileInfo::exists(wav));  // deleted after the call
    EXPECT_EQ(opts.targetScriptId, QStringLiteral("script-1"));
    EXPECT_EQ(opts.highPassHz, 80.0);
    ASSERT_TRUE(opts.targetText);
    EXPECT_TRUE(opts.targetText->startsWith("one two"));
    EXPECT_TRUE(entry("capture.refine.tail-trimmed"));
    EXPECT_EQ(refined->title, "Script");  // the live take had words: the title stays
    EXPECT_EQ(json::parse(refined->transcriptJson)["original_expected_text"], *script.expectedText);
}

}  // namespace
}  // namespace tarvello::app::testing
