#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;
using std::chrono::microseconds;
using tarvello::testsupport::ScopedDataHome;

namespace {

// A clock the test moves by hand (microseconds since the epoch).
struct ManualTime {
    std::int64_t us = 1'765'000'000'000'000;
    CaptureLog::Now now() {
        return [this] { return us; };
    }
};

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString userLogIn(const QString& home, const QString& key) {
    return QDir(home).filePath("tarvello/users/" + key + "/logs/capture.log");
}

class CaptureLogFiles : public testing::Test {
  protected:
    QString guestLog() const { return dir.filePath("tarvello/logs/capture.log"); }
    QString userLog(const QString& key) const { return userLogIn(dir.path(), key); }
    ScopedDataHome dir;
};

}  // namespace

TEST(CaptureLogEntry, LineFormat) {
    struct Case {
        std::int64_t elapsedUs, deltaUs;
        CaptureLogData data;
        const char* line;
    };
    const Case cases[] = {
        {1'520'000, 12'000, {{"warmup", "ok"}}, "+  1520ms (Δ   12ms) engine.warmup.ready warmup=ok"},
        {999, 999, {}, "+     0ms (Δ    0ms) engine.warmup.ready"},
        {1'234'567'000, 123'456'789, {}, "+1234567ms (Δ123456ms) engine.warmup.ready"},
        {5'000,
         0,
         {{"n", 3},
          {"big", qint64(1) << 40},
          {"ok", true},
          {"none", QVariant()},
          {"x", 1.0},
          {"y", 0.1},
          {"z", -2.5}},
         "+     5ms (Δ    0ms) engine.warmup.ready n=3 big=1099511627776 ok=true none=null x=1.0 y=0.1 "
         "z=-2.5"},
        {0,
         0,
         {{"path", "/a b/c"}, {"list", QVariantList{1, "a", false}}, {"map", QVariantMap{{"k", 2}}}},
         "+     0ms (Δ    0ms) engine.warmup.ready path=/a b/c list=[1, a, false] map={k: 2}"},
    };
    for (const Case& c : cases) {
        CaptureLogEntry e{microseconds(c.elapsedUs), microseconds(c.deltaUs), "engine.warmup.ready", c.data};
        EXPECT_EQ(e.toIdeLine(), QString::fromUtf8(c.line));
    }
}

TEST(CaptureLog, RingTimingAndSnapshots) {
    ManualTime t;
    CaptureLog log(t.now());
    t.us += 1'000;
    log.log("a");
    EXPECT_EQ(log.snapshot().front().sincePrevious, microseconds(0)) << "the first entry has no delta";
    EXPECT_EQ(log.snapshot().front().elapsed, microseconds(1'000));
    t.us += 2'500;
    CaptureLogData data{{"k", 1}};
    log.log("b", data);
    data[0].second = 99;  // the caller's map changes after the call
    const QList<CaptureLogEntry> early = log.snapshot();
    ASSERT_EQ(early.size(), 2);
    EXPECT_EQ(early[0].event, "b");
    EXPECT_EQ(early[0].sincePrevious, microseconds(2'500));
    EXPECT_EQ(early[0].data, CaptureLogData({{"k", 1}}));
    EXPECT_EQ(early[0].toIdeLine(), QString::fromUtf8("+     3ms (Δ    2ms) b k=1"));

    for (int i = 0; i < 250; ++i) log.log(QString("e%1").arg(i));
    const QList<CaptureLogEntry> full = log.snapshot();
    ASSERT_EQ(full.size(), 200);
    EXPECT_EQ(full.front().event, "e249");
    EXPECT_EQ(full.back().event, "e50");
    EXPECT_EQ(early.size(), 2) << "an older snapshot does not change";

    t.us += 10'000'000;
    log.resetOrigin("record.pressed");
    ASSERT_EQ(log.snapshot().size(), 1);
    EXPECT_EQ(log.snapshot().front().toIdeLine(), QString::fromUtf8("+     0ms (Δ    0ms) record.pressed"));
    log.flush().waitForFinished();
}

TEST(CaptureLog, RecentText) {
    CaptureLog log([] { return std::int64_t{0}; });
    EXPECT_EQ(recentCaptureLogText(log.snapshot()), "");
    for (int i = 0; i < 30; ++i) log.log(QString("e%1").arg(i));
    const QStringList lines = recentCaptureLogText(log.snapshot()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], "--- recent log ---");
    EXPECT_TRUE(lines[1].endsWith(" e5"));
    EXPECT_TRUE(lines[25].endsWith(" e29"));
    log.flush().waitForFinished();
}

// A test's data folder goes while the log still has an account's file open in it: the lines
// logged afterwards, of another account and then of the first again, reopen the file under the
// data folder that was there before, and the removed folder is not made again.
TEST(CaptureLogDataHome, LinesAfterATestsFolderWentGoToTheFolderBefore) {
    const ScopedDataHome before;
    ActiveAccount account;
    CaptureLog log({}, &account);
    QString removed;
    {
        const ScopedDataHome test;
        removed = test.path();
        account.setKey("acct_ann");
        log.log("app.start");
        log.flush().waitForFinished();
        ASSERT_EQ(log.sinkPath(), userLogIn(removed, "acct_ann"));
    }
    EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME").toStdString(), before.path().toStdString());
    account.setKey("acct_bob");
    log.log("late.line");
    account.setKey("acct_ann");
    log.log("later.line");
    log.flush().waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(removed));
    EXPECT_EQ(log.sinkPath(), userLogIn(before.path(), "acct_ann"));
    EXPECT_EQ(fileLines(userLogIn(before.path(), "acct_bob")).size(), 2);
}

// Homes that go in another order than they came (fixtures held in optionals) still leave the
// variable as it was before the first of them: the earlier folder, or unset.
TEST(CaptureLogDataHome, HomesGoingInAnyOrderGiveTheEarlierValueBack) {
    const ScopedDataHome earlier;
    for (const bool unsetBefore : {false, true}) {
        if (unsetBefore) qunsetenv("XDG_DATA_HOME");
        auto first = std::make_unique<ScopedDataHome>();
        auto second = std::make_unique<ScopedDataHome>(ScopedDataHome::Options{.subFolder = "data"});
        EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME").toStdString(),
                  second->filePath("data").toStdString());
        first.reset();
        EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME").toStdString(), second->filePath("data").toStdString())
            << "the newest still holds";
        second.reset();
        if (unsetBefore)
            EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
        else
            EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME").toStdString(), earlier.path().toStdString());
    }
}

TEST_F(CaptureLogFiles, LaunchesAppendWithTheirOwnHeader) {
    ManualTime t;
    t.us = 1'765'000'000'123'456;  // 2025-12-06T05:46:40.123456Z
    for (int launch = 0; launch < 2; ++launch) {
        CaptureLog log(t.now());
        log.log("app.start", {{"launch", launch}});
        log.flush().waitForFinished();
        EXPECT_EQ(log.sinkPath(), guestLog());
        t.us = 1'765'000'000'124'000;
    }
    const QStringList lines = fileLines(guestLog());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "----- session start 2025-12-06T05:46:40.123456Z -----");
    EXPECT_EQ(lines[1], QString::fromUtf8("+     0ms (Δ    0ms) app.start launch=0"));
    EXPECT_EQ(lines[2], "----- session start 2025-12-06T05:46:40.124Z -----")
        << "no microseconds when they are zero";
    EXPECT_TRUE(lines[3].endsWith("launch=1"));
    EXPECT_FALSE(QFileInfo(guestLog()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

// The host ends its process as soon as the application object is gone: the process-wide log's
// queue is written out before, the last lines of a session with it.
TEST_F(CaptureLogFiles, TheProcessLogsQueueReachesTheFileBeforeTheProcessEnds) {
    constexpr int kLines = 100;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.path());
    env.insert("QT_LOGGING_RULES", "capture.debug=false");  // the console would take the long line too
    child.setProcessEnvironment(env);
    child.start(QFileInfo("/proc/self/exe").symLinkTarget(), {"--log-then-quit", QString::number(kLines)});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().right(2000).toStdString();
    const QStringList lines = fileLines(guestLog());
    ASSERT_EQ(lines.size(), 1 + kLines);
    EXPECT_TRUE(lines[kLines - 1].endsWith(QStringLiteral(" quit.line n=%1").arg(kLines - 2)));
    const qsizetype text = lines.last().indexOf(" quit.last text=");
    ASSERT_GE(text, 0);
    EXPECT_EQ(lines.last().size() - text - qsizetype(sizeof(" quit.last text=") - 1), 4 << 20) << "whole";
}

TEST_F(CaptureLogFiles, ResetOriginWritesOnlyItsMarker) {
    CaptureLog log;
    log.log("a");
    log.log("b");
    log.resetOrigin("record.pressed");
    log.flush().waitForFinished();
    const QStringList lines = fileLines(guestLog());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].endsWith(" record.pressed"));
}

TEST_F(CaptureLogFiles, AnAccountSwitchMovesTheNextEntryToTheNewAccount) {
    ActiveAccount account;
    CaptureLog log({}, &account);
    log.log("app.start");  // before sign-in: the guest's folder
    account.setKey("acct_ann");
    log.log("account.switched");
    log.log("engine.warmup.ready");
    account.setKey("acct_bob");
    log.log("account.switched");
    log.flush().waitForFinished();

    EXPECT_EQ(log.sinkPath(), userLog("acct_bob"));
    EXPECT_EQ(log.currentLogPath().result(), userLog("acct_bob"));
    const QStringList guest = fileLines(guestLog());
    const QStringList ann = fileLines(userLog("acct_ann"));
    const QStringList bob = fileLines(userLog("acct_bob"));
    ASSERT_EQ(guest.size(), 2);
    EXPECT_TRUE(guest[1].endsWith(" app.start"));
    ASSERT_EQ(ann.size(), 3);
    EXPECT_TRUE(ann[0].startsWith("----- session start "));
    EXPECT_TRUE(ann[1].endsWith(" account.switched"));
    EXPECT_TRUE(ann[2].endsWith(" engine.warmup.ready"));
    ASSERT_EQ(bob.size(), 2);
}

TEST_F(CaptureLogFiles, AnUnwritableFolderLosesOnlyTheFile) {
    QFile blocker(dir.filePath("tarvello"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the data folder should be
    blocker.close();
    CaptureLog log;
    log.log("app.start");
    log.log("engine.warmup.ready");
    log.flush().waitForFinished();
    EXPECT_EQ(log.snapshot().size(), 2);
    EXPECT_FALSE(log.sinkPath().has_value());
    EXPECT_FALSE(log.currentLogPath().result().has_value());
    EXPECT_FALSE(QFileInfo(dir.filePath("tarvello")).isDir());
}

// A diagnostic may be written from a worker (a fault seen there): entries from several threads
// at once all arrive, whole, in the ring and in the file of the account the UI thread uses.
// Last of the last suite: once its application object is gone, a wait on a future finds no
// thread pool.
TEST_F(CaptureLogFiles, EntriesFromWorkerThreadsArriveWholeInTheAccountsFile) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    ActiveAccount account;
    account.setKey("acct_ann");
    CaptureLog log({}, &account);
    log.log("app.start");
    constexpr int kThreads = 4, kEach = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                log.log("app.scope.missing", {{"thread", t}, {"n", i}, {"widget", "training-set-screen"}});
        });
    for (int i = 0; i < kEach; ++i) log.log("ui.step", {{"n", i}});
    for (std::thread& w : workers) w.join();
    log.flush().waitForFinished();

    const QList<CaptureLogEntry> ring = log.snapshot();
    EXPECT_EQ(ring.size(), CaptureLog::kCapacity);
    const QStringList lines = fileLines(userLog("acct_ann"));
    ASSERT_EQ(lines.size(), 1 + 1 + kThreads * kEach + kEach);  // the session header first
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            const QString tail =
                QStringLiteral(" app.scope.missing thread=%1 n=%2 widget=training-set-screen").arg(t).arg(i);
            EXPECT_EQ(
                std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(tail); }),
                1)
                << tail.toStdString();
        }
}
