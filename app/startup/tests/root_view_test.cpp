// The root view: what the content shows for each sign-in state, the content keyed by the
// account, and the account switch with its new settings store.
#include "startup/root_view.hpp"
#include "data/language_registry.hpp"
#include "screens/home/home_shell.hpp"
#include "startup_fixture.hpp"

#include <QPromise>

namespace tarvello::app {
namespace {

using namespace testing;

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
    RootEnv env(AuthSession* auth) {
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
    AuthSession auth;
    auth.restoring.set(true);
    std::unique_ptr<RootView> root(show(new RootView(env(&auth))));
    EXPECT_EQ(root->contentKind(), "splash");
    EXPECT_NE(root->content()->findChild<QWidget*>("auth-splash-spinner"), nullptr);
    auth.restoring.set(false);
    settle();
    EXPECT_EQ(root->contentKind(), "sign-in");
    EXPECT_EQ(root->content()->findChild<HomeShell*>(), nullptr);
}

TEST_F(RootTest, SigningInSwitchesTheAccountWithItsOwnStore) {
    AuthSession auth;
    std::unique_ptr<RootView> root(show(new RootView(env(&auth))));
    SettingsStore* guestStore = settings.store().get();
    auth.userId.set(QString("user-1"));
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
    AuthSession auth;
    std::unique_ptr<RootView> root(show(new RootView(env(&auth))));
    holdReload = true;
    auth.userId.set(QString("user-2"));
    settle();
    ASSERT_TRUE(root->switching());
    auth.userId.set(std::nullopt);  // dropped while switching
    holdReload = false;
    held->addResult(accounts.load(accounts.account.key()));
    held->finish();
    for (int i = 0; i < 20 && (root->switching() || accounts.account.key() != "guest"); ++i) settle();
    EXPECT_EQ(accounts.account.key(), "guest");
    EXPECT_EQ(root->contentKind(), "sign-in");
    EXPECT_EQ(reloads, 2);
}

TEST_F(RootTest, AFailedReloadKeepsThePreviousStoreAndLogs) {
    AuthSession auth;
    RootEnv e = env(&auth);
    e.reloadSettings = [] {
        QPromise<std::shared_ptr<SettingsStore>> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        p.finish();
        return p.future();
    };
    std::unique_ptr<RootView> root(show(new RootView(std::move(e))));
    SettingsStore* before = settings.store().get();
    auth.userId.set(QString("user-3"));
    settle();
    EXPECT_EQ(settings.store().get(), before);
    EXPECT_EQ(log.snapshot().first().event, "account.switch.reload.failed");
    EXPECT_EQ(log.snapshot().first().data.first().second.toString(), "disk full");
}

}  // namespace
}  // namespace tarvello::app
