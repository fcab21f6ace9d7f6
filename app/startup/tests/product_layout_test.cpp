// The root view inside a window laid out as the host lays out its own (a top-level window,
// its content area, the root view in it), and every sheet and dialog of the shell opened
// once there: each finds the App's catalogue and theme, as the learner's window does.
#include "l10n/scope_faults.hpp"
#include "screens/context/language_pair_views.hpp"
#include "screens/gates/enhanced_voice_prompt.hpp"
#include "screens/home/home_shell.hpp"
#include "screens/home/phone_nav.hpp"
#include "startup/root_view.hpp"
#include "startup_fixture.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/context/mic_picker.hpp"
#include "widgets/tv_dialog.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// The host's main window: a top-level window whose content area the App fills.
struct HostLikeWindow {
    // Declared before content, because content is built with &window as its parent and members are
    // initialised in declaration order. The window owns content, the layout and whatever is later
    // put into them, so destroying the struct takes down the whole tree.
    QWidget window;
    QWidget* content;
    explicit HostLikeWindow(QSize size) : content(new QWidget(&window)) {
        window.setObjectName("host-window");
        content->setObjectName("appContent");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        // Must be set before show(): the widgets then count as visible and get laid out and sized,
        // so isVisible() and clicks at a widget's centre work, while no native window appears.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(size);
        window.show();
    }
};

// Finds the first descendant of that name that is visible, or null. isVisible() also needs every
// ancestor to be shown, so a sheet that is closed but not yet deleted is passed over. The root
// itself is not searched.
QWidget* shownNamed(const QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A missing widget fails the test, but ASSERT_NE leaves only this helper; the calling test runs on
// to its next line.
void pressNamed(const QWidget* root, const QString& name) {
    QWidget* w = shownNamed(root, name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

class ProductLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The earlier reporter is kept for TearDown to put back, since this lambda captures the
        // fixture and must not stay installed after it.
        faultReporter = setScopeFaultReporter(
            [this](const QString& scope, const QString& widget) { faults << scope + ": " + widget; });
        FirstLaunchSetup::Collaborators c;
        c.hasAllModels = [] { return true; };
        // The promise is started but not finished, so a warm-up begun at boot stays pending for
        // the whole test. TearDown finishes it.
        c.warmupAtBoot = [this] {
            warm = std::make_shared<QPromise<void>>();
            warm->start();
            return warm->future();
        };
        c.log = [](const QString&, const CaptureLogData&) {};
        setup = std::make_unique<FirstLaunchSetup>(std::move(c));
        setup->status.set(FirstLaunchStatus::readyStatus());
        settings.set(accounts.load("guest"));
        await(settings.store()->setOnboardingComplete(true));
        // ShellState is shared by the whole process: without a reset here and in TearDown, the
        // section one test navigated to would be where the next one starts.
        ShellState::instance().reset();
    }
    void TearDown() override {
        // The order matters. The root view goes first because it was given raw pointers to setup,
        // settings, health and log. Then a pending warm-up is finished and settled while setup
        // still exists, and only then is setup destroyed. The fault reporter is restored last,
        // after the widgets that could report to it are gone.
        host.reset();
        if (warm && !warm->future().isFinished()) warm->finish();
        settle();
        setup.reset();
        ShellState::instance().reset();
        setScopeFaultReporter(faultReporter);
    }
    // The theme is stored before the root view is built, so its first build already finds it. The
    // update member is handed over here too, so a test that fills it has to do so before calling
    // open().
    RootView* open(QSize size, tokens::ThemeMode theme = tokens::ThemeMode::light) {
        await(settings.store()->setThemeMode(theme));
        host = std::make_unique<HostLikeWindow>(size);
        RootEnv e;
        e.settings = &settings;
        e.health = &health;
        e.setup = setup.get();
        e.log = &log;
        e.account = &accounts.account;
        e.update = update;
        // As the App's start puts its root into the host's content area.
        auto* root = new RootView(std::move(e), host->content);
        auto* layout = new QVBoxLayout(host->content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        // The host window is already shown by now, and Qt keeps a child added to a visible parent
        // hidden until it is shown explicitly.
        root->show();
        settle();
        return root;
    }
    // Needs a prior open(), as it goes through host. It is null when the root view shows something
    // other than the home shell.
    HomeShell* shell() const { return host->window.findChild<HomeShell*>(); }
    void resize(QSize size) {
        host->window.resize(size);
        settle();
    }

    ScopeFaultReporter faultReporter;
    QStringList faults;
    Accounts accounts;
    CurrentSettings settings;
    std::unique_ptr<FirstLaunchSetup> setup;
    std::shared_ptr<QPromise<void>> warm;
    // Both collaborators are inert: the status is a default one, and the subscribe function drops
    // its callback, so no change is ever announced.
    DependencyHealthCheck health{[] { return SetupStatusView{}; },
                                 [](std::function<void()>) { return Subscription(); }};
    CaptureLog log;
    DesktopUpdateGate::Env update;
    // Declared last so that it is destroyed first, ahead of the members the root view points to.
    std::unique_ptr<HostLikeWindow> host;
};

TEST_F(ProductLayoutTest, TheScopesSitOnTheTopLevelWindowThatHoldsTheRoot) {
    RootView* root = open({1200, 800}, tokens::ThemeMode::dark);
    EXPECT_EQ(LocalizationScope::nearest(&host->window), LocalizationScope::nearest(root));
    ASSERT_NE(tokens::TvThemeScope::of(&host->window), nullptr);
    EXPECT_EQ(tokens::TvThemeScope::of(&host->window)->theme().scheme.brightness, tokens::Brightness::dark);
    // A dialog over the window takes the theme's palette with the theme.
    TvDialogHost dialogHost(&host->window, new TvDialog({}));
    EXPECT_EQ(dialogHost.palette().color(QPalette::Window), root->palette().color(QPalette::Window));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// At phone and rail widths the More sheet opens over the window and leads to History.
TEST_F(ProductLayoutTest, TheMoreSheetOpensAtNarrowWidthsAndLeadsToHistory) {
    for (const QSize size : {QSize(390, 844), QSize(650, 800)}) {
        SCOPED_TRACE(size.width());
        open(size);
        ASSERT_NE(shell(), nullptr);
        pressNamed(&host->window, "nav-more");
        QWidget* sheet = shownNamed(&host->window, "phone-more-sheet");
        ASSERT_NE(sheet, nullptr);
        auto* history = sheet->findChild<MoreSheetRow*>("nav-history");
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->config().title, "History");
        // Searched from the sheet and not from the window, so that the row pressed is the sheet's
        // own even if another widget shares its name.
        pressNamed(sheet, "nav-history");
        EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::history);
        EXPECT_EQ(shownNamed(&host->window, "phone-more-sheet"), nullptr);

        // The speech-models row leads to the settings through the shell that opened the sheet.
        pressNamed(&host->window, "nav-more");
        pressNamed(&host->window, "nav-settings-engine");
        EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::settings);
        // The settings row has just moved the shared state to settings; the 650 px round would
        // otherwise begin there instead of at the state the 390 px round began with.
        ShellState::instance().reset();
        host.reset();
        settle();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ProductLayoutTest, EverySheetAndDialogOfTheShellFindsItsTextsOverTheWindow) {
    // The check answers at once with 9.9.9 against the current label 1.0.0+1, so an update is on
    // offer without any network access.
    auto result = std::make_shared<DesktopUpdateResult>();
    result->status = DesktopUpdateStatus::updateAvailable;
    result->latestVersion = QStringLiteral("9.9.9");
    result->downloadUrl = "https://example.org/download";
    update.check = [result] { return QtFuture::makeReadyFuture(*result); };
    update.openUrl = [](const QString&) { return QtFuture::makeReadyFuture(true); };
    update.currentLabel = "1.0.0+1";
    update.clock = &Clock::system();
    update.log = &log;
    open({1200, 800});
    ASSERT_NE(shell(), nullptr);
    QWidget* context = shell();
    SettingsStore& store = *settings.store();

    // The update dialog the gate offers after the first frame.
    for (int i = 0; i < 20 && !childOfType<TvDialogHost>(&host->window); ++i) settle();
    auto* updateDialog = childOfType<TvDialogHost>(&host->window);
    ASSERT_NE(updateDialog, nullptr);
    EXPECT_TRUE(updateDialog->isVisible());
    updateDialog->reject();
    settle();

    // The microphone picker.
    MicDevicesEnv mics;
    mics.listDevices = [] { return QtFuture::makeReadyFuture(QList<AudioInputDevice>{}); };
    QFuture<void> mic = showMicPickerSheet(context, store, mics);
    settle();
    QWidget* micSheet = shownNamed(&host->window, "mic-picker");
    ASSERT_NE(micSheet, nullptr);
    QTest::mouseClick(micSheet, Qt::LeftButton, {}, QPoint(4, 4));  // the scrim closes it
    await(mic);

    // The language-pair picker.
    QFuture<void> pairs = showLanguagePairPickerSheet(
        context, store, {.loader = [] { return QtFuture::makeReadyFuture(WorkspaceSummaries{}); }});
    settle();
    QWidget* pairSheet = shownNamed(&host->window, "language-pair-picker");
    ASSERT_NE(pairSheet, nullptr);
    QTest::mouseClick(pairSheet, Qt::LeftButton, {}, QPoint(4, 4));
    await(pairs);

    // The warm-up blocker while the engine warms.
    setup->status.set(FirstLaunchStatus{});
    Notifier<EngineWarmupState> warmup{EngineWarmupState::idle};
    QFuture<bool> blocked = awaitEngineWarmupOrShowBlocker(
        context, "capture", {.setup = setup.get(), .warmup = &warmup, .log = &log});
    settle();
    auto* blocker = childOfType<WarmupBlockerSheet>(&host->window);
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(blocker->isVisible());
    pressNamed(blocker->window(), "warmup-go-back");
    EXPECT_FALSE(await(blocked));

    // The enhanced-voice question.
    EnhancedVoicePromptEnv voices;
    voices.deviceCapability = [] { return EnhancedVoiceCapability::supported; };
    voices.supportsLocale = [](const QString&) { return true; };
    voices.isReadyForLocale = [](const QString&) { return false; };
    voices.networkEligibility = [] { return QtFuture::makeReadyFuture(VoiceNetworkEligibility::unmetered); };
    voices.sizeLabel = [](const QString&) { return QStringLiteral("63 MB"); };
    QFuture<OptionalVoicePolicy> voice =
        chooseEnhancedVoiceDownloadPolicy(context, "fr-FR", QStringLiteral("French"), voices);
    settle();
    TvDialogHost* voiceDialog = nullptr;
    // The rejected update dialog may still be among the children, so only a visible dialog counts.
    for (auto* d : childrenOfType<TvDialogHost>(&host->window))
        if (d->isVisible()) voiceDialog = d;
    // The call may settle on a policy without asking. Only an unfinished future requires a dialog,
    // which is then rejected so that the await below can end. Which policy comes back is not
    // checked.
    if (!voice.isFinished()) {
        ASSERT_NE(voiceDialog, nullptr);
        voiceDialog->reject();
    }
    (void)await(voice);

    // Faults gather over the whole test, so one failed lookup in any of the sheets above fails
    // here, listed as "scope: widget".
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
}  // namespace tarvello::app
