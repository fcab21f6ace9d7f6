#pragma once

// The application's root: the frame (theme, catalogue, title) over the content of the
// active account, keyed "acct-<account key>" so that a switch rebuilds it whole, with the
// gate chain in front of the home shell. It also runs the account switch.

#include "screens/gates/auth_form.hpp"
#include "screens/gates/gates.hpp"
#include "screens/gates/update_gate.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/onboarding/onboarding_flow.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "startup/current_settings.hpp"
#include "tv_design_tokens/theme_switch.hpp"
#include "util/account/active_account.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QWidget>

#include <memory>

namespace tarvello::app {

struct RootEnv {
    CurrentSettings* settings = nullptr;
    DependencyHealthCheck* health = nullptr;
    FirstLaunchSetup* setup = nullptr;
    CaptureLog* log = nullptr;
    ActiveAccount* account = nullptr;
    // The signed-in state and the account actions; none without an account server, and the
    // learner goes straight to the gates as the guest.
    AuthController* auth = nullptr;
    // The shell's inputs for the current settings.
    std::function<ShellEnvPtr(SettingsStore*)> shellEnv;
    // What onboarding reads for the current settings; none: the set-up status and log only.
    std::function<OnboardingEnvPtr(SettingsStore*)> onboardingEnv;
    // The update gate around the home shell; without a check there is none.
    DesktopUpdateGate::Env update;
    // Account switch collaborators: copy guest data into a new account, reload the
    // settings of the now active account, and rebind what follows the store.
    std::function<QFuture<void>(const QString& key)> adoptGuest;
    std::function<QFuture<std::shared_ptr<SettingsStore>>()> reloadSettings;
    std::function<void(const std::shared_ptr<SettingsStore>&)> storeReloaded;
};

class RootView final : public QWidget {
  public:
    explicit RootView(RootEnv env, QWidget* parent = nullptr);
    ~RootView() override;

    QWidget* content() const { return content_; }
    bool switching() const { return switching_; }
    // What the content shows: "splash", "sign-in" or "gates".
    QString contentKind() const { return kind_; }
    // Runs the switch to the account of `userId` (none: the guest).
    QFuture<void> switchAccount(std::optional<QString> userId);

    // What Command+comma and Control+comma do: the settings destination of the home
    // shell, once the running session lets go; nothing without the shell.
    void openSettingsShortcut();

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    // The first frame is logged once ("app.root.first_frame"): the end of start-up as a
    // learner sees it.
    class FirstFrameWatch;
    void onAuthChanged();
    // The content of the account now active, after its onboarding flag followed the server's.
    void followSignedInAccount();
    std::optional<QString> signedInUserId() const;
    // The sign-in screen's form over the controller: e-mail, and Google and Apple in the browser.
    AuthForm::Config signInForm();
    void rebuildContent();
    void followSettings();
    // Says so when the learner's database is another program's file.
    void tellOfAForeignLibrary();
    QWidget* gateChain(QWidget* parent, bool signedOut);

    RootEnv env_;
    std::unique_ptr<AppScopes> scopes_;
    LocalizationScope* texts_ = nullptr;
    tokens::ThemeSwitch* theme_ = nullptr;
    QWidget* content_ = nullptr;
    QString kind_;
    bool switching_ = false;
    FirstFrameWatch* firstFrame_ = nullptr;
    std::vector<Subscription> subs_, storeSubs_;
};

}  // namespace tarvello::app
