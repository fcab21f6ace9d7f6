#include "../channel_fixture.hpp"
#include "host/system/notifications_plugin.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

struct Notified {
    QString summary;
    QString body;
    uint replacesId = 0;
    QSize image;
    QString soundName;
};

// A notification server on its own bus connection that records each Notify.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    TestNotificationServer()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tv-test-notifications")) {
        registered_ =
            bus_.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots) &&
            bus_.registerService("org.freedesktop.Notifications");
    }
    ~TestNotificationServer() override {
        bus_.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("tv-test-notifications");
    }
    bool registered() const { return registered_; }
    std::vector<Notified> calls;

  public slots:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        Notified n{summary, body, replacesId, {}, hints.value("sound-name").toString()};
        if (hints.contains("image-data")) {
            const QDBusArgument arg = hints.value("image-data").value<QDBusArgument>();
            int w = 0, h = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> stride >> alpha >> bits >> channels >> data;
            arg.endStructure();
            if (data.size() == qsizetype(stride) * h) n.image = QSize(w, h);
        }
        calls.push_back(n);
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {"body", "sound"}; }

  private:
    QDBusConnection bus_;
    bool registered_ = false;
};

QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct NotificationsFixture : AppSide {
    QTemporaryDir dir;
    channels::PluginRegistry registry{pair.host()};
    TarvelloNotificationsPlugin* plugin = nullptr;
    NotificationsFixture() {
        auto& r = registry.registrarForPlugin("TarvelloNotificationsPlugin");
        plugin = &r.addPlugin(std::make_unique<TarvelloNotificationsPlugin>(storePath()));
        channels::MethodChannel(pair.host(), TarvelloNotificationsPlugin::kChannel)
            .setMethodCallHandler([p = plugin](const channels::MethodCall& c,
                                               const channels::MethodResult& res) { p->handle(c, res); });
    }
    QString storePath() const { return dir.filePath("reminders.json"); }
    channels::MethodResponse notifications(const QString& method, const QVariant& args = {}) {
        return call(TarvelloNotificationsPlugin::kChannel, method, args);
    }
};

QVariantMap once(const QString& id, const QDateTime& at) {
    return {{"id", id},
            {"title", "T " + id},
            {"body", "B"},
            {"year", at.date().year()},
            {"month", at.date().month()},
            {"day", at.date().day()},
            {"hour", at.time().hour()},
            {"minute", at.time().minute()},
            {"second", at.time().second()}};
}

QStringList ids(const std::vector<Reminder>& rs) {
    QStringList out;
    for (const Reminder& r : rs) out << r.id;
    out.sort();
    return out;
}

}  // namespace

TEST(Notifications, ArgumentErrorsNameTheMethod) {
    NotificationsFixture f;
    struct Case {
        const char* method;
        QVariant args;
        const char* message;
    };
    const QVariantMap base{{"id", "a"}, {"title", "t"}, {"body", "b"}};
    QVariantMap noDay = once("a", QDateTime::currentDateTime().addDays(1));
    noDay.remove("day");
    QVariantMap badMonth = once("a", QDateTime::currentDateTime().addDays(1));
    badMonth["month"] = 13;
    const Case cases[] = {
        {"show", QVariantMap{{"id", "a"}, {"title", "t"}}, "show requires id, title, and body"},
        {"show", QVariant("not a map"), "show requires id, title, and body"},
        {"scheduleDaily", base, "scheduleDaily requires id, title, body, hour, minute"},
        {"scheduleDaily",
         QVariantMap{{"id", "a"}, {"title", "t"}, {"body", "b"}, {"hour", 24}, {"minute", 0}},
         "scheduleDaily requires id, title, body, hour, minute"},
        {"scheduleOnce", noDay, "scheduleOnce requires id, title, body, and date components"},
        {"scheduleOnce", badMonth, "scheduleOnce requires id, title, body, and date components"},
        {"cancel", QVariantMap{{"id", 3}}, "cancel requires id"},
        {"cancelPrefix", QVariantMap{}, "cancelPrefix requires prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        expectError(f.notifications(c.method, c.args), "BAD_ARGUMENTS", c.message);
    }
    EXPECT_EQ(f.notifications("dismiss").kind, channels::MethodResponse::Kind::NotImplemented);
}

TEST(Notifications, ShowSendsTitleBodySoundAndACappedPicture) {
    TV_REQUIRE_BUS();
    TestNotificationServer server;
    ASSERT_TRUE(server.registered());
    NotificationsFixture f;
    EXPECT_EQ(f.notifications("requestPermission").value, QVariant(true));
    EXPECT_EQ(f.notifications("permissionStatus").value, QVariant("authorized"));

    EXPECT_EQ(
        f.notifications(
             "show",
             QVariantMap{{"id", ""}, {"title", "Hi"}, {"body", "There"}, {"attachmentPng", png(64, 32)}})
            .value,
        QVariant(true));
    QByteArray huge = png(8, 8);
    huge.append(QByteArray(TarvelloNotificationsPlugin::kMaxAttachmentBytes + 1 - huge.size(), '\0'));
    ASSERT_EQ(huge.size(), 1048577);
    EXPECT_EQ(
        f.notifications("show",
                        QVariantMap{{"id", "big"}, {"title", "Big"}, {"body", "b"}, {"attachmentPng", huge}})
            .value,
        QVariant(true));
    EXPECT_EQ(f.notifications(
                   "show",
                   QVariantMap{
                       {"id", "wide"}, {"title", "Wide"}, {"body", "b"}, {"attachmentPng", png(2048, 1024)}})
                  .value,
              QVariant(true));
    EXPECT_EQ(
        f.notifications("show",
                        QVariantMap{{"id", ""}, {"title", "Again"}, {"body", "b"}, {"attachmentPng", "text"}})
            .value,
        QVariant(true));
    ASSERT_EQ(server.calls.size(), 4u);
    EXPECT_EQ(server.calls[0].summary, "Hi");
    EXPECT_EQ(server.calls[0].body, "There");
    EXPECT_EQ(server.calls[0].image, QSize(64, 32));
    EXPECT_EQ(server.calls[0].soundName, "message-new-instant");
    EXPECT_EQ(server.calls[1].image, QSize());  // over the cap: no picture, still shown
    EXPECT_EQ(server.calls[2].image, QSize(512, 256));
    EXPECT_EQ(server.calls[3].image, QSize());
    EXPECT_EQ(server.calls[3].replacesId, 1u);  // the same id replaces the earlier notification
}

TEST(Notifications, OneOffReminderFiresAndCancelByPrefixKeepsOthers) {
    TV_REQUIRE_BUS();
    TestNotificationServer server;
    ASSERT_TRUE(server.registered());
    NotificationsFixture f;
    const QDateTime soon = QDateTime::currentDateTime().addSecs(2);
    const QDateTime later = QDateTime::currentDateTime().addDays(2);
    EXPECT_EQ(f.notifications("scheduleOnce", once("fire.now", soon)).value, QVariant(true));
    for (const char* id : {"streak.1", "streak.2", "daily.streak.x", "other"})
        EXPECT_EQ(f.notifications("scheduleOnce", once(id, later)).value, QVariant(true));
    EXPECT_EQ(
        f.notifications(
             "scheduleDaily",
             QVariantMap{{"id", "streak.daily"}, {"title", "D"}, {"body", "b"}, {"hour", 9}, {"minute", 30}})
            .value,
        QVariant(true));
    EXPECT_EQ(f.notifications("cancelPrefix", QVariantMap{{"prefix", "streak."}}).value, QVariant(true));
    EXPECT_EQ(ids(f.plugin->scheduledReminders()), QStringList({"daily.streak.x", "fire.now", "other"}));

    ASSERT_TRUE(spinUntil([&] { return !server.calls.empty(); }, 6000))
        << "the one-off reminder did not fire";
    EXPECT_EQ(server.calls[0].summary, "T fire.now");
    EXPECT_EQ(ids(f.plugin->scheduledReminders()), QStringList({"daily.streak.x", "other"}));

    // They survive a restart of the host.
    TarvelloNotificationsPlugin reopened(f.storePath());
    EXPECT_EQ(ids(reopened.scheduledReminders()), QStringList({"daily.streak.x", "other"}));
    EXPECT_EQ(f.notifications("cancel", QVariantMap{{"id", "other"}}).value, QVariant(true));
    EXPECT_EQ(f.notifications("cancelAll").value, QVariant(true));
    EXPECT_TRUE(TarvelloNotificationsPlugin(f.storePath()).scheduledReminders().empty());
}

TEST(Notifications, WithoutANotificationServiceNothingIsGranted) {
    TV_REQUIRE_BUS();
    NotificationsFixture f;
    EXPECT_EQ(f.notifications("requestPermission").value, QVariant(false));
    EXPECT_EQ(f.notifications("permissionStatus").value, QVariant("denied"));
    EXPECT_EQ(f.notifications("show", QVariantMap{{"id", "a"}, {"title", "t"}, {"body", "b"}}).value,
              QVariant(false));
    EXPECT_EQ(
        f.notifications("scheduleDaily",
                        QVariantMap{{"id", "a"}, {"title", "t"}, {"body", "b"}, {"hour", 8}, {"minute", 0}})
            .value,
        QVariant(false));
    EXPECT_TRUE(f.plugin->scheduledReminders().empty());
}

TEST(ReminderStore, NextFireTimesAndAnUnreadableFile) {
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 30, 0));
    Reminder daily{.id = "d", .daily = true, .hour = 9, .minute = 30};
    EXPECT_EQ(nextFireTime(daily, at), QDateTime(QDate(2026, 3, 11), QTime(9, 30)));
    EXPECT_EQ(nextFireTime(daily, at.addSecs(-1)), at);
    Reminder one{.id = "o", .year = 2026, .month = 3, .day = 10, .hour = 9, .minute = 30, .second = 5};
    EXPECT_EQ(nextFireTime(one, at), at.addSecs(5));
    EXPECT_EQ(nextFireTime(one, at.addSecs(5)), std::nullopt);

    QTemporaryDir dir;
    const QString path = dir.filePath("r.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    EXPECT_TRUE(ReminderStore(path).load().empty());
    EXPECT_TRUE(QFile::exists(path + ".bad"));
    one.year = 2099;
    one.attachmentPng = png(4, 4);
    ASSERT_TRUE(ReminderStore(path).save({daily, one}, nullptr));
    EXPECT_EQ(ReminderStore(path).load(), (std::vector<Reminder>{daily, one}));
}

namespace {

unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(ReminderStore, TheFileIsPrivateAndItsFolderToo) {
    const mode_t umaskBefore = ::umask(022);
    QTemporaryDir dir;
    const QString folder = dir.filePath("data/tarvello");
    const QString path = folder + "/r.json";
    ASSERT_TRUE(ReminderStore(path).save({Reminder{.id = "d", .daily = true, .hour = 9}}, nullptr));
    EXPECT_EQ(modeOf(dir.filePath("data")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    // A file an older release left world-readable is private after the next save.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(ReminderStore(path).save({}, nullptr));
    EXPECT_EQ(modeOf(path), 0600u);
    ::umask(umaskBefore);
}

TEST(ReminderStore, AnOversizedFileIsSetAsideUnreadAndNeverWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.json");
    {
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(ReminderStore::kMaxFileBytes + 1));  // sparse: nothing to read
    }
    EXPECT_TRUE(ReminderStore(path).load().empty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path + ".bad").size(), ReminderStore::kMaxFileBytes + 1);

    const Reminder kept{.id = "k", .daily = true, .hour = 7};
    ASSERT_TRUE(ReminderStore(path).save({kept}, nullptr));
    // Attachments of the largest size, more than the file may hold.
    std::vector<Reminder> many;
    const QByteArray attachment(TarvelloNotificationsPlugin::kMaxAttachmentBytes, 'x');
    for (int i = 0; many.size() * attachment.size() * 4 / 3 <= std::size_t(ReminderStore::kMaxFileBytes); ++i)
        many.push_back(Reminder{
            .id = QString::number(i), .year = 2099, .month = 1, .day = 1, .attachmentPng = attachment});
    QString error;
    EXPECT_FALSE(ReminderStore(path).save(many, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReminderStore(path).load(), std::vector<Reminder>{kept});
}

TEST(ReminderStore, TemporariesOfAnInterruptedSaveAreSweptWhenOld) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.json");
    struct Case {
        const char* name;
        bool old;
        bool swept;
    };
    const Case cases[] = {
        {"r.json.Ab12Cd", true, true},    // what a killed save leaves
        {"r.json.Xy34Zw", false, false},  // a save may still be running
        {"r.json.bad", true, false},      // kept for a look
        {"other.json.Ab12Cd", true, false},
    };
    for (const Case& c : cases) {
        writeBytes(dir.filePath(c.name), "{");
        if (c.old) {
            const struct utimbuf times { 1000000000, 1000000000 };
            ::utime(QFile::encodeName(dir.filePath(c.name)).constData(), &times);
        }
    }
    EXPECT_TRUE(ReminderStore(path).load().empty());
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.swept) << c.name;
}

#include "notifications_test.moc"
