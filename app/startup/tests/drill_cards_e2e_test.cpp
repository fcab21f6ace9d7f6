// The sound drill's cards in the running application under Xvfb, light and dark: Library, "All
// exercises", the sound drill's Start; the target and take cards; Record, while espeak-ng's
// reading of the sentence plays into a private PulseAudio's microphone: the live view's bars rise
// with the speech and fall after it, the cursor walks the words and the countdown reaches 0.0
// (screenshots at the start, middle and end); the take is analysed by the real engined
// (phone-exact recogniser stand-ins) and the results panel shows the learner's envelope, whose
// "▶ Target" and "▶ Yours" play on the private null sink. Screenshots go to screenshots/drill_cards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using tarvello::host::testing::PrivatePulse;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

QString labelText(QWidget* root, const char* name) {
    auto* l = qobject_cast<QLabel*>(visibleNamed(root, QString::fromLatin1(name)));
    return l ? l->text() : QString();
}

// The tallest green bar of the level wave's newest tenth (its right edge), in pixels.
int tallestBar(QWidget* wave) {
    if (!wave) return -1;
    const QImage image = wave->grab().toImage();
    int best = 0;
    for (int x = image.width() * 9 / 10; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 90) ++run;
        }
        best = std::max(best, run);
    }
    return best;
}

// The first sentence of the first drilled sound: what the drill opens with.
QString firstSentence() {
    QFile f(QStringLiteral(TARVELLO_SOURCE_ROOT "/assets/drill_content.en-US.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    return doc.value("phonemes")
        .toArray()
        .at(0)
        .toObject()
        .value("sentences")
        .toArray()
        .at(0)
        .toObject()
        .value("text")
        .toString();
}

class DrillCardsDriver : public wholeapp::StepDriver {
  public:
    explicit DrillCardsDriver(QWidget* window) : StepDriver(window, QStringLiteral("drill")) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-library"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton); }, 90'000},
            {"library", [this] { return visibleNamed(window_, "library-section-exercises"); },
             [this] {
                 QTest::mouseClick(visibleNamed(window_, "library-section-exercises"), Qt::LeftButton);
             }},
            {"catalogue", [this] { return visibleNamed(window_, "exercise-start-sound.drill"); },
             [this] {
                 shoot("catalogue");
                 QTest::mouseClick(visibleNamed(window_, "exercise-start-sound.drill"), Qt::LeftButton);
             },
             60'000, 1200},
            {"cards", [this] { return visibleNamed(window_, "drill-cards-page") && record(); },
             [this] {
                 shoot("cards");
                 QTest::mouseClick(record(), Qt::LeftButton);
             },
             60'000, 2500},
            {"recording", [this] { return visibleNamed(window_, "drill-take-live") != nullptr; },
             [this] {
                 startBar_ = tallestBar(visibleNamed(window_, "drill-live-wave"));
                 shoot("live-start");
                 speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                           qEnvironmentVariable("E2E_SPEECH_WAV")});
             },
             30'000, 0},
            {"middle",
             [this] {
                 middleBar_ = std::max(middleBar_, tallestBar(visibleNamed(window_, "drill-live-wave")));
                 return middleBar_ > 30 && labelText(window_, "drill-take-elapsed").startsWith("00:01");
             },
             [this] {
                 middleElapsed_ = labelText(window_, "drill-take-elapsed");
                 shoot("live-middle");
             },
             30'000, 0},
            {"end",
             [this] { return labelText(window_, "drill-take-countdown").contains("auto-stop in 0.0s"); },
             [this] {
                 endBar_ = tallestBar(visibleNamed(window_, "drill-live-wave"));
                 window_->repaint();
                 shoot("live-end");
             },
             30'000, 0},
            {"results",
             [this] { return visibleNamed(window_, "exercise-results-panel") && chip("drill-play-yours"); },
             [this] {
                 hero_ = labelText(window_, "drill-hero-headline");
                 learnerLane_ = visibleNamed(window_, "drill-pair-you-lane") != nullptr;
                 shoot("results");
                 QTest::mouseClick(chip("drill-play-yours"), Qt::LeftButton);
             },
             120'000, 3000},
            {"yours", [] { return true; },
             [this] {
                 yoursEnabled_ = chip("drill-play-yours") && chip("drill-play-yours")->isEnabled();
                 targetEnabled_ = chip("drill-play-target") && chip("drill-play-target")->isEnabled();
                 if (chip("drill-play-target")) QTest::mouseClick(chip("drill-play-target"), Qt::LeftButton);
                 window_->resize(600, 900);
             },
             20'000, 2500},
            {"narrow", [this] { return window_->width() <= 620; },
             [this] {
                 shoot("results-600");
                 finish({});
             },
             20'000, 1500},
        };
    }

  private:
    QAbstractButton* record() const {
        return qobject_cast<QAbstractButton*>(visibleNamed(window_, "drill-take-record"));
    }
    QAbstractButton* chip(const char* key) const {
        return qobject_cast<QAbstractButton*>(visibleNamed(window_, QString::fromLatin1(key)));
    }
    QJsonObject result() const override {
        return {{"startBar", startBar_},
                {"middleBar", middleBar_},
                {"endBar", endBar_},
                {"middleElapsed", middleElapsed_},
                {"hero", hero_},
                {"learnerLane", learnerLane_},
                {"yoursEnabled", yoursEnabled_},
                {"targetEnabled", targetEnabled_}};
    }
    QProcess speaker_;
    int startBar_ = -1, middleBar_ = 0, endBar_ = -1;
    QString middleElapsed_, hero_;
    bool learnerLane_ = false, yoursEnabled_ = false, targetEnabled_ = false;
};

class DrillCardsInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(DrillCardsInTheApp, TheLiveViewFollowsTheSpokenSentenceAndTheResultsPanelPlaysBothLanes) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-drill-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    const QString sentence = firstSentence();
    ASSERT_FALSE(sentence.isEmpty());
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    // Spoken slowly enough to fill most of the target, which the drill gives 3.5 s at least.
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(engined, root.filePath("speech"), sentence, 90, 1'500);
    ASSERT_FALSE(spoken.pcm.isEmpty());
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_drill_app")));

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), QStringLiteral(TARVELLO_SOURCE_ROOT "/assets/model_distribution.json")));
    {
        tarvello::app::PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QHash<QString, QString> standIns = e2e::phoneExactEnvironment(spoken.planPath);
    for (auto it = standIns.begin(); it != standIns.end(); ++it) env.insert(it.key(), it.value());
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("drill.json"));
    env.insert("E2E_THEME", theme);
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    env.insert("E2E_SINK", PrivatePulse::kSink);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("drill.json"), root.filePath("data"), 240'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    // The bars rise with the speech and fall after it.
    EXPECT_LT(l.result.value("startBar").toInt(), 12);
    EXPECT_GT(l.result.value("middleBar").toInt(), 30);
    EXPECT_LT(l.result.value("endBar").toInt(), l.result.value("middleBar").toInt());
    EXPECT_TRUE(l.result.value("middleElapsed").toString().startsWith("00:01"));
    EXPECT_TRUE(l.result.value("learnerLane").toBool()) << "the learner lane draws the take's envelope";
    EXPECT_TRUE(l.result.value("hero").toString().contains("slipped") ||
                l.result.value("hero").toString().startsWith("Clean run") ||
                l.result.value("hero").toString().startsWith("No /"))
        << l.result.value("hero").toString().toStdString();
    EXPECT_TRUE(l.result.value("yoursEnabled").toBool());
    EXPECT_TRUE(l.result.value("targetEnabled").toBool());
    EXPECT_EQ(l.result.value("shots").toArray().size(), 7) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, DrillCardsInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0)
        return wholeapp::runHost(argc, argv, QStringLiteral(TARVELLO_BUILD_ROOT),
                                 [](QWidget* window) { return std::make_shared<DrillCardsDriver>(window); });
    using namespace tarvello::host::testing;
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    startPrivateServers(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    stopPrivateServers();
    return status;
}
