// The settings screen and its panels against a real settings store over a temporary account:
// search and the narrow flow, shortcuts and the capture dialog, updates, appearance, privacy,
// coach and notifications. Gallery pictures go to gallery/settings in the build tree.
#include "screens/settings/settings_screen.hpp"
#include "screens/settings/settings_panels.hpp"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/settings/tests/settings_test_support.hpp"
#include "util/capture_log/capture_log.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/home/home_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace settings_test;

// Holds a real settings store that a test can close and load again, and one window at a time,
// which show() replaces. Tests change the environment by editing the copy that env() returns, so
// one test's fakes do not reach another's.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        account_.setKey("acct_settings_screen");
        prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        loadStore();
    }
    // A test that deletes the window itself must also set window_ to null, or it would be deleted
    // a second time here. The window goes before the store because its widgets use the store.
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        scopes_.reset();
        closeStore();
    }
    // Kept apart from SetUp() so that a test can play a restart: closeStore(), a new prefs_, then
    // loadStore().
    void loadStore() {
        store_ = await(SettingsStore::load(
            *prefs_, account_, [this] { return ErrorLibrary::open(account_, NotationServices{}); }, log_));
    }
    // Delete the window before calling this, since panels hold the store by reference or raw
    // pointer. The store stays alive while mirrorIdle() is awaited, and the databases close after
    // it is gone. With no store loaded it returns at once.
    void closeStore() {
        if (!store_) return;
        await(store_->mirrorIdle());
        store_.reset();
        await(AppDatabase::closeAllShared());
    }
    // Sets up just what the tests here share. Fields such as httpGet, coachingAvailable, clock and
    // notifications are left as they come, and the tests that need them fill them in on their
    // copy.
    SettingsScreenEnv env() {
        SettingsScreenEnv e;
        e.settings = store_.get();
        e.version = AppVersion{"Tarvello", "1.4.2", "87", "app.tarvello"};
        e.updates.siteOrigin = QStringLiteral("https://tarvello.example");
        // Records the address instead of opening it. The answer is read at the time of the call,
        // so a test can set openAnswer_ to false to play a system that cannot open the page.
        e.openUrl = [this](const QString& url) {
            opened_ << url;
            return QtFuture::makeReadyFuture(openAnswer_);
        };
        return e;
    }
    // `content` in a window of its own with the App's scopes.
    template <typename W>
    W* show(const std::function<W*(QWidget*)>& make, int width = 1000, int height = 800,
            tokens::ThemeMode mode = tokens::ThemeMode::light) {
        // The previous window goes with everything in it, so pointers taken from an earlier show()
        // are no longer valid. The scopes belong to that window and are dropped after it, the same
        // order as in TearDown().
        delete window_;
        scopes_.reset();
        window_ = new QWidget;
        // The theme is fixed when the scopes are made, so changing it takes another show(); the
        // gallery uses this for its light and dark pictures.
        scopes_ = std::make_unique<AppScopes>(window_, AppLocale::fromTag(u"en"),
                                              tokens::ThemeSwitch::Config{mode, {}});
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        W* w = make(window_);
        layout->addWidget(w);
        window_->resize(width, height);
        window_->show();
        settle();
        return w;
    }
    // The default width of 1000 gives the two-column layout; tests pass 420 for the narrow flow,
    // or 390 to go narrower still.
    SettingsScreen* screen(std::optional<SettingsPanel> initial = std::nullopt, int width = 1000) {
        return show<SettingsScreen>([&](QWidget* p) { return new SettingsScreen(env(), initial, p); }, width);
    }
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        // Visibility decides, not existence: a row that the search has hidden counts as not shown,
        // whether the screen deletes it or just hides it.
        for (QWidget* w : window_->findChildren<QWidget*>(name))
            if (w->isVisible())
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    void click(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void type(const QString& text) {
        QLineEdit* edit = nullptr;
        // Searched by name and visibility, so the field is found in the wide column as well as in
        // the narrow list.
        for (auto* e : window_->findChildren<QLineEdit*>(QStringLiteral("settings-search-field")))
            if (e->isVisible()) edit = e;
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Replaces what is there: the old text is selected and erased before the new one is typed.
        // Real key events are used instead of setText(), because QLineEdit sends textEdited for
        // editing by hand and not for setText().
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        settle();
    }

    // First, so that the temporary data home exists before the members that follow and outlives
    // them.
    testsupport::ScopedDataHome dir_;
    ActiveAccount account_;
    std::unique_ptr<PreferenceStore> prefs_;
    CaptureLog log_;
    std::shared_ptr<SettingsStore> store_;
    QWidget* window_ = nullptr;
    std::unique_ptr<AppScopes> scopes_;
    // Addresses passed to openUrl, in the order they were asked for.
    QStringList opened_;
    bool openAnswer_ = true;
};

// ---- the screen ------------------------------------------------------------------------------

TEST(SettingsPanels, PlatformListsAndTheFallbackPanel) {
    // The first argument can overrule the platform's own list: with nullopt iOS has no shortcuts
    // panel, with true it has one.
    EXPECT_EQ(settingsPanelsForPlatform(std::nullopt, SettingsPlatform::macOS).size(), kSettingsPanelCount);
    EXPECT_FALSE(
        settingsPanelsForPlatform(std::nullopt, SettingsPlatform::iOS).contains(SettingsPanel::shortcuts));
    EXPECT_TRUE(settingsPanelsForPlatform(true, SettingsPlatform::iOS).contains(SettingsPanel::shortcuts));
    EXPECT_FALSE(
        settingsPanelsForPlatform(std::nullopt, SettingsPlatform::android).contains(SettingsPanel::updates));
    EXPECT_FALSE(
        settingsPanelsForPlatform(std::nullopt, SettingsPlatform::linux).contains(SettingsPanel::overlay));
    // A panel the platform lacks falls back to audio, and so does no choice at all.
    EXPECT_EQ(settingsPanelForPlatform(SettingsPanel::updates, std::nullopt, SettingsPlatform::iOS),
              SettingsPanel::audio);
    EXPECT_EQ(settingsPanelForPlatform(std::nullopt, std::nullopt, SettingsPlatform::macOS),
              SettingsPanel::audio);
    // macOS offers the full set, so there no panel may be replaced by the fallback.
    for (SettingsPanel p : allSettingsPanels())
        EXPECT_EQ(settingsPanelForPlatform(p, std::nullopt, SettingsPlatform::macOS), p);
}

TEST(SettingsPanels, QueriesFindTheirPanels) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // The macOS list is used because it holds the full set, so a missing result comes from the
    // query and not from the platform.
    const auto all = settingsPanelsForPlatform(std::nullopt, SettingsPlatform::macOS);
    struct Case {
        const char* query;
        QList<SettingsPanel> expected;
    };
    // Queries are trimmed and matched without regard to case, and they reach the settings inside a
    // panel: "build number" finds about. A blank query returns the list it was given. Lists are
    // compared whole, so extra panels or another order fail as well.
    const std::vector<Case> cases = {
        {"Gemma", {SettingsPanel::coach}},
        {"  gemma  ", {SettingsPanel::coach}},
        {"SHORTCUTS", {SettingsPanel::shortcuts}},
        {"build number", {SettingsPanel::about}},
        {"sync app activity", {SettingsPanel::privacy}},
        {"streak reminder", {SettingsPanel::notifications}},
        {"no such setting anywhere", {}},
        {"   ", all},
        {"", all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleSettingsPanels(all, QString::fromUtf8(c.query), *en), c.expected) << c.query;
}

TEST_F(SettingsTest, SearchSelectsTheFirstMatchAndNoMatchKeepsTheActivePanel) {
    // Starts on a panel that the first query does not match, so the move to coach can only come
    // from the search.
    SettingsScreen* s = screen(SettingsPanel::privacy);
    EXPECT_EQ(s->active(), SettingsPanel::privacy);
    ASSERT_NE(shown(QStringLiteral("privacy-panel")), nullptr);
    EXPECT_NE(shown(QStringLiteral("settings-panel-row-about")), nullptr);

    // Typing alone moves the active panel; no row is clicked.
    type(QStringLiteral("qwen"));
    EXPECT_EQ(s->active(), SettingsPanel::coach);
    EXPECT_EQ(shown(QStringLiteral("settings-panel-row-about")), nullptr);
    EXPECT_NE(shown(QStringLiteral("coach-panel")), nullptr);

    // With no match the active panel is still coach, although its view gives way to the message.
    type(QStringLiteral("§§§"));
    EXPECT_EQ(s->active(), SettingsPanel::coach);
    auto* none = shown<TvText>(QStringLiteral("settings-no-results-text"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->shownText(), QStringLiteral("No matching settings"));
    EXPECT_EQ(shown(QStringLiteral("coach-panel")), nullptr);

    EXPECT_NE(shown(QStringLiteral("settings-search-clear")), nullptr);
    // Four blanks count as an empty query, so the full list is back although the field is not
    // empty.
    type(QStringLiteral("    "));
    for (SettingsPanel p : allSettingsPanels())
        EXPECT_NE(shown(QStringLiteral("settings-panel-row-") + settingsPanelName(p)), nullptr);
    EXPECT_EQ(shown(QStringLiteral("settings-search-clear")), nullptr) << "blanks leave nothing to clear";

    // Escape empties the field and leaves the keyboard in it.
    type(QStringLiteral("about"));
    auto* edit = shown<QLineEdit>(QStringLiteral("settings-search-field"));
    QTest::keyClick(edit, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(s->query().isEmpty());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->hasFocus());

    // With the query empty again the rows are back, and a click selects a panel as usual.
    click(QStringLiteral("settings-panel-row-shortcuts"));
    EXPECT_EQ(s->active(), SettingsPanel::shortcuts);
    EXPECT_NE(shown(QStringLiteral("shortcuts-panel")), nullptr);
}

TEST_F(SettingsTest, NarrowWindowsShowTheListThenThePanelAndKeepTheQuery) {
    SettingsScreen* s = screen(std::nullopt, 420);
    EXPECT_FALSE(s->compactPanelOpen());
    // A narrow window without a chosen panel shows the list alone, so no panel view exists yet.
    EXPECT_EQ(s->panelView(), nullptr);
    type(QStringLiteral("about"));
    click(QStringLiteral("settings-panel-row-about"));
    EXPECT_TRUE(s->compactPanelOpen());
    EXPECT_NE(shown(QStringLiteral("about-panel")), nullptr);
    // Widening the window must keep the typed query while the list moves into its column beside
    // the panel.
    window_->resize(1000, 800);
    settle();
    EXPECT_EQ(s->query(), QStringLiteral("about"));
    EXPECT_NE(shown(QStringLiteral("settings-subnav")), nullptr);
}

// A panel chosen in the wide column stays a wide choice: narrowing the window shows the list,
// and the field's hint is whole in the 200 px column while there is nothing to clear.
// A change of interface language in place (ru → lt) reaches the search field at once, in the
// wide column and in the narrow list, what it shows and what a screen reader says of it.
TEST_F(SettingsTest, TheSearchFieldFollowsAChangeOfInterfaceLanguage) {
    // The wide column and the narrow list are two layouts, and the field has to follow the
    // language in both.
    for (const int width : {1000, 390}) {
        SCOPED_TRACE(width);
        screen(std::nullopt, width);
        // The window starts in English, so passing through Russian makes the second change one
        // between two languages that were both set while the screen was open.
        scopes_->texts().setLocale(AppLocale::fromTag(u"ru"));
        settle();
        scopes_->texts().setLocale(AppLocale::fromTag(u"lt"));
        settle();
        // Looked up after the changes, so the check holds whether the screen updates its field or
        // builds a new one.
        auto* edit = shown<QLineEdit>(QStringLiteral("settings-search-field"));
        ASSERT_NE(edit, nullptr);
        // Taken from the localization itself, so rewording the translation does not break the
        // test.
        const QString lithuanian =
            lookupAppLocalizations(AppLocale::fromTag(u"lt"))->settingsSearchPlaceholder();
        EXPECT_EQ(edit->placeholderText(), lithuanian);
        EXPECT_EQ(edit->accessibleName(), lithuanian);
    }
}

TEST_F(SettingsTest, AWideChoiceLeavesTheNarrowWindowOnTheListAndTheHintWhole) {
    SettingsScreen* s = screen(std::nullopt, 1000);
    click(QStringLiteral("settings-panel-row-shortcuts"));
    EXPECT_EQ(s->active(), SettingsPanel::shortcuts);
    // A click in the wide layout selects the panel but does not count as opening it in the narrow
    // flow, which is what keeps the list on screen after the window shrinks below.
    EXPECT_FALSE(s->compactPanelOpen());
    auto* edit = shown<QLineEdit>(QStringLiteral("settings-search-field"));
    ASSERT_NE(edit, nullptr);
    // The hint is measured in the field's own font. Its width plus the margin on both sides must
    // fit: a hint of 150 px with margins of 4 px needs 158 px.
    const int hint = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    EXPECT_LE(hint + 2 * edit->textMargins().left(), edit->contentsRect().width()) << "the hint is cut";
    type(QStringLiteral("short"));
    ASSERT_NE(shown(QStringLiteral("settings-search-clear")), nullptr);
    edit = shown<QLineEdit>(QStringLiteral("settings-search-field"));
    QWidget* clear = shown(QStringLiteral("settings-search-clear"));
    // Both edges are turned into window coordinates, since the two widgets need not share a
    // parent. The field may end exactly where the button begins, but not one pixel further.
    EXPECT_LE(edit->mapTo(window_, QPoint(edit->width(), 0)).x(), clear->mapTo(window_, QPoint(0, 0)).x())
        << "the text runs under the clear button";
    // Narrowed after the choice, the window shows the list and no panel view, with the chosen
    // panel's row in it.
    window_->resize(390, 800);
    settle();
    EXPECT_EQ(s->panelView(), nullptr);
    EXPECT_NE(shown(QStringLiteral("settings-panel-row-shortcuts")), nullptr);
}

TEST_F(SettingsTest, TheShellKeepsTheScreenForARepeatedRequestAndTheRefusalChangesNothing) {
    // Captured by reference in requestLeave, so setting it to false later changes the answer of
    // the running shell.
    bool allow = true;
    auto shellEnv = std::make_shared<ShellEnv>();
    shellEnv->settings = store_.get();
    shellEnv->requestLeave = [&allow] { return QtFuture::makeReadyFuture(allow); };
    // The shell calls this when it needs a settings screen, so a new screen object shows that the
    // old one was replaced.
    shellEnv->settingsScreen = [this](QWidget* parent, std::optional<SettingsPanel> panel) -> QWidget* {
        return new SettingsScreen(env(), panel, parent);
    };
    // ShellState is one instance for the whole process. It is reset before and after, so that
    // neither an earlier test's state gets in nor this one's gets out.
    ShellState::instance().reset();
    auto* shell = show<HomeShell>([&](QWidget* p) { return new HomeShell(shellEnv, p); }, 1200, 800);
    // Asks the shell again on each call, so the checks see the screen that is there now and not
    // one remembered from before.
    const auto screenNow = [shell] { return dynamic_cast<SettingsScreen*>(shell->rootContent()); };

    await(requestShellSettingsPanel(shell->navigator(), SettingsPanel::language));
    settle();
    ASSERT_NE(screenNow(), nullptr);
    EXPECT_EQ(screenNow()->active(), SettingsPanel::language);
    await(requestShellSettingsPanel(shell->navigator(), SettingsPanel::account));
    settle();
    SettingsScreen* account = screenNow();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->active(), SettingsPanel::account);
    EXPECT_TRUE(account->query().isEmpty());
    // The typed text marks this screen. Both the pointer and the query must survive a second
    // request for the panel already open; a rebuilt screen would have lost the query.
    type(QStringLiteral("acc"));
    await(requestShellSettingsPanel(shell->navigator(), SettingsPanel::account));
    settle();
    EXPECT_EQ(screenNow(), account);
    EXPECT_EQ(account->query(), QStringLiteral("acc"));
    // A request that was served is cleared, so it cannot be carried out again later.
    EXPECT_EQ(ShellState::instance().settingsPanelRequest.value(), std::nullopt);

    // A session that refuses to be left: neither the destination nor the request changes.
    ShellState::instance().activeNavItem.set(NavItem::history);
    // The shell moves to history first. Without that, a refused request and one that led to
    // settings would leave the same destination.
    settle();
    allow = false;
    EXPECT_FALSE(await(requestShellSettingsPanel(shell->navigator(), SettingsPanel::about)));
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::history);
    EXPECT_EQ(ShellState::instance().settingsPanelRequest.value(), std::nullopt);
    // The shell is deleted before the state is reset, so no live shell reacts to the reset.
    // Setting window_ to null keeps TearDown() from deleting it again.
    delete window_;
    window_ = nullptr;
    ShellState::instance().reset();
}

// ---- shortcuts -----------------------------------------------------------------------------------

TEST_F(SettingsTest, TheCaptureDialogRefusesChordsThatCollide) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool accepted;
    };
    // Zoom in: ⇧Z is zoom out's, Z with Command (Ctrl here) is free, a modifier alone is nothing.
    const std::vector<Case> cases = {{Qt::Key_Z, Qt::ShiftModifier, false},
                                     {Qt::Key_Z, Qt::ControlModifier, true},
                                     {Qt::Key_W, Qt::NoModifier, false},
                                     {Qt::Key_F5, Qt::NoModifier, true}};
    // The dialogs need a parent with scopes and nothing more, so an empty widget is enough.
    show<QWidget>([](QWidget* p) { return new QWidget(p); });
    for (const Case& c : cases) {
        // A new dialog for each chord, so a refusal does not depend on what was captured before.
        // The store's overrides are still empty here, so the chords are judged against the
        // defaults.
        CaptureChordDialog dialog(ShortcutAction::reviewZoomIn, store_->shortcutOverrides.value(), window_);
        dialog.capture(c.key, c.mods);
        EXPECT_EQ(dialog.canSet(), c.accepted) << c.key;
    }
    CaptureChordDialog dialog(ShortcutAction::reviewZoomIn, {}, window_);
    // Shift alone yields no candidate and the dialog goes on listening: the next capture, Shift
    // with Z, is judged and names the action that already has it.
    dialog.capture(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(dialog.candidate().has_value());
    dialog.capture(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(dialog.conflictWith(), ShortcutAction::reviewZoomOut);
}

TEST_F(SettingsTest, RebindingUnbindingAndResettingShortcuts) {
    show<ShortcutsPanel>([this](QWidget* p) { return new ShortcutsPanel(*store_, p); });
    auto* resetAll = shown<QAbstractButton>(QStringLiteral("shortcuts-reset-all"));
    ASSERT_NE(resetAll, nullptr);
    // There are no overrides yet, so there is nothing to reset.
    EXPECT_FALSE(resetAll->isEnabled());
    // The defaults share Esc by design: no banner, and each row says so.
    EXPECT_EQ(shown(QStringLiteral("shortcuts-conflict-banner")), nullptr);
    for (const char* row : {"shortcut-row-reviewClearSelection", "shortcut-row-captureCancel"}) {
        bool noted = false;
        QWidget* r = shown(QString::fromLatin1(row));
        ASSERT_NE(r, nullptr) << row;
        // The note may sit in any text of the row, so the children are searched and one hit is
        // enough.
        for (QWidget* w : r->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TvText*>(w))
                noted = noted || t->shownText().contains(QStringLiteral(" · shared with "));
        EXPECT_TRUE(noted) << row;
    }

    // Unbinding is an override in its own right: the row reads "Not set", offers a reset in place
    // of the unbind button, and turns on the reset for the whole panel.
    click(QStringLiteral("shortcut-unbind-captureToggleRecord"));
    settle(60);
    auto* chord = shown<QAbstractButton>(QStringLiteral("shortcut-chord-captureToggleRecord"));
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->text(), QStringLiteral("Not set"));
    EXPECT_NE(shown(QStringLiteral("shortcut-reset-captureToggleRecord")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("shortcut-unbind-captureToggleRecord")), nullptr);
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("shortcuts-reset-all"))->isEnabled());

    // Play / pause on Esc as well: three actions in conflict.
    await(store_->rebindShortcut(ShortcutAction::reviewPlayPause, KeyChord{.key = LogicalKey::escape}));
    settle(60);
    EXPECT_NE(shown(QStringLiteral("shortcuts-conflict-banner")), nullptr);
    // One line per action: clearing the selection and cancelling the capture share Esc by default,
    // and play / pause joins them, which makes three. The default pair alone raised no banner
    // above.
    EXPECT_EQ(shortcutConflictLines(store_->shortcutOverrides.value(),
                                    *lookupAppLocalizations(AppLocale::fromTag(u"en")))
                  .size(),
              3);
    // In German a conflict line is German around the labels and chords.
    for (const QString& line : shortcutConflictLines(store_->shortcutOverrides.value(),
                                                     *lookupAppLocalizations(AppLocale::fromTag(u"de"))))
        EXPECT_TRUE(line.contains(QStringLiteral(") kollidiert mit "))) << line.toStdString();

    // Two overrides exist by now, the unbound record shortcut and the moved play / pause. One
    // click must remove both, which also disables the button again.
    click(QStringLiteral("shortcuts-reset-all"));
    settle(60);
    EXPECT_TRUE(store_->shortcutOverrides.value().overrides().empty());
    EXPECT_FALSE(shown<QAbstractButton>(QStringLiteral("shortcuts-reset-all"))->isEnabled());
}

// ---- updates -------------------------------------------------------------------------------------

TEST_F(SettingsTest, UpdateChecksOneAtATimeAndTheirStatusLines) {
    int asked = 0;
    // Held by the test as well as by the request, so the answer stays open until the test gives
    // it.
    auto pending = std::make_shared<QPromise<QByteArray>>();
    show<UpdatesPanel>([&](QWidget* p) {
        SettingsScreenEnv e = env();
        e.httpGet = [&asked, pending](const QUrl&) {
            ++asked;
            pending->start();
            return pending->future();
        };
        return new UpdatesPanel(e, p);
    });
    auto* panel = shown<UpdatesPanel>(QStringLiteral("updates-panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->statusLine().isEmpty());
    panel->check();
    // The second call comes while the first is still waiting and must be dropped, hence a single
    // request.
    panel->check();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panel->statusLine(), QStringLiteral("Checking…"));
    // The failure travels through the future as an exception. finish() is needed as well, because
    // the future does not complete without it.
    pending->setException(std::make_exception_ptr(std::runtime_error("boom")));
    pending->finish();
    ASSERT_TRUE(waitFor([&] { return !panel->checking(); }));
    // The learner reads one sentence; the service's failure, with the address it asked, goes to the log.
    EXPECT_EQ(panel->statusLine(),
              QStringLiteral("Couldn't check for updates — you may be offline. Try again later."));
    // Read from the process-wide log, not from the fixture's log_. The first data value starts
    // with the exception's text, followed by "at" and the address.
    const CaptureLogEntry logged = CaptureLog::instance().snapshot().front();
    EXPECT_EQ(logged.event, QStringLiteral("updates.check.failed"));
    EXPECT_TRUE(logged.data.value(0).second.toString().startsWith(QStringLiteral("boom at https://")))
        << logged.toIdeLine().toStdString();

    // Answers of the release server: the status line, and whether "Update" is offered.
    struct Case {
        const char* body;
        const char* line;
        bool offered;
    };
    // Both "unsupported" and "update_available" offer the update. A build number is appended with
    // a plus sign, so 2.1.0 with build 7 reads 2.1.0+7, and without one the version stands alone.
    const std::vector<Case> cases = {
        {R"({"status":"current"})", "You have the latest version.", false},
        {R"({"status":"unsupported","required":true,"latest":{"version":"2.0.0"}})",
         "Version 2.0.0 is available.", true},
        {R"({"status":"update_available","latest":{"version":"2.1.0","buildNumber":"7"},"downloadUrl":""})",
         "Version 2.1.0+7 is available.", true},
    };
    for (const Case& c : cases) {
        opened_.clear();
        show<UpdatesPanel>([&](QWidget* p) {
            SettingsScreenEnv e = env();
            const QByteArray body(c.body);
            // The body is copied into the callback, because it is a local of the function that
            // builds the panel and the request comes after that function has returned.
            e.httpGet = [body](const QUrl&) { return QtFuture::makeReadyFuture(body); };
            return new UpdatesPanel(e, p);
        });
        panel = shown<UpdatesPanel>(QStringLiteral("updates-panel"));
        panel->check();
        ASSERT_TRUE(waitFor([&] { return !panel->checking(); }));
        settle();
        EXPECT_EQ(panel->statusLine(), QString::fromUtf8(c.line)) << c.body;
        EXPECT_EQ(shown(QStringLiteral("updates-update")) != nullptr, c.offered) << c.body;
        if (!c.offered) continue;
        // No download address: the site's download page.
        click(QStringLiteral("updates-update"));
        // One answer leaves the download address out and the other sends an empty one. Both lead
        // to the site's origin plus /download.
        EXPECT_EQ(opened_, QStringList{QStringLiteral("https://tarvello.example/download")}) << c.body;
    }
}

// ---- appearance, privacy, coach ------------------------------------------------------------------

TEST_F(SettingsTest, TheReadingScaleStopsAtItsBounds) {
    // Set to the upper bound before the panel is built, so the plus button must be disabled from
    // the start.
    await(store_->setReadingTextScale(1.8));
    show<AppearancePanel>([this](QWidget* p) { return new AppearancePanel(*store_, p); });
    auto* plus = shown(QStringLiteral("reading-text-increase"));
    ASSERT_NE(plus, nullptr);
    EXPECT_FALSE(plus->isEnabled());
    auto* percent = shown<TvText>(QStringLiteral("reading-text-scale"));
    ASSERT_NE(percent, nullptr);
    EXPECT_TRUE(percent->shownText().contains(QStringLiteral("180"))) << percent->shownText().toStdString();
    click(QStringLiteral("reading-text-decrease"));
    settle(60);
    // One step is 0.1, so 1.8 goes to 1.7. The small tolerance is there because neither number is
    // exact in binary.
    EXPECT_NEAR(store_->readingTextScale.value(), 1.7, 1e-9);
}

TEST_F(SettingsTest, PrivacySwitchesSurviveARestart) {
    struct Case {
        const char* key;
        // A pointer to the store's member, so one loop can compare the switch with the setting it
        // should write.
        Notifier<bool> SettingsStore::*setting;
    };
    const std::vector<Case> cases = {
        {"privacy-share-usage-switch", &SettingsStore::shareUsageData},
        {"privacy-sync-personal-texts-switch", &SettingsStore::syncPersonalTexts},
        {"privacy-share-recordings-switch", &SettingsStore::shareRecordingsForPrecision}};
    std::vector<bool> before;
    show<PrivacyPanel>([this](QWidget* p) { return new PrivacyPanel(env(), p); });
    for (const Case& c : cases) {
        // The starting values are recorded, not assumed, so the test holds for either default:
        // each switch must end on the opposite of what it was.
        before.push_back(((*store_).*c.setting).value());
        click(QString::fromLatin1(c.key));
        settle(40);
        EXPECT_NE(((*store_).*c.setting).value(), before.back()) << c.key;
        EXPECT_EQ(shown<QAbstractButton>(QString::fromLatin1(c.key))->isChecked(),
                  ((*store_).*c.setting).value());
    }
    // The panel uses the store, so the window goes before the store is closed.
    delete window_;
    window_ = nullptr;
    closeStore();
    // A new PreferenceStore on the same path, put in place after the old settings store is gone,
    // since that one refers to the old object. The values checked below must therefore have been
    // saved, not just kept in memory.
    prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
    loadStore();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NE(((*store_).*cases[i].setting).value(), before[i]) << cases[i].key;
}

TEST_F(SettingsTest, ALegalDocumentThatCannotOpenSaysSo) {
    openAnswer_ = false;
    show<PrivacyPanel>([this](QWidget* p) { return new PrivacyPanel(env(), p); });
    click(QStringLiteral("privacy-policy-open"));
    settle(60);
    // value(0) gives an empty string when nothing was opened, so a missing request fails the check
    // instead of reading past the end.
    EXPECT_TRUE(opened_.value(0).endsWith(QStringLiteral("/legal/privacy")));
    TvSnackBar* bar = TvSnackBar::shownIn(window_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Could not open this document"));
}

TEST_F(SettingsTest, TheCoachSwitchStaysOffWithoutTheModel) {
    // The saved choice starts as on. Without that, a switch shown as off would prove nothing about
    // the model being absent.
    ASSERT_TRUE(store_->appleIntelligenceCoaching.value());
    struct Case {
        const char* name;
        std::function<QFuture<bool>()> available;
    };
    // Started but never finished, so its future stays open; sharing it keeps the promise alive for
    // as long as the callback may need it.
    auto never = std::make_shared<QPromise<bool>>();
    never->start();
    // Moves only when the test advances it, so the timeout is checked to the millisecond without
    // real waiting. The show() after the loop deletes the last panel that points to it before it
    // goes out of scope.
    FakeClock clock;  // the wait for an answer runs on it
    // Three ways of lacking the model: a plain no, a host that stays silent, and no callback at
    // all.
    const std::vector<Case> cases = {{"answers false", [] { return QtFuture::makeReadyFuture(false); }},
                                     {"never answers", [never] { return never->future(); }},
                                     {"no host", {}}};
    for (const Case& c : cases) {
        auto* panel = show<CoachPanel>([&](QWidget* p) {
            SettingsScreenEnv e = env();
            e.coachingAvailable = c.available;
            e.clock = &clock;
            return new CoachPanel(e, p);
        });
        auto* sw = shown<QAbstractButton>(QStringLiteral("coach-mode-switch"));
        ASSERT_NE(sw, nullptr) << c.name;
        EXPECT_FALSE(sw->isChecked()) << c.name;
        EXPECT_FALSE(sw->isEnabled()) << c.name;
        if (QString::fromLatin1(c.name) == u"never answers") {
            // One millisecond short of the timeout the answer must still be unknown; the last
            // millisecond turns it into false.
            clock.advance(CoachPanel::kAvailabilityTimeoutMs - 1);
            settle(0);
            EXPECT_FALSE(panel->available().has_value()) << "still waiting for the host";
            clock.advance(1);
            settle(0);
            EXPECT_EQ(panel->available(), false);
            sw = shown<QAbstractButton>(QStringLiteral("coach-mode-switch"));
            EXPECT_FALSE(sw->isEnabled());
        }
        // The switch looks off, but the saved choice stays on, so coaching comes back by itself
        // once the model is available.
        EXPECT_TRUE(store_->appleIntelligenceCoaching.value()) << c.name;
    }
    // With the model there, the switch writes the choice both ways.
    show<CoachPanel>([&](QWidget* p) {
        SettingsScreenEnv e = env();
        e.coachingAvailable = [] { return QtFuture::makeReadyFuture(true); };
        return new CoachPanel(e, p);
    });
    // The answer arrives through a future, so the switch is checked after the panel has had time
    // to take it in.
    settle(60);
    ASSERT_TRUE(shown<QAbstractButton>(QStringLiteral("coach-mode-switch"))->isEnabled());
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("coach-mode-switch"))->isChecked());
    click(QStringLiteral("coach-mode-switch"));
    settle(60);
    EXPECT_FALSE(store_->appleIntelligenceCoaching.value());
    click(QStringLiteral("coach-mode-switch"));
    settle(60);
    EXPECT_TRUE(store_->appleIntelligenceCoaching.value());
}

// ---- notifications -------------------------------------------------------------------------------

TEST_F(SettingsTest, RemindersAskForPermissionAndTheBannerFollowsTheSwitches) {
    int requests = 0;
    auto permission = std::make_shared<NotificationPermission>(NotificationPermission::denied);
    QStringList shownIds;
    // News is switched off beforehand, so the click below turns it on.
    await(store_->setNewsNotificationsEnabled(false));
    auto* panel = show<NotificationsPanel>([&](QWidget* p) {
        SettingsScreenEnv e = env();
        e.notifications.permissionStatus = [permission] { return QtFuture::makeReadyFuture(*permission); };
        e.notifications.requestPermission = [&requests] {
            ++requests;
            return QtFuture::makeReadyFuture(false);
        };
        // Records the id and answers false, as a system that refuses to show the notification
        // would.
        e.notifications.show = [&shownIds](const QString& id, const QString&, const QString&) {
            shownIds << id;
            return QtFuture::makeReadyFuture(false);
        };
        return new NotificationsPanel(e, p);
    });
    auto* hours = shown<QComboBox>(QStringLiteral("notifications-practice-hour"));
    ASSERT_NE(hours, nullptr);
    // The hours run from 13:00 to 20:00 with both ends included, which makes 8 entries.
    ASSERT_EQ(hours->count(), 8);
    EXPECT_EQ(hours->itemText(0), QStringLiteral("13:00"));
    EXPECT_EQ(hours->itemText(7), QStringLiteral("20:00"));

    // The status arrives through a future. Waiting for it first means that the missing banner
    // comes from the switches and not from an answer still on its way.
    ASSERT_TRUE(waitFor([&] { return panel->permission().has_value(); }));
    EXPECT_EQ(shown(QStringLiteral("notifications-denied-banner")), nullptr);
    click(QStringLiteral("notifications-news-switch"));
    EXPECT_NE(shown(QStringLiteral("notifications-denied-banner")), nullptr);
    // The news switch shows the banner under the denied permission but does not ask for it; the
    // reminders switch does.
    EXPECT_EQ(requests, 0);

    click(QStringLiteral("notifications-reminders-switch"));
    ASSERT_TRUE(waitFor([&] { return requests == 1; }));
    // The second click must not ask again, so the count stays at 1.
    click(QStringLiteral("notifications-reminders-switch"));
    settle(60);
    EXPECT_EQ(requests, 1);

    click(QStringLiteral("notifications-test-button"));
    ASSERT_TRUE(waitFor([&] { return !panel->sending(); }));
    // The message below comes from a notification that was really attempted: show() was called
    // once, with an id carrying the test prefix, and answered false.
    ASSERT_EQ(shownIds.size(), 1);
    EXPECT_TRUE(shownIds[0].startsWith(QStringLiteral("settings-test-")));
    TvSnackBar* bar = TvSnackBar::shownIn(window_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Notifications are not available or permission was denied."));
}

// ---- gallery --------------------------------------------------------------------------------------

TEST_F(SettingsTest, Gallery) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("settings"));
    // QWidget's grab can be saved only into a directory that exists, so it is made first.
    QDir().mkpath(dir);
    struct Shot {
        QString name;
        // With nullopt the screen opens without a chosen panel, which at 420 px gives the list.
        std::optional<SettingsPanel> panel;
        int width;
    };
    std::vector<Shot> shots = {{QStringLiteral("screen-list"), std::nullopt, 420}};
    for (SettingsPanel p : allSettingsPanels())
        shots.push_back({QStringLiteral("panel-") + settingsPanelName(p), p, 1100});
    // The one picture of a panel in the narrow layout; the loop above takes the panels at 1100 px.
    shots.push_back({QStringLiteral("narrow-panel-account"), SettingsPanel::account, 420});
    for (tokens::ThemeMode mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString theme =
            mode == tokens::ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        for (const Shot& s : shots) {
            // A new window for each picture, since the theme, the width and the first panel are
            // all fixed when it is built.
            show<SettingsScreen>([&](QWidget* p) { return new SettingsScreen(env(), s.panel, p); }, s.width,
                                 860, mode);
            settle(80);
            // The first arg() fills the three texts and the second the width, as in
            // screen-list-light-420.png. Theme and width in the name keep the pictures from
            // overwriting one another.
            const QString path = QStringLiteral("%1/%2-%3-%4.png").arg(dir, s.name, theme).arg(s.width);
            // Checks that the picture was written, not how it looks; that is left to whoever opens
            // the gallery.
            EXPECT_TRUE(window_->grab().save(path)) << path.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
