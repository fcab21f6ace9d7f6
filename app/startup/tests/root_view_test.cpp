// The root view: what the content shows for each sign-in state, the content keyed by the
// account, and the account switch with its new settings store.
#include "startup/root_view.hpp"
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/home/home_shell.hpp"
#include "screens/home/nav_items.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/startup_failure.hpp"
#include "startup_fixture.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "widgets/tv_text.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// A reload of the new account's settings that fails as a full disk would.
QFuture<std::shared_ptr<SettingsStore>> failingReload() {
    QPromise<std::shared_ptr<SettingsStore>> p;
    p.start();
    p.setException(std::make_exception_ptr(std::runtime_error("disk full")));
    p.finish();
    return p.future();
}

// A sign-in controller on a fake account server of its own.
class AuthRig {
  public:
    AuthRig() {
        http.listen();
        controller = AuthController::create({http.url(QString()), "stable"},
                                            {&store, &prefs, nullptr, nullptr, nullptr});
    }
    // Done restoring: no stored session, so signed out.
    void ready() { await(controller->initialize()); }
    void signInAs(const QString& id) {
        fake.addUser({id, id + "@example.org", "pw", {}});
        ASSERT_TRUE(await(controller->signIn(id + "@example.org", "pw")).user);
    }
    AuthController* get() { return controller.get(); }

    testsupport::LocalHttpServer http;
    testsupport::FakeAccountServer fake{http};
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath("account-prefs.json")};
    signin_test::MemorySecrets secrets;
    AccountSessionStore store{secrets, prefs};
    std::unique_ptr<AuthController> controller;
};

class RootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Onboarding's language seeding reads the registry, as start-up has loaded it by then.
        LanguageRegistry::ensureLoaded().waitForFinished();
        FirstLaunchSetup::Collaborators c;
        c.hasAllModels = [] { return true; };
        c.warmupAtBoot = [] { return QtFuture::makeReadyFuture(); };
        c.log = [](const QString&, const CaptureLogData&) {};
        setup = std::make_unique<FirstLaunchSetup>(std::move(c));
        setup->status.set(FirstLaunchStatus::readyStatus());
        settings.set(accounts.load("guest"));
    }
    RootEnv env(AuthController* auth) {
        RootEnv e;
        e.settings = &settings;
        e.health = &health;
        e.setup = setup.get();
        e.log = &log;
        e.account = &accounts.account;
        e.auth = auth;
        e.reloadSettings = [this] {
            ++reloads;
            if (holdReload) {
                held = std::make_shared<QPromise<std::shared_ptr<SettingsStore>>>();
                held->start();
                return held->future();
            }
            return QtFuture::makeReadyFuture(accounts.load(accounts.account.key()));
        };
        e.storeReloaded = [this](const std::shared_ptr<SettingsStore>& s) { rebound << s.get(); };
        return e;
    }
    RootView* show(RootView* root) {
        root->resize(1200, 800);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->show();
        settle();
        return root;
    }

    Accounts accounts;
    CurrentSettings settings;
    std::unique_ptr<FirstLaunchSetup> setup;
    DependencyHealthCheck health{[] { return SetupStatusView{}; },
                                 [](std::function<void()>) { return Subscription(); }};
    CaptureLog log;
    int reloads = 0;
    bool holdReload = false;
    std::shared_ptr<QPromise<std::shared_ptr<SettingsStore>>> held;
    QList<SettingsStore*> rebound;
};

TEST_F(RootTest, WithoutAnAccountServerTheGatesLeadToTheHomeShell) {
    await(settings.store()->setOnboardingComplete(true));
    std::unique_ptr<RootView> root(show(new RootView(env(nullptr))));
    EXPECT_EQ(root->windowTitle(), "Tarvello");
    EXPECT_EQ(root->contentKind(), "gates");
    EXPECT_EQ(root->content()->objectName(), "acct-guest");
    EXPECT_NE(root->content()->findChild<HomeShell*>(), nullptr);
}

TEST_F(RootTest, UnfinishedOnboardingStandsBetweenTheGatesAndTheHomeShell) {
    std::unique_ptr<RootView> root(show(new RootView(env(nullptr))));
    auto* gate = root->content()->findChild<OnboardingGate*>();
    ASSERT_NE(gate, nullptr);
    EXPECT_NE(gate->flow(), nullptr);
    EXPECT_EQ(root->content()->findChild<HomeShell*>(), nullptr);
    await(settings.store()->setOnboardingComplete(true));
    settle();
    EXPECT_EQ(gate->flow(), nullptr);
    EXPECT_NE(root->content()->findChild<HomeShell*>(), nullptr);
}

TEST_F(RootTest, SplashWhileRestoringThenSignInWhenSignedOut) {
    AuthRig auth;
    std::unique_ptr<RootView> root(show(new RootView(env(auth.get()))));
    EXPECT_EQ(root->contentKind(), "splash");
    EXPECT_NE(root->content()->findChild<QWidget*>("auth-splash-spinner"), nullptr);
    auth.ready();
    settle();
    EXPECT_EQ(root->contentKind(), "sign-in");
    EXPECT_EQ(root->content()->findChild<HomeShell*>(), nullptr);
    // Both browser sign-ins are offered with an account server; nobody signed in here
    // before, so the form starts in account creation.
    EXPECT_NE(root->content()->findChild<QWidget*>("auth-google"), nullptr);
    EXPECT_NE(root->content()->findChild<QWidget*>("auth-apple"), nullptr);
    auto* form = childOfType<AuthForm>(root->content());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->signInMode());
}

TEST_F(RootTest, SigningInSwitchesTheAccountWithItsOwnStore) {
    AuthRig auth;
    auth.ready();
    std::unique_ptr<RootView> root(show(new RootView(env(auth.get()))));
    SettingsStore* guestStore = settings.store().get();
    auth.signInAs("user-1");
    settle();
    const QString key = ActiveAccount::accountKeyFor(QString("user-1"));
    EXPECT_EQ(accounts.account.key(), key);
    EXPECT_EQ(root->content()->objectName(), "acct-" + key);
    EXPECT_EQ(root->contentKind(), "gates");
    ASSERT_NE(settings.store().get(), guestStore);
    EXPECT_EQ(rebound, QList<SettingsStore*>{settings.store().get()});
}

// A sign-out that arrives while the sign-in's switch still reloads is not lost.
TEST_F(RootTest, AnAuthChangeDuringASwitchIsComparedAgainWhenItEnds) {
    AuthRig auth;
    auth.ready();
    std::unique_ptr<RootView> root(show(new RootView(env(auth.get()))));
    holdReload = true;
    auth.signInAs("user-2");
    settle();
    ASSERT_TRUE(root->switching());
    await(auth.controller->clearRejectedSession());  // dropped while switching
    holdReload = false;
    held->addResult(accounts.load(accounts.account.key()));
    held->finish();
    for (int i = 0; i < 20 && (root->switching() || accounts.account.key() != "guest"); ++i) settle();
    EXPECT_EQ(accounts.account.key(), "guest");
    EXPECT_EQ(root->contentKind(), "sign-in");
    EXPECT_EQ(reloads, 2);
}

TEST_F(RootTest, AFailedReloadKeepsThePreviousStoreAndLogs) {
    AuthRig auth;
    auth.ready();
    RootEnv e = env(auth.get());
    e.reloadSettings = failingReload;
    std::unique_ptr<RootView> root(show(new RootView(std::move(e))));
    SettingsStore* before = settings.store().get();
    auth.signInAs("user-3");
    settle();
    EXPECT_EQ(settings.store().get(), before);
    EXPECT_EQ(log.snapshot().first().event, "account.switch.reload.failed");
    EXPECT_EQ(log.snapshot().first().data.first().second.toString(), "disk full");
}

// A stored interface language that the catalogue does not serve (empty, unknown, or one
// of no catalogue) gives the window in English, at start and when the value changes; a
// served one gives its own catalogue.
TEST_F(RootTest, AnUnservedStoredInterfaceLanguageShowsTheWindowInEnglish) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"", "en"}, {"xx", "en"}, {"he", "en"}, {"iw", "en"}, {"de", "de"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        await(accounts.prefs->setString("settings.uiLanguage", QString::fromLatin1(c.stored)));
        settings.set(accounts.load("guest"));
        await(settings.store()->setOnboardingComplete(true));
        std::unique_ptr<RootView> root;
        ASSERT_NO_THROW(root.reset(show(new RootView(env(nullptr)))));
        EXPECT_EQ(LocalizationScope::nearest(root.get())->catalogue().localeName(), c.shown);
        EXPECT_NE(root->content()->findChild<HomeShell*>(), nullptr);
        // The listener maps the same way: a value changed behind the setter's back.
        ASSERT_NO_THROW(settings.store()->uiLanguage.set(QStringLiteral("iw")));
        settle();
        EXPECT_EQ(LocalizationScope::nearest(root.get())->catalogue().localeName(), "en");
    }
}

// The content covers the root view whole, so the root's own paint never comes: the first
// paint of anything inside it is the first frame.
TEST_F(RootTest, TheFirstFrameIsLoggedOnceWhateverPageCoversTheRoot) {
    await(settings.store()->setOnboardingComplete(true));
    auto root = std::make_unique<RootView>(env(nullptr));
    root->resize(1200, 800);
    root->show();
    QElapsedTimer waited;
    waited.start();
    const auto frames = [this] {
        int n = 0;
        for (const CaptureLogEntry& e : log.snapshot()) n += e.event == "app.root.first_frame" ? 1 : 0;
        return n;
    };
    while (frames() == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(frames(), 1);
    root->update();
    root->content()->update();
    settle();
    EXPECT_EQ(frames(), 1);
}

// Control+comma opens the settings destination of the home shell.
TEST_F(RootTest, ControlCommaOpensTheSettings) {
    await(settings.store()->setOnboardingComplete(true));
    ShellState::instance().activeNavItem.set(NavItem::home);
    auto root = std::make_unique<RootView>(env(nullptr));
    root->resize(1200, 800);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()) || QTest::qWaitForWindowExposed(root.get()));
    ASSERT_NE(root->content()->findChild<HomeShell*>(), nullptr);
    QTest::keyClick(root.get(), Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::settings);
}

// After a failed reload the previous store stays in use, and what it writes still goes to
// its own account's database, never to the account now active.
TEST_F(RootTest, TheStoreKeptAfterAFailedReloadWritesIntoItsOwnAccount) {
    AuthRig auth;
    auth.ready();
    RootEnv e = env(auth.get());
    e.reloadSettings = failingReload;
    std::unique_ptr<RootView> root(show(new RootView(std::move(e))));
    auth.signInAs("user-4");
    settle();
    ASSERT_NE(accounts.account.key(), "guest");
    await(settings.store()->setDenoiseLevel(2));
    await(settings.store()->mirrorIdle());
    const auto rowIn = [](const QString& key) {
        ActiveAccount owner;
        owner.setKey(key);
        auto lib = await(ErrorLibrary::open(owner, NotationServices{}));
        auto row = await(lib->queryAppPreference("settings.denoiseLevel"));
        await(lib->close());
        return row && row->value ? std::optional(row->value->dump()) : std::nullopt;
    };
    EXPECT_EQ(rowIn("guest"), std::optional<std::string>("2"));
    EXPECT_EQ(rowIn(accounts.account.key()), std::nullopt);
}

// A start-up continuation that throws is logged and reported, and the window shows the
// dependency gate naming the failure instead of staying empty.
TEST(StartupContinuation, AThrowingStepIsLoggedAndShowsTheDependencyGate) {
    QWidget window;
    window.resize(900, 600);
    auto* earlier = new QWidget(&window);
    CaptureLog log;
    QStringList reported;
    runStartupContinuation(
        &window, log, [] {}, [&](const QString& e) { reported << e; });
    EXPECT_TRUE(log.snapshot().isEmpty());
    EXPECT_EQ(window.findChild<QWidget*>("dependency-blocked"), nullptr);

    runStartupContinuation(
        &window, log, [] { throw std::runtime_error("no catalogue for \"xx\""); },
        [&](const QString& e) { reported << e; });
    window.show();
    // The gate is built again when the log's path comes back from the pool; what it shows is
    // read once that has happened and its new lines are shown.
    ASSERT_TRUE(test_wait::waitUntil(
        [&] {
            auto* where = window.findChild<QWidget*>("dependency-log");
            return where && where->isVisible();
        },
        10'000));
    settle();
    ASSERT_FALSE(log.snapshot().isEmpty());
    EXPECT_EQ(log.snapshot().first().event, "app.startup.continuation.failed");
    EXPECT_EQ(log.snapshot().first().data.first().second.toString(), "no catalogue for \"xx\"");
    EXPECT_EQ(reported, QStringList{"no catalogue for \"xx\""});
    auto* blocked = window.findChild<QWidget*>("dependency-blocked");
    ASSERT_NE(blocked, nullptr);
    EXPECT_TRUE(blocked->isVisible());
    EXPECT_FALSE(earlier->isVisible());
    // It says the app could not start, not that the engine could not.
    QStringList shown;
    for (QWidget* w : blocked->findChildren<QWidget*>())
        if (w->isVisible() && !w->accessibleName().isEmpty()) shown << w->accessibleName();
    EXPECT_TRUE(shown.contains("Tarvello couldn't start")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains("Tarvello can't start its on-device engine"))
        << shown.join('|').toStdString();
    // The error itself stands on the screen, whole on a narrow window and a wide one; the log's
    // long path (the build tree's) never widens the page.
    auto* cause = childOfType<TvText>(&window, "startup-failed-error");
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->config().text, "no catalogue for \"xx\"");
    for (const int width : {390, 1600}) {
        SCOPED_TRACE(width);
        window.resize(width, 844);
        settle();
        EXPECT_TRUE(cause->isVisible());
        EXPECT_LE(cause->mapTo(&window, QPoint(cause->width(), 0)).x(), window.width());
        const QString gallery = qEnvironmentVariable("TARVELLO_BUILD_ROOT") + "/gallery/startup";
        if (QDir().mkpath(gallery))
            window.grab().save(gallery + QStringLiteral("/startup-failed-light-%1.png").arg(width));
    }
}

}  // namespace
}  // namespace tarvello::app
