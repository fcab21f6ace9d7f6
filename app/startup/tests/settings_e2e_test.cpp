// The settings destination in the running application under Xvfb, light and dark: Settings
// from the sidebar, the shortcuts panel, the take's start key rebound to K in the capture
// dialog, a test notification that reaches the desktop's notification service on a private
// bus, and K then starting a take on the capture screen. Screenshots go to
// screenshots/settings. Speech models opens from the status line; a recognition model switch
// restarts the real engine, once with a warm-up that succeeds and once with one that fails.
// Audio, Language and Review: hear yourself through the real engine's denoise preview, German
// as the practice language with the sidebar's chip following, and a daily goal of 30 minutes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;

// The desktop's notification service on the private bus, inside the launched application:
// it records what the host posts.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    NotificationRecorder()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tv-e2e-notifications")) {
        registered_ =
            bus_.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots) &&
            bus_.registerService("org.freedesktop.Notifications");
    }
    ~NotificationRecorder() override {
        bus_.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("tv-e2e-notifications");
    }
    bool registered() const { return registered_; }
    QStringList posted;

  public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        posted << summary + QStringLiteral(" | ") + body;
        return uint(posted.size());
    }
    QStringList GetCapabilities() { return {"body"}; }

  private:
    QDBusConnection bus_;
    bool registered_ = false;
};

class SettingsDriver : public wholeapp::StepDriver {
  public:
    explicit SettingsDriver(QWidget* window) : StepDriver(window, QStringLiteral("settings")) {
        window_->resize(1280, 860);
        window_->activateWindow();
        const auto log = [] { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); };
        steps_ = {
            {"home",
             [this, log] {
                 return wholeapp::shownNamed(window_, "nav-settings") != nullptr &&
                        log().contains(QLatin1String("first_launch.report"));
             },
             [this] {
                 window_->activateWindow();
                 click("nav-settings");
             },
             90'000},
            {"settings",
             [this] { return wholeapp::shownNamed(window_, "settings-panel-row-shortcuts") != nullptr; },
             [this] {
                 shoot("screen-1280");
                 click("settings-panel-row-shortcuts");
             }},
            {"shortcuts",
             [this] { return wholeapp::shownNamed(window_, "shortcut-chord-captureToggleTake") != nullptr; },
             [this] {
                 shoot("shortcuts");
                 click("shortcut-chord-captureToggleTake");
             }},
            {"dialog", [this] { return wholeapp::shownNamed(window_, "capture-chord-dialog") != nullptr; },
             [this] {
                 QWidget* dialog = wholeapp::shownNamed(window_, "capture-chord-dialog");
                 QTest::keyClick(dialog, Qt::Key_K);
                 QApplication::processEvents();
                 shoot("capture-dialog");
                 click("capture-chord-set");
             }},
            {"rebound", [this] { return chordText() == u"K"; },
             [this] {
                 shoot("rebound");
                 click("settings-panel-row-notifications");
             }},
            {"notifications",
             [this] { return wholeapp::shownNamed(window_, "notifications-test-button") != nullptr; },
             [this] {
                 shoot("notifications");
                 click("notifications-test-button");
             }},
            {"notified", [this] { return !recorder_.posted.isEmpty() && !snackText().isEmpty(); },
             [this] {
                 snack_ = snackText();
                 shoot("test-notification-sent");
                 // No window manager gives the window back its activation after the dialog.
                 window_->window()->activateWindow();
                 click("nav-capture");
             }},
            {"ready",
             [this] {
                 if (QApplication::activeWindow() != window_->window()) window_->window()->activateWindow();
                 return QApplication::activeWindow() == window_->window() &&
                        wholeapp::shownNamed(window_, "capture-ready-prompt-record") != nullptr;
             },
             [this] {
                 shoot("capture-ready");
                 if (QWidget* f = QApplication::focusWidget())
                     focus_ = QString::fromLatin1(f->metaObject()->className()) + "/" + f->objectName();
                 QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.data();
                 QTest::keyClick(target, Qt::Key_K);
             },
             60'000},
            {"started",
             [this] {
                 QWidget* c = wholeapp::shownNamed(window_, "capture-screen");
                 return c && (wholeapp::shownNamed(c, "capture-cancel-count-in") ||
                              wholeapp::shownNamed(c, "capture-recording-body"));
             },
             [this] {
                 started_ = true;
                 shoot("capture-started-by-k");
                 finish({});
             },
             20'000, 300},
        };
    }

  protected:
    QJsonObject result() const override {
        return {{"started", started_},
                {"focus", focus_},
                {"busOk", recorder_.registered()},
                {"posted", QJsonArray::fromStringList(recorder_.posted)},
                {"snack", snack_}};
    }

  private:
    void click(const char* name) {
        if (QWidget* w = wholeapp::shownNamed(window_, name)) QTest::mouseClick(w, Qt::LeftButton);
    }
    // The bottom message over the window, by its name (the App library has its own copy of the type).
    QString snackText() const {
        for (auto* label : window_->window()->findChildren<QLabel*>(QStringLiteral("tv-snack-bar-text")))
            if (label->isVisible()) return label->text();
        return {};
    }
    QString chordText() const {
        auto* b =
            dynamic_cast<QAbstractButton*>(wholeapp::shownNamed(window_, "shortcut-chord-captureToggleTake"));
        return b ? b->text() : QString();
    }
    NotificationRecorder recorder_;
    bool started_ = false;
    QString focus_, snack_;
};

// Speech models from the shell's status line: the panel, its advanced section, and the
// recognition model switched to Whisper Large v3 Turbo, which restarts the real engine.
class EngineDriver : public wholeapp::StepDriver {
  public:
    explicit EngineDriver(QWidget* window) : StepDriver(window, QStringLiteral("engine")) {
        window_->resize(1280, 900);
        window_->activateWindow();
        const auto log = [] { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); };
        steps_ = {
            {"home",
             [this, log] {
                 return wholeapp::shownNamed(window_, "sidebar-engine") != nullptr &&
                        log().count(QLatin1String("engine.warmup.ready")) >= 1;
             },
             [this, log] {
                 readyBefore_ = int(log().count(QLatin1String("engine.warmup.ready")));
                 shoot("home-status-line");
                 click("sidebar-engine");
             },
             90'000},
            {"panel",
             [this] {
                 return wholeapp::shownNamed(window_, "engine-panel") != nullptr && asrBox() != nullptr &&
                        wholeapp::shownNamed(window_, "engine-status-pill") != nullptr;
             },
             [this] {
                 shoot("speech-models");
                 click("engine-advanced-toggle");
             }},
            {"advanced", [this] { return wholeapp::shownNamed(window_, "engine-advanced-box") != nullptr; },
             [this] {
                 shoot("speech-models-advanced");
                 QComboBox* box = asrBox();
                 const int turbo = box->findData(QStringLiteral("large-v3-turbo"));
                 offered_ = box->count();
                 if (turbo < 0) return finish(QStringLiteral("no turbo option"));
                 box->setCurrentIndex(turbo);
                 emit box->activated(turbo);
             }},
            // Ready once the engine is warm again: on the new model, or, after a failed switch,
            // on the previous one put back (a failure alone comes before that rollback).
            {"restarted",
             [this, log] {
                 QComboBox* box = asrBox();
                 return int(log().count(QLatin1String("engine.warmup.ready"))) > readyBefore_ && box &&
                        !box->currentData().toString().isEmpty();
             },
             [this] {
                 QComboBox* box = asrBox();
                 selected_ = box ? box->currentData().toString() : QString();
                 shoot("speech-models-switched");
                 finish({});
             },
             120'000, 300},
        };
    }

  protected:
    QJsonObject result() const override { return {{"selected", selected_}, {"offered", offered_}}; }

  private:
    QComboBox* asrBox() const {
        return dynamic_cast<QComboBox*>(wholeapp::shownNamed(window_, "engine-asr-select-box"));
    }
    void click(const char* name) {
        if (QWidget* w = wholeapp::shownNamed(window_, name)) QTest::mouseClick(w, Qt::LeftButton);
    }
    int readyBefore_ = 0, offered_ = 0;
    QString selected_;
};

// The audio, language and review panels: "Hear yourself" records five seconds from the private
// sound server's sine source, the real engined denoises the recording and it plays into the null
// sink; then German becomes the practice language and the sidebar's chip follows at once; then
// the daily target is set to 30 minutes.
class PracticeSettingsDriver : public wholeapp::StepDriver {
  public:
    explicit PracticeSettingsDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("practice-settings")) {
        window_->resize(1280, 900);
        window_->activateWindow();
        const auto log = [] { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); };
        steps_ = {
            {"home",
             [this, log] {
                 return wholeapp::shownNamed(window_, "nav-settings") != nullptr &&
                        log().contains(QLatin1String("first_launch.report"));
             },
             [this] {
                 chipBefore_ = chipText();
                 click("nav-settings");
             },
             90'000},
            {"settings",
             [this] { return wholeapp::shownNamed(window_, "settings-panel-row-audio") != nullptr; },
             [this] { click("settings-panel-row-audio"); }},
            {"audio",
             [this] {
                 if (wholeapp::shownNamed(window_, "settings-audio-panel") == nullptr ||
                     wholeapp::shownNamed(window_, "audio-panel-mic-check") == nullptr ||
                     wholeapp::shownNamed(window_, "audio-panel-devices-loading") != nullptr)
                     return false;
                 // The live meter on the sine source raises bars above the resting line.
                 const int ink = stripInk();
                 if (restingInk_ < 0) restingInk_ = ink;
                 meterInk_ = std::max(meterInk_, ink);
                 return meterInk_ > 2 * restingInk_ + 20;
             },
             [this] {
                 shoot("audio");
                 click("audio-panel-mic-check");
             }},
            {"recording", [this] { return statusText().startsWith(QLatin1String("Recording")); },
             [this] { QTimer::singleShot(1500, window_, [this] { shoot("audio-recording"); }); }},
            {"playing", [log] { return log().contains(QLatin1String("mic.check.play.invoked")); },
             [this, log] {
                 shoot("audio-playing");
                 const QString text = log();
                 recording_ = field(text, "mic.check.denoise.start", "path");
                 processed_ = field(text, "mic.check.denoise.done", "processed");
                 played_ = field(text, "mic.check.play.start", "path");
                 QFile wav(recording_);
                 if (wav.open(QIODevice::ReadOnly)) header_ = wav.read(44), length_ = wav.size();
                 sinkInputs_ = pactl({"list", "short", "sink-inputs"}).trimmed();
             },
             60'000},
            {"played", [this] { return wholeapp::shownNamed(window_, "audio-panel-mic-check") != nullptr; },
             [this] {
                 shoot("audio-played");
                 click("settings-panel-row-language");
             },
             30'000},
            {"language", [this] { return l2Dropdown() != nullptr; },
             [this] {
                 shoot("language");
                 QTest::mouseClick(l2Dropdown(), Qt::LeftButton);
             }},
            {"menu", [this] { return germanItem().first != nullptr; },
             [this] {
                 auto [list, item] = germanItem();
                 list->scrollToItem(item);
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
             }},
            {"swapped",
             [this] {
                 if (QWidget* ask = wholeapp::shownNamed(window_->window(), "enhanced-voice-not-now"))
                     QTest::mouseClick(ask, Qt::LeftButton);
                 return chipText().contains(QLatin1String("German"));
             },
             [this] {
                 chipAfter_ = chipText();
                 shoot("language-german");
                 click("settings-panel-row-review");
             },
             30'000},
            {"review", [this] { return dailySegment(4) != nullptr; },
             [this] {
                 shoot("review");
                 QTest::mouseClick(dailySegment(4), Qt::LeftButton);
             }},
            {"goal", [] { return storedDailyTarget() == 30; },
             [this] {
                 shoot("review-daily-30");
                 finish({});
             },
             20'000},
        };
    }

  protected:
    QJsonObject result() const override {
        return {{"recording", recording_},   {"processed", processed_},
                {"played", played_},         {"header", QString::fromLatin1(header_.toHex())},
                {"length", double(length_)}, {"sinkInputs", sinkInputs_},
                {"chipBefore", chipBefore_}, {"chipAfter", chipAfter_},
                {"restingInk", restingInk_}, {"meterInk", meterInk_}};
    }

  private:
    void click(const char* name) {
        if (QWidget* w = wholeapp::shownNamed(window_, name)) QTest::mouseClick(w, Qt::LeftButton);
    }
    // The value of `key` in the last capture-log line of `event` ("event key=value key=value").
    static QString field(const QString& log, const char* event, const char* key) {
        const QStringList lines = log.split(QLatin1Char('\n'));
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (!it->contains(QLatin1String(event))) continue;
            const QString marker = QString::fromLatin1(key) + QLatin1Char('=');
            const int at = it->indexOf(marker);
            if (at < 0) return {};
            QString rest = it->mid(at + marker.size());
            const int end = rest.indexOf(QRegularExpression(QStringLiteral(" [a-z]+=|\"|,")));
            return (end < 0 ? rest : rest.left(end)).trimmed();
        }
        return {};
    }
    static QString pactl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(5000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The texts the sidebar's workspace chip shows.
    QString chipText() const {
        QWidget* chip = wholeapp::shownNamed(window_, "active-workspace-chip");
        if (!chip) return {};
        QStringList parts;
        for (QWidget* w : chip->findChildren<QWidget*>())
            if (w->isVisible() && !w->accessibleName().isEmpty()) parts << w->accessibleName();
        return parts.join(QLatin1Char(' '));
    }
    // How much of the level strip is drawn in the accent colour (bars above the resting line).
    int stripInk() const {
        QWidget* strip = wholeapp::shownNamed(window_, "audio-panel-level-strip");
        if (!strip) return 0;
        const QImage image = strip->grab().toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() > 150 && c.red() < 120) ++ink;
            }
        return ink;
    }
    QString statusText() const {
        QWidget* w = wholeapp::shownNamed(window_, "audio-panel-mic-check-status");
        return w ? w->accessibleName() : QString();
    }
    QWidget* l2Dropdown() const {
        QWidget* picker = wholeapp::shownNamed(window_, "language-l2-dropdown");
        if (!picker) return nullptr;
        for (QObject* o : picker->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) return w;
        return nullptr;
    }
    std::pair<QListWidget*, QListWidgetItem*> germanItem() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* list : top->findChildren<QListWidget*>())
                if (list->isVisible())
                    for (int i = 0; i < list->count(); ++i)
                        if (list->item(i)->text().contains(QLatin1String("de-DE")))
                            return {list, list->item(i)};
        return {nullptr, nullptr};
    }
    QWidget* dailySegment(int index) const {
        QWidget* seg = wholeapp::shownNamed(window_, "review-daily-target");
        if (!seg) return nullptr;
        QList<QAbstractButton*> buttons = seg->findChildren<QAbstractButton*>();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(a->window(), QPoint()).x() + a->mapTo(a->window(), QPoint()).y() * 10000 <
                   b->mapTo(b->window(), QPoint()).x() + b->mapTo(b->window(), QPoint()).y() * 10000;
        });
        return index < buttons.size() ? buttons[index] : nullptr;
    }
    // Read from the file as it is: a second preference store here would sweep the App's own
    // temporary files away in the middle of its writes.
    static int storedDailyTarget() {
        QFile f(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tarvello/preferences.json"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QJsonObject entries = QJsonDocument::fromJson(f.readAll()).object().value("entries").toObject();
        return entries.value("settings.dailyLoopTargetMinutes").toObject().value("value").toInt();
    }
    QString recording_, processed_, played_, sinkInputs_, chipBefore_, chipAfter_;
    QByteArray header_;
    qint64 length_ = 0;
    int restingInk_ = -1, meterInk_ = 0;
};

class SettingsInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingsInTheApp, ARebindingMadeInSettingsWorksOnTheCaptureScreen) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-settings-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    ASSERT_NE(tarvello::host::testing::privateBus(), nullptr) << "dbus-daemon did not start";
    env.insert("DBUS_SESSION_BUS_ADDRESS", tarvello::host::testing::privateBus()->address());
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("settings.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("settings.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("started").toBool()) << wholeapp::why(l);
    // The test notification reached the desktop's service and the panel said so.
    EXPECT_TRUE(l.result.value("busOk").toBool()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("posted").toArray().toVariantList(),
              QVariantList({"Tarvello test | Notifications are ready on this device."}))
        << wholeapp::why(l);
    EXPECT_EQ(l.result.value("snack").toString(), QStringLiteral("Test notification sent."))
        << wholeapp::why(l);
    // The new binding is the stored one.
    PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
    EXPECT_TRUE(prefs.getString(QStringLiteral("settings.shortcutOverrides"))
                    .value_or(QString())
                    .contains("captureToggleTake"))
        << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsInTheApp, ::testing::Values("light", "dark"));

// One launch of the engine driver; `prepare` may change the environment (the recogniser
// stand-in) before the start.
wholeapp::Launch launchSpeechModels(QTemporaryDir& root,
                                    const std::function<void(QProcessEnvironment&)>& prepare) {
    wholeapp::PrivateDisplay display;
    EXPECT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    EXPECT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("engine.json"));
    env.insert("E2E_DRIVER", "engine");
    if (prepare) prepare(env);
    return wholeapp::launchSelf(env, root.filePath("engine.json"), root.filePath("data"), 240'000);
}

QString storedAsrVariant(QTemporaryDir& root) {
    PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
    return prefs.getString(QStringLiteral("settings.asrVariant")).value_or(QString());
}

// The engine restarts on the chosen recognition model and its warm-up succeeds: the choice
// is stored with the composed pack, and the capture log holds no rollback.
TEST(SpeechModelsInTheApp, TheStatusLineOpensThePanelAndAModelSwitchRestartsTheEngine) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-engine-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const wholeapp::Launch l =
        launchSpeechModels(root, [](QProcessEnvironment& env) { env.insert("E2E_THEME", "light"); });
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("selected").toString(), QStringLiteral("large-v3-turbo")) << wholeapp::why(l);
    EXPECT_FALSE(l.log.contains(QLatin1String("settings.model_composition.change.failed")))
        << wholeapp::why(l);
    EXPECT_EQ(storedAsrVariant(root), QStringLiteral("large-v3-turbo")) << wholeapp::why(l);
}

// A recogniser that will not start on the new model: the warm-up fails, the previous
// model comes back, is stored, the engine is restarted on it and the failure is logged.
TEST(SpeechModelsInTheApp, AFailedWarmUpPutsThePreviousModelBack) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-engine-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const wholeapp::Launch l = launchSpeechModels(root, [&root](QProcessEnvironment& env) {
        env.insert("E2E_THEME", "rollback");
        // The stand-in refuses every start that names the turbo model.
        const QString wrapper = root.filePath("asrd-picky.sh");
        QFile f(wrapper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncase \"$* $(env)\" in *turbo*) echo 'no turbo here' >&2; exit 3;; esac\nexec \"" +
                env.value("QUINDLE_LISNOR_BINARY").toUtf8() + "\" \"$@\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("QUINDLE_LISNOR_BINARY", wrapper);
    });
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("selected").toString(), QStringLiteral("large-v3-626mb")) << wholeapp::why(l);
    ASSERT_TRUE(l.log.contains(QLatin1String("settings.model_composition.change.failed")))
        << wholeapp::why(l);
    const QString failure =
        l.log.mid(l.log.indexOf(QLatin1String("settings.model_composition.change.failed")), 400);
    EXPECT_TRUE(failure.contains(QLatin1String("large-v3-turbo"))) << failure.toStdString();
    EXPECT_FALSE(l.log.contains(QLatin1String("settings.model_composition.rollback.failed")))
        << wholeapp::why(l);
    // Boot, the switch and the rollback.
    EXPECT_GE(l.log.count(QLatin1String("engine.warmup.start")), 3) << wholeapp::why(l);
    EXPECT_EQ(storedAsrVariant(root), QStringLiteral("large-v3-626mb")) << wholeapp::why(l);
}

// Settings → Audio → "Hear yourself" with the real engine's denoise preview, then the pair
// swapped in the language panel and the daily goal set in the review panel, in one launch.
TEST(PracticeSettingsInTheApp, HearYourselfSwapThePairAndSetTheDailyGoal) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    ASSERT_NE(tarvello::host::testing::privatePulse(), nullptr)
        << tarvello::host::testing::privatePulseProblem().toStdString();
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-practice-settings-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        // The rumble filter: the engine writes a processed copy.
        prefs.setInt(QStringLiteral("settings.denoiseLevel"), 1).waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("practice.json"));
    env.insert("E2E_THEME", "light");
    env.insert("E2E_DRIVER", "practice");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("practice.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // Five seconds of 16 kHz mono PCM behind a 44-byte header that counts them.
    const QByteArray header = QByteArray::fromHex(l.result.value("header").toString().toLatin1());
    ASSERT_EQ(header.size(), 44) << wholeapp::why(l);
    EXPECT_EQ(header.left(4), "RIFF");
    const quint32 data = qFromLittleEndian<quint32>(header.constData() + 40);
    EXPECT_EQ(qint64(data) + 44, qint64(l.result.value("length").toDouble()));
    // The five-second window holds what the sound server delivered in it; its buffering moves
    // the amount by about a second either way.
    EXPECT_GT(double(data) / 32000.0, 3.0) << data;
    EXPECT_LT(double(data) / 32000.0, 7.0) << data;
    // The engine's processed copy is what played, into the null sink.
    const QString processed = l.result.value("processed").toString();
    EXPECT_FALSE(processed.isEmpty()) << wholeapp::why(l);
    EXPECT_NE(processed, l.result.value("recording").toString());
    EXPECT_EQ(l.result.value("played").toString(), processed);
    EXPECT_FALSE(l.result.value("sinkInputs").toString().isEmpty()) << wholeapp::why(l);
    // The live meter raised the level strip's bars from the sine source before the check.
    EXPECT_GT(l.result.value("meterInk").toInt(), 2 * l.result.value("restingInk").toInt())
        << wholeapp::why(l);
    // The chip followed the new pair without a restart.
    EXPECT_FALSE(l.result.value("chipBefore").toString().contains("German"));
    EXPECT_TRUE(l.result.value("chipAfter").toString().contains("German")) << wholeapp::why(l);
    PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
    EXPECT_EQ(prefs.getString(QStringLiteral("settings.l2Language")).value_or(QString()), "de-DE");
    EXPECT_EQ(prefs.getInt(QStringLiteral("settings.dailyLoopTargetMinutes")).value_or(0), 30)
        << wholeapp::why(l);
}
}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) -> std::shared_ptr<QObject> {
                                          if (qEnvironmentVariable("E2E_DRIVER") == QLatin1String("engine"))
                                              return std::make_shared<EngineDriver>(window);
                                          if (qEnvironmentVariable("E2E_DRIVER") == QLatin1String("practice"))
                                              return std::make_shared<PracticeSettingsDriver>(window);
                                          return std::make_shared<SettingsDriver>(window);
                                      },
                                      {.withBus = true});
}

#include "settings_e2e_test.moc"
