// Signing in with the whole application under Xvfb: the host's window with the built App
// library on a fake account server, a private session bus with an unlocked keyring of its
// own. E-mail sign-in into the home shell and a restart that opens signed in; a browser
// sign-in whose browser is a stand-in (curl with redirects off) that starts a second
// `tarvello` with the app's link, which hands it to the running one. Each launch is a
// process of its own: this program runs itself with "--host-run" and a small driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

// ---------------------------------------------------------------------------------------
// The launched side: the host with a driver that signs in as the script says.

const QStringList kSignInScreens{QStringLiteral("auth-splash-spinner"), QStringLiteral("sign-in"),
                                 QStringLiteral("home-shell"),          QStringLiteral("onboarding-flow"),
                                 QStringLiteral("provisioning-screen"), QStringLiteral("dependency-blocked")};

// Plays the user inside the launched application. A timer calls look(), which records the screens
// as they change, acts once on the sign-in screen as the script says, and calls finish() at the
// home shell or on timeout. The test side sees only the result file, the screenshots and the exit
// code.
class SignInDriver : public QObject {
  public:
    explicit SignInDriver(QWidget* window) : window_(window) {
        script_ = qEnvironmentVariable("E2E_SCRIPT");
        shots_ = qEnvironmentVariable("E2E_SHOTS");
        name_ = qEnvironmentVariable("E2E_NAME");
        QDir().mkpath(shots_);
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(50);
    }

  private:
    // Returns the first name in kSignInScreens that has a visible widget, so the order of that
    // list decides when two screens are shown at once. Empty means none of them is up.
    QString visible() const {
        for (const QString& k : kSignInScreens)
            for (QWidget* w : window_->findChildren<QWidget*>(k))
                if (w->isVisible()) return k;
        return {};
    }
    void shoot(const QString& what) {
        const QString file = QDir(shots_).filePath(name_ + u'-' + what + QStringLiteral(".png"));
        // Only files that were really saved are listed in the result.
        if (tarvello::app::wholeapp::saveScreenshot(file)) shots_taken_ << file;
    }
    void look() {
        // The timer keeps firing while finish() waits, so without this check the result would be
        // written again and again.
        if (done_) return;
        const QString now = visible();
        // Records changes, not ticks: splash, splash, sign-in becomes two entries. A moment with
        // no known screen is not recorded, and the same screen after it adds no new entry.
        if (!now.isEmpty() && (trail_.isEmpty() || trail_.back() != now)) trail_ << now;
        // The counter rises only on ticks that show the sign-in screen, so the driver acts on the
        // 11th such tick, roughly half a second in at 50 ms each. The acted_ flag keeps a later
        // look from submitting twice.
        if (now == u"sign-in" && !acted_ && ++signInTicks_ > 10) {
            acted_ = true;
            shoot(QStringLiteral("sign-in"));
            if (script_ == u"email") {
                // Nobody signed in on this machine before: the form opens on account creation.
                if (QWidget* mode = window_->findChild<QWidget*>(QStringLiteral("auth-mode-sign-in")))
                    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
                // Leaves the form 300 ms to switch modes before its fields are looked up.
                QTimer::singleShot(300, this, [this] { typeAndSubmit(); });
            } else if (script_ == u"browser") {
                // If the button is not found nothing is clicked, and the run ends through the
                // timeout with the trail showing where it stopped.
                if (QWidget* google = window_->findChild<QWidget*>(QStringLiteral("auth-google")))
                    QTest::mouseClick(google, Qt::LeftButton, {}, google->rect().center());
            }
        }
        // An unset variable reads as 0, which would make the run late almost at once; launch()
        // sets it to 90000, that is 90 seconds.
        const bool late = clock_.elapsed() > qEnvironmentVariableIntValue("E2E_TIMEOUT_MS");
        if (now != u"home-shell" && !late) return;
        finish(late);
    }
    void typeAndSubmit() {
        {
            {
                auto* email = window_->findChild<QLineEdit*>(QStringLiteral("auth-email"));
                auto* password = window_->findChild<QLineEdit*>(QStringLiteral("auth-password"));
                if (email && password) {
                    email->setText(qEnvironmentVariable("E2E_EMAIL"));
                    password->setText(qEnvironmentVariable("E2E_PASSWORD"));
                    shoot(QStringLiteral("sign-in-filled"));
                    // Submits from the keyboard, as Return in the password field would for a user.
                    QTest::keyClick(password, Qt::Key_Return);
                }
            }
        }
    }
    // Called once, for success as well as timeout. Setting done_ first stops look() during the
    // wait, and the 800 ms let the last screen be drawn before its picture is taken.
    void finish(bool late) {
        done_ = true;
        QTimer::singleShot(800, this, [this, late] {
            shoot(late ? QStringLiteral("timeout") : QStringLiteral("home-shell"));
            QFile out(qEnvironmentVariable("E2E_RESULT"));
            // The result is written on a timeout too, so that a failing test can still report the
            // screens it passed through.
            if (out.open(QIODevice::WriteOnly))
                out.write(QJsonDocument(QJsonObject{{"trail", QJsonArray::fromStringList(trail_)},
                                                    {"shots", QJsonArray::fromStringList(shots_taken_)},
                                                    {"timedOut", late}})
                              .toJson());
            out.close();
            // Code 3 marks a timeout; the tests expect 0, which means that the home shell was
            // reached in time.
            QApplication::exit(late ? 3 : 0);
        });
    }

    QPointer<QWidget> window_;
    QString script_, shots_, name_;
    QElapsedTimer clock_;
    QTimer poll_;
    QStringList trail_, shots_taken_;
    bool acted_ = false, done_ = false;
    int signInTicks_ = 0;
};

// The driver needs the window, so the host is given a function that makes it once the window
// exists.
int hostRun(int argc, char** argv) {
    return tarvello::app::wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<SignInDriver>(window);
    });
}

// ---------------------------------------------------------------------------------------
// The test side.

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::testsupport::FakeAccountServer;
using tarvello::testsupport::ThreadedLocalHttpServer;

// One display serves the whole suite, as every launch can use the same one; it is created before
// the first test and deleted after the last.
wholeapp::PrivateDisplay* g_display = nullptr;

// Gives each test its own folder, account server, bus and keyring. env_ is filled step by step in
// SetUp() and then copied for each launch, so launches within one test share data and keyring,
// which is what makes the second one a restart.
class SignInApp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { g_display = new wholeapp::PrivateDisplay; }
    static void TearDownTestSuite() {
        delete g_display;
        g_display = nullptr;
    }

    void SetUp() override {
        // A skip here also skips the test body, but TearDown() still runs; resetting the empty
        // keyring_ does nothing then.
        for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "curl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                GTEST_SKIP()
                    << "needs " << program
                    << " (Debian: dbus, gnome-keyring, libsecret-tools, curl): the session lives in the "
                       "desktop's secret store and the browser stand-in is curl";
        ASSERT_FALSE(g_display->display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
        fake_.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
        // The browser sign-in yields the same account as the e-mail one.
        fake_.setOAuthUser("ann@example.org");
        fake_.setOnboardingComplete(true);  // finished on another machine: not asked again here
        // The callback publishes each model body on the local server under /models/, the same base
        // address that is passed for the manifest, so downloads stay on this machine.
        const QByteArray manifest = wholeapp::localManifest(
            tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
            server_.server().url(QStringLiteral("/models")),
            [this](const QString& path, const QByteArray& body) {
                server_.server().setRoute(QStringLiteral("/models/") + path,
                                          tarvello::testsupport::HttpRoute::answer(200, body));
            });
        ASSERT_FALSE(manifest.isEmpty());
        QFile out(root_.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
        out.close();
        env_ = wholeapp::launchEnvironment(root_.path(), g_display->display(),
                                           tarvello::app::e2e::EnginedProcess::program(),
                                           server_.server().url(QStringLiteral("/site")));
        ASSERT_TRUE(wholeapp::seedModels(manifest, root_.filePath("home")));
        // The guest has been through the onboarding on this machine.
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        // The launched application is another process and reads this file from disk, so the write
        // must be complete before any launch.
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        // Kept last: it needs the finished env_, and a failed ASSERT inside it returns only from
        // the helper, so later steps here would still run.
        startKeyring();
    }

    // Stopped before the test's folder is removed: the keyring keeps its files there.
    void TearDown() override { keyring_.reset(); }

    // A session bus of this test's own and an unlocked keyring on it.
    void startKeyring() {
        QString why;
        keyring_ = tarvello::host::testing::PrivateKeyring::start(env_, &why);
        ASSERT_TRUE(keyring_) << why.toStdString();
        // Added to env_ itself, so that every later launch and keyringToken() reach this bus.
        env_.insert("DBUS_SESSION_BUS_ADDRESS", keyring_->busAddress());
    }

    QString keyringToken() {
        QProcess tool;
        // This process is not on the private bus, so the tool must be given env_ explicitly or it
        // would search another keyring.
        tool.setProcessEnvironment(env_);
        tool.start("secret-tool", {"lookup", "user", "account.session", "server", "Tarvello Session"});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Runs the application once and returns when that run is over. The name goes into the result
    // file and the screenshot names, so a restart does not overwrite what the first launch left.
    wholeapp::Launch launch(const QString& name, const QString& script,
                            const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = env_;
        // Without this variable the screenshots go below root_ and vanish with it; set it to keep
        // them.
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        const QList<std::pair<QString, QString>> values{
            {"E2E_PREFIX", root_.filePath("prefix")},
            {"E2E_NAME", name},
            {"E2E_SCRIPT", script},
            {"E2E_EMAIL", "ann@example.org"},
            {"E2E_PASSWORD", "pw-ann"},
            {"E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots},
            {"E2E_RESULT", root_.filePath(name + ".json")},
            {"E2E_TIMEOUT_MS", "90000"},
            {"TARVELLO_ACCOUNT_ORIGIN", server_.server().url(QString())},
        };
        for (const auto& [k, v] : values) env.insert(k, v);
        // Inserted last, so an extra value wins over the same key above; the browser test replaces
        // PATH this way.
        for (const auto& [k, v] : extra) env.insert(k, v);
        return wholeapp::launchSelf(env, root_.filePath(name + ".json"), root_.filePath("data"), 150'000);
    }

    static QStringList trail(const wholeapp::Launch& l) {
        QStringList out;
        // A result without a trail gives an empty list. Callers use last() only after asserting
        // exit code 0, which implies at least the home shell in it.
        for (const QJsonValue& v : l.result.value("trail").toArray()) out << v.toString();
        return out;
    }
    QStringList pathsAsked() {
        QStringList out;
        // Cuts the query off, so "/a/b?x=1" is compared as "/a/b".
        for (const auto& r : server_.server().requests()) out << r.path.section(u'?', 0, 0);
        return out;
    }
    QByteArray fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-signin-e2e-XXXXXX")};
    // launch() hands back a finished run, so requests have to be answered while the test's own
    // thread is busy in that call. It is declared before fake_, which is built on it.
    ThreadedLocalHttpServer server_;
    FakeAccountServer fake_{server_.server()};
    QProcessEnvironment env_;
    std::unique_ptr<tarvello::host::testing::PrivateKeyring> keyring_;
};

TEST_F(SignInApp, EmailSignInReachesTheHomeShellAndARestartOpensSignedIn) {
    const wholeapp::Launch first = launch("signin-email", "email");
    ASSERT_EQ(first.exitCode, 0) << wholeapp::why(first);
    const QStringList seen = trail(first);
    EXPECT_TRUE(seen.contains("sign-in")) << wholeapp::why(first);
    EXPECT_EQ(seen.last(), "home-shell") << wholeapp::why(first);
    ASSERT_TRUE(pathsAsked().contains("/api/auth/login"));
    const QString token = fake_.issuedTokens().last();
    EXPECT_EQ(keyringToken(), token);

    // Forgets the first launch's requests, so that what is found below can only come from the
    // restart.
    server_.server().clearRequests();
    // "none" matches neither script branch: nobody would fill in the form, and a restart that
    // asked for sign-in would run into the timeout.
    const wholeapp::Launch second = launch("signin-restart", "none");
    ASSERT_EQ(second.exitCode, 0) << wholeapp::why(second);
    EXPECT_FALSE(trail(second).contains("sign-in")) << wholeapp::why(second);
    EXPECT_EQ(trail(second).last(), "home-shell") << wholeapp::why(second);
    // The stored session was sent and revalidated.
    EXPECT_TRUE(pathsAsked().contains("/api/auth/me"));
    bool sentStored = false;
    // One request carrying the stored token in its cookie is enough; the others need not have it.
    for (const auto& r : server_.server().requests())
        sentStored = sentStored || r.header("cookie").contains(token.toUtf8());
    EXPECT_TRUE(sentStored);
    // The token is in the keyring only: not in the preference file, not in any log.
    EXPECT_FALSE(fileText(root_.filePath("data/tarvello/preferences.json")).contains(token.toUtf8()));
    EXPECT_FALSE(first.log.contains(token) || second.log.contains(token));
    EXPECT_FALSE(first.stderrText.contains(token) || second.stderrText.contains(token));
}

TEST_F(SignInApp, BrowserSignInReturnsByTheLinkToTheRunningApp) {
    // The browser: the start address fetched with redirects off; its Location (the app's
    // "tarvello://auth" link) opened as the desktop would, by starting `tarvello` with it.
    const QString bin = root_.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // Named xdg-open and placed first in PATH, so that the launched application finds this script
    // when it opens an address through that command.
    QFile opener(QDir(bin).filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // curl prints the headers and discards the body, and without -L it does not follow the
    // redirect. sed keeps the value of Location, and tr removes the carriage return that ends an
    // HTTP header line and would otherwise become part of the link. With no Location the script
    // fails instead of starting the program without a link.
    opener.write(
        "#!/bin/sh\n"
        "link=$(curl -s -o /dev/null -D - \"$1\" | sed -n 's/^[Ll]ocation: //p' | tr -d '\\r')\n"
        "[ -n \"$link\" ] || exit 1\n"
        "exec \"$TARVELLO_PROGRAM\" \"$link\"\n");
    opener.close();
    // The script must be executable, or it could not be run as a command.
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const wholeapp::Launch l =
        launch("signin-browser", "browser",
               {{"PATH", bin + u':' + qEnvironmentVariable("PATH")},
                {"TARVELLO_PROGRAM", tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_PROGRAM))}});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    EXPECT_TRUE(trail(l).contains("sign-in")) << wholeapp::why(l);
    EXPECT_EQ(trail(l).last(), "home-shell") << wholeapp::why(l);
    const QStringList asked = pathsAsked();
    EXPECT_TRUE(asked.contains("/api/auth/google/start"));
    EXPECT_TRUE(asked.contains("/api/auth/oauth/exchange"));
    // Shows that the link reached the launched application, and not only that some session came
    // about.
    EXPECT_TRUE(l.log.contains("account.oauth.link")) << wholeapp::why(l);
    EXPECT_EQ(keyringToken(), fake_.issuedTokens().last());
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QCoreApplication below: the launched side runs a widget application,
    // and a process may hold only one application object. The test side shows no windows and so
    // needs no display for itself.
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0) return hostRun(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
