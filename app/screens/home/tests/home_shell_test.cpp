// The home shell's state: which root is shown under which key, the settings panel,
// the pair change, and today's workout launcher.
#include "engine/library_events/library_events.hpp"
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "shell_fixture.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QPromise>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Follows the home shell's root page and the state that decides it, then the workout launcher and
// the reminder card. A root key such as "root-home-0" joins the destination and a number; a raised
// number is how a test sees the same destination start afresh. The shell writes its selection to
// ShellState and also follows changes made there by others, so tests drive it from both sides.
// Library, workout and usage calls go through functions in the environment, which tests replace
// with counters and ready futures before building the shell.
struct Shell {
    ShellWindow window;
    HomeShell* shell;
    explicit Shell(ShellEnvPtr env, QSize size = {1200, 800}) : window(size) {
        shell = window.hold(new HomeShell(std::move(env), &window));
    }
};

TEST_F(ShellTest, ReselectingADestinationStartsItAfreshExceptCapture) {
    Shell s(share());
    EXPECT_EQ(s.shell->rootKey(), "root-home-0");
    s.shell->selectNav(NavItem::home, QStringLiteral("sidebar"));
    // The destination is the same, so the number alone tells the new root from the old: 0 becomes
    // 1.
    EXPECT_EQ(s.shell->rootKey(), "root-home-1");
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(payloadValue(usage[0].second, "screen_label"), "Home");

    s.shell->selectNav(NavItem::capture, QStringLiteral("home_card"), QStringLiteral("free-speech"));
    // Going to a different destination changes the name and keeps the number at 1; it rises when a
    // destination is restarted.
    EXPECT_EQ(s.shell->rootKey(), "root-capture-1");
    EXPECT_EQ(payloadValue(usage[1].second, "action_id"), "free-speech");
    // The widget itself is kept for comparison, because an equal key alone would not show that the
    // capture screen was never rebuilt.
    QWidget* capture = s.shell->rootContent();
    EXPECT_EQ(capture, s.shell->captureScreen());
    s.shell->selectNav(NavItem::capture);
    EXPECT_EQ(s.shell->rootKey(), "root-capture-1");
    // Away and back: still the one capture screen.
    s.shell->selectNav(NavItem::errors);
    EXPECT_EQ(s.shell->rootKey(), "root-errors-1");
    EXPECT_EQ(s.shell->rootContent()->objectName(), "placeholder-errors");
    s.shell->selectNav(NavItem::capture);
    EXPECT_EQ(s.shell->rootContent(), capture);
    // Someone else moving the selection is followed.
    ShellState::instance().activeNavItem.set(NavItem::together);
    EXPECT_EQ(s.shell->rootKey(), "root-together-1");
    EXPECT_EQ(s.shell->frame()->item(), NavItem::together);
}

TEST_F(ShellTest, SettingsPanelRequestsOpenSettingsAndAreClearedAfterUse) {
    StoreAccount account;
    // The settings panels need a store; without one the shell shows the settings-unavailable page
    // instead.
    env.settings = account.store.get();
    Shell s(share());
    s.shell->selectNav(NavItem::library);
    auto& request = ShellState::instance().settingsPanelRequest;
    // The second round asks for the same panel again. A request left standing would equal the new
    // one, so this shows that a repeat still works after clearing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        request.set(SettingsPanel::engine);
        // Nothing runs between the two lines, so the shell has to take up the request and clear it
        // while set() is still running.
        EXPECT_EQ(request.value(), std::nullopt);
        EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::settings);
        EXPECT_EQ(s.shell->rootContent()->objectName(), "settings-engine");
        s.shell->selectNav(NavItem::library);
    }
    request.set(SettingsPanel::audio);
    EXPECT_EQ(s.shell->rootContent()->objectName(), "settings-audio");
    request.set(SettingsPanel::language);
    EXPECT_EQ(s.shell->rootContent()->objectName(), "settings-language") << "a new panel rebuilds settings";
    // Selecting a destination forgets the panel.
    s.shell->selectNav(NavItem::settings);
    EXPECT_EQ(s.shell->settingsPanel(), std::nullopt);
}

TEST_F(ShellTest, SettingsWithoutAStoreSaysItIsUnavailable) {
    Shell s(share());
    s.shell->openSettings(SettingsPanel::engine);
    ASSERT_NE(s.shell->rootContent(), nullptr);
    EXPECT_EQ(s.shell->rootContent()->objectName(), "settings-unavailable");
    EXPECT_EQ(childOfType<TvText>(s.shell->rootContent(), "settings-unavailable-text")->config().text,
              "Settings unavailable");
}

TEST_F(ShellTest, PairChangeResetsTheRootExceptUnderSettings) {
    Shell s(share());
    s.shell->selectNav(NavItem::curriculum);
    s.shell->handleLanguagePairChanged();
    // Curriculum was shown as number 0. The pair change both goes home and raises the number to 1.
    EXPECT_EQ(s.shell->rootKey(), "root-home-1");
    s.shell->openSettings(SettingsPanel::language);
    s.shell->handleLanguagePairChanged();
    // Settings stays as it is, with the same number and the same panel, so changing the pair there
    // does not throw the learner out of the language panel.
    EXPECT_EQ(s.shell->rootKey(), "root-settings-1");
    EXPECT_EQ(s.shell->settingsPanel(), SettingsPanel::language);
    // A pair change on a pushed page raises the reset counter the shell follows.
    ShellState::instance().shellLanguageRootReset.set(5);
    EXPECT_EQ(s.shell->rootKey(), "root-settings-2");
    s.shell->openNewPitchFromCapture();
    // Opening a new pitch raises the number too, from 2 to 3, so My Pitch is built anew with the
    // request set.
    EXPECT_EQ(s.shell->rootKey(), "root-myPitch-3");
    EXPECT_TRUE(s.shell->initialNewPitch());
    s.shell->initialNewPitchHandled();
    EXPECT_FALSE(s.shell->initialNewPitch());
}

TEST_F(ShellTest, MyPitchIsBuiltWithTheOneShotNewPitchRequestWhichItsScreenClears) {
    QList<bool> requests;
    std::function<void()> handled;
    env.myPitchScreen = [&](QWidget* parent, bool openNewPitch, std::function<void()> done) -> QWidget* {
        requests << openNewPitch;
        // Kept past the builder's return, so the test decides when the screen reports that it has
        // taken up the request.
        handled = std::move(done);
        auto* page = new QWidget(parent);
        page->setObjectName("my-pitch-stand-in");
        return page;
    };
    Shell s(share());
    s.shell->selectNav(NavItem::myPitch);
    EXPECT_EQ(s.shell->rootContent()->objectName(), "my-pitch-stand-in");
    s.shell->openNewPitchFromCapture();
    // My Pitch is already showing when the second request comes. It still has to be built again,
    // because the flag reaches the screen only as an argument of its builder.
    EXPECT_EQ(requests, (QList<bool>{false, true}));
    ASSERT_TRUE(handled);
    QWidget* shown = s.shell->rootContent();
    handled();
    // Taken up: the request is cleared and the screen that took it stays.
    EXPECT_FALSE(s.shell->initialNewPitch());
    EXPECT_EQ(s.shell->rootContent(), shown);
    // Still two builds: clearing the request must not rebuild the root, or the screen would lose
    // the pitch it had just opened.
    EXPECT_EQ(requests.size(), 2);
}

TEST_F(ShellTest, EngineSettingsFromAPushedPageEndOnTheEnginePanel) {
    StoreAccount account;
    env.settings = account.store.get();
    Shell s(share());
    (void)pushShellScreen(s.shell->navigator(), NavItem::drills, new QWidget);
    auto* routed = qobject_cast<RoutedShellFrame*>(s.shell->navigator()->topPage());
    ASSERT_NE(routed, nullptr);
    // Two things have to happen here: the pushed page is left, and the shell underneath takes up
    // the panel request. Both ends are checked once events have settled.
    openShellSettings(routed, SettingsPanel::engine);
    settle();
    EXPECT_EQ(s.shell->navigator()->pageCount(), 0);
    EXPECT_EQ(s.shell->rootContent()->objectName(), "settings-engine");
}

TEST_F(ShellTest, AChangeOfInterfaceLanguageRetranslatesTheOpenShell) {
    Shell phone(share(), {390, 844});
    Shell desk(share(), {1200, 800});
    // Both shells follow the one ShellState, so a single change puts phone and desktop on History.
    ShellState::instance().activeNavItem.set(NavItem::history);
    // The locale changes after the shells are built. The widgets are looked up afterwards, so the
    // checks hold whether texts are updated in place or widgets are replaced.
    phone.window.setLocale("de");
    desk.window.setLocale("de");
    auto* more = phone.shell->frame()->bottomBar()->findChild<PhoneNavEntry*>("nav-more");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->caption(), "Mehr");
    EXPECT_EQ(phone.shell->frame()->bottomBar()->findChild<PhoneNavEntry*>("nav-home")->caption(), "Start");
    auto* sidebar = dynamic_cast<DesktopSidebar*>(desk.shell->frame()->navigationColumn());
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->engineCard()->config().label, "SPRACHMODELLE");
    EXPECT_EQ(childOfType<TvText>(desk.shell->rootContent(), "desktop-header-title")->config().text,
              "Verlauf");
}

TEST_F(ShellTest, HomeCardActionsAreReportedWithTheirIds) {
    Shell s(share());
    s.shell->recordHomeCardSelection("word-practice", "Practice your words", "word_practice");
    ASSERT_EQ(usage.size(), 1);
    // The source is filled in by the shell. The first argument comes back as action_id and the
    // second as screen_label; the third is not checked here.
    EXPECT_EQ(payloadValue(usage[0].second, "source"), "home_card");
    EXPECT_EQ(payloadValue(usage[0].second, "action_id"), "word-practice");
    EXPECT_EQ(payloadValue(usage[0].second, "screen_label"), "Practice your words");
}

TEST_F(ShellTest, WorkoutReportsItsStartAndThePageClosesItsLibrary) {
    StoreAccount account;
    env.settings = account.store.get();
    // 25 differs from the 15 minutes used without a store, so the check on target proves that the
    // stored value was read.
    await(account.store->setDailyLoopTargetMinutes(25));
    int opened = 0, closed = 0;
    QList<QPair<QString, UsagePayload>> events;
    int target = 0;
    env.openLibrary = [&] {
        ++opened;
        return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(nullptr));
    };
    env.closeLibrary = [&](const std::shared_ptr<ErrorLibrary>&) {
        ++closed;
        return QtFuture::makeReadyFuture();
    };
    env.loadTodayWorkout = [&](const std::shared_ptr<ErrorLibrary>&, const LauncherWorkspace& ws,
                               int minutes) {
        target = minutes;
        EXPECT_EQ(ws.key, "fr-fr");
        TodayWorkout today;
        today.plan.situation = WorkoutSituation::returnAfterAbsence;
        today.plan.blocks = {WorkoutBlock{.id = "words"}, WorkoutBlock{.id = "reading"},
                             WorkoutBlock{.id = "free"}};
        return QtFuture::makeReadyFuture(today);
    };
    env.recordEvent = [&](const QString& kind, const UsagePayload& payload) {
        events.append({kind, payload});
    };
    Shell s(share());
    // LibraryEvents is shared by the whole process, so the test compares with this starting value
    // and does not assume zero.
    const auto revision = LibraryEvents::instance().libraryRevision.value();
    QFuture<void> done = s.shell->startWorkout();
    // The future stays open until the workout page is popped, so awaiting it here would never end.
    // settle() carries the launch as far as the pushed page.
    settle();
    EXPECT_EQ(target, 25);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, "workout_started");
    EXPECT_EQ(payloadValue(events[0].second, "situation"), "returnAfterAbsence");
    // The plan has three blocks; the payload gives their count as text.
    EXPECT_EQ(payloadValue(events[0].second, "blocks"), "3");
    EXPECT_EQ(payloadValue(events[0].second, "workspace_id"), "fr-fr");
    ASSERT_EQ(s.shell->navigator()->pageCount(), 1);
    EXPECT_EQ(qobject_cast<RoutedShellFrame*>(s.shell->navigator()->topPage())->frame()->item(),
              NavItem::home);
    EXPECT_EQ(std::make_pair(opened, closed), std::make_pair(1, 0)) << "open while the page shows";
    s.shell->navigator()->pop();
    // Popping the page lets the launcher finish. By the time the future is done, the library has
    // been closed once and the revision raised by exactly one.
    await(done);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(LibraryEvents::instance().libraryRevision.value(), revision + 1);
}

TEST_F(ShellTest, WorkoutThatFailsToLoadClosesItsLibraryAndPushesNothing) {
    int closed = 0;
    env.openLibrary = [] { return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(nullptr)); };
    env.closeLibrary = [&](const std::shared_ptr<ErrorLibrary>&) {
        ++closed;
        return QtFuture::makeReadyFuture();
    };
    env.loadTodayWorkout = [](const std::shared_ptr<ErrorLibrary>&, const LauncherWorkspace& ws,
                              int minutes) {
        EXPECT_EQ(ws.key, "fr-fr");  // the fixed workspace without a store
        EXPECT_EQ(minutes, 15);
        // The failure travels in the future and is not thrown by the call, so the launcher meets
        // it only when it takes the result, with the library already open. The returned future
        // shares its state with the promise and stays valid after p is gone.
        QPromise<TodayWorkout> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("no plan")));
        p.finish();
        return p.future();
    };
    Shell s(share());
    QFuture<void> done = s.shell->startWorkout();
    while (!done.isFinished()) QCoreApplication::processEvents();
    // The loop above has already run events until the future was done, so this does not block; it
    // only rethrows the stored exception.
    EXPECT_THROW(done.waitForFinished(), std::runtime_error);
    // The failing path has to close what it opened, and only once. A close made only after the
    // page is popped would be missed, since no page is pushed.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(s.shell->navigator()->pageCount(), 0);
}

TEST_F(ShellTest, TheReminderCueShowsItsCardAndBothButtonsClearIt) {
    // Opening the library is an early step of starting a workout, so this count shows whether a
    // button started one.
    int opened = 0;
    env.openLibrary = [&] {
        ++opened;
        return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(nullptr));
    };
    env.loadTodayWorkout = [](const std::shared_ptr<ErrorLibrary>&, const LauncherWorkspace&, int) {
        return QtFuture::makeReadyFuture(TodayWorkout{});
    };
    Shell s(share());
    // The card exists from the start and is only shown and hidden, so one lookup serves both
    // rounds.
    auto* card = s.shell->findChild<QWidget*>("in-app-reminder-card");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());
    const NotificationEntry& goal = notificationEntryOf(NotificationRung::lastCall);
    const InAppNotificationCue cue{&goal, NotificationContext{.dayOfYear = 1}, 18};
    struct Case {
        const char* button;
        int opened;
    };
    // The order of the rows matters because opened is never reset: it is still 0 after the later
    // button and becomes 1 after the start button.
    for (const Case& c : {Case{"in-app-reminder-card.later", 0}, Case{"in-app-reminder-card.start", 1}}) {
        SCOPED_TRACE(c.button);
        // The first round ended with the cue cleared, so setting the same cue again has to bring
        // the card back.
        appInAppNotificationCue().set(cue);
        settle();
        ASSERT_TRUE(card->isVisible());
        EXPECT_EQ(childOfType<TvText>(card, "in-app-reminder-card.label")->config().text,
                  "Next nudge · 18:00");
        const QWidget* nudge = card->findChild<QWidget*>("next-nudge-lastCall");
        ASSERT_NE(nudge, nullptr);
        EXPECT_TRUE(nudge->isVisible());
        // The body text must sit inside the nudge widget named after the rung, and not just
        // somewhere on the card.
        EXPECT_TRUE(nudge->isAncestorOf(childOfType<TvText>(card, "in-app-reminder-card.body")));
        EXPECT_EQ(childOfType<TvText>(card, "in-app-reminder-card.body")->config().text,
                  "Three phrases? I’ll join you.");
        EXPECT_LE(card->geometry().right(), s.shell->width());
        // Top right, 16 from the edge, at most 420 wide.
        EXPECT_EQ(card->width(), std::min(420, s.shell->width() - 32));
        // QRect::right() is x + width - 1, hence the extra 1. In a shell 1200 wide the card starts
        // at 764 and right() is 1183, so 1200 - 1183 - 1 = 16.
        EXPECT_EQ(s.shell->width() - card->geometry().right() - 1, 16);
        auto* button = card->findChild<TvButton*>(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        // Both buttons have to clear the cue itself. If only the card were hidden, the application
        // would still hold a reminder that had been answered.
        EXPECT_FALSE(appInAppNotificationCue().value().has_value());
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(opened, c.opened) << "only the start button starts the workout";
    }
}

}  // namespace
}  // namespace tarvello::app
