// The shell in a real top-level window: resizing it from 390 to 1600 wide passes
// through the bottom bar, the rail and the sidebar (and its strip when collapsed), with a screenshot of
// each step in <build>/screenshots/shell.
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "shell_fixture.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace tarvello::app {
namespace {

using namespace testing;

TEST_F(ShellTest, ResizingTheWindowPassesThroughEveryLayoutClass) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QString dir =
        qEnvironmentVariable("TARVELLO_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots/shell");
    QDir().mkpath(dir);
    ShellWindow window({390, 800});
    window.setWindowTitle("Tarvello");
    auto* shell = window.hold(new HomeShell(share(), &window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Step {
        int width;
        bool collapsed;
        const char* expected;
    };
    const Step steps[] = {{390, false, "bar"},      {599, false, "bar"},     {600, false, "rail"},
                          {719, false, "rail"},     {720, false, "sidebar"}, {1200, true, "strip"},
                          {1200, false, "sidebar"}, {1600, false, "sidebar"}};
    QSet<QString> seen;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width);
        ShellState::instance().sidebarCollapsed.set(step.collapsed);
        window.resize(step.width, 800);
        // The X server applies the size on a later round trip.
        (void)QTest::qWaitFor([&] { return window.width() == step.width; }, 20'000);
        ASSERT_EQ(window.width(), step.width);
        settle();
        AppShellFrame* frame = shell->frame();
        QString shown;
        if (frame->bottomBar())
            shown = "bar";
        else if (qobject_cast<PhoneNavigationRail*>(frame->navigationColumn()))
            shown = "rail";
        else if (qobject_cast<MinimalSidebarStrip*>(frame->navigationColumn()))
            shown = "strip";
        else if (qobject_cast<DesktopSidebar*>(frame->navigationColumn()))
            shown = "sidebar";
        EXPECT_EQ(shown, step.expected);
        EXPECT_EQ(frame->width(), step.width);
        seen.insert(shown);
        QPixmap shot = window.screen()->grabWindow(window.winId());
        if (shot.isNull() || shot.width() < step.width / 2) shot = window.grab();
        EXPECT_TRUE(shot.save(QDir(dir).filePath(
            QStringLiteral("shell-%1x800%2.png").arg(step.width).arg(step.collapsed ? "-collapsed" : ""))));
    }
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(ShellTest, TheReminderCardOverTheHomeScreenWideAndNarrowLightAndDark) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QString dir =
        qEnvironmentVariable("TARVELLO_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots/shell");
    QDir().mkpath(dir);
    const NotificationEntry& goal = notificationEntryOf(NotificationRung::lastCall);
    NotificationContext context{.streakDays = 3, .dayOfYear = 352};
    context.firstName = QStringLiteral("Ana");
    for (const tokens::Brightness b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        for (const int width : {1200, 390}) {
            ShellWindow window({width, 800}, b);
            window.setWindowTitle("Tarvello");
            auto* shell = window.hold(new HomeShell(share(), &window));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            appInAppNotificationCue().set(InAppNotificationCue{&goal, context, 18});
            settle();
            auto* card = shell->findChild<QWidget*>("in-app-reminder-card");
            ASSERT_TRUE(card && card->isVisible());
            EXPECT_GE(card->geometry().left(), 0);
            QPixmap shot = window.screen()->grabWindow(window.winId());
            if (shot.isNull() || shot.width() < width / 2) shot = window.grab();
            EXPECT_TRUE(
                shot.save(QDir(dir).filePath(QStringLiteral("reminder-card-%1x800-%2.png")
                                                 .arg(width)
                                                 .arg(b == tokens::Brightness::dark ? "dark" : "light"))));
            appInAppNotificationCue().set(std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tarvello::app
