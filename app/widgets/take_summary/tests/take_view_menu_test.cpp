// Review display values with and without a store, the take view notifiers, the group tables and
// the take view menu's controls in both presentations, with its width edge.
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

#include "../../../services/settings/tests/settings_fixture.hpp"
#include "services/prefs/preference_store.hpp"
#include "widgets/take_summary/take_view_menu.hpp"

namespace tarvello::app {
namespace {

using testing_support::await;

// Each test gets a new fixture object, so a store changed by one test never reaches the next.
// Members are destroyed in reverse order: the fixture lets go of the store before the account, log
// and preferences it was loaded with, and the temporary directory goes last. Keep that order when
// adding members.
class WithStore : public testing::Test {
  protected:
    void SetUp() override {
        // The path lies in a new temporary directory, so nothing has been saved there and the
        // store starts from its defaults, which several tests below rely on.
        prefs = std::make_unique<PreferenceStore>(dir.filePath("p.json"));
        // The load is waited for here, so a test can dereference the store from its first line.
        store = await(SettingsStore::load(*prefs, guest, testing_support::noLibrary(), log));
    }
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    // The log's clock stands at zero, so nothing here depends on real time.
    CaptureLog log{[] { return std::int64_t{0}; }};
    ActiveAccount guest;
    std::shared_ptr<SettingsStore> store;
};

TEST_F(WithStore, ZoomIsSnappedByTheStoreAndKeptRawInFallbacks) {
    // One set of fallbacks serves both controllers, so the test can tell which of them wrote to
    // it.
    ReviewDisplayFallbacks fallbacks;
    ReviewDisplayController bare(nullptr, fallbacks);
    bare.setWaveformZoom(3.0);
    bare.setShowWordScores(true);
    bare.setPhoneticType(TranscriptPhoneticType::transcript);
    EXPECT_EQ(bare.value(),
              (ReviewDisplaySettings{true, true, true, true, TranscriptPhoneticType::transcript, 3.0}));

    // This controller has both a store and the changed fallbacks; the check below holds only if
    // the store wins.
    ReviewDisplayController stored(store.get(), fallbacks);
    // The store's own defaults, not the fallbacks the learner changed.
    EXPECT_EQ(stored.value(), ReviewDisplaySettings{});
    // The same 3.0 that the bare controller kept comes back from the store as 2.0.
    stored.setWaveformZoom(3.0);
    stored.setShowIpa(false);
    stored.setShowComparisons(false);
    EXPECT_EQ(store->waveformZoom.value(), 2.0);  // at once: the notifier is set before the write
    EXPECT_FALSE(store->transcriptSoundsOn.value());
    // The 3.0 was left by the bare controller, so this shows that the snapped 2.0 was not copied
    // back. The next check is the sharper one: showIpa was turned off through the stored
    // controller alone, and is still on here.
    EXPECT_EQ(fallbacks.waveformZoom, 3.0);
    EXPECT_TRUE(fallbacks.showIpa);
    // Waits for the store to settle before the fixture's members, the temporary directory among
    // them, are destroyed.
    await(store->mirrorIdle());
}

TEST_F(WithStore, TenListenablesOnePerSetting) {
    auto listenables = takeViewListenables(*store);
    ASSERT_EQ(listenables.size(), 10u);
    int fired = 0;
    std::vector<Subscription> subs;
    // Each listenable is a function that takes a callback and returns a subscription. The
    // subscriptions are kept to the end of the test, and the counter is declared before them so
    // that it outlives the callbacks that refer to it.
    for (auto& l : listenables) subs.push_back(l([&] { ++fired; }));
    (void)store->setLiveFullErrors(false);
    (void)store->setReadingTextScale(1.4);
    (void)store->setReviewTextScale(0.8);
    (void)store->setReadingViewMode(ReadingViewMode::sideBySide);
    (void)store->setTranscriptSoundsOn(false);
    (void)store->setTranscriptPhoneticType(TranscriptPhoneticType::transcript);
    (void)store->setStressAccentsEnabled(false);
    (void)store->setFeedbackTolerance(FeedbackTolerance::strict);
    (void)store->setIntonationDisplayMode(IntonationDisplayMode::contour);
    (void)store->setL2Language("de-DE");
    // Ten setters were called once each, so the total matches one notification for each write.
    EXPECT_EQ(fired, 10);
    (void)store->setWaveformZoom(4);  // not a take view setting
    EXPECT_EQ(fired, 10);
    await(store->mirrorIdle());
}

TEST(TakeViewGroupsTable, InstancesInUse) {
    using G = TakeViewGroups;
    //                                            text   view   snd   aid    acc    into   tol    auto   live
    EXPECT_EQ(G::freeSpeech, (G{false, false, true, true, true, false, true, false, true}));
    // The flags are positional, in the order of the heading above: this row has everything but
    // autoplay. A flag added in the middle of the struct would shift the values after it.
    EXPECT_EQ(G::scriptReader, (G{true, true, true, true, true, true, true, false, true}));
    EXPECT_EQ(G::historyDetail, (G{false, false, true, true, true, true, false, false, false}));
    // Of the rows here only this one turns autoplay on, which is why the autoplay checks further
    // down use it.
    EXPECT_EQ(G::wordPractice, (G{false, false, true, false, false, true, true, true, false}));
    EXPECT_EQ(G::readingPractice, G::scriptReader);
    EXPECT_EQ(G::drillPractice, (G{false, false, true, false, false, true, true, false, false}));
}

TEST(TakeViewMenuWidth, EdgeBetweenDialogAndDropDown) {
    // The drop-down starts at exactly 600; one pixel less gives the dialog.
    EXPECT_TRUE(TakeViewMenu::usesDropDown(600));
    EXPECT_FALSE(TakeViewMenu::usesDropDown(599));
    EXPECT_EQ(TakeViewMenu::dropDownWidth(600), 360);
    EXPECT_EQ(TakeViewMenu::dropDownWidth(2000), 360);
    // The four widths fit the window width less 32, held between 240 and 360: 300 gives 268, 100
    // would give 68 and is raised to 240, and 600 would give 568 and is lowered to 360.
    EXPECT_EQ(TakeViewMenu::dropDownWidth(300), 268);
    EXPECT_EQ(TakeViewMenu::dropDownWidth(100), 240);
}

// Placeholders for the controls other views own, so the menu's choice of them shows.
TakeViewMenuParts parts() {
    TakeViewMenuParts p;
    // Matches by prefix, so a full tag such as "zh-CN" counts as well.
    p.hasReadingAid = [](const QString& l) { return l.startsWith("zh") || l.startsWith("ja"); };
    // Makes a widget without a parent, for the menu to place; its object name is all the tests
    // look for. The lambdas below copy this helper, so they still work after parts() has returned.
    const auto named = [](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        return w;
    };
    p.readingAidToggle = [named](SettingsStore*, bool) { return named("reading-aid-toggle"); };
    p.accentsToggle = [named](bool, std::function<void(bool)>) { return named("accents-toggle"); };
    p.intonationControl = [named](SettingsStore*, bool) { return named("intonation-control"); };
    return p;
}

bool has(QWidget* root, const char* name) {
    // Searches all levels below the root but not the root itself, so a root's own name has to be
    // checked separately.
    return root->findChild<QWidget*>(name) != nullptr;
}

TEST_F(WithStore, MenuControlsFollowGroupsLanguageAndCallbacks) {
    auto display = TakeViewDisplay::fromSettings(*store);
    QWidget win;
    win.resize(800, 600);
    TakeViewMenu menu({TakeViewGroups::scriptReader,
                       display,
                       TakeViewPresentation::menu,
                       "script-reader-view-menu",
                       "script-reader-content",
                       {},
                       parts()},
                      &win);
    // The test owns the tree that is returned. Each call builds a new one, so the change of
    // language below is checked on a second tree and not on this one.
    std::unique_ptr<QWidget> all(menu.buildControls(true));
    EXPECT_EQ(all->objectName(), "script-reader-content");
    for (const char* key :
         {"feedback-tolerance-control", "menu-reading-text", "menu-review-text", "reading-view-mode",
          "take-view-sounds", "take-view-live-errors", "accents-toggle", "intonation-control"})
        EXPECT_TRUE(has(all.get(), key)) << key;
    EXPECT_FALSE(has(all.get(), "reading-aid-toggle"));  // French has no reading aid
    // Absent because the script reader's group has autoplay off.
    EXPECT_FALSE(has(all.get(), "practice-autoplay-toggle"));

    (void)store->setL2Language("zh-CN");
    std::unique_ptr<QWidget> zh(menu.buildControls(true));
    EXPECT_TRUE(has(zh.get(), "reading-aid-toggle"));
    // The group still allows accents, so here it is the language that removes the toggle.
    EXPECT_FALSE(has(zh.get(), "accents-toggle"));

    // No tolerance callback, one reading mode, group sounds off: no tolerance, no layout choice,
    // the phonetic line still there.
    auto thin = display;
    // A copy is changed, so the practice menu below still gets the display with its tolerance
    // callback.
    thin.onFeedbackToleranceChanged = {};
    thin.offeredReadingViewModes = {ReadingViewMode::overlay};
    auto groups = TakeViewGroups::scriptReader;
    groups.sounds = false;
    TakeViewMenu sparse({groups, thin, TakeViewPresentation::menu, {}, {}, {}, parts()}, &win);
    std::unique_ptr<QWidget> s(sparse.buildControls(true));
    EXPECT_FALSE(has(s.get(), "feedback-tolerance-control"));
    EXPECT_FALSE(has(s.get(), "reading-view-mode"));
    EXPECT_TRUE(has(s.get(), "take-view-sounds"));

    // Practice autoplay writes through the store.
    TakeViewMenu practice(
        {TakeViewGroups::wordPractice, display, TakeViewPresentation::menu, {}, {}, {}, parts()}, &win);
    std::unique_ptr<QWidget> p(practice.buildControls(true));
    auto* mine = p->findChild<QAbstractButton*>("practice-autoplay-mine-toggle");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isChecked());
    mine->click();
    // Read straight after the click, without waiting: the setting changes before the store has
    // settled.
    EXPECT_FALSE(store->practiceAutoplayMine.value());
    await(store->mirrorIdle());
}

TEST_F(WithStore, InlineStartsWithCaptionedSizesAndWithoutAStoreDropsStoreItems) {
    auto display = TakeViewDisplay::fromSettings(*store);
    QWidget win;
    win.resize(800, 600);
    TakeViewMenu inl(
        {TakeViewGroups::scriptReader, display, TakeViewPresentation::inlineControls, {}, {}, {}, parts()},
        &win);
    // In this presentation the controls are already under the menu once it is constructed, so no
    // call to buildControls is needed.
    EXPECT_TRUE(has(&inl, "reading-text"));
    EXPECT_TRUE(has(&inl, "review-text"));
    EXPECT_FALSE(has(&inl, "menu-reading-text"));

    // Only the store pointer is cleared; the callbacks that the display got from the settings
    // stay.
    display.settings = nullptr;
    int extras = 0;
    TakeViewMenu bare({TakeViewGroups::wordPractice,
                       display,
                       TakeViewPresentation::menu,
                       {},
                       {},
                       {[&]() -> QWidget* {
                           ++extras;
                           auto* w = new QWidget;
                           w->setObjectName("word-score-toggle");
                           return w;
                       }},
                       parts()},
                      &win);
    std::unique_ptr<QWidget> c(bare.buildControls(true));
    // The word practice group asks for autoplay, so it is the missing store that drops it.
    EXPECT_FALSE(has(c.get(), "practice-autoplay-toggle"));
    EXPECT_FALSE(has(c.get(), "take-view-live-errors"));
    // This control depends on the display's callback and not on the store pointer, so it survives.
    EXPECT_TRUE(has(c.get(), "feedback-tolerance-control"));
    EXPECT_TRUE(has(c.get(), "word-score-toggle"));
    // The extra's factory ran once for the one build; constructing the menu did not run it.
    EXPECT_EQ(extras, 1);
}

TEST_F(WithStore, ViewButtonOpensDropDownFrom600AndDialogBelow) {
    const auto display = TakeViewDisplay::fromSettings(*store);
    for (int width : {600, 599}) {
        QWidget win;
        win.resize(width, 700);
        auto* menu = new TakeViewMenu({TakeViewGroups::freeSpeech,
                                       display,
                                       TakeViewPresentation::menu,
                                       "free-speech-view-menu",
                                       "content",
                                       {},
                                       parts()},
                                      &win);
        win.show();
        auto* button = win.findChild<QAbstractButton*>("free-speech-view-menu");
        ASSERT_NE(button, nullptr);
        button->click();
        if (width == 600) {
            // These must stop the test on failure, because the pointer is dereferenced next.
            ASSERT_NE(menu->openDropDown(), nullptr);
            EXPECT_EQ(menu->openDialog(), nullptr);
            EXPECT_LE(menu->openDropDown()->width(), 360);
            EXPECT_TRUE(has(menu->openDropDown(), "content"));
            button->click();  // pressing again closes it
            EXPECT_EQ(menu->openDropDown(), nullptr);
        } else {
            EXPECT_EQ(menu->openDropDown(), nullptr);
            ASSERT_NE(menu->openDialog(), nullptr);
            EXPECT_TRUE(has(menu->openDialog(), "content"));
            // Closes the dialog before its window goes out of scope at the end of the pass.
            static_cast<QDialog*>(menu->openDialog())->reject();
        }
        // Deletions put off with deleteLater normally wait for the event loop, which does not run
        // here, so they are carried out by hand while the window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WithStore, ADropDownTallerThanTheRoomBelowItsButtonScrollsInsideTheWindow) {
    const auto display = TakeViewDisplay::fromSettings(*store);
    for (const int height : {1400, 640}) {
        QWidget win;
        win.resize(1280, height);
        auto* menu = new TakeViewMenu({TakeViewGroups::scriptReader,
                                       display,
                                       TakeViewPresentation::menu,
                                       "script-reader-view-menu",
                                       "content",
                                       {},
                                       parts()},
                                      &win);
        // Leaves room for the button's lower edge to matter: the panel has to fit between it and
        // the bottom of the window.
        menu->move(40, 100);
        win.show();
        menu->pressViewButton();
        QWidget* panel = menu->openDropDown();
        ASSERT_NE(panel, nullptr);
        auto* scroll = panel->findChild<QScrollArea*>("take-view-menu-scroll");
        ASSERT_NE(scroll, nullptr);
        // Lets pending layout work finish, since the scroll range is read below.
        QCoreApplication::processEvents();
        // Never past the window's bottom; when all fits, nothing scrolls.
        EXPECT_LE(panel->geometry().bottom(), height - 16) << height;
        // Compares two conditions, so it checks both heights: at 640 there must be something to
        // scroll, at 1400 nothing.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, height == 640) << height;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace tarvello::app
