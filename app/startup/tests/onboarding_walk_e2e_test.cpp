// A new learner's first launch under Xvfb: the host with the built App library, engined
// whose speech recogniser takes long to start (so the engine is still warming all through
// the onboarding), and a film origin that refuses every connection. The launched side walks
// every onboarding step as a learner would, by object names, pressing Play twice after the
// film failed, finishes, then opens More at 390 and 650 wide, History from it, the
// exercise catalogue of Drills, the practice-language and microphone controls at desktop
// width, and leaves. A picture of each step and sheet goes into the build tree; the test side
// checks the walk, the exit code and that the log holds no scope fault, once light and once
// dark.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;

// ---------------------------------------------------------------------------------------
// The launched side: the host with a driver.

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

bool enabledNamed(QWidget* root, const QString& name) {
    QWidget* w = visibleNamed(root, name);
    return w && w->isEnabled();
}

void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class OnboardingDriver : public QObject {
  public:
    explicit OnboardingDriver(QWidget* window)
        : window_(window),
          shots_(qEnvironmentVariable("E2E_SHOTS")),
          theme_(qEnvironmentVariable("E2E_THEME")) {
        clock_.start();
        window_->resize(1280, 860);
        buildSteps();
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
    }

  private:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs = 20'000;
        int settleMs = 500;
    };

    QString log() const { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); }
    int filmErrors() const { return static_cast<int>(log().count(QLatin1String("firstRunFilm.error"))); }
    QWidget* stepShown(const char* step) const {
        const QLatin1String name(step);
        // The film and the first take fill the body instead of a step card.
        if (name == QLatin1String("film")) return visibleNamed(window_, "onboarding-film-step");
        if (name == QLatin1String("firstTake")) return visibleNamed(window_, "onboarding-first-take-step");
        return visibleNamed(window_, QStringLiteral("onboarding-step-") + name);
    }
    // A step card moves on through its primary button.
    Step card(const char* step) {
        return {
            QString::fromLatin1(step),
            [this, step] { return stepShown(step) && enabledNamed(stepShown(step), "onboarding-primary"); },
            [this, step] {
                shoot(QStringLiteral("onboarding-") + QLatin1String(step));
                click(visibleNamed(stepShown(step), "onboarding-primary"));
            }};
    }
    // A step card that shows `shown` before it moves on; what it shows is kept.
    Step content(const char* step, const char* shown) {
        Step s = card(step);
        s.ready = [this, step, shown] {
            return stepShown(step) && visibleNamed(stepShown(step), QString::fromLatin1(shown)) &&
                   enabledNamed(stepShown(step), "onboarding-primary");
        };
        auto act = s.act;
        s.act = [this, step, act] {
            seen_[QLatin1String(step)] = QJsonArray::fromStringList(wholeapp::textsUnder(stepShown(step)));
            act();
        };
        return s;
    }
    // The first word button of a listening block.
    QWidget* listenWord(QWidget* step) const {
        if (!step) return nullptr;
        for (QWidget* w : step->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("onboarding-listen-word-")))
                return w;
        return nullptr;
    }
    void resizeTo(int width) { window_->resize(width, 860); }

    void buildSteps() {
        steps_ = {card("welcome"), card("setup"), card("goal")};
        steps_.append({
            {"film-failed",
             [this] { return stepShown("film") && visibleNamed(window_, "first-run-film-unavailable"); },
             [this] {
                 shoot("onboarding-film-failed");
                 filmFailures_ = filmErrors();
                 click(visibleNamed(window_, "first-run-film-play"));
             }},
            {"film-play-again",
             [this] {
                 return filmErrors() > filmFailures_ && visibleNamed(window_, "first-run-film-unavailable");
             },
             [this] {
                 filmFailures_ = filmErrors();
                 click(visibleNamed(window_, "first-run-film-play"));
             }},
            {"film",
             [this] {
                 return filmErrors() > filmFailures_ && visibleNamed(window_, "first-run-film-unavailable") &&
                        enabledNamed(stepShown("film"), "onboarding-primary");
             },
             [this] {
                 filmFailures_ = filmErrors();
                 shoot("onboarding-film");
                 click(visibleNamed(stepShown("film"), "onboarding-primary"));
             }},
        });
        // The guided path previews the learner's first unit; the listening steps show their pair.
        steps_.append(content("scoring", "onboarding-path-preview"));
        for (const char* step : {"training", "pitch", "voices"}) steps_.append(card(step));
        steps_.append({
            {"sounds-pair", [this] { return stepShown("sounds") && listenWord(stepShown("sounds")); },
             [this] {
                 seen_["sounds"] = QJsonArray::fromStringList(wholeapp::textsUnder(stepShown("sounds")));
                 pressedAt_ = clock_.elapsed();
                 click(listenWord(stepShown("sounds")));
             }},
            // A word pressed is read by the engine's synthesis (which may still be warming) and
            // played, or its failure logged; the walk goes on once the block lets go of the word
            // or after a while.
            {"sounds-read",
             [this] {
                 QWidget* word = listenWord(stepShown("sounds"));
                 return (word && !word->accessibleName().startsWith(QChar(0x25CC))) ||
                        clock_.elapsed() - pressedAt_ > 15'000;
             },
             [this] {
                 const QString logged = log();
                 const qsizetype at = logged.indexOf(QLatin1String("onboarding.listen.speak.failed"));
                 listenFailure_ = at < 0 ? QString() : logged.mid(at, logged.indexOf(u'\n', at) - at);
             },
             30'000, 800},
        });
        steps_.append(card("sounds"));
        steps_.append(content("correction", "onboarding-correction-card"));
        steps_.append({
            {"mic",
             [this] { return stepShown("mic") && enabledNamed(stepShown("mic"), "onboarding-primary"); },
             [this] {
                 shoot("onboarding-mic");
                 click(visibleNamed(stepShown("mic"), "onboarding-primary"));  // asks for access
             }},
            {"mic-granted",
             [this] {
                 return stepShown("mic") && visibleNamed(stepShown("mic"), "mic-level-check") &&
                        enabledNamed(stepShown("mic"), "onboarding-primary");
             },
             [this] {
                 shoot("onboarding-mic-granted");
                 click(visibleNamed(stepShown("mic"), "onboarding-primary"));
             }},
            {"reminders",
             [this] { return enabledNamed(stepShown("reminders"), "onboarding-reminders-skip"); },
             [this] {
                 shoot("onboarding-reminders");
                 click(visibleNamed(stepShown("reminders"), "onboarding-reminders-skip"));
             }},
            // The engine still warms: the take shows its set-up line; the top bar skips it.
            {"first-take",
             [this] {
                 return stepShown("firstTake") &&
                        visibleNamed(stepShown("firstTake"), "live-take-setup-line") &&
                        enabledNamed(window_, "onboarding-skip");
             },
             [this] {
                 QWidget* chip = visibleNamed(window_, "onboarding-engine-chip");
                 chipAtFirstTake_ = chip ? chip->accessibleName() : QString();
                 shoot("onboarding-first-take");
                 click(visibleNamed(window_, "onboarding-skip"));
             },
             20'000, 800},
            card("done"),
            {"home", [this] { return visibleNamed(window_, "home-shell") != nullptr; },
             [this] {
                 shoot("home");
                 resizeTo(390);
             },
             20'000, 800},
            {"more-390", [this] { return window_->width() <= 400 && visibleNamed(window_, "nav-more"); },
             [this] { click(visibleNamed(window_, "nav-more")); }},
            {"more-390-sheet", [this] { return visibleNamed(window_, "phone-more-sheet") != nullptr; },
             [this] {
                 shoot("more-390");
                 click(visibleNamed(visibleNamed(window_, "phone-more-sheet"), "nav-history"));
             }},
            {"history", [this] { return visibleNamed(window_, "history-screen") != nullptr; },
             [this] {
                 shoot("history-390");
                 resizeTo(650);
             },
             20'000, 800},
            {"more-650",
             [this] {
                 return window_->width() >= 640 && window_->width() <= 660 &&
                        visibleNamed(window_, "nav-more");
             },
             [this] { click(visibleNamed(window_, "nav-more")); }},
            {"more-650-sheet", [this] { return visibleNamed(window_, "phone-more-sheet") != nullptr; },
             [this] {
                 shoot("more-650");
                 // The scrim above the panel closes the sheet without a choice.
                 QWidget* sheet = visibleNamed(window_, "phone-more-sheet");
                 QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 8));
             }},
            {"desktop", [this] { return !visibleNamed(window_, "phone-more-sheet"); },
             [this] { resizeTo(1400); }},
            // Drills: the exercise catalogue of the learner's target language, once its content
            // is resolved (free speech needs none and is always offered).
            {"drills", [this] { return window_->width() >= 1300 && visibleNamed(window_, "nav-drills"); },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 20'000, 800},
            {"exercise-catalog",
             [this] {
                 // English has no kana chart, so the kana tile leaves once the content is resolved.
                 return visibleNamed(window_, "exercise-catalog-page") &&
                        visibleNamed(window_, "exercise-tile-speak.free") &&
                        !visibleNamed(window_, "exercise-tile-kana.chart");
             },
             [this] {
                 shoot("drills-1400");
                 click(visibleNamed(window_, "nav-home"));
             },
             20'000, 1500},
            {"desktop-shell",
             [this] { return window_->width() >= 1300 && visibleNamed(window_, "input-mic-chip"); },
             [this] {
                 shoot("desktop");
                 micMenuFrom_ = clock_.elapsed();
                 // As the pointer does: to the widget under it, which hands it up to the row.
                 QWidget* chip = visibleNamed(window_, "input-mic-chip");
                 QWidget* under = chip ? chip->childAt(chip->rect().center()) : nullptr;
                 click(under ? under : chip);
             },
             20'000, 800},
            // The microphone chip's menu (a pop-up window of its own) once the devices are
            // listed, closed again; the walk ends either way, saying whether it came.
            {"mic-menu",
             [this] {
                 micMenu_ = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
                 return micMenu_ || clock_.elapsed() - micMenuFrom_ > 8000;
             },
             [this] {
                 if (micMenu_) {
                     shoot("mic-menu");
                     QApplication::activePopupWidget()->close();
                 }
                 finish(QString());
             },
             10'000, 600},
        });
    }

    void tick() {
        if (finishing_ || at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        if (!step.ready()) {
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    void shoot(const QString& name) {
        const QString file = QDir(shots_).filePath(name + QLatin1Char('-') + theme_ + QStringLiteral(".png"));
        if (wholeapp::saveScreenshot(file)) shotFiles_.append(file);
    }

    void finish(const QString& failedAt) {
        finishing_ = true;
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        const QJsonObject result{{"steps", QJsonArray::fromStringList(done_)},
                                 {"failedAt", failedAt},
                                 {"chipAtFirstTake", chipAtFirstTake_},
                                 {"micMenuShown", micMenu_},
                                 {"seen", seen_},
                                 {"listenFailure", listenFailure_},
                                 {"shots", QJsonArray::fromStringList(shotFiles_)}};
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        // The learner closes the window: the program ends as it does for them.
        QTimer::singleShot(300, window_, [w = window_, failed = !failedAt.isEmpty()] {
            if (failed) {
                QApplication::exit(3);
                return;
            }
            if (w) w->close();
            QApplication::quit();
        });
    }

    QPointer<QWidget> window_;
    QString shots_, theme_;
    QElapsedTimer clock_;
    QTimer poll_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    qint64 stepFrom_ = -1, readySince_ = -1, micMenuFrom_ = 0, pressedAt_ = 0;
    int filmFailures_ = 0;
    bool finishing_ = false, micMenu_ = false;
    QString chipAtFirstTake_, listenFailure_;
    QJsonObject seen_;
    QStringList done_, shotFiles_;
};

// ---------------------------------------------------------------------------------------
// The test side.

class OnboardingWalk : public ::testing::TestWithParam<const char*> {};

TEST_P(OnboardingWalk, ANewLearnerWalksEveryStepWhileTheEngineWarmsAndReachesTheShellsSheets) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-onboarding-XXXXXX"));
    ASSERT_TRUE(root.isValid());

    // The recognisers are on disk, so nothing is downloaded; the speech recogniser takes a
    // minute to start, so the engine warms all through the walk.
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"settings.themeMode", theme}});
    // The release check and the film both ask an origin that refuses every connection.
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(),
                                                          qEnvironmentVariable("TV_ENGINED_PROGRAM"),
                                                          QStringLiteral("https://127.0.0.1:9"));
    const QString slowAsr = root.filePath("slow_asrd.sh");
    {
        QFile script(slowAsr);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 60\nexec \"" + env.value("QUINDLE_LISNOR_BINARY").toUtf8() +
                     "\" \"$@\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"QUINDLE_LISNOR_BINARY", slowAsr},
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("walk.json")},
        {"E2E_THEME", theme},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("walk.json"), root.filePath("data"), 180'000);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.exitCode, 0) << wholeapp::why(l);

    const QStringList steps = [&] {
        QStringList s;
        for (const QJsonValue& v : l.result.value("steps").toArray()) s << v.toString();
        return s;
    }();
    for (const char* step :
         {"welcome",        "setup",       "goal",          "film-failed", "film-play-again",
          "film",           "scoring",     "training",      "pitch",       "voices",
          "sounds-pair",    "sounds-read", "sounds",        "correction",  "mic",
          "mic-granted",    "reminders",   "first-take",    "done",        "home",
          "more-390-sheet", "history",     "more-650-sheet"})
        EXPECT_TRUE(steps.contains(QLatin1String(step))) << step;
    EXPECT_TRUE(steps.contains(QLatin1String("exercise-catalog"))) << wholeapp::why(l);
    // What the steps showed of the shipped content: the learner's first unit of the guided
    // path with its pairs, and a pair of English words to hear, read by the engine.
    const QJsonObject seen = l.result.value("seen").toObject();
    const QString scoring = seen.value("scoring").toVariant().toStringList().join(u'|');
    EXPECT_TRUE(scoring.contains(QStringLiteral("Unit 1 · The TH sounds"))) << scoring.toStdString();
    EXPECT_TRUE(scoring.contains(QStringLiteral("Up next: Minimal pairs"))) << scoring.toStdString();
    EXPECT_FALSE(scoring.contains(QStringLiteral("No phrases have shipped"))) << scoring.toStdString();
    const QString sounds = seen.value("sounds").toVariant().toStringList().join(u'|');
    EXPECT_EQ(sounds.count(QStringLiteral("▶ ")), 2) << sounds.toStdString();
    EXPECT_TRUE(sounds.contains(QStringLiteral("|⇄|"))) << sounds.toStdString();
    EXPECT_FALSE(sounds.contains(QStringLiteral("No alpha-safe practice"))) << sounds.toStdString();
    const QString correction = seen.value("correction").toVariant().toStringList().join(u'|');
    EXPECT_TRUE(correction.contains(QStringLiteral("Target")) && correction.contains(QStringLiteral("Heard")))
        << correction.toStdString();
    EXPECT_FALSE(l.result.value("listenFailure").toString().contains(QLatin1String("no speech synthesis")))
        << l.result.value("listenFailure").toString().toStdString();
    // The engine had not become ready by the first take.
    const QString chip = l.result.value("chipAtFirstTake").toString();
    EXPECT_FALSE(chip.isEmpty()) << wholeapp::why(l);
    EXPECT_NE(chip, QStringLiteral("Coach ready")) << wholeapp::why(l);
    // The microphone chip's menu opened over the desktop shell.
    EXPECT_TRUE(l.result.value("micMenuShown").toBool()) << wholeapp::why(l);
    // The film was tried once by itself and again for each press of Play.
    EXPECT_GE(l.log.count(QLatin1String("firstRunFilm.error")), 3) << wholeapp::why(l);
    EXPECT_TRUE(l.log.contains(QLatin1String("app.root.shown")));
    EXPECT_FALSE(l.log.contains(QLatin1String("app.scope.missing"))) << wholeapp::why(l);
    EXPECT_FALSE(l.stderrText.contains(QLatin1String("scope above widget"))) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, OnboardingWalk, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0)
        return wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(),
                                 [](QWidget* window) { return std::make_shared<OnboardingDriver>(window); });
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
