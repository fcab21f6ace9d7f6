#include "../channel_fixture.hpp"
#include "host/system/updater_plugin.hpp"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

// Answers every GET on 127.0.0.1 with the same body.
class FeedServer {
  public:
    explicit FeedServer(QByteArray body, QByteArray status = "200 OK")
        : body_(std::move(body)), status_(std::move(status)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write("HTTP/1.1 " + status_ +
                                  "\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                    request_.clear();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path = "/appcast.xml") const {
        return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int requests = 0;

  private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray status_;
    QByteArray request_;
};

// Writes `head` to each request, then `chunk` every `intervalMs`, `chunks` times, then closes.
class TrickleServer {
  public:
    TrickleServer(QByteArray head, QByteArray chunk, int intervalMs, int chunks)
        : head_(std::move(head)), chunk_(std::move(chunk)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, intervalMs, chunks] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, intervalMs, chunks] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(head_);
                    auto* timer = new QTimer(socket);
                    QObject::connect(
                        timer, &QTimer::timeout, socket, [this, socket, timer, left = chunks]() mutable {
                            if (left-- <= 0 || socket->state() != QAbstractSocket::ConnectedState) {
                                timer->stop();
                                socket->disconnectFromHost();
                                return;
                            }
                            sent += socket->write(chunk_);
                        });
                    timer->start(intervalMs);
                });
            }
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1/appcast.xml").arg(server_.serverPort()); }
    qint64 sent = 0;

  private:
    QTcpServer server_;
    QByteArray head_;
    QByteArray chunk_;
};

const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel><title>Tarvello</title>
  <item><title>Tarvello 0.2.0</title><link>https://tarvello.example/releases/0.2.0</link>
   <sparkle:version>0.2.0</sparkle:version></item>
  <item><title>Tarvello 0.3.0 beta</title><link>javascript:alert(1)</link>
   <enclosure url="https://x/y.tar.gz" sparkle:version="0.3.0b1" sparkle:shortVersionString="0.3 beta"/></item>
  <item><title>Mac only</title><enclosure url="https://x/y.dmg" sparkle:version="9.0" sparkle:os="macos"/></item>
  <item><title>No version</title></item>
 </channel>
</rss>)";

struct UpdaterFixture : AppSide {
    channels::PluginRegistry registry{pair.host()};
    std::vector<UpdateCheckOutcome> outcomes;
    explicit UpdaterFixture(const QString& version = "0.1.0", int timeoutMs = 5000) {
        auto& r = registry.registrarForPlugin("UpdaterPlugin");
        auto& plugin = r.addPlugin(std::make_unique<UpdaterPlugin>(
            version, [this](const UpdateCheckOutcome& o) { outcomes.push_back(o); }, timeoutMs));
        channels::MethodChannel(pair.host(), UpdaterPlugin::kChannel)
            .setMethodCallHandler([p = &plugin](const channels::MethodCall& c,
                                                const channels::MethodResult& res) { p->handle(c, res); });
    }
    channels::MethodResponse updater(const QString& method, const QVariant& args = {}) {
        return call(UpdaterPlugin::kChannel, method, args);
    }
};

}  // namespace

TEST(Appcast, VersionsCompareAsReleasesDo) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.0", "1.0", 0},       {"1.10", "1.9", 1}, {"1.0.1", "1.0", 1},    {"1.0", "1.0b2", 1},
        {"1.0b2", "1.0b10", -1}, {"2", "10", -1},    {"1.0a1", "1.0b1", -1}, {"0.2.0", "0.10", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected);
    }
}

TEST(Appcast, ItemsForThisPlatformWithWebPagesOnly) {
    const std::vector<AppcastItem> items = parseAppcast(kFeed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (AppcastItem{"Tarvello 0.2.0", "0.2.0", "0.2.0",
                                     QUrl("https://tarvello.example/releases/0.2.0")}));
    EXPECT_EQ(items[1].displayVersion, "0.3 beta");
    EXPECT_TRUE(items[1].releasePage.isEmpty());
    EXPECT_EQ(newerRelease(items, "0.1.0")->version, "0.3.0b1");
    EXPECT_FALSE(newerRelease(items, "0.3.0"));
    EXPECT_THROW(parseAppcast("<html><body>oops</body></html>"), AppcastError);
    EXPECT_THROW(parseAppcast("<rss><channel><item>"), AppcastError);
}

TEST(Updater, FeedUrlMustBeAValidAddress) {
    UpdaterFixture f;
    for (const QVariant& args :
         {QVariant(QVariantMap{{"feedURL", 42}}), QVariant("https://x"), QVariant(),
          QVariant(QVariantMap{{"feedURL", ""}}), QVariant(QVariantMap{{"feedURL", "not a url"}})})
        expectError(f.updater("setFeedURL", args), "invalid_feed_url",
                    "setFeedURL requires a valid feedURL string.");
    EXPECT_EQ(f.updater("setFeedURL", QVariantMap{{"feedURL", "https://tarvello.example/appcast.xml"}}).value,
              QVariant(true));
    EXPECT_EQ(f.updater("install").kind, channels::MethodResponse::Kind::NotImplemented);
}

TEST(Updater, ReportsTheNewerReleaseFromTheFeed) {
    FeedServer server(kFeed);
    UpdaterFixture f("0.1.0");
    EXPECT_EQ(f.updater("checkForUpdates").value, QVariant(true));  // no feed yet: the check says so
    ASSERT_EQ(f.outcomes.size(), 1u);
    EXPECT_EQ(f.outcomes[0].kind, UpdateCheckOutcome::Kind::failed);
    ASSERT_TRUE(f.updater("setFeedURL", QVariantMap{{"feedURL", server.url()}}).isSuccess());
    EXPECT_EQ(f.updater("checkForUpdates").value, QVariant(true));
    ASSERT_TRUE(spinUntil([&] { return f.outcomes.size() == 2; }));
    EXPECT_EQ(f.outcomes[1].kind, UpdateCheckOutcome::Kind::updateAvailable);
    EXPECT_EQ(f.outcomes[1].release->version, "0.3.0b1");
    EXPECT_EQ(server.requests, 1);
}

TEST(Updater, UpToDateAndFailuresAreTold) {
    FeedServer feed(kFeed);
    FeedServer broken("<rss><channel><item>");
    FeedServer missing("gone", "404 Not Found");
    UpdaterFixture f("1.0");
    for (const FeedServer* s : {&feed, &broken, &missing}) {
        ASSERT_TRUE(f.updater("setFeedURL", QVariantMap{{"feedURL", s->url()}}).isSuccess());
        const std::size_t before = f.outcomes.size();
        f.updater("checkForUpdates");
        ASSERT_TRUE(spinUntil([&] { return f.outcomes.size() == before + 1; }));
    }
    EXPECT_EQ(f.outcomes[0].kind, UpdateCheckOutcome::Kind::upToDate);
    EXPECT_EQ(f.outcomes[1].kind, UpdateCheckOutcome::Kind::failed);
    EXPECT_EQ(f.outcomes[2].kind, UpdateCheckOutcome::Kind::failed);
    ASSERT_TRUE(f.updater("setFeedURL", QVariantMap{{"feedURL", "file:///etc/passwd"}}).isSuccess());
    f.updater("checkForUpdates");
    ASSERT_EQ(f.outcomes.size(), 4u);
    EXPECT_EQ(f.outcomes[3].error, "The update feed must be an http or https address.");
}

TEST(Updater, NotStartedAnswersUnavailableToEveryMethod) {
    LogCapture log;
    UpdaterFixture f("");
    for (const char* method : {"setFeedURL", "checkForUpdates", "anything"})
        expectError(f.updater(method, QVariantMap{{"feedURL", "https://x/y"}}), "sparkle_unavailable",
                    "The updater is not running.");
}

TEST(Appcast, FeedTextIsMadeSafeToShow) {
    const QString longTitle(1000, QChar('T'));
    const QByteArray feed =
        QString(R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
  <item><title>  Tarvello&#x202E;lmth.exe&#x202C;
    1.0&#x9B;  </title><link>https://user:secret@tarvello.example/releases/1.0</link>
   <sparkle:version>1.0</sparkle:version><sparkle:shortVersionString>1.0&#x2067; final&#x0A;</sparkle:shortVersionString></item>
  <item><title>%1</title><sparkle:version>1.1</sparkle:version></item>
  <item><title>bell in version</title><sparkle:version>1.2&#x9B;</sparkle:version></item>
  <item><title>long version</title><sparkle:version>%2</sparkle:version></item>
  <item><title>long page</title><link>https://tarvello.example/%3</link><sparkle:version>1.3</sparkle:version></item>
 </channel></rss>)")
            .arg(longTitle, QString(65, QChar('9')), QString(3000, QChar('p')))
            .toUtf8();
    const std::vector<AppcastItem> items = parseAppcast(feed);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Tarvellolmth.exe 1.0");
    EXPECT_EQ(items[0].displayVersion, "1.0 final");
    EXPECT_EQ(items[0].releasePage, QUrl("https://tarvello.example/releases/1.0"));
    EXPECT_EQ(items[1].title.size(), 200);
    EXPECT_TRUE(items[1].title.endsWith(QChar(0x2026)));
    EXPECT_EQ(items[2].version, "1.3");
    EXPECT_TRUE(items[2].releasePage.isEmpty());
}

TEST(Updater, AFeedOverTheLimitIsRefusedWithoutReadingItWhole) {
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray chunk;
        int intervalMs;
        int chunks;
    };
    const QByteArray big(512 * 1024, 'x');
    const Case cases[] = {
        // Declared too large: refused on the headers, while the body trickles.
        {"declared", "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\nConnection: close\r\n\r\n", "x", 100,
         100},
        // Undeclared and fast: reading stops at the limit.
        {"undeclared", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", big, 5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrickleServer server(c.head, c.chunk, c.intervalMs, c.chunks);
        UpdaterFixture f("0.1.0", 20000);
        ASSERT_TRUE(f.updater("setFeedURL", QVariantMap{{"feedURL", server.url()}}).isSuccess());
        f.updater("checkForUpdates");
        ASSERT_TRUE(spinUntil([&] { return f.outcomes.size() == 1; }, 8000));
        EXPECT_EQ(f.outcomes[0].error, "The update feed is too large.");
        // Well before the server has sent its 50 MB.
        EXPECT_LT(server.sent, 25 * 1024 * 1024);
    }
}

TEST(Updater, AFeedThatTricklesEndsAtTheDeadline) {
    TrickleServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<rss>", " ", 100, 1000);
    UpdaterFixture f("0.1.0", 800);
    ASSERT_TRUE(f.updater("setFeedURL", QVariantMap{{"feedURL", server.url()}}).isSuccess());
    f.updater("checkForUpdates");
    ASSERT_TRUE(spinUntil([&] { return f.outcomes.size() == 1; }, 5000));
    EXPECT_EQ(f.outcomes[0].error, "The update feed did not answer in time.");
    // The next check is not dropped behind the first.
    f.updater("checkForUpdates");
    ASSERT_TRUE(spinUntil([&] { return f.outcomes.size() == 2; }, 5000));
}
