// The shared vocabulary: window-size decisions, the visible destinations, the
// suppression counter, and the sidebar's engine and coach wording.
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "shell_fixture.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

TEST(NavLayout, PlacementFocusAndSizeClassByWindowSize) {
    struct Case {
        QSize window;
        ShellNavPlacement placement;
        bool focus;
    };
    const Case cases[] = {
        {{599, 900}, ShellNavPlacement::bottomBar, true}, {{600, 900}, ShellNavPlacement::rail, true},
        {{719, 900}, ShellNavPlacement::rail, true},      {{720, 599}, ShellNavPlacement::rail, true},
        {{720, 600}, ShellNavPlacement::sidebar, false},  {{719, 1000}, ShellNavPlacement::rail, true},
        {{1400, 599}, ShellNavPlacement::rail, true},     {{390, 500}, ShellNavPlacement::bottomBar, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width() * 10000 + c.window.height());
        EXPECT_EQ(shellNavPlacementFor(c.window), c.placement);
        EXPECT_EQ(usesFocusLayout(c.window), c.focus);
    }
    const std::pair<int, WindowSizeClass> classes[] = {{599, WindowSizeClass::compact},
                                                       {600, WindowSizeClass::medium},
                                                       {839, WindowSizeClass::medium},
                                                       {840, WindowSizeClass::expanded}};
    for (const auto& [width, cls] : classes) EXPECT_EQ(windowSizeClassForWidth(width), cls) << width;
}

TEST(NavItems, CurriculumIsTheOnlyItemEverFilteredOut) {
    const QList<NavItem> hidden = visibleNavItems(false, allNavItems());
    ASSERT_EQ(hidden.size(), 10);
    EXPECT_FALSE(hidden.contains(NavItem::curriculum));
    EXPECT_EQ(hidden.first(), NavItem::home);
    EXPECT_EQ(hidden[1], NavItem::capture);
    EXPECT_EQ(hidden.last(), NavItem::settings);
    EXPECT_EQ(visibleNavItems(true, allNavItems()), allNavItems());
    EXPECT_EQ(visibleNavItems(false, phoneOverflowNavItems()).size(), 6);
    // The bar's selection: a primary's place, else the overflow entry.
    EXPECT_EQ(phoneNavSelectedIndex(NavItem::drills), 2);
    EXPECT_EQ(phoneNavSelectedIndex(NavItem::history), 4);
    EXPECT_EQ(NavItemMeta::name(NavItem::myPitch), "myPitch");
    EXPECT_EQ(NavItemMeta::label(NavItem::errors), "Words & errors");
}

TEST(ShellNavSuppression, ChangesWithinATurnPublishTheFinalCountOnce) {
    auto& s = ShellNavSuppression::instance();
    s.reset();
    QList<int> published;
    Subscription sub = s.depth.listen([&](const int& d) { published.append(d); });
    auto a = s.acquire();
    auto b = s.acquire();
    s.release();
    EXPECT_TRUE(published.isEmpty()) << "published inside the turn";
    settle();
    EXPECT_EQ(published, QList<int>{1});

    s.release();
    s.release();  // no matching acquire: stays at 0
    settle();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(published, (QList<int>{1, 0}));
    {
        ShellNavSuppressor holder;
        settle();
        EXPECT_EQ(s.depth.value(), 1);
    }
    settle();
    EXPECT_EQ(s.depth.value(), 0);
}

TEST(EngineCard, LabelSplitsOnlyWithTwoOrMoreParts) {
    const std::pair<QString, EngineLabelParts> cases[] = {
        {"Ready · Standard", {"Ready", "Standard"}},
        {"Ready", {"Ready", ""}},
        {"  Warming up  ", {"Warming up", ""}},
        {"Ready · Standard · fast", {"Ready", "Standard · fast"}},
        {"Needs attention · ", {"Needs attention", ""}},
    };
    for (const auto& [label, parts] : cases) EXPECT_EQ(splitEngineLabel(label), parts) << label.toStdString();
}

TEST(CoachCard, SettingAndAvailabilityDecideTheWordingInTheInterfaceLanguage) {
    struct Case {
        const char* locale;
        bool setting;
        std::optional<bool> available;
        CoachSidebarInfo info;
    };
    const Case cases[] = {
        {"en", true, true, {"On-device", "Apple Intelligence", true}},
        {"en", true, std::nullopt, {"Checking", "On-device", false}},
        {"en", true, false, {"Built-in tips", "Templates", false}},  // never claims a missing model
        {"en", false, true, {"Built-in tips", "Templates", false}},
        {"en", false, std::nullopt, {"Built-in tips", "Templates", false}},
        {"de", false, std::nullopt, {"Eingebaute Tipps", "Vorlagen", false}},
        {"de", true, std::nullopt, {"Wird geprüft", "Auf dem Gerät", false}},
    };
    for (const Case& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.locale)));
        EXPECT_EQ(coachSidebarInfo(*texts, c.setting, c.available), c.info) << c.info.label.toStdString();
    }
}

}  // namespace
}  // namespace tarvello::app
