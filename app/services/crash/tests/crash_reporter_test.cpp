#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "local_http_server.hpp"
#include "services/crash/crash_reporter.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;
using json = nlohmann::json;

namespace {

template <typename T>
T settle(QFuture<T> future) {
    QElapsedTimer waited;
    waited.start();
    while (!future.isFinished() && waited.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(future.isFinished());
    return future.result();
}

class CrashReporterTest : public testing::Test {
  protected:
    CrashReportOptions options(const QString& endpoint) {
        CrashReportOptions o;
        o.endpoint = endpoint;
        o.release = "tarvello@1.4.2+87";
        o.distribution = "87";
        o.markerFolder = dir.filePath("markers");
        return o;
    }
    QStringList markers() const { return QDir(dir.filePath("markers")).entryList({"*.marker"}, QDir::Files); }

    QTemporaryDir dir;
    LocalHttpServer server{[](const HttpRequest&) { return HttpAnswer{.status = 200, .body = "{}"}; }};
    FakeClock clock;
};

TEST_F(CrashReporterTest, PostsTheScrubbedEventWithItsRelease) {
    CrashReporter reporter(options(server.origin() + "/api/1/store/"), clock);
    const bool accepted = settle(reporter.captureEvent(json::parse(R"({
        "message": "export of /home/a/.local/share/tarvello/users/acct_7/captures/t1.wav for a@b.co failed",
        "extra": {"pcm": "AAAA", "detail": {"file": "/home/a/.local/share/tarvello/captures/t2.wav"}},
        "tags": {"audio_route": "usb", "screen": "capture"}})")));
    EXPECT_TRUE(accepted);
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/1/store/");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const json body = json::parse(request.body.toStdString());
    EXPECT_EQ(body["message"], "export of [captures-path] for [email] failed");
    EXPECT_EQ(body["extra"], json::parse(R"({"detail": {"file": "[captures-path]"}})"));
    EXPECT_EQ(body["tags"], json::parse(R"({"screen": "capture"})"));
    EXPECT_EQ(body["release"], "tarvello@1.4.2+87");
    EXPECT_EQ(body["environment"], "release");
    EXPECT_EQ(body["dist"], "87");
    EXPECT_EQ(request.body.indexOf("acct_7"), -1);
}

TEST_F(CrashReporterTest, SendsNothingWithoutAnEndpointOrWhenRefused) {
    CrashReporter off(options(""), clock);
    EXPECT_FALSE(settle(off.captureMessage("boom")));
    EXPECT_TRUE(server.requests().isEmpty());

    LocalHttpServer refusing([](const HttpRequest&) { return HttpAnswer{.status = 500}; });
    CrashReporter reporter(options(refusing.origin()), clock);
    EXPECT_FALSE(settle(reporter.captureException("IOError", "x")));
    EXPECT_EQ(refusing.requests().size(), 1);
}

TEST_F(CrashReporterTest, AHangMarkerIsWrittenOncePerHangAndSentNextLaunch) {
    {
        CrashReporter reporter(options(server.origin()), clock);
        reporter.heartbeat(1'000);
        EXPECT_FALSE(reporter.checkForHang(4'999));
        EXPECT_TRUE(reporter.checkForHang(5'000));
        EXPECT_FALSE(reporter.checkForHang(9'000));  // the same hang
        reporter.heartbeat(9'100);
        EXPECT_FALSE(reporter.checkForHang(9'200));
        EXPECT_TRUE(markers().size() == 1);
        EXPECT_TRUE(server.requests().isEmpty());  // nothing is sent at the time
    }
    CrashReporter nextLaunch(options(server.origin()), clock);
    EXPECT_EQ(settle(nextLaunch.sendPendingMarkers()), 1);
    ASSERT_EQ(server.requests().size(), 1);
    const json body = json::parse(server.requests()[0].body.toStdString());
    EXPECT_EQ(body["exception"]["values"][0]["type"], "App Hanging");
    EXPECT_EQ(body["exception"]["values"][0]["value"], "App hanging for at least 4000 ms.");
    EXPECT_TRUE(markers().isEmpty());
}

TEST_F(CrashReporterTest, AFatalSignalLeavesAMarkerThatTheNextLaunchSendsAndItsStackOnStderr) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        CrashReporter reporter(options(""), clock);
        reporter.installFatalSignalHandlers();
        std::raise(SIGSEGV);
        _exit(0);
    }
    close(err[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));  // the process still ends on its signal
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    ASSERT_EQ(markers(), QStringList{"fatal.marker"});
    // Where it happened, for a log that keeps stderr: the frames down to this test's own.
    QByteArray said;
    char chunk[4096];
    for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) said.append(chunk, n);
    close(err[0]);
    EXPECT_TRUE(said.contains("tarvello: fatal signal, the stack:")) << said.toStdString();
    EXPECT_GE(said.count('\n'), 4) << said.toStdString();

    // A marker a send cannot deliver stays for the launch after.
    LocalHttpServer down([](const HttpRequest&) { return HttpAnswer{.status = 503}; });
    CrashReporter failing(options(down.origin()), clock);
    EXPECT_EQ(settle(failing.sendPendingMarkers()), 0);
    EXPECT_EQ(markers().size(), 1);

    CrashReporter reporter(options(server.origin()), clock);
    EXPECT_EQ(settle(reporter.sendPendingMarkers()), 1);
    ASSERT_EQ(server.requests().size(), 1);
    const json body = json::parse(server.requests()[0].body.toStdString());
    EXPECT_EQ(body["level"], "fatal");
    EXPECT_EQ(body["exception"]["values"][0]["type"], "SIGSEGV");
    EXPECT_EQ(body["release"], "tarvello@1.4.2+87");
    EXPECT_TRUE(markers().isEmpty());
}

}  // namespace

namespace {

TEST_F(CrashReporterTest, BootSendsWhatTheLastRunLeftThenRunsTheAppAndReportsItsFailure) {
    QDir().mkpath(dir.filePath("markers"));
    QFile marker(dir.filePath("markers/hang-1.marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(R"({"kind":"app_hang","blocked_ms":5200,"release":"tarvello@1.4.1+80"})");
    marker.close();
    QFile junk(dir.filePath("markers/other.marker"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a marker");
    junk.close();

    CrashReporter reporter(options(server.origin()), clock);
    int ran = 0;
    QFuture<void> started = bootWithCrashReporting(reporter, [&] {
        ++ran;
        throw std::runtime_error("settings at /h/tarvello/users/acct_3/preferences.json unreadable");
    });
    EXPECT_EQ(ran, 1);
    EXPECT_THROW(started.waitForFinished(), std::runtime_error);
    QElapsedTimer waited;
    waited.start();
    while (server.requests().size() < 2 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    reporter.stopHangWatch();
    ASSERT_EQ(server.requests().size(), 2);
    QStringList values;
    for (const HttpRequest& r : server.requests())
        values << QString::fromStdString(
            json::parse(r.body.toStdString())["exception"]["values"][0]["value"]);
    values.sort();
    EXPECT_EQ(values, (QStringList{"App hanging for at least 5200 ms.",
                                   "settings at /h/tarvello/users/[account]/preferences.json unreadable"}));
    // The unreadable one is dropped, the hang one removed once the endpoint took it.
    while (!markers().isEmpty() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(markers().isEmpty()) << markers().join(",").toStdString();
}

}  // namespace
