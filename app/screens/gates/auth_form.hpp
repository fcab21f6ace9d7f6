#pragma once

// The e-mail sign-in and account-creation form. It only asks the auth service; a
// successful sign-in changes the signed-in user and the root view rebuilds the chain.

#include "services/account/signin/account_api.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class TvText;

class AuthForm final : public QWidget {
  public:
    struct Config {
        bool startInSignIn = true;
        // Sign-in or sign-up with (e-mail, password); none: no account service, submitting is off.
        using Submit =
            std::function<QFuture<AuthOutcome>(bool signIn, const QString& email, const QString& password)>;
        Submit submit;
        // The browser sign-ins; a button is shown only when its flag is set, and is disabled
        // without an action or while busy.
        bool showGoogle = false;
        std::function<void()> onGoogle;
        bool showApple = false;
        std::function<void()> onApple;
        std::optional<QString> lastAuthMethod;                 // "email", "google", "apple"
        std::function<QFuture<bool>(const QString&)> openUrl;  // openExternalUrl
        QString accountOrigin;  // the account server; empty: no password recovery
        // Told the mode after every change of it (and once at the start).
        std::function<void(bool signIn)> onModeShown;
    };
    explicit AuthForm(Config config, QWidget* parent = nullptr);

    // The account server's recovery page in the interface language, English for a
    // language the page does not have.
    static QString passwordRecoveryUrl(const QString& accountOrigin, const QString& languageCode);

    bool signInMode() const { return signIn_; }
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    std::optional<QString> awaitingVerification() const { return verify_; }
    void setSignInMode(bool signIn);
    // Submits what the fields hold (the button and Return in the password field).
    void submitNow();
    // Opens the recovery page in the browser ("Forgot password?").
    void recoverPassword();

  protected:
    // The form's texts are read as it is laid out: a new interface language lays it out again,
    // with what the fields hold.
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    Config config_;
    bool signIn_;
    bool busy_ = false;
    QString error_;
    std::optional<QString> verify_;
    QString email_, password_;  // kept across rebuilds, as typed
    QVBoxLayout* column_;
};

// The screen the chain shows when an account server exists and nobody is signed in.
class LoginScreen final : public QWidget {
  public:
    // `firstTime`: nobody signed in on this machine before (the form starts in creation mode).
    // `form` is the form's configuration but for its start mode. With a settings store, the
    // interface-language selector sits in the top right corner.
    LoginScreen(bool firstTime, AuthForm::Config form, QWidget* parent = nullptr,
                SettingsStore* settings = nullptr);

  protected:
    void changeEvent(QEvent*) override;

  private:
    TvText* subtitle_ = nullptr;
};

}  // namespace tarvello::app
