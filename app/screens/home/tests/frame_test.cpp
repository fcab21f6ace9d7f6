// The frame around every screen and the navigator that pushes pages inside it.
#include "screens/home/collapsible_right_rail.hpp"
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "shell_fixture.hpp"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Drives the app frame through window sizes and shared state, and the navigator through pushes,
// pops and refused leaves. Framed hands its frame to the window, so a test resizes the window and
// then reads which navigation widget the frame exposes, if there is one. Sidebar collapse, the
// active destination and the root reset counter live in the ShellState singleton, which the tests
// both write and read back. Pushing a page gives a future that finishes when that page is popped.
// Each test fills in the environment before share() passes it on.
struct Framed {
    ShellWindow window;
    AppShellFrame* frame;
    Framed(ShellEnvPtr env, QSize size, NavItem item = NavItem::home) : window(size) {
        frame =
            window.hold(new AppShellFrame(env, item, new QWidget, {.selectNav = [](NavItem) {}}, &window));
    }
};

TEST_F(ShellTest, RecordingHidesTheCompactNavigationButNeverTheSidebar) {
    StoreAccount account;
    env.settings = account.store.get();
    env.mobileLanguageRow = [](QWidget* parent) { return new QWidget(parent); };
    // Both frames are alive under the same suppressor, so one recording is seen to strip the
    // narrow frame and leave the desktop one alone.
    Framed narrow(share(), {500, 800});
    ASSERT_NE(narrow.frame->bottomBar(), nullptr);
    EXPECT_NE(narrow.frame->mobileLanguageRow(), nullptr);
    EXPECT_EQ(narrow.frame->navigationColumn(), nullptr);
    Framed desk(share(), {1200, 800});
    ASSERT_NE(qobject_cast<DesktopSidebar*>(desk.frame->navigationColumn()), nullptr);

    {
        // Suppression lasts as long as this object. The closing brace ends it, and the checks
        // after the block depend on that.
        ShellNavSuppressor recording;
        settle();
        EXPECT_EQ(narrow.frame->bottomBar(), nullptr);
        // Already null before the recording at this width. It is checked again because hiding the
        // bar must not bring in a rail or strip in its place.
        EXPECT_EQ(narrow.frame->navigationColumn(), nullptr);
        EXPECT_EQ(narrow.frame->mobileLanguageRow(), nullptr);
        EXPECT_NE(qobject_cast<DesktopSidebar*>(desk.frame->navigationColumn()), nullptr);
    }
    settle();
    EXPECT_NE(narrow.frame->bottomBar(), nullptr);
    EXPECT_NE(narrow.frame->mobileLanguageRow(), nullptr);
}

// The More sheet goes with the navigation that opened it: a resize out of the phone widths, the
// frame going with its route and Escape each close it, and nothing of it is left over the window;
// a change that keeps the bar (the engine warming up) keeps the sheet.
TEST_F(ShellTest, TheMoreSheetClosesWithTheLayoutThatOpenedIt) {
    // One way of disturbing an open sheet: act runs once the sheet is up, and stays says whether
    // the sheet should still exist after events have settled.
    struct Case {
        const char* name;
        QSize size;
        std::function<void(Framed&)> act;
        bool stays;
    };
    const Case cases[] = {
        {"the bar, widened",
         {390, 844},
         [](Framed& f) {
             f.window.resizeTo({1600, 900});
         },
         false},
        {"the rail, widened",
         {680, 844},
         [](Framed& f) {
             f.window.resizeTo({1600, 900});
         },
         false},
        {"the bar, into the rail",
         {390, 844},
         [](Framed& f) {
             f.window.resizeTo({680, 844});
         },
         false},
        {"the frame's route goes", {390, 844}, [](Framed& f) { delete f.frame; }, false},
        {"Escape",
         {390, 844},
         [](Framed& f) { QTest::keyClick(f.window.findChild<PhoneMoreSheet*>(), Qt::Key_Escape); },
         false},
        {"the engine warms up",
         {390, 844},
         [this](Framed&) { health.setNow(makeAppHealth(AppHealth::warming, "Loading")); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The health object is shared by all turns of the loop. Starting from ready makes the
        // warming case a real change of health while the sheet is open.
        health.setNow(readyAppHealth());
        Framed f(share(), c.size);
        // The same entry name is looked up in both phone layouts: the bar at 390 and the rail at
        // 680 each have to offer nav-more.
        QTest::mouseClick(f.frame->findChild<PhoneNavEntry*>("nav-more"), Qt::LeftButton);
        ASSERT_NE(f.window.findChild<PhoneMoreSheet*>(), nullptr);
        // One case deletes the frame, after which f.frame dangles. From here on only f.window may
        // be used.
        c.act(f);
        settle();
        EXPECT_EQ(f.window.findChild<PhoneMoreSheet*>() != nullptr, c.stays);
    }
}

TEST_F(ShellTest, FramePicksRailStripOrSidebarBySizeAndCollapse) {
    Framed f(share(), {650, 800});
    EXPECT_NE(qobject_cast<PhoneNavigationRail*>(f.frame->navigationColumn()), nullptr);
    f.window.resizeTo({1200, 800});
    EXPECT_NE(qobject_cast<DesktopSidebar*>(f.frame->navigationColumn()), nullptr);
    // No settle() follows, so the frame has to swap the sidebar for the strip before set()
    // returns.
    ShellState::instance().sidebarCollapsed.set(true);
    auto* strip = qobject_cast<MinimalSidebarStrip*>(f.frame->navigationColumn());
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->hasExpandButton());
    QTest::mouseClick(strip->findChild<ShellIconButton*>("sidebar-expand"), Qt::LeftButton);
    settle();
    // The button has to clear the shared flag as well as bring the sidebar back. If the flag
    // stayed true, state and layout would disagree at the next rebuild.
    EXPECT_FALSE(ShellState::instance().sidebarCollapsed.value());
    EXPECT_NE(qobject_cast<DesktopSidebar*>(f.frame->navigationColumn()), nullptr);
    // A sidebar-sized window whose frame is narrower than 700 gets the strip without expand.
    f.frame->setGeometry(0, 0, 690, 800);
    settle();
    // The earlier strip was replaced when the sidebar came back, so the old pointer must not be
    // reused and the column is looked up again.
    strip = qobject_cast<MinimalSidebarStrip*>(f.frame->navigationColumn());
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->hasExpandButton());
}

TEST_F(ShellTest, BusyBannerWaitsForFirstLaunchSetUp) {
    // The environment holds only the address of this notifier. It is declared before the frame so
    // that it outlives it.
    Notifier<bool> setupBusy{true};
    env.firstLaunchBusy = &setupBusy;
    env.warmupContext = WarmupContext::afterUpdate;
    health.setNow(makeAppHealth(AppHealth::warming, "Loading"));
    Framed f(share(), {1200, 800});
    EXPECT_EQ(f.frame->banner(), nullptr);
    // Health is still warming, so the end of set-up alone must raise the banner, without a new
    // health event. Turning ready then takes it down.
    setupBusy.set(false);
    ASSERT_NE(f.frame->banner(), nullptr);
    auto* text = childOfType<TvText>(f.frame->banner(), "engine-busy-banner-text");
    ASSERT_NE(text, nullptr);
    // The wording comes from the afterUpdate context; the "Loading" text given with the health
    // does not appear here.
    EXPECT_EQ(text->config().text, "Updating your speech coach");
    health.setNow(readyAppHealth());
    EXPECT_EQ(f.frame->banner(), nullptr);
}

TEST_F(ShellTest, PushFadesInOver150MsAndCompletesWithThePoppedValue) {
    ShellWindow window({1200, 800});
    auto* nav = window.hold(new ShellNavigator(share(), &window));
    nav->setRoot(new QWidget);
    auto* screen = new QWidget;
    QFuture<PageResult> result = pushShellScreen(nav, NavItem::drills, screen);
    // The root is not counted: with a root and one pushed page the count is 1, and popping back to
    // the root gives 0.
    ASSERT_EQ(nav->pageCount(), 1);
    auto* routed = qobject_cast<RoutedShellFrame*>(nav->topPage());
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->frame()->item(), NavItem::drills);
    EXPECT_EQ(routed->frame()->child(), screen);
    QVariantAnimation* fade = nav->fade();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 150);
    // Setting the animation's time by hand avoids waiting on a real clock. 75 of 150 ms is half
    // way, hence an opacity of 0.5.
    fade->setCurrentTime(75);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(routed->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->opacity(), 0.5, 0.01);
    // Reaching the end must also take the effect off. A page that kept it would go on being
    // painted through the effect even at full opacity.
    fade->setCurrentTime(150);
    EXPECT_EQ(routed->graphicsEffect(), nullptr);

    EXPECT_FALSE(result.isFinished());
    // The future finishes inside pop(), with no event loop turn in between. The page count is down
    // to 0 just as soon, although the fade back has only begun.
    nav->pop(QVariant("again"));
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), PageResult(QVariant("again")));
    EXPECT_EQ(nav->fade()->duration(), 150) << "the way back fades too";
    EXPECT_EQ(nav->pageCount(), 0);
}

TEST_F(ShellTest, RefusedLeaveKeepsThePageAndAnAllowedOneShowsTheChoice) {
    bool allow = false;
    // Captured by reference, so setting allow further down changes the answer without building a
    // new environment or navigator.
    env.requestLeave = [&allow] { return QtFuture::makeReadyFuture(allow); };
    ShellWindow window({1200, 800});
    auto* nav = window.hold(new ShellNavigator(share(), &window));
    nav->setRoot(new QWidget);
    QFuture<PageResult> page = pushShellScreen(nav, NavItem::drills, new QWidget);
    auto* routed = qobject_cast<RoutedShellFrame*>(nav->topPage());

    EXPECT_FALSE(await(selectShellNav(routed, NavItem::history)));
    EXPECT_EQ(nav->topPage(), routed);
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::home);
    EXPECT_TRUE(usage.isEmpty());
    // Nothing is awaited from this call, so settle() gives the refused request time to run out
    // before the state is read.
    openShellSettings(routed, SettingsPanel::engine);
    settle();
    EXPECT_EQ(ShellState::instance().settingsPanelRequest.value(), std::nullopt)
        << "dropped with the refusal";
    EXPECT_FALSE(await(leaveForShellLanguagePair(routed, NavItem::drills)));
    EXPECT_EQ(nav->topPage(), routed) << "the pair menu asks too";
    EXPECT_EQ(ShellState::instance().shellLanguageRootReset.value(), 0);

    allow = true;
    EXPECT_TRUE(await(selectShellNav(routed, NavItem::history)));
    EXPECT_EQ(nav->pageCount(), 0);
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::history);
    // The refused attempts recorded no usage, so the single entry belongs to the choice that was
    // allowed.
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(payloadValue(usage[0].second, "screen"), "history");
    EXPECT_EQ(payloadValue(usage[0].second, "source"), "sidebar");
    ASSERT_TRUE(page.isFinished());
    EXPECT_EQ(page.result(), PageResult()) << "a navigation choice pops with nothing";
}

TEST_F(ShellTest, PairChangeOnAPushedPageReturnsToTheLanguageRoot) {
    ShellWindow window({1200, 800});
    auto* nav = window.hold(new ShellNavigator(share(), &window));
    nav->setRoot(new QWidget);
    (void)pushShellScreen(nav, NavItem::settings, new QWidget);
    // Settings is the exception: its page stays on the stack and the reset counter is not raised.
    handleShellLanguagePairChanged(nav->topPage(), NavItem::settings);
    EXPECT_EQ(nav->pageCount(), 1);
    EXPECT_EQ(ShellState::instance().shellLanguageRootReset.value(), 0);

    (void)pushShellScreen(nav, NavItem::curriculum, new QWidget);
    // Two pages are on the stack by now, settings and curriculum. Both go, taking the count from 2
    // to 0, while the counter rises by just one.
    handleShellLanguagePairChanged(nav->topPage(), NavItem::curriculum);
    EXPECT_EQ(nav->pageCount(), 0);
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::home);
    EXPECT_EQ(ShellState::instance().shellLanguageRootReset.value(), 1);
}

TEST_F(ShellTest, RightRailKeepsTheLearnersChoiceAcrossARebuild) {
    ShellWindow window({1200, 800});
    int built = 0;
    // Holds the callback that the rail gives its builder, so the test can collapse the rail the
    // way its content would.
    std::function<void()> collapseFromContent;
    const auto config = [&](bool button) {
        return CollapsibleRightRail::Config{.builder =
                                                [&](QWidget* parent, std::function<void()> collapse) {
                                                    ++built;
                                                    collapseFromContent = collapse;
                                                    auto* w = new QWidget(parent);
                                                    w->setObjectName("rail-content");
                                                    return w;
                                                },
                                            .initiallyCollapsed = true,
                                            .expandedWidth = 280,
                                            .collapsedLabel = "Preview",
                                            .showCollapseButton = button};
    };
    auto* rail = window.hold(new CollapsibleRightRail(config(false), &window));
    EXPECT_NE(rail->findChild<QWidget*>("right-rail-collapsed"), nullptr);
    EXPECT_EQ(rail->width(), 44);
    // The builder is not run while the rail is collapsed, so costly content can wait until the
    // learner opens it.
    EXPECT_EQ(built, 0);
    QTest::mouseClick(rail->findChild<ShellIconButton*>("right-rail-expand"), Qt::LeftButton);
    settle();
    EXPECT_EQ(rail->width(), 280);
    EXPECT_NE(rail->findChild<QWidget*>("rail-content"), nullptr);
    EXPECT_EQ(rail->findChild<ShellIconButton*>("right-rail-collapse"), nullptr);

    rail->setConfig(config(true));  // the hosting screen rebuilt with the same state
    settle();
    EXPECT_FALSE(rail->collapsed());
    ASSERT_NE(rail->findChild<ShellIconButton*>("right-rail-collapse"), nullptr);
    // One build came from opening the rail and one from the new config. That config still says
    // initiallyCollapsed = true, yet the rail stays open: the value counts only when a rail is
    // created.
    EXPECT_EQ(built, 2);
    // This is the callback from the second build, since each run of the builder overwrites the
    // stored one.
    collapseFromContent();
    settle();
    EXPECT_TRUE(rail->collapsed());
    EXPECT_EQ(rail->findChild<QWidget*>("rail-content"), nullptr);
    // A new rail starts again from its initial value.
    auto* fresh = window.hold(new CollapsibleRightRail(config(true), &window));
    EXPECT_TRUE(fresh->collapsed());
}

}  // namespace
}  // namespace tarvello::app
