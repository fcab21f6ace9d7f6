// A process killed while it records or stores drill takes leaves, after the next start, only
// whole WAVs that a row names, an intact database, no session still in progress and no completed
// session without its attempt. The test binary runs itself as the recording process on a real
// database file and kills it at random moments (TV_DRILL_KILL_ROUNDS rounds, 12 by default), and
// then at the two moments that leave a file behind: mid-recording, and right after a take's stop
// before its row.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include "engine/capture/capture_writer.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/audio/audio_recorder.hpp"
#include "util/wav/wav_utils.hpp"

#include "services/exercises/tests/settle.hpp"

namespace tarvello::app {
namespace {

constexpr const char* kWriterFolder = "TV_DRILL_KILL_FOLDER";
constexpr const char* kNextStartFolder = "TV_DRILL_NEXT_START_FOLDER";
// Where the recording process waits to be killed: "recording" (its second take half heard) or
// "stopped" (its second take finished, its row not written); unset: nowhere.
constexpr const char* kHoldAt = "TV_DRILL_HOLD_AT";
constexpr int kChunksPerTake = 75;

std::shared_ptr<ErrorLibrary> openLibraryFile(const QString& path) {
    return testing::settle(AppDatabase::openAt(path)
                               .then([](std::shared_ptr<AppDatabase> db) {
                                   return ErrorLibrary::openOn(std::move(db), NotationServices{});
                               })
                               .unwrap());
}

// Tells the killing test where the process is, then waits for the kill (its stdin never closes).
void holdHere(const char* where) {
    std::printf("held:%s\n", where);
    std::fflush(stdout);
    for (;;) QThread::sleep(60);
}

// The recording process: takes of 1.5 s recorded chunk by chunk as a device delivers them, each
// stored with its one-take session, beside a hosted session that stays open.
TEST(DrillRecordingProcess, RecordsAndStoresUntilKilled) {
    const QString folder = qEnvironmentVariable(kWriterFolder);
    if (folder.isEmpty()) GTEST_SKIP() << "run by DrillTakesKilledAnyTime";
    const QString holdAt = qEnvironmentVariable(kHoldAt);
    auto library = openLibraryFile(QDir(folder).filePath(AppDatabase::fileName()));
    const QString drills = QDir(folder).filePath("drills");
    QByteArray chunk(640, Qt::Uninitialized);
    for (int i = 0; i < 320; ++i) qToLittleEndian<qint16>(qint16(i % 2 ? 9000 : -9000), chunk.data() + 2 * i);
    const std::int64_t hosted =
        testing::settle(library->startExerciseSession({.kind = "phrase",
                                                       .l2Code = std::string("en-US"),
                                                       .plannedCount = 4,
                                                       .startedAt = QDateTime::currentDateTimeUtc()}));
    // The kill's random moment counts from here, not from the process start, which a loaded
    // machine can stretch past every moment the test picks.
    std::printf("writing\n");
    std::fflush(stdout);
    for (int take = 0;; ++take) {
        const QDateTime started = QDateTime::currentDateTimeUtc();
        // Microseconds, as the drill names its takes: no two takes of a process share a file.
        const QString path = QDir(drills).filePath(
            QStringLiteral("drill-%1-%2.wav").arg(started.toMSecsSinceEpoch() * 1000).arg(take));
        WavFileSink sink(path, 16000, 1, std::chrono::milliseconds(80), {});
        for (int c = 0; c < kChunksPerTake; ++c) {
            sink.write(chunk);
            if (take == 1 && c == kChunksPerTake / 2 && holdAt == QLatin1String("recording"))
                holdHere("recording");
            QThread::usleep(2000);
        }
        ASSERT_EQ(sink.finish(), path);
        if (take == 1 && holdAt == QLatin1String("stopped")) holdHere("stopped");
        DrillAttempt attempt{.phoneme = "θ",
                             .startedAt = started,
                             .score = 60,
                             .sentenceText = "I think",
                             .audioPath = path.toStdString()};
        NewExerciseSession session{
            .kind = "drill", .l2Code = std::string("en-US"), .plannedCount = 1, .startedAt = started};
        NewExerciseAttempt one{
            .startedAt = started, .status = "completed", .score = 60, .target = std::string("θ")};
        (void)testing::settle(
            library->addDrillAttemptWithSession(attempt, session, one, QDateTime::currentDateTimeUtc()));
        (void)testing::settle(library->recordExerciseAttempt(
            {.sessionId = hosted, .startedAt = started, .status = "passed", .score = 70}));
    }
}

// The next start's clean-up, as the App runs it: unfinished sessions, then the take files.
TEST(DrillNextStartProcess, ClosesSessionsAndSweeps) {
    const QString folder = qEnvironmentVariable(kNextStartFolder);
    if (folder.isEmpty()) GTEST_SKIP() << "run by DrillTakesKilledAnyTime";
    auto library = openLibraryFile(QDir(folder).filePath(AppDatabase::fileName()));
    CaptureWriterEnvironment sweep;
    sweep.capturesDir = [folder](bool) {
        return QtFuture::makeReadyFuture(QDir(folder).filePath("captures"));
    };
    sweep.openLibrary = [library] { return QtFuture::makeReadyFuture(library); };
    // Launched a while after the kill: nothing in the folders is being written any more.
    sweep.now = [] { return QDateTime::currentDateTimeUtc().addSecs(120); };
    sweep.practiceTakeFolders = [folder] { return QStringList{QDir(folder).filePath("drills")}; };
    sweep.accountDatabases = [folder] { return QStringList{QDir(folder).filePath(AppDatabase::fileName())}; };
    (void)testing::settle(library->abandonUnfinishedExerciseSessions());
    (void)testing::settle(CaptureWriter(sweep).sweepOrphans());
    testing::settle(library->close());
    testing::settle(AppDatabase::closeAllShared());
}

class DrillTakesKilledAnyTime : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(drills));
        testing::settle(openLibraryFile(dbPath)->close());  // the schema exists before the first kill
        testing::settle(AppDatabase::closeAllShared());
    }

    // One recording process, killed after `wait` or once it says it holds at `holdAt`.
    void killOneWriter(const QString& holdAt, int waitMs) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kWriterFolder, dir.path());
        if (!holdAt.isEmpty()) env.insert(kHoldAt, holdAt);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DrillRecordingProcess.*"});
        ASSERT_TRUE(writer.waitForStarted());
        QByteArray out;
        const QByteArray mark = holdAt.isEmpty() ? QByteArray("writing") : "held:" + holdAt.toLatin1();
        while (!out.contains(mark) && writer.state() == QProcess::Running)
            if (writer.waitForReadyRead(60'000)) out += writer.readAllStandardOutput();
        ASSERT_TRUE(out.contains(mark)) << out.toStdString();
        if (holdAt.isEmpty()) QThread::msleep(waitMs);
        writer.kill();  // SIGKILL
        writer.waitForFinished();
    }

    // The next start, a process of its own: the sessions left open are closed, the folders swept.
    // Then every WAV left is whole and named by a row, the database intact, no session open and
    // none completed without its attempt. How many takes are stored.
    std::int64_t checkAfterTheNextStart() {
        QProcess next;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kNextStartFolder, dir.path());
        next.setProcessEnvironment(env);
        next.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DrillNextStartProcess.*"});
        EXPECT_TRUE(next.waitForFinished(120'000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardOutput().toStdString();
        auto library = openLibraryFile(dbPath);
        const auto count = [&](const std::string& sql) {
            return testing::settle(library->database().run<std::int64_t>(
                [sql](Connection& c) { return std::get<std::int64_t>(c.select(sql).at(0).values().at(0)); }));
        };
        EXPECT_EQ(testing::settle(library->database().run<std::string>([](Connection& c) {
                      return std::get<std::string>(c.select("PRAGMA integrity_check").at(0).values().at(0));
                  })),
                  "ok");
        const std::int64_t stored = count("SELECT COUNT(*) FROM drill_attempts");
        EXPECT_GT(stored, 0) << "the writer stored nothing";
        EXPECT_EQ(count("SELECT COUNT(*) FROM exercise_session WHERE status = 'in_progress'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM exercise_session s WHERE status = 'completed' AND NOT EXISTS"
                        " (SELECT 1 FROM exercise_attempt a WHERE a.session_id = s.id)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM exercise_session WHERE kind = 'drill'"), stored);
        std::set<QString> named;
        for (const ResultRow& r : testing::settle(library->database().run<std::vector<ResultRow>>(
                 [](Connection& c) { return c.select("SELECT audio_path FROM drill_attempts"); })))
            named.insert(QString::fromStdString(std::get<std::string>(r.at("audio_path"))));
        for (const QFileInfo& info : QDir(drills).entryInfoList(QDir::Files)) {
            SCOPED_TRACE(info.fileName().toStdString());
            EXPECT_EQ(info.suffix(), QStringLiteral("wav"));
            QFile f(info.absoluteFilePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_NO_THROW((void)decodeWav(bytes));
            EXPECT_EQ(decodeWav(bytes).pcm.size(), kChunksPerTake * 640);  // whole takes only
            EXPECT_TRUE(named.count(info.absoluteFilePath())) << "a take no row names was left";
        }
        for (const QString& path : named) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        testing::settle(library->close());
        testing::settle(AppDatabase::closeAllShared());
        return stored;
    }

    QTemporaryDir dir{QDir::tempPath() + "/tv-drill-kill-XXXXXX"};
    const QString dbPath = dir.filePath(AppDatabase::fileName());
    const QString drills = dir.filePath("drills");
};

TEST_F(DrillTakesKilledAnyTime, LeaveWholeFilesAndFinishedSessionsAfterTheNextStart) {
    const int rounds = qEnvironmentVariableIsSet("TV_DRILL_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("TV_DRILL_KILL_ROUNDS")
                           : 12;
    for (int round = 0; round < rounds; ++round)
        killOneWriter({}, 200 + int(QRandomGenerator::global()->bounded(900)));
    checkAfterTheNextStart();
}

// Each kill leaves a file no row names: a take cut mid-recording ("*.part") or a finished take
// whose row never came. After the next start none is left.
TEST_F(DrillTakesKilledAnyTime, DuringRecordingAndRightAfterStop) {
    const int rounds = qEnvironmentVariableIsSet("TV_DRILL_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("TV_DRILL_KILL_ROUNDS") / 2
                           : 3;
    for (int round = 0; round < rounds; ++round) {
        killOneWriter(QStringLiteral("recording"), 0);
        killOneWriter(QStringLiteral("stopped"), 0);
    }
    ASSERT_EQ(QDir(drills).entryList({"*.part"}, QDir::Files).size(), rounds);
    ASSERT_EQ(QDir(drills).entryList({"*.wav"}, QDir::Files).size(), 3 * rounds);
    // The first take of every writer was stored; the second was killed before its row.
    EXPECT_EQ(checkAfterTheNextStart(), 2 * rounds);
}

}  // namespace
}  // namespace tarvello::app
