// Whole-application launches under Xvfb: the host's window and plug-ins with the built App
// library, engined with the scripted recogniser stand-ins, a private HOME and private XDG
// folders, and models from a local HTTP server. The App keeps process-wide state for the
// life of its process, so each launch is a process of its own: this program runs itself
// with "--host-run", which is the host's start (as the `tarvello` program does it) plus an
// observer that follows the window's screens by their object names, reads their texts
// through the accessible names, and saves screenshots of the X server into the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "host/system/app_identity.hpp"
#include "services/models/artifact_download.hpp"
#include "services/models/model_distribution.hpp"
#include "services/models/model_source.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

// The screens a launch can end on, by object name.
const QStringList kScreens{QStringLiteral("startup-failed"), QStringLiteral("dependency-blocked"),
                           QStringLiteral("provisioning-screen"), QStringLiteral("home-shell"),
                           QStringLiteral("onboarding-flow")};

// ---------------------------------------------------------------------------------------
// The launched side: the host with an observer.

using tarvello::app::wholeapp::textsUnder;

class Observer : public QObject {
  public:
    Observer(QWidget* window, QString name) : window_(window), name_(std::move(name)) {
        target_ = qEnvironmentVariable("E2E_TARGET");
        marker_ = qEnvironmentVariable("E2E_LOG_MARKER");
        shots_ = qEnvironmentVariable("E2E_SHOTS");
        QDir().mkpath(shots_);
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(30);
    }

  private:
    QWidget* visibleScreen(QString* key) const {
        for (const QString& k : kScreens) {
            for (QWidget* w : window_->findChildren<QWidget*>(k)) {
                if (w->isVisible()) {
                    *key = k;
                    return w;
                }
            }
        }
        return nullptr;
    }

    void shoot(const QString& suffix) {
        const QString file =
            QDir(shots_).filePath(name_ + QLatin1Char('-') + suffix + QStringLiteral(".png"));
        if (tarvello::app::wholeapp::saveScreenshot(file)) shotFiles_.append(file);
    }

    void look() {
        if (finishing_) return;
        QString key;
        QWidget* screen = visibleScreen(&key);
        if (screen != nullptr) {
            if (trail_.isEmpty() || trail_.back() != key) {
                trail_.append(key);
                // The test side counts a run that still prints as one that still moves.
                std::fputs(qPrintable(QStringLiteral("e2e screen: %1\n").arg(key)), stdout);
                std::fflush(stdout);
                const int at = trail_.size();
                // A picture of each screen on the way, once it has painted.
                QTimer::singleShot(400, this, [this, key, at] {
                    QString now;
                    if (!finishing_ && trail_.size() == at && visibleScreen(&now) && now == key) shoot(key);
                });
            }
            if (key == u"provisioning-screen" && qEnvironmentVariableIsSet("E2E_RETRY_SETUP"))
                pressRetry(screen);
            QStringList& seen = texts_[key];
            const QStringList now = textsUnder(screen);
            if (qEnvironmentVariableIsSet("E2E_DEBUG"))
                qWarning() << "e2e look" << key << now.size() << screen->findChildren<QWidget*>().size();
            for (const QString& t : now)
                if (!seen.contains(t)) seen.append(t);
        }
        const bool arrived =
            key == target_ &&
            (marker_.isEmpty() ||
             tarvello::app::wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")).contains(marker_));
        const bool late = clock_.elapsed() > qEnvironmentVariableIntValue("E2E_TIMEOUT_MS");
        if (!arrived && !late) return;
        finishing_ = true;
        // Let the last screen paint before its picture.
        QTimer::singleShot(700, this, [this, late] { finish(late); });
    }

    // As a learner would: a refused download's screen, looked at, then Retry.
    void pressRetry(QWidget* screen) {
        auto* button = qobject_cast<QAbstractButton*>(
            tarvello::app::wholeapp::shownNamed(screen, QStringLiteral("provisioning-retry")));
        if (button == nullptr || button == retrying_) return;
        retrying_ = button;
        const int n = ++retries_;
        QTimer::singleShot(500, this, [this, n] {
            if (finishing_ || !retrying_) return;
            shoot(QStringLiteral("refused-%1").arg(n));
            retrying_->click();
        });
    }

    void finish(bool late) {
        // The last screen's texts as they stand now.
        QString key;
        if (QWidget* screen = visibleScreen(&key)) {
            QStringList& seen = texts_[key];
            for (const QString& t : textsUnder(screen))
                if (!seen.contains(t)) seen.append(t);
        }
        shoot(late ? QStringLiteral("timeout") : QStringLiteral("final"));
        // The animated mascots on the window ("mascot-<mood>"), by their accessibility label.
        QJsonArray mascots;
        for (QWidget* w :
             window_->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^mascot-[a-z]+$"))))
            if (w->isVisible()) mascots.append(w->objectName() + QLatin1Char(' ') + w->accessibleName());
        QJsonObject texts;
        for (auto it = texts_.cbegin(); it != texts_.cend(); ++it)
            texts.insert(it.key(), QJsonArray::fromStringList(it.value()));
        const QJsonObject result{
            {"trail", QJsonArray::fromStringList(trail_)},
            {"texts", texts},
            {"timedOut", late},
            {"retries", retries_},
            {"shots", QJsonArray::fromStringList(shotFiles_)},
            {"mascots", mascots},
            {"motionScope", window_->findChild<QObject*>(QStringLiteral("reduced-motion-scope")) != nullptr},
            {"windowTitle", window_->windowTitle()}};
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        // A crash of the running App, as a fault in it would end it.
        if (!late && qEnvironmentVariable("E2E_CRASH") == u"SIGSEGV") std::raise(SIGSEGV);
        QApplication::exit(late ? 3 : 0);
    }

    QPointer<QWidget> window_;
    QString name_, target_, marker_, shots_;
    QElapsedTimer clock_;
    QTimer poll_;
    bool finishing_ = false;
    QPointer<QAbstractButton> retrying_;
    int retries_ = 0;
    QStringList trail_, shotFiles_;
    QMap<QString, QStringList> texts_;
};

int hostRun(int argc, char** argv) {
    return tarvello::app::wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<Observer>(window, qEnvironmentVariable("E2E_NAME"));
    });
}

// ---------------------------------------------------------------------------------------
// The test side.

using tarvello::app::DownloadedModelSource;
using tarvello::app::ModelDistributionConfig;
using tarvello::app::PreferenceStore;
using tarvello::app::RuntimeModelKind;
using tarvello::testsupport::HttpRoute;
using tarvello::testsupport::ThreadedLocalHttpServer;

namespace wholeapp = tarvello::app::wholeapp;
wholeapp::PrivateDisplay* g_display = nullptr;  // the suite's Xvfb

using wholeapp::Launch;
using wholeapp::why;

class WholeApp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { g_display = new wholeapp::PrivateDisplay; }
    static void TearDownTestSuite() {
        delete g_display;
        g_display = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(g_display->display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
        writeManifest();
        finishOnboarding();
    }

    // A learner who has been through the onboarding once: its gate lets the launch on.
    void finishOnboarding() {
        PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        ASSERT_EQ(prefs.getBool(QStringLiteral("onboarding.complete")), true);
    }

    // Downloads come from the local server, at a pace that lets the checklist be seen.
    void writeManifest() {
        manifestText_ = wholeapp::localManifest(
            tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
            server_.server().url(QStringLiteral("/models")),
            [this](const QString& path, const QByteArray& body) {
                HttpRoute route = HttpRoute::answer(200, body);
                route.chunkBytes = 16 * 1024;
                route.chunkDelayMs = 60;
                server_.server().setRoute(QStringLiteral("/models/") + path, route);
            });
        ASSERT_FALSE(manifestText_.isEmpty());
        QFile out(root_.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifestText_);
    }

    void seedModels() { ASSERT_TRUE(wholeapp::seedModels(manifestText_, home())); }

    QString home() const { return root_.filePath("home"); }
    QList<tarvello::testsupport::HttpRequestRecord> modelRequests() {
        QList<tarvello::testsupport::HttpRequestRecord> out;
        for (const auto& r : server_.server().requests())
            if (r.path.startsWith(QLatin1String("/models/"))) out.append(r);
        return out;
    }

    Launch launch(const QString& name, const QString& target, const QString& marker,
                  const QString& engined = tarvello::app::e2e::EnginedProcess::program(),
                  const QList<std::pair<QString, QString>>& extra = {}) {
        // The release check asks the local server too (which knows no release).
        QProcessEnvironment env = wholeapp::launchEnvironment(root_.path(), g_display->display(), engined,
                                                              server_.server().url(QStringLiteral("/site")));
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        const QList<std::pair<QString, QString>> values{
            {"E2E_PREFIX", root_.filePath("prefix")},
            {"E2E_NAME", name},
            {"E2E_TARGET", target},
            {"E2E_LOG_MARKER", marker},
            {"E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots},
            {"E2E_RESULT", root_.filePath(name + ".json")},
            {"E2E_TIMEOUT_MS", "90000"},
        };
        for (const auto& [k, v] : values) env.insert(k, v);
        for (const auto& [k, v] : extra) env.insert(k, v);
        return wholeapp::launchSelf(env, root_.filePath(name + ".json"), root_.filePath("data"), 150'000);
    }

    static QStringList trail(const Launch& l) {
        QStringList out;
        for (const QJsonValue& v : l.result.value("trail").toArray()) out.append(v.toString());
        return out;
    }
    static QStringList texts(const Launch& l, const QString& screen) {
        QStringList out;
        for (const QJsonValue& v : l.result.value("texts").toObject().value(screen).toArray())
            out.append(v.toString());
        return out;
    }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-e2e-XXXXXX")};
    ThreadedLocalHttpServer server_;
    QByteArray manifestText_;
};

TEST_F(WholeApp, WithTheModelsPresentTheHomeShellOpensAndTheEngineWarms) {
    seedModels();
    // What earlier runs left in the captures folder: an old preview, a take's WAV whose row
    // was never written (a killed App), and a take being written right now.
    const QDir captures(root_.filePath("data/tarvello/captures"));
    ASSERT_TRUE(captures.mkpath("."));
    const auto file = [&](const QString& name, qint64 secondsAgo) {
        QFile f(captures.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(44, '\0'));
        f.flush();
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                      QFileDevice::FileModificationTime);
    };
    file("_preview-1.wav", 2 * 3600);
    file("1700000000000.wav", 2 * 3600);
    file("1800000000000.wav", 10);
    const Launch l = launch(QStringLiteral("models-present"), QStringLiteral("home-shell"),
                            QStringLiteral("first_launch.report"));
    ASSERT_EQ(l.exitCode, 0) << why(l);
    // No checklist in front of the shell when nothing has to be downloaded.
    EXPECT_EQ(trail(l), QStringList{QStringLiteral("home-shell")}) << why(l);
    EXPECT_TRUE(modelRequests().isEmpty());
    EXPECT_EQ(l.result.value("windowTitle").toString(), QStringLiteral("Tarvello"));
    // The start-up ran its steps and put the root view up.
    EXPECT_TRUE(l.log.contains(QStringLiteral("app.start"))) << why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("app.root.shown"))) << why(l);
    EXPECT_TRUE(l.stderrText.contains(QStringLiteral("[engine.warmup] ready"))) << why(l);
    // The shipped training manifest loads in its start-up step.
    EXPECT_TRUE(l.log.contains(QStringLiteral("app.startup.step step=training.manifest"))) << why(l);
    EXPECT_FALSE(l.log.contains(QStringLiteral("app.startup.step.failed step=training.manifest"))) << why(l);
    // The shipped curriculum catalogue passes its strict check against the shipped manifest.
    EXPECT_FALSE(l.log.contains(QStringLiteral("app.startup.step.failed step=curriculum"))) << why(l);
    // The warm-up's timing is in the capture log, and the product names its own version.
    EXPECT_TRUE(l.log.contains(QStringLiteral("engine.warmup.start"))) << why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("engine.warmup.ready"))) << why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("tarvello@") + QCoreApplication::applicationVersion()))
        << why(l);
    EXPECT_FALSE(l.log.contains(QStringLiteral("quindle@0.0.0"))) << why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("app.root.first_frame"))) << why(l);
    // The engine says this machine can never run the on-device model: no generation offer.
    EXPECT_TRUE(l.log.contains(QStringLiteral("app.textgen.offered offered=false"))) << why(l);
    // The home load composed and stored today's workout: a first day, as no take is stored.
    EXPECT_TRUE(l.log.contains(QStringLiteral("workout.today"))) << why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("situation=firstDay"))) << why(l);
    EXPECT_FALSE(l.log.contains(QStringLiteral("workout.load_today"))) << why(l);  // no failure logged
    // The sweeps of the start-up: the stale preview and the orphan went, the fresh take stayed.
    EXPECT_EQ(captures.entryList(QDir::Files), QStringList{QStringLiteral("1800000000000.wav")}) << why(l);
}

// A broken install: a configuration file, training manifest or model manifest that does not
// parse. The start-up stops at that step, the crash reporter gets the failure, and the window
// shows the start-up failure screen naming it, never a shell that half works.
TEST_F(WholeApp, ABrokenInstallFileShowsTheStartUpFailureScreenAndIsReported) {
    seedModels();
    server_.server().setRoute(QStringLiteral("/crash"), HttpRoute::answer(200, "{}"));
    const struct {
        const char* name;
        const char* variable;
        const char* content;
        const char* step;
        const char* error;
    } cases[] = {
        {"config-malformed", "TARVELLO_APP_CONFIG", "{\"id\": ", "config", ""},
        {"training-manifest-malformed", "TARVELLO_TRAINING_MANIFEST", R"({"version": 0, "items": []})",
         "training.manifest", "Training manifest requires version >= 1."},
        {"model-manifest-malformed", "TARVELLO_MODEL_DISTRIBUTION", "[1, 2", "model.distribution", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile broken(root_.filePath(QString::fromLatin1(c.name) + QStringLiteral(".json")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(c.content);
        broken.close();
        const qsizetype reportsBefore = server_.server().requestsFor(QStringLiteral("/crash")).size();
        const Launch l = launch(QString::fromLatin1(c.name), QStringLiteral("startup-failed"),
                                QStringLiteral("app.startup.continuation.failed"),
                                tarvello::app::e2e::EnginedProcess::program(),
                                {{QString::fromLatin1(c.variable), broken.fileName()},
                                 {QStringLiteral("TARVELLO_CRASH_REPORT_ENDPOINT"),
                                  server_.server().url(QStringLiteral("/crash"))}});
        ASSERT_EQ(l.exitCode, 0) << why(l);
        EXPECT_EQ(trail(l), QStringList{QStringLiteral("startup-failed")}) << why(l);
        const QString failed = QStringLiteral("app.startup.step.failed step=") + QString::fromLatin1(c.step);
        EXPECT_TRUE(l.log.contains(failed)) << why(l);
        EXPECT_TRUE(l.log.contains(QString::fromLatin1(c.error))) << why(l);
        EXPECT_FALSE(l.log.contains(QStringLiteral("app.root.shown"))) << why(l);
        // The screen names the step and the error; the report carries the same.
        const QString shown = texts(l, QStringLiteral("startup-failed")).join(u'\n');
        EXPECT_TRUE(shown.contains(QStringLiteral("Tarvello couldn't start"))) << shown.toStdString();
        EXPECT_TRUE(
            shown.contains(QString::fromLatin1(c.step) + QStringLiteral(": ") + QString::fromLatin1(c.error)))
            << shown.toStdString();
        const auto reports = server_.server().requestsFor(QStringLiteral("/crash"));
        ASSERT_EQ(reports.size(), reportsBefore + 1) << why(l);
        EXPECT_EQ(reports.back().method, "POST");
        EXPECT_TRUE(reports.back().body.contains(QByteArray(c.step) + ": "))
            << reports.back().body.toStdString();
    }
}

// Whatever interface language is stored, the learner reaches the shell with texts: English
// for a code the catalogue does not serve, German for "de".
TEST_F(WholeApp, EveryStoredInterfaceLanguageReachesTheShellWithItsTexts) {
    seedModels();
    const struct {
        const char* stored;
        bool german;
    } cases[] = {{"", false}, {"xx", false}, {"he", false}, {"de", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
            prefs.setString(QStringLiteral("settings.uiLanguage"), QString::fromLatin1(c.stored))
                .waitForFinished();
        }
        const QString name = QStringLiteral("ui-language-") + QString::fromLatin1(c.stored);
        const Launch l = launch(name, QStringLiteral("home-shell"), QStringLiteral("app.root.first_frame"));
        ASSERT_EQ(l.exitCode, 0) << why(l);
        ASSERT_EQ(trail(l).value(trail(l).size() - 1), QStringLiteral("home-shell")) << why(l);
        const QStringList seen = texts(l, QStringLiteral("home-shell"));
        // The home destination named in the shown language, its accessible name included.
        EXPECT_TRUE(seen.contains(c.german ? QStringLiteral("Start") : QStringLiteral("Home")))
            << seen.join(u'|').toStdString();
        EXPECT_FALSE(c.german && seen.contains(QStringLiteral("Home"))) << seen.join(u'|').toStdString();
        // The home dashboard's title, German only for "de".
        EXPECT_EQ(seen.contains(QStringLiteral("Übungswege")), c.german) << seen.join(u'|').toStdString();
        EXPECT_FALSE(l.log.contains(QStringLiteral("app.startup.continuation.failed"))) << why(l);
    }
}

// A fatal signal leaves a marker; the next launch posts it to the crash-report endpoint and
// removes it.
TEST_F(WholeApp, AKilledAppLeavesAMarkerThatTheNextLaunchPosts) {
    seedModels();
    server_.server().setRoute(QStringLiteral("/crash"), HttpRoute::answer(200, "{}"));
    const QList<std::pair<QString, QString>> endpoint{
        {QStringLiteral("TARVELLO_CRASH_REPORT_ENDPOINT"), server_.server().url(QStringLiteral("/crash"))}};
    auto withCrash = endpoint;
    withCrash.append({QStringLiteral("E2E_CRASH"), QStringLiteral("SIGSEGV")});
    const Launch killed = launch(QStringLiteral("crashed"), QStringLiteral("home-shell"), QString(),
                                 tarvello::app::e2e::EnginedProcess::program(), withCrash);
    EXPECT_EQ(killed.exitCode, -1) << why(killed);
    const QString marker = root_.filePath("cache/tarvello/crash-markers/fatal.marker");
    ASSERT_TRUE(QFileInfo::exists(marker)) << why(killed);
    EXPECT_TRUE(server_.server().requestsFor(QStringLiteral("/crash")).isEmpty());

    const Launch next =
        launch(QStringLiteral("after-crash"), QStringLiteral("home-shell"),
               QStringLiteral("crash.markers.sent"), tarvello::app::e2e::EnginedProcess::program(), endpoint);
    ASSERT_EQ(next.exitCode, 0) << why(next);
    const auto posts = server_.server().requestsFor(QStringLiteral("/crash"));
    ASSERT_EQ(posts.size(), 1) << why(next);
    EXPECT_EQ(posts[0].method, "POST");
    const QJsonObject event = QJsonDocument::fromJson(posts[0].body).object();
    EXPECT_EQ(event.value("level").toString(), "fatal") << posts[0].body.toStdString();
    EXPECT_TRUE(posts[0].body.contains("SIGSEGV")) << posts[0].body.toStdString();
    EXPECT_EQ(event.value("release").toString(),
              QStringLiteral("tarvello@") + QCoreApplication::applicationVersion());
    EXPECT_TRUE(next.log.contains(QStringLiteral("crash.markers.sent accepted=1"))) << why(next);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A first launch whose phoneme model comes back wrong four times: shorter than its size, one
// byte changed, longer than its size, and cut off half-way. The App refuses each, says which
// file failed, and the learner retries; the cut-off transfer resumes where it stopped. The
// speech model arrives untouched meanwhile, with its percentage moving on the checklist.
TEST_F(WholeApp, WithoutModelsTheChecklistDownloadsThemRefusingBadFilesThenTheShellOpens) {
    const auto config = tarvello::app::ModelDistributionConfig::parse(manifestText_);
    const DownloadedModelSource source({{QStringLiteral("HOME"), home()}});
    const auto phonemeModel = config.byId(QStringLiteral("phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16"));
    ASSERT_TRUE(phonemeModel);
    const QString installed = source.artifactDir(*phonemeModel);
    const QString modelPath =
        QStringLiteral("/models/phoneme/wav2vec2-lv-60-espeak-cv-ft/onnx-fp16/model.onnx");
    const QByteArray body = wholeapp::modelBytes(QStringLiteral("model.onnx"));
    QByteArray oneByteOff = body;
    oneByteOff[body.size() / 3] = static_cast<char>(oneByteOff[body.size() / 3] ^ 0x01);
    const auto paced = [](QByteArray bytes) {
        HttpRoute route = HttpRoute::answer(200, std::move(bytes));
        route.chunkBytes = 16 * 1024;
        route.chunkDelayMs = 60;
        return route;
    };
    HttpRoute cutOff = paced(body);
    cutOff.breakAfter = body.size() / 2;
    const QList<HttpRoute> answers{paced(body.left(body.size() / 2)), paced(oneByteOff),
                                   paced(body + QByteArray(64 * 1024, 'x')), cutOff, paced(body)};
    // What the loader's folder held each time the App asked for the file again.
    struct Asked {
        QByteArray range;
        QStringList installedFiles;
    };
    QMutex mutex;
    QList<Asked> asked;
    server_.server().setHandler("GET", modelPath, [&](const tarvello::testsupport::HttpRequestRecord& r) {
        QStringList files;
        for (QDirIterator it(installed, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        QMutexLocker lock(&mutex);
        asked.append({r.range, files});
        return answers.value(static_cast<int>(asked.size()) - 1, answers.back());
    });

    const Launch l = launch(
        QStringLiteral("provisioning"), QStringLiteral("home-shell"), QStringLiteral("first_launch.report"),
        tarvello::app::e2e::EnginedProcess::program(), {{QStringLiteral("E2E_RETRY_SETUP"), "1"}});
    ASSERT_EQ(l.exitCode, 0) << why(l);
    EXPECT_EQ(trail(l), (QStringList{QStringLiteral("provisioning-screen"), QStringLiteral("home-shell")}))
        << why(l);
    EXPECT_EQ(l.result.value("retries").toInt(), 4) << why(l);

    // Each refusal said why in the learner's words, the file and what was wrong with it in the
    // log; the broken transfer read as interrupted, with the server up, never as offline.
    const QStringList seen = texts(l, QStringLiteral("provisioning-screen"));
    const QString joined = seen.join(u'\n');
    const QString failed =
        QStringLiteral("Failed to download phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx: ");
    for (const QString& why : {QStringLiteral("Size mismatch for model.onnx: got 81920, expected 163840."),
                               QStringLiteral("Checksum mismatch for model.onnx (expected "),
                               QStringLiteral("Size mismatch for model.onnx: got more than 163840 bytes (")})
        EXPECT_TRUE(l.log.contains(failed + why)) << why.toStdString() << "\n" << l.log.toStdString();
    EXPECT_FALSE(joined.contains(failed)) << "the download's own words are for the log\n"
                                          << joined.toStdString();
    EXPECT_TRUE(seen.contains(
        QStringLiteral("Model download failed: the server did not send the file that was expected.")))
        << joined.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Couldn't finish setup"))) << joined.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Download interrupted"))) << joined.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral(
        "The connection dropped partway through a download. Try again and it picks up where it stopped.")))
        << joined.toStdString();
    EXPECT_TRUE(l.log.contains(failed + QStringLiteral("Connection closed"))) << l.log.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("You're offline"))) << joined.toStdString();
    // The report times the whole set-up, the four refused rounds included: each refusal
    // stayed on the screen half a second before Retry.
    const QRegularExpressionMatch report =
        QRegularExpression(QStringLiteral("first_launch\\.report total_ms=(\\d+) download_ms=(\\d+)"))
            .match(l.log);
    ASSERT_TRUE(report.hasMatch()) << why(l);
    EXPECT_GE(report.captured(1).toLongLong(), 4 * 500) << why(l);
    EXPECT_GE(report.captured(2).toLongLong(), 4 * 500) << why(l);
    // The checklist's rows moved through percentages and showed what arrived of each size.
    QSet<QString> percents;
    for (const QString& t : seen)
        if (QRegularExpression(QStringLiteral("^[1-9][0-9]?%$")).match(t).hasMatch()) percents.insert(t);
    EXPECT_GE(percents.size(), 2) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QRegularExpression(QStringLiteral("\\b[0-9]+ kB / 160 kB\\b"))))
        << joined.toStdString();

    // Asked five times; nothing was ever in the loader's folder before the good answer, and
    // only the cut-off transfer was continued, from where it stopped.
    ASSERT_EQ(asked.size(), 5) << why(l);
    for (int i = 0; i < asked.size(); ++i) {
        EXPECT_TRUE(asked[i].installedFiles.isEmpty())
            << i << ": " << asked[i].installedFiles.join(' ').toStdString();
        EXPECT_EQ(asked[i].range,
                  i == 4 ? "bytes=" + QByteArray::number(body.size() / 2) + "-" : QByteArray())
            << i;
    }
    // The other files came once each, after their model's file had been checked.
    QMap<QString, int> perPath;
    for (const auto& r : modelRequests()) ++perPath[r.path];
    int phoneme = 0, asr = 0;
    for (auto it = perPath.cbegin(); it != perPath.cend(); ++it) {
        EXPECT_EQ(it.value(), it.key() == modelPath ? 5 : 1) << it.key().toStdString();
        phoneme += it.key().startsWith(QLatin1String("/models/phoneme/")) ? 1 : 0;
        asr += it.key().startsWith(QLatin1String("/models/asr/")) ? 1 : 0;
    }
    EXPECT_EQ(phoneme, 2) << why(l);  // model.onnx and vocab.json
    EXPECT_EQ(asr, 1) << why(l);

    // What arrived is what the manifest promised, in the loader's folder with nothing beside it;
    // the staging folder is gone.
    int verified = 0;
    for (const auto& a : config.artifacts) {
        if (a.kind != RuntimeModelKind::phoneme && a.kind != RuntimeModelKind::asr) continue;
        if (tarvello::app::ArtifactModelDownloadService::isReady(a, source.artifactDir(a))) {
            EXPECT_TRUE(tarvello::app::ArtifactModelDownloadService::verifyNow(a, source.artifactDir(a)))
                << a.id.toStdString();
            EXPECT_FALSE(QFileInfo::exists(source.artifactDir(a) + QStringLiteral(".download")));
            ++verified;
        }
    }
    EXPECT_EQ(verified, 2);
    EXPECT_EQ(QDir(installed).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("model.onnx"), QStringLiteral("vocab.json")}));
    EXPECT_TRUE(l.log.contains(QStringLiteral("fresh_download=true"))) << why(l);
    EXPECT_TRUE(l.stderrText.contains(QStringLiteral("[engine.warmup] ready"))) << why(l);
}

TEST_F(WholeApp, WithoutTheEngineTheDependencyGateNamesIt) {
    seedModels();
    const Launch l = launch(QStringLiteral("engine-missing"), QStringLiteral("dependency-blocked"), QString(),
                            root_.filePath("prefix/libexec/tarvello/engined"));
    ASSERT_EQ(l.exitCode, 0) << why(l);
    const QStringList shown = trail(l);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back(), QStringLiteral("dependency-blocked")) << why(l);
    const QStringList seen = texts(l, QStringLiteral("dependency-blocked"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Tarvello can't start its on-device engine"))) << why(l);
    EXPECT_TRUE(seen.contains(QStringLiteral("What's affected: the on-device engine"))) << why(l);
    // The interface-language selector in its corner, named by the current language's code.
    EXPECT_TRUE(seen.contains(QStringLiteral("EN"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(l.stderrText.contains(QStringLiteral("engined not found"))) << why(l);
}

// A learner who stopped the onboarding at the reading voices: the step opens again on the
// next launch and shows each persona as its animated mascot.
TEST_F(WholeApp, TheReadingVoicesStepShowsEachPersonaAsItsMascot) {
    seedModels();
    {
        PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), false).waitForFinished();
        prefs.setInt(QStringLiteral("onboarding.stepSchema"), 7).waitForFinished();
        prefs.setInt(QStringLiteral("onboarding.step"), 7).waitForFinished();  // the reading voices
    }
    const Launch l = launch(QStringLiteral("reading-voices"), QStringLiteral("onboarding-flow"), QString());
    ASSERT_EQ(l.exitCode, 0) << why(l);
    QStringList mascots;
    for (const QJsonValue& v : l.result.value("mascots").toArray()) mascots.append(v.toString());
    mascots.sort();
    EXPECT_EQ(mascots, (QStringList{QStringLiteral("mascot-idle Leo"), QStringLiteral("mascot-idle Maya"),
                                    QStringLiteral("mascot-idle Milo"), QStringLiteral("mascot-idle Nora")}))
        << why(l);
    // The desktop's reduced-motion setting hangs on the window for every view in it.
    EXPECT_TRUE(l.result.value("motionScope").toBool()) << why(l);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0) return hostRun(argc, argv);
    QCoreApplication app(argc, argv);
    // The version the launched host reports, to compare with what the App read.
    QCoreApplication::setApplicationVersion(tarvello::host::applicationVersionOfBuild());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
