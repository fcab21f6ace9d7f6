// The sounds catalogue in the running application under Xvfb: the Language destination lists
// the target language's sounds, a tile's play button sends the sound's clip to a private
// PulseAudio's sink, and a tap on the tile opens its sound card in place. For Japanese, the
// pitch-accent lens draws the bank's word cards, and a tapped card is spoken and shown selected,
// wide and narrow. Screenshots go to screenshots/sounds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::host::testing::PrivatePulse;

// Returns the first visible descendant of that name, or null when the root is null or no match is
// on screen. Hidden widgets are passed over, so a page that is built but not shown does not count.
// The step conditions below use it as a readiness test, and the actions call it again to get the
// widget they act on.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Drives the play-and-open-card run from inside the application. Each step pairs a condition with
// an action, and an action may use the widgets its condition has just found without testing them
// for null. What the steps gather goes into members, which result() hands back for the test to
// judge.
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
                 // Both are needed: the catalogue widget alone could be visible before its tiles
                 // are, and the action goes straight to a tile's play button.
                 return visibleNamed(window_, "sounds-catalogue") && visibleNamed(window_, "sound-tile-p");
             },
             [this] {
                 // findChildren is recursive, so this counts every widget inside the catalogue,
                 // labels and buttons included, not just the tiles.
                 tiles_ = visibleNamed(window_, "sounds-catalogue")->findChildren<QWidget*>().size();
                 shoot("catalogue");
                 QTest::mouseClick(visibleNamed(window_, "sound-tile-play-p"), Qt::LeftButton);
             },
             60'000, 1500},
            {"heard",
             [this] {
                 // Reading drains the process's buffer, so the text is appended and the whole of
                 // it searched. An event split over two reads, such as "'new' on sink-" and then
                 // "input", is still found. Output from before this step is not lost, because it
                 // waits in the buffer until the first read here.
                 heardEvents_ += serverEvents_.readAllStandardOutput();
                 heard_ = heardEvents_.contains("'new' on sink-input");
                 return heard_;
             },
             [] {}, 60'000, 0},
            {"played", [] { return true; },
             [this] {
                 QWidget* tile = visibleNamed(window_, "sound-tile-p");
                 // Without a position QTest would click the tile's centre; this puts the press six
                 // pixels in from its top-left corner.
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
                 // Label texts are added to what textsUnder returned, so a text may appear twice;
                 // the test only asks whether the list contains it. isVisibleTo leaves out labels
                 // hidden within the card.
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
    // Runs for as long as the driver lives, since the subscription does not end by itself;
    // QProcess kills it on destruction.
    QProcess serverEvents_;
    QByteArray heardEvents_;
    bool heard_ = false;
    qsizetype tiles_ = 0;
    QStringList cardTexts_;
};

// Japanese: the pitch-accent lens, a card of a contrast group tapped at 1600 px, then the same
// lens at 390 px.
class PitchAccentDriver : public wholeapp::StepDriver {
  public:
    explicit PitchAccentDriver(QWidget* window) : StepDriver(window, QStringLiteral("pitch")) {
        window_->resize(1600, 1000);
        // Gives "sound-lens-3". The number must match the lens's object name in the application,
        // or the catalogue step never finds it. The lambdas capture the string by value because
        // they run after this constructor has returned.
        const QString lens = QStringLiteral("sound-lens-%1").arg(static_cast<int>(3));  // pitchAccent
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-language") != nullptr; },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-language"), Qt::LeftButton); }, 90'000},
            {"catalogue", [this, lens] { return visibleNamed(window_, lens) != nullptr; },
             [this, lens] { QTest::mouseClick(visibleNamed(window_, lens), Qt::LeftButton); }, 60'000},
            {"cards", [this] { return visibleNamed(window_, kBridge) != nullptr; },
             [this] {
                 // Keeps what follows the 18-character prefix, so
                 // "pitch-accent-card-ja-pitch-はし-2" is stored as "ja-pitch-はし-2". The prefix and
                 // the 18 must change together.
                 for (QWidget* w : window_->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith(QLatin1String("pitch-accent-card-")))
                         cards_ << w->objectName().mid(18);
                 // The same with a 21-character prefix: "pitch-accent-section-odaka" gives
                 // "odaka". Names stay in the order findChildren yields them, which the test
                 // compares exactly.
                 for (QWidget* w : window_->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith(QLatin1String("pitch-accent-section-")))
                         sections_ << w->objectName().mid(21);
                 QWidget* bridge = visibleNamed(window_, kBridge);
                 reveal(bridge);
                 QTest::mouseClick(bridge, Qt::LeftButton);
             },
             30'000, 500},
            {"spoken", [this] { return visibleNamed(window_, kBridge) != nullptr; },
             [this] {
                 // Looked up afresh instead of kept from the step before, so a card replaced after
                 // the tap does not leave a dangling pointer.
                 QWidget* bridge = visibleNamed(window_, kBridge);
                 for (QLabel* l : bridge->findChildren<QLabel*>())
                     if (l->isVisibleTo(bridge)) bridgeTexts_ << l->text();
                 reveal(bridge);
                 // Lets pending scroll, layout and paint events run before the picture is taken.
                 QCoreApplication::processEvents();
                 shoot("1600");
                 // Resized only after the wide picture is taken. The next step waits for a width
                 // of at most 400, so it cannot go on with the wide layout.
                 window_->resize(390, 900);
             },
             10'000, 600},
            {"narrow",
             [this] { return window_->width() <= 400 && visibleNamed(window_, kBridge) != nullptr; },
             [this] {
                 reveal(visibleNamed(window_, kBridge));
                 QCoreApplication::processEvents();
                 shoot("390");
                 finish({});
             },
             10'000, 800},
        };
    }

  private:
    // Walks up from the widget to its nearest scroll area and scrolls that one only; outer areas
    // stay as they are. The margins keep 24 pixels at the sides and 120 above and below where
    // there is room. Null, or a widget outside any scroll area, does nothing.
    static void reveal(QWidget* w) {
        for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w, 24, 120);
                return;
            }
    }
    static constexpr const char* kBridge = "pitch-accent-card-ja-pitch-はし-2";
    QJsonObject result() const override {
        return {{"cards", QJsonArray::fromStringList(cards_)},
                {"sections", QJsonArray::fromStringList(sections_)},
                {"bridgeTexts", QJsonArray::fromStringList(bridgeTexts_)}};
    }
    QStringList cards_, sections_, bridgeTexts_;
};

// Owns the temporary directory that holds one launch's preferences, data and result. It must
// outlive the launched process, and everything in it is deleted when it goes out of scope.
struct SoundsLaunch {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/tarvello-sounds-XXXXXX")};
    // Prepares the directory and environment, then starts this same program again as the
    // application. The scene chooses the driver in main: "pitch" gives the Japanese run, anything
    // else, empty included, the plain one.
    wholeapp::Launch run(const wholeapp::PrivateDisplay& display, const QString& native,
                         const QString& target, const QString& scene) {
        const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
        QProcessEnvironment env =
            wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
        EXPECT_TRUE(wholeapp::seedLocalModels(
            root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
        // Written before the launch so that the languages are in place when the application
        // starts.
        wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                                {"settings.l1Language", native},
                                                {"settings.l2Language", target}});
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        // Passed on so that the application, and the pactl it starts, reach the same sound server
        // as this test process.
        env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
        env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
        env.insert("E2E_PREFIX", root.filePath("prefix"));
        // Without the variable the pictures land under root and vanish with it.
        env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
        // Must be the same path as the one given to launchSelf below, which is where the result is
        // looked for.
        env.insert("E2E_RESULT", root.filePath("sounds.json"));
        env.insert("E2E_THEME", QStringLiteral("light"));
        env.insert("E2E_SOUNDS_SCENE", scene);
        return wholeapp::launchSelf(env, root.filePath("sounds.json"), root.filePath("data"), 240'000);
    }
};

TEST(SoundsCatalogueInTheApp, JapaneseShowsItsPitchAccentWordsByPatternAndSpeaksATappedOne) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    SoundsLaunch launch;
    ASSERT_TRUE(launch.root.isValid());
    const wholeapp::Launch l =
        launch.run(display, QStringLiteral("en"), QStringLiteral("ja-JP"), QStringLiteral("pitch"));
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    // Checked after the exit code because a missing key also reads as an empty string, so this
    // line alone would not prove that the run finished.
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // Every pattern has a section, and the three bridges, chopsticks and end of はし all show.
    QStringList sections;
    for (const auto& v : l.result.value("sections").toArray()) sections << v.toString();
    // An exact comparison: a missing, extra, repeated or reordered section fails. The cards below
    // are only checked for presence, so others may be there too.
    EXPECT_EQ(sections, (QStringList{"heiban", "atamadaka", "nakadaka", "odaka"})) << wholeapp::why(l);
    const QJsonArray cards = l.result.value("cards").toArray();
    for (const char* id : {"ja-pitch-はし-0", "ja-pitch-はし-1", "ja-pitch-はし-2"})
        EXPECT_TRUE(cards.contains(QString::fromUtf8(id))) << id;
    const QJsonArray bridge = l.result.value("bridgeTexts").toArray();
    EXPECT_TRUE(bridge.contains(QStringLiteral("bridge"))) << wholeapp::why(l);
}

TEST(SoundsCatalogueInTheApp, LanguageListsTheSoundsPlaysOneAndOpensItsCard) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    SoundsLaunch launch;
    ASSERT_TRUE(launch.root.isValid());
    // The empty scene selects SoundsDriver.
    const wholeapp::Launch l = launch.run(display, QStringLiteral("de"), QStringLiteral("en-US"), {});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("heard").toBool()) << "no stream reached the private sink";
    const QJsonArray texts = l.result.value("cardTexts").toArray();
    EXPECT_TRUE(texts.contains(QStringLiteral("Hear target"))) << wholeapp::why(l);
    EXPECT_TRUE(texts.contains(QStringLiteral("No slips yet for this sound.")));
}

}  // namespace

int main(int argc, char** argv) {
    // One executable plays both parts: it runs the tests, and when launched again it is the
    // application, with this factory supplying the driver for its window.
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) -> std::shared_ptr<wholeapp::StepDriver> {
                                          if (qEnvironmentVariable("E2E_SOUNDS_SCENE") == "pitch")
                                              return std::make_shared<PitchAccentDriver>(window);
                                          return std::make_shared<SoundsDriver>(window);
                                      });
}
