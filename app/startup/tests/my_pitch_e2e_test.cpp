// My Pitch in the running application under Xvfb, light and dark: the learner opens My Pitch
// from the sidebar, finds it empty, writes a new pitch in the editor, sees its card (wide and
// narrow), opens its detail screen and goes back, and practises it from the card, landing on
// the capture screen reading it in script mode. The test
// side checks the steps, the stored pitch and the screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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
using namespace tarvello::app;

// In the default practice language, French, so that the editor does not ask about the language.
const QString kTitle = QStringLiteral("Me presenter");
// Written without accents because QTest::keyClicks sends it as single key presses, and the stored
// text is later compared with it character for character.
const QString kText = QStringLiteral(
    "Bonjour, je suis Claire et je travaille comme designer depuis dix ans, avec une equipe qui aime "
    "les outils simples.");

// Several widgets may share an object name while only one is on show, so hidden matches are passed
// over. A null root gives null, which lets a lookup inside a dialog that is not open simply find
// nothing.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A dialog window of the application that is open now.
QWidget* openWindow(const QString& name) {
    // Goes through the top-level windows of the whole application, so no parent is needed. A
    // closed dialog can remain in that list until it is deleted, hence the visibility check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// The first visible card of a pitch, whatever its id.
QWidget* firstCard(QWidget* root) {
    // The id in the card's name is not known in advance, so every descendant is scanned for the
    // prefix.
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->objectName().startsWith("my-pitch-card-") && w->isVisible()) return w;
    return nullptr;
}

class PitchDriver : public wholeapp::StepDriver {
  public:
    // Builds the steps from the empty screen to the capture screen. Their order is fixed by card_:
    // "listed" fills it in, and the steps from "narrow" to "practise" find their widgets through
    // it.
    explicit PitchDriver(QWidget* window) : StepDriver(window, QStringLiteral("my-pitch")) {
        window_->resize(1280, 860);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-myPitch"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-myPitch"), Qt::LeftButton); }, 90'000},
            {"empty",
             [this] {
                 // Waiting for the button of the empty state also shows that the new profile
                 // starts without a pitch.
                 return visibleNamed(window_, "my-pitch-screen") &&
                        visibleNamed(window_, "my-pitch-empty-new-pitch");
             },
             [this] {
                 shoot("empty-1280");
                 QTest::mouseClick(visibleNamed(window_, "my-pitch-empty-new-pitch"), Qt::LeftButton);
             },
             30'000, 1000},
            {"editor",
             [] {
                 QWidget* dialog = openWindow("pitch-editor-dialog");
                 return dialog && visibleNamed(dialog, "pitch-editor-text");
             },
             [] {
                 QWidget* dialog = openWindow("pitch-editor-dialog");
                 // Key events go through the editor's own input handling, as a learner's typing
                 // does, which setting the text directly would bypass.
                 QTest::keyClicks(qobject_cast<QLineEdit*>(visibleNamed(dialog, "pitch-editor-title")),
                                  kTitle);
                 QTest::keyClicks(qobject_cast<QPlainTextEdit*>(visibleNamed(dialog, "pitch-editor-text")),
                                  kText);
                 QTest::keyClicks(qobject_cast<QLineEdit*>(visibleNamed(dialog, "pitch-editor-tag-input")),
                                  "interview");
                 // Typing the tag does not add it yet; this click does, and the next step waits
                 // for the tag's own widget before it saves.
                 QTest::mouseClick(visibleNamed(dialog, "pitch-editor-add-tag"), Qt::LeftButton);
             },
             20'000, 800},
            {"typed",
             [] {
                 QWidget* dialog = openWindow("pitch-editor-dialog");
                 return dialog && visibleNamed(dialog, "pitch-editor-tag-interview");
             },
             [this] {
                 shoot("editor");
                 QTest::mouseClick(visibleNamed(openWindow("pitch-editor-dialog"), "pitch-editor-save"),
                                   Qt::LeftButton);
             },
             20'000, 600},
            {"listed", [this] { return !openWindow("pitch-editor-dialog") && firstCard(window_); },
             [this] {
                 // The name is kept, not the pointer, so later steps can find the card again even
                 // if a change of layout rebuilds it.
                 card_ = firstCard(window_)->objectName();
                 shoot("list-1280");
                 window_->resize(720, 860);
             },
             20'000, 1000},
            {"narrow",
             [this] {
                 // A resize may take effect only later, so the step waits for the width itself. Up
                 // to 740 is accepted for the 720 asked for, and the way back accepts 1200 or more
                 // for 1280.
                 return window_->width() <= 740 && visibleNamed(window_, card_) &&
                        visibleNamed(window_, "my-pitch-chips");
             },
             [this] {
                 shoot("list-720");
                 window_->resize(1280, 860);
             },
             20'000, 1200},
            {"open", [this] { return window_->width() >= 1200 && visibleNamed(window_, card_); },
             [this] {
                 // Without a position QTest clicks the centre of the widget. This one names a
                 // point on the card, 40 pixels from its left edge and 120 from its top.
                 QTest::mouseClick(visibleNamed(window_, card_), Qt::LeftButton, {}, {40, 120});
             },
             20'000, 1200},
            {"detail",
             [this] {
                 // The pitch has just been written and not yet practised, so its detail screen has
                 // to show that there are no takes.
                 return visibleNamed(window_, "pitch-detail-screen") &&
                        visibleNamed(window_, "pitch-detail-no-takes");
             },
             [this] {
                 shoot("detail");
                 QTest::mouseClick(visibleNamed(window_, "library-chrome-back"), Qt::LeftButton);
             },
             20'000, 1000},
            {"practise",
             [this] { return !visibleNamed(window_, "pitch-detail-screen") && visibleNamed(window_, card_); },
             [this] {
                 // The practice button carries the same id as the card, so the prefix of 14
                 // characters is cut off and the rest reused: "my-pitch-card-7" leads to
                 // "my-pitch-practice-7".
                 const QString id = card_.mid(QStringLiteral("my-pitch-card-").size());
                 QTest::mouseClick(visibleNamed(window_, "my-pitch-practice-" + id), Qt::LeftButton);
             },
             20'000, 1200},
            {"capture",
             [this] {
                 // Both halves are needed: the pitch screen has to be gone and the script preview
                 // on show, so a screenshot taken here is not of a change halfway through.
                 return !visibleNamed(window_, "my-pitch-screen") &&
                        visibleNamed(window_, "capture-ready-script-preview");
             },
             [this] {
                 shoot("capture-script");
                 finish({});
             },
             30'000, 2000},
        };
    }

  private:
    // Hands over the card's name so that the test can match it with the id of the stored pitch.
    QJsonObject result() const override { return {{"card", card_}}; }
    QString card_;
};

// The parameter is the theme. Each value gets a complete run with its own display, temporary
// directory and preferences.
class MyPitchE2e : public ::testing::TestWithParam<const char*> {};

TEST_P(MyPitchE2e, MyPitchCreatesAPitchAndPractisesItOnTheCaptureScreen) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-pitch-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // This test starts no model server. The models the application needs are put on disk by
    // seedModels below, from the same manifest.
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        // The block closes the file, and so flushes it, before the application is launched and
        // reads it.
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    const QString prefsPath = root.filePath("data/tarvello/preferences.json");
    {
        // This store is destroyed before the launch, and a new one is opened afterwards, so the
        // checks at the end read what the application itself left in the file.
        PreferenceStore prefs(prefsPath);
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("pitch.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("pitch.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // One for each shoot() above: empty-1280, editor, list-1280, list-720, detail and
    // capture-script. A step that gains or loses a screenshot changes this number.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 6) << wholeapp::why(l);
    // The pitch is in the learner's own texts, with its tag.
    PreferenceStore prefs(prefsPath);
    // Only the end of the key is compared, so whatever stands before it does not matter. If no key
    // matches, the string stays empty, parses to an empty array and fails the size check with 0.
    QString stored;
    for (const QString& key : prefs.getKeys())
        if (key.endsWith(QStringLiteral("library.pastedPassages.v1")))
            stored = prefs.getString(key).value_or(QString());
    const QJsonArray passages = QJsonDocument::fromJson(stored.toUtf8()).array();
    // An assertion, not an expectation, because the next line reads the first element.
    ASSERT_EQ(passages.size(), 1) << stored.toStdString();
    const QJsonObject pitch = passages[0].toObject();
    EXPECT_EQ(pitch.value("title").toString(), kTitle);
    EXPECT_EQ(pitch.value("text").toString(), kText);
    EXPECT_EQ(pitch.value("tags").toArray(), QJsonArray{"interview"});
    // Ties the screen to the storage: the card seen in the list belongs to this very pitch and not
    // to some other one.
    EXPECT_EQ("my-pitch-card-" + pitch.value("id").toString(), l.result.value("card").toString());
}

INSTANTIATE_TEST_SUITE_P(Themes, MyPitchE2e, ::testing::Values("light", "dark"));

}  // namespace

// The same program runs as the test and as the application under test; the launched copy uses this
// function to make the driver for its window.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<PitchDriver>(window); });
}
