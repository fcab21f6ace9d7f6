#pragma once

// The e-mail sign-in and account-creation form. It only asks the auth service; a
// successful sign-in changes the signed-in user and the root view rebuilds the chain.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tarvello::app {

struct AuthOutcome {
    std::optional<QString> userId;  // none: the attempt failed
    QString error;
    bool mustVerifyEmail = false;
};

class AuthForm final : public QWidget {
  public:
    struct Config {
        bool startInSignIn = true;
        // Sign-in or sign-up with (e-mail, password); none: no account service, submitting is off.
        using Submit =
            std::function<QFuture<AuthOutcome>(bool signIn, const QString& email, const QString& password)>;
        Submit submit;
    };
    explicit AuthForm(Config config, QWidget* parent = nullptr);

    bool signInMode() const { return signIn_; }
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    std::optional<QString> awaitingVerification() const { return verify_; }
    void setSignInMode(bool signIn);
    // Submits what the fields hold (the button and Return in the password field).
    void submitNow();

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
    LoginScreen(bool firstTime, AuthForm::Config::Submit submit, QWidget* parent = nullptr);
};

}  // namespace tarvello::app
