#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include "../../crash/tests/local_http_server.hpp"
#include "services/update/desktop_update.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;

namespace {

template <typename T>
bool spin(const QFuture<T>& future, int ms = 10'000) {
    QElapsedTimer waited;
    waited.start();
    while (!future.isFinished() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.isFinished();
}

// Runs the loop until the server has seen `n` requests.
bool requestsReach(const LocalHttpServer& server, int n) {
    QElapsedTimer waited;
    waited.start();
    while (server.requests().size() < n && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return server.requests().size() >= n;
}

std::string errorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

const AppVersion kRunning{"tarvello", "1.4.2", "87 b", "org.tarvello"};

TEST(DesktopUpdate, AsksTheReleaseServerAndReadsItsAnswer) {
    QByteArray body = R"({"status":"update_available","downloadUrl":"//dl/tarvello.deb",
        "latest":{"version":"1.5.0","buildNumber":"90"},"notes":{"title":"New","body":"Faster"}})";
    LocalHttpServer server([&body](const HttpRequest&) { return HttpAnswer{.status = 200, .body = body}; });
    FakeClock clock;
    DesktopUpdateService service({"beta", server.origin() + "//"}, kRunning, clock);
    QFuture<DesktopUpdateResult> check = service.check();
    ASSERT_TRUE(spin(check));
    const DesktopUpdateResult r = check.result();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target,
              "/api/releases/beta/latest/linux/update-check?version=1.4.2&build=87%20b");
    EXPECT_EQ(server.requests()[0].headers.value("accept"), "application/json");
    EXPECT_EQ(r.status, DesktopUpdateStatus::updateAvailable);
    EXPECT_FALSE(r.required);
    EXPECT_EQ(r.message, "A new version of Tarvello is available.");
    EXPECT_EQ(r.downloadUrl, server.origin() + "/dl/tarvello.deb");
    EXPECT_EQ(r.latestLabel(), "1.5.0+90");
    EXPECT_EQ(r.notesTitle, "New");
    EXPECT_EQ(r.notesBody, "Faster");
    EXPECT_EQ(currentLabel(kRunning), "1.4.2+87 b");
}

TEST(DesktopUpdate, ReadsStatusesRequiredAndLinks) {
    FakeClock clock;
    const DesktopUpdateService service({"stable", "https://tarvello.example/"}, kRunning, clock,
                                       [](const QUrl&) { return QFuture<QByteArray>(); });
    struct Case {
        const char* body;
        DesktopUpdateStatus status;
        bool required;
        std::optional<QString> link;
    };
    const Case cases[] = {
        {R"({"status":"unsupported","required":false})", DesktopUpdateStatus::unsupported, true,
         std::nullopt},
        {R"({"status":"current","required":true,"downloadUrl":"https://cdn.example/x"})",
         DesktopUpdateStatus::current, true, "https://cdn.example/x"},
        {R"({"status":"weird","downloadUrl":""})", DesktopUpdateStatus::unavailable, false, std::nullopt},
        {R"({"downloadUrl":"pkg/a.deb","latest":{"version":"2"}})", DesktopUpdateStatus::unavailable, false,
         "https://tarvello.example/pkg/a.deb"},
    };
    for (const Case& c : cases) {
        const DesktopUpdateResult r = service.resultFromBody(c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.required, c.required) << c.body;
        EXPECT_EQ(r.downloadUrl, c.link) << c.body;
    }
    EXPECT_EQ(service.resultFromBody(R"({"latest":{"version":"2"}})").latestLabel(), "2");
    EXPECT_EQ(service.resultFromBody(R"({})").latestLabel(), "latest version");
    EXPECT_EQ(DesktopUpdateConfig({"stable", " https://t.example// "}).downloadPageUrl(),
              "https://t.example/download");
}

TEST(DesktopUpdate, RetriesATimeOutOnceButNotAServerRefusal) {
    QList<HttpAnswer> answers;
    LocalHttpServer server([&answers](const HttpRequest&) { return answers.takeFirst(); });
    FakeClock clock;
    DesktopUpdateService service({"stable", server.origin()}, kRunning, clock);

    // A stalled first request: after 10 s it is abandoned, and 200 ms later asked again.
    answers = {HttpAnswer{.hold = true}, HttpAnswer{.body = R"({"status":"current"})"}};
    QFuture<DesktopUpdateResult> retried = service.check();
    ASSERT_TRUE(requestsReach(server, 1));
    clock.advance(10'000);
    spin(retried, 300);
    EXPECT_EQ(server.requests().size(), 1);
    clock.advance(200);
    ASSERT_TRUE(spin(retried));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(retried.result().status, DesktopUpdateStatus::current);

    // Two stalls: unavailable, with the error and the address.
    answers = {HttpAnswer{.hold = true}, HttpAnswer{.hold = true}};
    QFuture<DesktopUpdateResult> stalled = service.check();
    ASSERT_TRUE(requestsReach(server, 3));
    clock.advance(10'000);
    spin(stalled, 300);
    clock.advance(200);
    ASSERT_TRUE(requestsReach(server, 4));
    clock.advance(10'000);
    ASSERT_TRUE(spin(stalled));
    EXPECT_EQ(stalled.result().status, DesktopUpdateStatus::unavailable);
    EXPECT_EQ(stalled.result().message, "Update information is temporarily unavailable.");
    EXPECT_EQ(stalled.result().checkedUri, service.requestUrl());

    struct Case {
        HttpAnswer answer;
        const char* error;  // empty: any
    };
    const Case once[] = {{HttpAnswer{.status = 503, .body = "busy"}, "Update check failed: HTTP 503"},
                         {HttpAnswer{.body = "[]"}, "Update check answered no JSON object"},
                         {HttpAnswer{.body = "{oops"}, ""}};
    for (const Case& c : once) {
        const int before = server.requests().size();
        answers = {c.answer, HttpAnswer{.body = R"({"status":"current"})"}};
        QFuture<DesktopUpdateResult> check = service.check();
        ASSERT_TRUE(spin(check));
        EXPECT_EQ(server.requests().size(), before + 1) << c.answer.body.toStdString();
        EXPECT_EQ(check.result().status, DesktopUpdateStatus::unavailable);
        if (*c.error) {
            EXPECT_EQ(errorText(check.result().error), c.error);
        }
    }
}

TEST(DesktopUpdate, NoOriginMeansUpToDateWithoutARequest) {
    FakeClock clock;
    int gets = 0;
    DesktopUpdateService service({"stable", "  "}, kRunning, clock, [&gets](const QUrl&) {
        ++gets;
        return QFuture<QByteArray>();
    });
    QFuture<DesktopUpdateResult> check = service.check();
    ASSERT_TRUE(check.isFinished());
    EXPECT_EQ(check.result().status, DesktopUpdateStatus::current);
    EXPECT_EQ(check.result().message, "Tarvello is up to date.");
    EXPECT_EQ(gets, 0);
}

// The deployment's release server replaces the build's; an empty one switches the check off.
TEST(DesktopUpdate, TheDeploymentsReleaseServerIsTheOneAsked) {
    const QByteArray before = qgetenv("TARVELLO_SITE_ORIGIN");
    const bool wasSet = qEnvironmentVariableIsSet("TARVELLO_SITE_ORIGIN");
    struct Case {
        std::optional<const char*> setting;
        QString origin;
    };
    for (const Case& c :
         {Case{std::nullopt, DesktopUpdateConfig::forThisBuild().origin()},
          Case{" https://releases.example.org/ ", "https://releases.example.org"}, Case{"", QString()}}) {
        if (c.setting)
            qputenv("TARVELLO_SITE_ORIGIN", *c.setting);
        else
            qunsetenv("TARVELLO_SITE_ORIGIN");
        const DesktopUpdateConfig config = DesktopUpdateConfig::forThisDeployment();
        EXPECT_EQ(config.origin(), c.origin) << c.setting.value_or("(unset)");
        EXPECT_EQ(config.channel, DesktopUpdateConfig::forThisBuild().channel);
    }
    if (wasSet)
        qputenv("TARVELLO_SITE_ORIGIN", before);
    else
        qunsetenv("TARVELLO_SITE_ORIGIN");
}

TEST(DesktopUpdate, OpensOnlyWebPagesWithTheDesktopOpener) {
    QTemporaryDir dir;
    const QString record = dir.filePath("opened.txt");
    const QString stub = dir.filePath("xdg-open");
    QFile script(stub);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ":" + path);

    for (const char* refused : {"", "   ", "javascript:alert(1)", "file:///etc/passwd", "FILE:/etc/passwd",
                                "tarvello://auth", "https://", "/download"}) {
        QFuture<bool> opened = openExternalUrl(refused);
        ASSERT_TRUE(opened.isFinished());
        EXPECT_FALSE(opened.result()) << refused;
    }
    EXPECT_TRUE(openExternalUrl(" https://tarvello.example/download?a=1&b=two words ").result());
    EXPECT_TRUE(openExternalUrl("http://t.example/x;rm -rf").result());
    EXPECT_FALSE(openExternalUrl("https://t.example/", dir.filePath("missing-opener")).result());

    QElapsedTimer waited;
    waited.start();
    QStringList lines;
    while (waited.elapsed() < 10'000) {
        QFile f(record);
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= 2) break;
        QThread::msleep(20);
    }
    qputenv("PATH", path);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"1|http://t.example/x;rm%20-rf",
                                  "1|https://tarvello.example/download?a=1&b=two%20words"}));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
