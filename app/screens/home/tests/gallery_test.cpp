// The home shell at each window class, light and dark, into
// <build>/gallery/shell/<name>-<theme>-<width>.png.
#include "screens/home/collapsible_right_rail.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/phone_nav.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "shell_fixture.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_button.hpp"

#include <QDir>
#include <QHBoxLayout>

namespace tarvello::app {
namespace {

using namespace testing;
using tokens::Brightness;

// Draws the whole home shell into PNG files; the one thing asserted is that each file could be
// saved. A Shot names the picture, the window size and the destination, and its optional prepare
// step changes the live shell before the picture is taken. For each shot and theme, render()
// resets the shared state, builds a new window and shell, runs that step, lets events settle and
// grabs the window. Health and the reminder cue are not set by render(), so a test sets them
// around its calls.
struct Shot {
    const char* name;
    QSize size;
    NavItem item;
    std::function<void(HomeShell&)> prepare = {};
};

class ShellGallery : public ShellTest {
  protected:
    void render(const Shot& shot, Brightness b) {
        // Without the reset, the collapsed sidebar set by the strip shot would carry over into the
        // shots after it. The destination is set before the shell is built, so the shell starts on
        // it.
        ShellState::instance().reset();
        ShellState::instance().activeNavItem.set(shot.item);
        ShellWindow window(shot.size, b);
        auto* shell = window.hold(new HomeShell(share(), &window));
        // Calling an empty std::function throws, and most shots have no step. The step runs after
        // construction because it needs the live shell.
        if (shot.prepare) shot.prepare(*shell);
        settle();
        const QString dir = tokens::galleryDirFor(QStringLiteral("shell"));
        QDir().mkpath(dir);
        // The width keeps the two sidebar shots apart, as in shell-sidebar-dark-1024.png and
        // shell-sidebar-dark-1440.png. The height is not part of the name, so two shots that
        // differ only in height need different names, like shell-rail and shell-rail-short at 700;
        // otherwise the later picture would overwrite the earlier one.
        const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                    .arg(QString::fromLatin1(shot.name))
                                                    .arg(b == Brightness::dark ? "dark" : "light")
                                                    .arg(shot.size.width()));
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }
};

TEST_F(ShellGallery, EveryWindowClassLightAndDark) {
    StoreAccount account;
    env.settings = account.store.get();
    // An optional that holds false, which is a known "no" and differs from an empty one. The
    // environment keeps only the address, so the notifier has to live until the last render.
    Notifier<std::optional<bool>> coach{false};
    env.onDeviceCoachingAvailable = &coach;
    env.curriculumAvailable = [](const QString&) { return true; };
    env.engineTierLabel = [] { return QStringLiteral("Standard"); };
    env.recognitionModelName = [] { return QStringLiteral("Whisper small"); };
    env.voiceModelName = [] { return QStringLiteral("Piper"); };
    const std::vector<Shot> shots = {
        {"shell-phone", {390, 844}, NavItem::home},
        {"shell-phone-more",
         {390, 844},
         NavItem::history,
         [](HomeShell& s) { showPhoneMoreSheet(NavItem::history, &s, s.navigator()->env(), {}); }},
        {"shell-rail", {700, 900}, NavItem::drills},
        {"shell-rail-short", {700, 340}, NavItem::together},
        {"shell-sidebar", {1024, 768}, NavItem::errors},
        {"shell-sidebar", {1440, 900}, NavItem::home},
        {"shell-strip",
         {1200, 800},
         NavItem::library,
         [](HomeShell&) { ShellState::instance().sidebarCollapsed.set(true); }},
        {"shell-header-actions",
         {1440, 900},
         NavItem::myPitch,
         [](HomeShell& s) {
             auto* header = new DesktopHeader(
                 {.eyebrow = "Library · 12 texts",
                  .title = "Practice texts",
                  .actions = {new TvButton({.onPressed = [] {}, .label = "Find a text"}),
                              new TvButton(
                                  {.onPressed = [] {}, .label = "Generate", .kind = TvButtonKind::outline})},
                  .back = [] {}},
                 s.navigator());
             (void)pushShellScreen(s.navigator(), NavItem::library, header);
             // Jumps to the end of the 150 ms fade. Otherwise the grab could catch the page half
             // transparent over the root.
             s.navigator()->fade()->setCurrentTime(150);
         }},
        {"shell-right-rail",
         {1440, 900},
         NavItem::capture,
         [](HomeShell& s) {
             auto* page = new QWidget(s.navigator());
             auto* row = new QHBoxLayout(page);
             row->setContentsMargins(0, 0, 0, 0);
             // The stretch takes up the spare width and pushes both rails to the right edge.
             row->addStretch(1);
             // Puts a collapsed and an open rail side by side, so one picture shows both states.
             for (bool collapsed : {true, false}) {
                 row->addWidget(new CollapsibleRightRail(
                     {.builder =
                          [](QWidget* parent, std::function<void()>) {
                              return new DesktopHeader({.eyebrow = "Preview", .title = "Take"}, parent);
                          },
                      .initiallyCollapsed = collapsed,
                      .collapsedLabel = "Preview",
                      .showCollapseButton = true},
                     page));
             }
             (void)pushShellScreen(s.navigator(), NavItem::capture, page);
             s.navigator()->fade()->setCurrentTime(150);
         }},
    };
    // Nine shots in two themes give 18 pictures.
    for (const Shot& shot : shots)
        for (Brightness b : {Brightness::light, Brightness::dark}) render(shot, b);
    // The busy banner at the sidebar size.
    health.setNow(makeAppHealth(AppHealth::warming, "Loading"));
    render({"shell-banner", {1440, 900}, NavItem::home}, Brightness::light);
}

TEST_F(ShellGallery, TheReminderCardOverHomeLightAndDark) {
    health.setNow(readyAppHealth());
    NotificationContext context{.streakDays = 4, .dayOfYear = 352};
    context.firstName = QStringLiteral("Ana");
    // Set once, before a shell exists, and left in place for all four renders, so each new shell
    // has to pick up a cue that is already there. The cue refers to its entry by pointer.
    appInAppNotificationCue().set(
        InAppNotificationCue{&notificationEntryOf(NotificationRung::lastCall), context, 18});
    for (const Shot& shot : {Shot{"reminder-card", {390, 844}, NavItem::home},
                             Shot{"reminder-card", {1440, 900}, NavItem::home}})
        for (Brightness b : {Brightness::light, Brightness::dark}) render(shot, b);
    // The cue belongs to the application and not to a window, so closing the windows does not
    // remove it.
    appInAppNotificationCue().set(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
