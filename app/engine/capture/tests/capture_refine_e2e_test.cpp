// A saved take refined end to end: the capture writer stores it in a real learner database
// file, the refiner sends its WAV as a one-shot analysis over the real channel layer and host
// handler to the real `engined`, whose recogniser stand-ins hear "hello world", and the take is
// rewritten in the file.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "services/own_texts/take_titles.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

template <class T>
bool spinUntilDone(const QFuture<T>& f) {
    return e2e::settle(f, 120'000);
}

TEST(CaptureRefineEndToEnd, AWrittenTakeIsRefinedByTheRealEngine) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    QTemporaryDir dir;
    const QString spoken = dir.filePath("speech.wav");
    ASSERT_EQ(e2e::writeSpeechWav(spoken, "Hello world, how are you today?"), 0);
    // espeak-ng's WAV data as the take's PCM; the rate does not matter to the stand-ins.
    const QByteArray pcm = e2e::wavData(spoken);
    ASSERT_GT(pcm.size(), 16000);

    // The take as the capture screen stores it: audio, no words heard live.
    std::shared_ptr<AppDatabase> db;
    {
        QFuture<std::shared_ptr<AppDatabase>> opening =
            AppDatabase::openAt(dir.filePath(AppDatabase::fileName()));
        ASSERT_TRUE(spinUntilDone(opening));
        db = opening.result();
    }
    CaptureWriterEnvironment writerEnv;
    writerEnv.capturesDir = [&](bool) {
        QDir().mkpath(dir.filePath("captures"));
        return QtFuture::makeReadyFuture(dir.filePath("captures"));
    };
    writerEnv.openLibrary = [&] { return ErrorLibrary::openOn(db, {}); };
    PersistedCaptureContext context;
    context.workspaceId = "en-us";
    context.l2Code = "en-US";
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
    QFuture<std::optional<Capture>> persisting = CaptureWriter(writerEnv).persist(
        {pcm}, context, std::chrono::milliseconds(3000), StitchedResult{}, start, QStringLiteral("Untitled"));
    ASSERT_TRUE(spinUntilDone(persisting));
    ASSERT_FALSE(failureOf(persisting)) << errorText(failureOf(persisting)).toStdString();
    const Capture take = *persisting.result();

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);

    CaptureLog log([] { return std::int64_t{0}; });
    LibraryEvents events;
    CaptureRefinerEnvironment env;
    env.openLibrary = [&] { return ErrorLibrary::openOn(db, {}); };
    env.summariseTake = [](const QString&, const QString& transcript, double seconds) {
        return QtFuture::makeReadyFuture(summariseTake(60, transcript, seconds));
    };
    env.log = &log;
    env.events = &events;
    RefineOptions options;
    options.client = analyzeWith(bridge.client);
    QFuture<std::optional<Capture>> refining = CaptureRefiner(env).refine(take, options);
    ASSERT_TRUE(spinUntilDone(refining)) << "the refinement did not end";
    ASSERT_FALSE(failureOf(refining)) << errorText(failureOf(refining)).toStdString();
    for (const CaptureLogEntry& e : log.snapshot())
        EXPECT_NE(e.event, "capture.refine.failed") << e.toIdeLine().toStdString();
    ASSERT_TRUE(refining.result());
    const Capture refined = *refining.result();

    const nlohmann::json analysis = nlohmann::json::parse(refined.transcriptJson);
    EXPECT_EQ(analysis["refined"], true);
    EXPECT_EQ(analysis["words"].size(), 2u) << refined.transcriptJson;
    EXPECT_EQ(refined.title, "hello world");
    EXPECT_EQ(refined.audioPath, take.audioPath);

    // What the file holds now, read back through a new facade handle.
    QFuture<std::optional<Capture>> reading = db->capturesDao().captureById(*take.id);
    ASSERT_TRUE(spinUntilDone(reading));
    EXPECT_EQ(reading.result(), refined);
    QFuture<std::vector<WordOccurrenceRow>> words = db->capturesDao().queryWordOccurrencesOfCapture(*take.id);
    ASSERT_TRUE(spinUntilDone(words));
    ASSERT_EQ(words.result().size(), 2u);
    EXPECT_EQ(words.result()[0].token, "hello");
    EXPECT_EQ(events.libraryRevision.value(), 1);

    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    ASSERT_TRUE(spinUntilDone(closing));
}

}  // namespace
}  // namespace tarvello::app
