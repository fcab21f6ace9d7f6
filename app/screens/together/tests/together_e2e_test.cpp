// The Together destination in the running application under Xvfb, light and dark: the
// learner signs in with e-mail on the fake account server (whose social answers are scripted
// by a small social server), opens Together from the sidebar, switches to Invites and creates
// an invitation; the clipboard then holds the sharing text. Screenshots of Circle and of
// Invites wide and narrow. The session lives in a private keyring on a private session bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "services/account/social/tests/social_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using wholeapp::shownNamed;

// Painted texts are read through their accessible names (the App library is loaded apart).
QString shownText(QWidget* root, const QString& name) {
    // A widget that is not found gives an empty string, so conditions can poll this before the
    // text has appeared.
    QWidget* w = shownNamed(root, name);
    return w ? w->accessibleName() : QString();
}

// The launched side: sign in, Together, Invites, create, then narrow.
class TogetherDriver : public wholeapp::StepDriver {
  public:
    // Fills the list of steps, each with a condition to wait for and an action to run once it
    // holds. An action ends by causing what the next condition looks for, so the order of the
    // steps is the path through the application.
    explicit TogetherDriver(QWidget* window) : StepDriver(window, QStringLiteral("together")) {
        window_->resize(1280, 900);
        // A name that is not on screen is passed over without an error; the next step's condition
        // is what shows that a click had no effect.
        const auto click = [this](const QString& name) {
            if (QWidget* w = shownNamed(window_, name))
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
        steps_ = {
            {"sign-in", [this] { return shownNamed(window_, "sign-in") != nullptr; },
             [this, click] {
                 click("auth-mode-sign-in");
                 // The fields are looked up a moment after the mode was switched, not in the same
                 // turn. With the driver as context, the timer does not fire once the driver is
                 // gone.
                 QTimer::singleShot(400, this, [this] {
                     auto* email = qobject_cast<QLineEdit*>(shownNamed(window_, "auth-email"));
                     auto* password = qobject_cast<QLineEdit*>(shownNamed(window_, "auth-password"));
                     if (!email || !password) return;
                     // The parent process hands the account over in the environment; it must match
                     // the user added to the fake server in SetUp.
                     email->setText(qEnvironmentVariable("E2E_EMAIL"));
                     password->setText(qEnvironmentVariable("E2E_PASSWORD"));
                     // Return in the password field submits the form, so no button has to be
                     // found.
                     QTest::keyClick(password, Qt::Key_Return);
                 });
             },
             120'000, 1500},
            {"home",
             [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-together"); },
             [click] { click("nav-together"); }, 90'000, 1500},
            {"circle", [this] { return shownNamed(window_, "together-own-handle") != nullptr; },
             [this, click] {
                 // Taken before the click, while Circle is still the segment on screen.
                 shoot("circle-1280");
                 click("together-segment-TogetherSegment.invites");
             },
             30'000, 1200},
            {"invites",
             [this] {
                 QWidget* create = shownNamed(window_, "together-create-invite");
                 // A click on a disabled button would be lost, so being shown is not enough.
                 return create && create->isEnabled();
             },
             [this, click] {
                 shoot("invites-1280");
                 // Emptied first, so text found in the next step can only have been put there
                 // after this click.
                 QApplication::clipboard()->clear();
                 click("together-create-invite");
             },
             30'000, 800},
            {"created",
             [this] {
                 // The message and the new row are separate widgets, and the step waits until both
                 // are there.
                 return !shownText(window_, "together-invite-message").isEmpty() &&
                        shownNamed(window_, "together-invite-CODE1");
             },
             [this] {
                 // Kept in members because result() reports them later, when the screen may have
                 // changed.
                 message_ = shownText(window_, "together-invite-message");
                 clipboard_ = QApplication::clipboard()->text();
                 shoot("invite-created-1280");
                 // Comes last, after the wide picture, and is what the next condition waits for.
                 window_->resize(720, 900);
             },
             30'000, 1000},
            {"narrow",
             [this] { return window_->width() <= 740 && shownNamed(window_, "together-invite-CODE1"); },
             [this] {
                 shoot("invite-created-720");
                 finish({});
             },
             20'000, 1500},
        };
    }

  private:
    // These keys are read back in the parent process, which compares their texts.
    QJsonObject result() const override { return {{"clipboard", clipboard_}, {"message", message_}}; }
    QString clipboard_, message_;
};

// Runs in the parent process. SetUp prepares everything the launched application will find:
// display, servers, model files, preferences and keyring. The test then starts the application
// with the environment gathered in env_.
class TogetherApp : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A missing program skips the test instead of failing it, since without a secret store the
        // session has nowhere to live.
        for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                GTEST_SKIP() << "needs " << program
                             << " (Debian: dbus, gnome-keyring): the session lives in the "
                                "desktop's secret store";
        ASSERT_FALSE(display_.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
        // The id "u1" comes back in the preference prefix "u:acct_u1:" below; e-mail and password
        // come back in the environment of the launch.
        fake_.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
        fake_.setOnboardingComplete(true);
        social_.setProfile({{"handle", "ann"},
                            {"displayName", "Ann"},
                            {"avatarColor", "rose"},
                            {"visibility", "friends"},
                            {"shareRhythm", true}});
        // One partner with a full week, so the Circle picture shows a standing.
        social_.setFriends(
            {QJsonObject{{"handle", "bo"},
                         {"displayName", "Bo"},
                         {"avatarColor", "teal"},
                         {"week", QJsonObject{{"minutes", 42}, {"exercises", 15}, {"activeDays", 5}}}}});
        const QByteArray manifest = wholeapp::localManifest(
            tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
            "http://127.0.0.1:9/models");
        // An empty manifest means it could not be made, and both the file and the seeded models
        // below depend on it.
        ASSERT_FALSE(manifest.isEmpty());
        QFile out(root_.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
        out.close();
        env_ = wholeapp::launchEnvironment(root_.path(), display_.display(),
                                           tarvello::app::e2e::EnginedProcess::program(), QString());
        ASSERT_TRUE(wholeapp::seedModels(manifest, root_.filePath("home")));
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        const QString theme = QString::fromLatin1(GetParam());
        // Written once without a prefix and once for the account, so onboarding stays done and the
        // theme stays the same before and after signing in.
        for (const QString& prefix : {QString(), QStringLiteral("u:acct_u1:")}) {
            // Each write is waited for, because another process is going to read this file.
            prefs.setBool(prefix + "onboarding.complete", true).waitForFinished();
            prefs.setString(prefix + "settings.themeMode", theme).waitForFinished();
        }
        QString why;
        keyring_ = tarvello::host::testing::PrivateKeyring::start(env_, &why);
        ASSERT_TRUE(keyring_) << why.toStdString();
        // The bus address is known only once the keyring runs, so it is added to the environment
        // after the rest.
        env_.insert("DBUS_SESSION_BUS_ADDRESS", keyring_->busAddress());
    }
    // Stopped before the test's folder is removed: the keyring keeps its files there.
    void TearDown() override { keyring_.reset(); }

    wholeapp::PrivateDisplay display_;
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-together-e2e-XXXXXX")};
    // Declared before the two fakes that are built on it, and so destroyed after them.
    tarvello::testsupport::ThreadedLocalHttpServer server_;
    tarvello::testsupport::FakeAccountServer fake_{server_.server()};
    tarvello::app::socialtest::FakeSocialServer social_{server_.server()};
    QProcessEnvironment env_;
    std::unique_ptr<tarvello::host::testing::PrivateKeyring> keyring_;
};

TEST_P(TogetherApp, SignedInTheLearnerCreatesAnInvitationAndTheClipboardHoldsTheSharingText) {
    const QString theme = QString::fromLatin1(GetParam());
    // Without this variable the pictures go to the temporary folder and vanish with it.
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"E2E_PREFIX", root_.filePath("prefix")},
        {"E2E_EMAIL", "ann@example.org"},
        {"E2E_PASSWORD", "pw-ann"},
        {"E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots},
        {"E2E_RESULT", root_.filePath("together.json")},
        {"E2E_THEME", theme},
        {"TARVELLO_ACCOUNT_ORIGIN", server_.server().url(QString())},
    };
    for (const auto& [k, v] : values) env_.insert(k, v);
    // Starts this same program again; main() sends that run to the driver. The result path must be
    // the one given in E2E_RESULT, as the two processes meet in that file.
    const wholeapp::Launch l =
        wholeapp::launchSelf(env_, root_.filePath("together.json"), root_.filePath("data"), 300'000);
    // Exit code and failed step are asserted first, since the values below mean nothing after a
    // run that broke off.
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("message").toString(), "Link copied.");
    // CODE1 is the first code the social server gives out, the same one the driver waits for as a
    // row.
    EXPECT_EQ(l.result.value("clipboard").toString(),
              "Practise pronunciation with me on Tarvello: https://tarvello.app/i/CODE1");
    // Three pictures at 1280 pixels (Circle, Invites, invitation created) and one at 720.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 4) << wholeapp::why(l);
    // One click must make one invitation, not two.
    EXPECT_EQ(server_.server().requestsFor("/api/social/invites").size(), 1);
}

// The parameter is written as it stands into settings.themeMode and passed on as E2E_THEME.
INSTANTIATE_TEST_SUITE_P(Themes, TogetherApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    // One program plays both parts. The launched part is split off before an application object
    // exists here, because runHost gets argc and argv to set up its own.
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0)
        return wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(),
                                 [](QWidget* window) { return std::make_shared<TogetherDriver>(window); });
    // Writing to a peer that has closed its end then returns an error instead of ending the
    // process.
    tarvello::host::ignoreSigpipe();
    // The parent needs no windows, so it gets by without a display; the private one is for the
    // launched part.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
