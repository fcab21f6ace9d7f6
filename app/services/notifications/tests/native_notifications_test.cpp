// The client of the host's notifications channel against a fake host: what each call sends,
// and every failure of the bridge turned into a plain negative answer.

#include <gtest/gtest.h>

#include "../../exercises/tests/settle.hpp"
#include "fake_notification_host.hpp"
#include "services/notifications/notification_plan.hpp"

namespace tarvello::app {
namespace {

using testing::FakeNotificationHost;
using testing::settle;

TEST(NativeNotificationsClient, WithoutAHostHandlerEveryAnswerIsNegative) {
    FakeNotificationHost host;
    host.uninstall();
    const NativeNotifications client = host.client();
    EXPECT_FALSE(settle(client.show("a", "t", "b")));
    EXPECT_FALSE(
        settle(client.scheduleOnce(QDateTime::currentDateTime().addDays(1), "x.png", "b", "a", "t")));
    EXPECT_FALSE(settle(client.requestPermission()));
    EXPECT_EQ(settle(client.permissionStatus()), NotificationPermission::notDetermined);
    settle(client.cancel("daily-fallback"));  // completes, answers nothing
    settle(client.cancelPrefix("daily-"));
}

TEST(NativeNotificationsClient, ChannelErrorsAndOddAnswersAreNegative) {
    FakeNotificationHost host;
    const NativeNotifications client = host.client();
    struct Case {
        channels::MethodResponse answer;
        bool flag;
        NotificationPermission status;
    };
    const Case cases[] = {
        {channels::MethodResponse::failure("SHOW_FAILED", "no"), false,
         NotificationPermission::notDetermined},
        {channels::MethodResponse::failure("AUTH_FAILED", "no"), false,
         NotificationPermission::notDetermined},
        {channels::MethodResponse::success("authorized"), false, NotificationPermission::authorized},
        {channels::MethodResponse::success("denied"), false, NotificationPermission::denied},
        {channels::MethodResponse::success("provisional"), false, NotificationPermission::notDetermined},
        {channels::MethodResponse::success(), false, NotificationPermission::notDetermined},
        {channels::MethodResponse::success(true), true, NotificationPermission::notDetermined},
    };
    for (const Case& c : cases) {
        host.answer = [&](const auto&) { return c.answer; };
        EXPECT_EQ(settle(client.show("a", "t", "b")), c.flag);
        EXPECT_EQ(settle(client.requestPermission()), c.flag);
        EXPECT_EQ(settle(client.permissionStatus()), c.status);
    }
}

TEST(NativeNotificationsClient, ShowSendsAPictureOnlyWhenAsked) {
    FakeNotificationHost host;
    const NativeNotifications client = host.client([](const QString& path) -> std::optional<QByteArray> {
        if (path.contains("missing")) return std::nullopt;
        return QByteArray("PNG:") + path.toUtf8();
    });
    EXPECT_TRUE(settle(client.show("plain", "T", "B")));
    EXPECT_TRUE(settle(client.show("pic", "T", "B", QStringLiteral("assets/a.png"))));
    EXPECT_TRUE(settle(client.show("gone", "T", "B", QStringLiteral("assets/missing.png"))));
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].args, (QVariantMap{{"id", "plain"}, {"title", "T"}, {"body", "B"}}));
    EXPECT_EQ(host.calls[1].args.value("attachmentPng").toByteArray(), "PNG:assets/a.png");
    // A missing picture still sends the key, without a value.
    ASSERT_TRUE(host.calls[2].args.contains("attachmentPng"));
    EXPECT_FALSE(host.calls[2].args.value("attachmentPng").isValid() &&
                 !host.calls[2].args.value("attachmentPng").isNull());
}

TEST(NativeNotificationsClient, ScheduleOnceSendsLocalCalendarPartsAndAlwaysThePictureKey) {
    FakeNotificationHost host;
    const NativeNotifications client =
        host.client([](const QString&) -> std::optional<QByteArray> { return std::nullopt; });
    const QDateTime at(QDate(2027, 3, 5), QTime(14, 0, 0));
    EXPECT_TRUE(settle(
        client.scheduleOnce(at, "assets/notification_mascots/echo-gentle.png", "Body", "daily-x", "T")));
    ASSERT_EQ(host.calls.size(), 1u);
    const QVariantMap& a = host.calls[0].args;
    EXPECT_EQ(host.calls[0].method, "scheduleOnce");
    EXPECT_EQ(a.value("year").toInt(), 2027);
    EXPECT_EQ(a.value("month").toInt(), 3);
    EXPECT_EQ(a.value("day").toInt(), 5);
    EXPECT_EQ(a.value("hour").toInt(), 14);
    EXPECT_EQ(a.value("minute").toInt(), 0);
    EXPECT_EQ(a.value("second").toInt(), 0);
    EXPECT_EQ(a.value("id").toString(), "daily-x");
    EXPECT_TRUE(a.contains("attachmentPng"));
}

TEST(NativeNotificationsClient, TheBundledMascotsAreThere) {
    const auto read = NativeNotifications::bundledAssets();
    for (NotificationTone tone :
         {NotificationTone::curious, NotificationTone::worried, NotificationTone::determined,
          NotificationTone::proud, NotificationTone::gentle}) {
        const auto bytes = read(notificationMascotAsset(tone));
        ASSERT_TRUE(bytes) << notificationToneName(tone).toStdString();
        EXPECT_TRUE(bytes->startsWith("\x89PNG"));
    }
    EXPECT_EQ(read("assets/notification_mascots/echo-sleepy.png"), std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
