// The learner-data sync in the whole application under Xvfb: the host's window with the built
// App library on the fake account server (with its record store), a private session bus with an
// unlocked keyring. The learner signs in by e-mail; the App pushes its records, pulls a take
// another machine made, and the take shows in History. Each launch is a process of its own:
// this program runs itself with "--host-run" and a small driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

class SyncDriver : public QObject {
  public:
    explicit SyncDriver(QWidget* window) : window_(window) {
        script_ = qEnvironmentVariable("E2E_SCRIPT");
        shots_ = qEnvironmentVariable("E2E_SHOTS");
        name_ = qEnvironmentVariable("E2E_NAME");
        QDir().mkpath(shots_);
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(50);
    }

  private:
    QString visible() const {
        for (const QString& k : kSignInScreens)
            for (QWidget* w : window_->findChildren<QWidget*>(k))
                if (w->isVisible()) return k;
        return {};
    }
    void shoot(const QString& what) {
        const QString file = QDir(shots_).filePath(name_ + u'-' + what + QStringLiteral(".png"));
        if (tarvello::app::wholeapp::saveScreenshot(file)) shots_taken_ << file;
    }
    void look() {
        if (done_) return;
        const QString now = visible();
        if (!now.isEmpty() && (trail_.isEmpty() || trail_.back() != now)) trail_ << now;
        if (now == u"sign-in" && !acted_ && ++signInTicks_ > 10) {
            acted_ = true;
            shoot(QStringLiteral("sign-in"));
            if (script_ == u"email") {
                // Nobody signed in on this machine before: the form opens on account creation.
                if (QWidget* mode = window_->findChild<QWidget*>(QStringLiteral("auth-mode-sign-in")))
                    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
                QTimer::singleShot(300, this, [this] { typeAndSubmit(); });
            } else if (script_ == u"browser") {
                if (QWidget* google = window_->findChild<QWidget*>(QStringLiteral("auth-google")))
                    QTest::mouseClick(google, Qt::LeftButton, {}, google->rect().center());
            }
        }
        const bool late = clock_.elapsed() > qEnvironmentVariableIntValue("E2E_TIMEOUT_MS");
        if (!reminder_.isEmpty() && !late) return deleteAccount(now);
        if (now != u"home-shell" && !late) return;
        if (late) return finish(true);
        if (!atHome_) {
            atHome_ = true;
            shoot(QStringLiteral("home-shell"));
            // The sign-in asked for a run; History then reads what it pulled.
            QTimer::singleShot(6000, this, [this] {
                if (QWidget* history = window_->findChild<QWidget*>(QStringLiteral("nav-history")))
                    QTest::mouseClick(history, Qt::LeftButton, {}, history->rect().center());
            });
        }
        if (!seenPulled_ && shownText(qEnvironmentVariable("E2E_PULLED_TITLE"))) {
            seenPulled_ = true;
            shoot(QStringLiteral("history-pulled-take"));
            // Then Settings → Updates → Check, which asks the deployment's release server.
            click("nav-settings");
        }
        if (!seenPulled_) return;
        // One click a step, each once its widget is shown.
        if (!updatesOpened_) {
            updatesOpened_ = click("settings-panel-row-updates");
            return;
        }
        if (!checked_) {
            checked_ = click("updates-check");
            if (checked_) shoot(QStringLiteral("updates-checked"));
            return;
        }
        // The day's final reminder at 18:00 on the reminders' clock, over whatever is shown.
        if (checked_) {
            window_->window()->activateWindow();
            for (QWidget* card :
                 window_->window()->findChildren<QWidget*>(QStringLiteral("in-app-reminder-card")))
                if (card->isVisible()) {
                    reminder_ = card->accessibleDescription();
                    shoot(QStringLiteral("reminder"));
                    click("in-app-reminder-card.later");
                }
        }
    }
    // Last, Settings → Account → Delete account, with the address typed, back to the sign-in.
    void deleteAccount(const QString& now) {
        if (deleteStep_ == 0) {
            if (click("settings-panel-row-account")) deleteStep_ = 1;
        } else if (deleteStep_ == 1) {
            if (click("account-delete")) deleteStep_ = 2;
        } else if (deleteStep_ == 2) {
            auto* field = window_->window()->findChild<QLineEdit*>(QStringLiteral("delete-account-field"));
            if (!field || !field->isVisible()) return;
            field->setText(qEnvironmentVariable("E2E_EMAIL"));
            accountDb_ = QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") +
                                           QStringLiteral("/tarvello/users/acct_u1/quindle.sqlite"));
            shoot(QStringLiteral("delete-account"));
            if (click("delete-account-confirm")) deleteStep_ = 3;
        } else if (deleteStep_ == 3 && now == u"sign-in") {
            deleteStep_ = 4;
            // What the signed-out App still writes has its moment before the test looks.
            QTimer::singleShot(1500, this, [this] { finish(false); });
        }
    }
    // Clicks the shown widget of that name; false when there is none.
    bool click(const char* name) {
        QWidget* w = tarvello::app::wholeapp::shownNamed(window_, QString::fromLatin1(name));
        if (!w) return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return true;
    }
    bool shownText(const QString& text) const {
        if (text.isEmpty()) return false;
        // A History row names its take for assistive technology.
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("history-capture-")) &&
                w->accessibleName().contains(text))
                return true;
        return false;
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
                    QTest::keyClick(password, Qt::Key_Return);
                }
            }
        }
    }
    void finish(bool late) {
        done_ = true;
        QTimer::singleShot(800, this, [this, late] {
            if (late) shoot(QStringLiteral("timeout"));
            QFile out(qEnvironmentVariable("E2E_RESULT"));
            if (out.open(QIODevice::WriteOnly))
                out.write(QJsonDocument(QJsonObject{{"trail", QJsonArray::fromStringList(trail_)},
                                                    {"shots", QJsonArray::fromStringList(shots_taken_)},
                                                    {"timedOut", late},
                                                    {"pulledVisible", seenPulled_},
                                                    {"updatesChecked", checked_},
                                                    {"reminder", reminder_},
                                                    {"accountDbBeforeDeletion", accountDb_},
                                                    {"deleted", deleteStep_ == 4}})
                              .toJson());
            out.close();
            QApplication::exit(late ? 3 : 0);
        });
    }

    QPointer<QWidget> window_;
    QString script_, shots_, name_;
    QElapsedTimer clock_;
    QTimer poll_;
    QStringList trail_, shots_taken_;
    bool acted_ = false, done_ = false, atHome_ = false, seenPulled_ = false, checked_ = false,
         updatesOpened_ = false;
    QString reminder_;
    int deleteStep_ = 0;
    bool accountDb_ = false;
    int signInTicks_ = 0;
};

int hostRun(int argc, char** argv) {
    return tarvello::app::wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<SyncDriver>(window);
    });
}

// ---------------------------------------------------------------------------------------
// The test side.

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::testsupport::FakeAccountServer;
using tarvello::testsupport::ThreadedLocalHttpServer;

wholeapp::PrivateDisplay* g_display = nullptr;

class SyncApp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { g_display = new wholeapp::PrivateDisplay; }
    static void TearDownTestSuite() {
        delete g_display;
        g_display = nullptr;
    }

    void SetUp() override {
        for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "curl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                GTEST_SKIP()
                    << "needs " << program
                    << " (Debian: dbus, gnome-keyring, libsecret-tools, curl): the session lives in the "
                       "desktop's secret store and the browser stand-in is curl";
        ASSERT_FALSE(g_display->display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
        fake_.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
        fake_.setOAuthUser("ann@example.org");
        fake_.setOnboardingComplete(true);  // finished on another machine: not asked again here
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
        // The guest has been through the onboarding on this machine, with reminders on.
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setBool(QStringLiteral("onboarding.remindersEnabled"), true).waitForFinished();
        prefs.setBool(QStringLiteral("notifications.streakRemindersEnabled"), true).waitForFinished();
        startKeyring();
    }

    // Stopped before the test's folder is removed: the keyring keeps its files there.
    void TearDown() override { keyring_.reset(); }

    // A session bus of this test's own and an unlocked keyring on it.
    void startKeyring() {
        QString why;
        keyring_ = tarvello::host::testing::PrivateKeyring::start(env_, &why);
        ASSERT_TRUE(keyring_) << why.toStdString();
        env_.insert("DBUS_SESSION_BUS_ADDRESS", keyring_->busAddress());
    }

    QString keyringToken() {
        QProcess tool;
        tool.setProcessEnvironment(env_);
        tool.start("secret-tool", {"lookup", "user", "account.session", "server", "Tarvello Session"});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    wholeapp::Launch launch(const QString& name, const QString& script,
                            const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = env_;
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        const QList<std::pair<QString, QString>> values{
            {"E2E_PREFIX", root_.filePath("prefix")},
            {"E2E_NAME", name},
            {"E2E_SCRIPT", script},
            {"E2E_EMAIL", "ann@example.org"},
            {"E2E_PASSWORD", "pw-ann"},
            {"E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots},
            {"E2E_RESULT", root_.filePath(name + ".json")},
            {"E2E_TIMEOUT_MS", qEnvironmentVariable("E2E_TIMEOUT_MS", "90000")},
            {"TARVELLO_ACCOUNT_ORIGIN", server_.server().url(QString())},
        };
        for (const auto& [k, v] : values) env.insert(k, v);
        for (const auto& [k, v] : extra) env.insert(k, v);
        return wholeapp::launchSelf(env, root_.filePath(name + ".json"), root_.filePath("data"), 150'000);
    }

    static QStringList trail(const wholeapp::Launch& l) {
        QStringList out;
        for (const QJsonValue& v : l.result.value("trail").toArray()) out << v.toString();
        return out;
    }
    QStringList pathsAsked() {
        QStringList out;
        for (const auto& r : server_.server().requests()) out << r.path.section(u'?', 0, 0);
        return out;
    }
    QByteArray fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-sync-e2e-XXXXXX")};
    ThreadedLocalHttpServer server_;
    FakeAccountServer fake_{server_.server()};
    QProcessEnvironment env_;
    std::unique_ptr<tarvello::host::testing::PrivateKeyring> keyring_;
};

TEST_F(SyncApp, ASignedInLearnerPushesTheirRecordsAndSeesATakeFromAnotherMachine) {
    // A take made on the learner's other machine an hour ago waits on the server.
    const double at = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - 3'600'000);
    fake_.putSyncRecord("ann@example.org",
                        QJsonObject{{"kind", "captures"},
                                    {"syncId", "cap-other-laptop"},
                                    {"revision", 1},
                                    {"deleted", false},
                                    {"payload", QJsonObject{{"title", "Read on the other laptop"},
                                                            {"started_at", at},
                                                            {"duration_s", 4.5},
                                                            {"score", 77},
                                                            {"transcript_json", "{\"words\":[]}"},
                                                            {"capture_mode", "free_speech"},
                                                            {"l2_code", "fr-FR"},
                                                            {"created_at", at},
                                                            {"updated_at", at}}}});
    // The reminders' day starts shortly before the final reminder at 18:00 (the default hour).
    const QDateTime start(QDate::currentDate(), QTime(17, 59, 42));
    const wholeapp::Launch l = launch("sync-signin", "email",
                                      {{"E2E_PULLED_TITLE", "Read on the other laptop"},
                                       {"TARVELLO_REMINDER_CLOCK", start.toString(Qt::ISODate)}});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    EXPECT_TRUE(trail(l).contains("home-shell")) << wholeapp::why(l);
    EXPECT_EQ(trail(l).last(), "sign-in") << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("pulledVisible").toBool()) << wholeapp::why(l);
    // The App's own records went up: more than the one record the server held.
    EXPECT_GE(fake_.syncExchanges(), 1);
    EXPECT_GT(fake_.syncRecords("ann@example.org").size(), 1);
    // The Updates panel asked the deployment's release server (the build names none), after
    // the start-up check did.
    EXPECT_TRUE(l.result.value("updatesChecked").toBool()) << wholeapp::why(l);
    EXPECT_GE(pathsAsked().count("/site/api/releases/stable/latest/linux/update-check"), 2)
        << pathsAsked().join(' ').toStdString();
    // Signed in as Ann, the reminder greets her as the notifications panel's preview does.
    EXPECT_TRUE(l.result.value("reminder").toString().startsWith("Next nudge · 18:00: Ann, "))
        << l.result.value("reminder").toString().toStdString() << wholeapp::why(l);
    // The pulled take was in the account's own database file; "Delete account" removed the
    // account's folder whole.
    EXPECT_TRUE(l.result.value("accountDbBeforeDeletion").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("deleted").toBool()) << wholeapp::why(l);
    EXPECT_FALSE(QFileInfo::exists(root_.filePath("data/tarvello/users/acct_u1")))
        << QDir(root_.filePath("data/tarvello/users/acct_u1"))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(' ')
               .toStdString();
    EXPECT_TRUE(pathsAsked().contains("/api/account/danger/delete"));
    // The first account on this machine took the guest's preferences.
    tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
    EXPECT_EQ(prefs.getString(QStringLiteral("account.adopted")), QStringLiteral("acct_u1"));
    EXPECT_EQ(prefs.getBool(QStringLiteral("u:acct_u1:onboarding.complete")), true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0) return hostRun(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
