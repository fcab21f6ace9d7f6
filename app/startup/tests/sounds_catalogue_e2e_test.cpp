// The sounds catalogue in the running application under Xvfb: the Language destination lists
// the target language's sounds, a tile's play button sends the sound's clip to a private
// PulseAudio's sink, and a tap on the tile opens its sound card in place. Screenshots go to
// screenshots/sounds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::host::testing::PrivatePulse;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

class SoundsDriver : public wholeapp::StepDriver {
  public:
    explicit SoundsDriver(QWidget* window) : StepDriver(window, QStringLiteral("sounds")) {
        window_->resize(1280, 900);
        // The sound server's own events tell of each stream that reaches it, however short the
        // clip: listening starts long before the play button is pressed.
        serverEvents_.start("pactl", {"subscribe"});
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-language") != nullptr; },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-language"), Qt::LeftButton); }, 90'000},
            {"catalogue",
             [this] {
                 return visibleNamed(window_, "sounds-catalogue") && visibleNamed(window_, "sound-tile-p");
             },
             [this] {
                 tiles_ = visibleNamed(window_, "sounds-catalogue")->findChildren<QWidget*>().size();
                 shoot("catalogue");
                 QTest::mouseClick(visibleNamed(window_, "sound-tile-play-p"), Qt::LeftButton);
             },
             60'000, 1500},
            {"heard",
             [this] {
                 heardEvents_ += serverEvents_.readAllStandardOutput();
                 heard_ = heardEvents_.contains("'new' on sink-input");
                 return heard_;
             },
             [] {}, 60'000, 0},
            {"played", [] { return true; },
             [this] {
                 QWidget* tile = visibleNamed(window_, "sound-tile-p");
                 QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(6, 6));
             },
             10'000, 1500},
            {"card",
             [this] {
                 return visibleNamed(window_, "sound-card-screen") &&
                        visibleNamed(window_, "sound-card-slips");
             },
             [this] {
                 QWidget* card = visibleNamed(window_, "sound-card-screen");
                 cardTexts_ = wholeapp::textsUnder(card);
                 for (QLabel* l : card->findChildren<QLabel*>())
                     if (l->isVisibleTo(card)) cardTexts_ << l->text();
                 shoot("card");
                 finish({});
             },
             30'000, 2000},
        };
    }

  private:
    QJsonObject result() const override {
        return {
            {"heard", heard_}, {"widgets", tiles_}, {"cardTexts", QJsonArray::fromStringList(cardTexts_)}};
    }
    QProcess serverEvents_;
    QByteArray heardEvents_;
    bool heard_ = false;
    qsizetype tiles_ = 0;
    QStringList cardTexts_;
};

TEST(SoundsCatalogueInTheApp, LanguageListsTheSoundsPlaysOneAndOpensItsCard) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-sounds-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        tarvello::app::PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("sounds.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("sounds.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("heard").toBool()) << "no stream reached the private sink";
    const QJsonArray texts = l.result.value("cardTexts").toArray();
    EXPECT_TRUE(texts.contains(QStringLiteral("Hear target"))) << wholeapp::why(l);
    EXPECT_TRUE(texts.contains(QStringLiteral("No slips yet for this sound.")));
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<SoundsDriver>(window); });
}
