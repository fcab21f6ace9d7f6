// A saved take refined end to end: the capture writer stores it in a real learner database
// file, the refiner sends its WAV as a one-shot analysis over the real channel layer and host
// handler to the real `engined`, whose recogniser stand-ins hear "hello world", and the take is
// rewritten in the file.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include "channels/local_messenger.hpp"
#include "channels/plugin_registrar.hpp"
#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/event_channel_transport.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "services/library_events/library_events.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

template <class T>
bool spinUntilDone(const QFuture<T>& f, int timeoutMs = 120'000) {
    QElapsedTimer waited;
    waited.start();
    while (!f.isFinished() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return f.isFinished();
}

// espeak-ng's WAV data as the take's PCM; the rate does not matter to the stand-ins.
QByteArray spokenPcm(const QString& wavPath) {
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray wav = file.readAll();
    const qsizetype data = wav.indexOf("data");
    return data < 0 ? QByteArray() : wav.mid(data + 8);
}

TEST(CaptureRefineEndToEnd, AWrittenTakeIsRefinedByTheRealEngine) {
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    const QString fakes = qEnvironmentVariable("TV_FAKE_SIDECARS_DIR");
    ASSERT_FALSE(engined.isEmpty());
    ASSERT_FALSE(fakes.isEmpty());
    qputenv("QUINDLE_ENGINED", engined.toUtf8());

    QTemporaryDir dir;
    const QString spoken = dir.filePath("speech.wav");
    ASSERT_EQ(
        QProcess::execute("espeak-ng", {"-v", "en-us", "-w", spoken, "Hello world, how are you today?"}), 0);
    const QByteArray pcm = spokenPcm(spoken);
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

    channels::LocalMessengerPair pair;
    channels::PluginRegistry registry(pair.host());
    host::QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
    EngineState state;
    AppHealthNotifier health;
    const QHash<QString, QString> environment{{"QUINDLE_MODEL_PACK_ID", "e2e-pack"},
                                              {"QUINDLE_LISNOR_BINARY", fakes + "/fake_asrd.py"},
                                              {"QUINDLE_PHONEMED_BINARY", fakes + "/fake_phonemed.py"}};
    TransportCache cache(
        [&] {
            return std::make_shared<EventChannelTransport>(TransportChannels{&pair.app()}, environment,
                                                           state);
        },
        state, health, Clock::system());
    auto client = std::make_shared<SidecarClient>(pair.app(), cache, state);

    CaptureLog log([] { return std::int64_t{0}; });
    LibraryEvents events;
    CaptureRefinerEnvironment env;
    env.openLibrary = [&] { return ErrorLibrary::openOn(db, {}); };
    env.summariseTake = [](const QString&, const QString& transcript, double) {
        return QtFuture::makeReadyFuture(heuristicTakeTitle(transcript));
    };
    env.log = &log;
    env.events = &events;
    RefineOptions options;
    options.client = analyzeWith(client);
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
    qunsetenv("QUINDLE_ENGINED");
}

}  // namespace
}  // namespace tarvello::app
