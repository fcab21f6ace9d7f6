// The shell's language and microphone routes in the running application under Xvfb, for a
// learner who has practised two language pairs (a French and a German take in the real
// database): at 1600 wide the top bar's pill lists both pairs with their summaries and switches
// to German; at 390 wide the More sheet offers the practice language, whose sheet switches back
// to French, and its Audio row opens the microphone picker, which Escape closes. Then the More
// sheet's road through a pushed route (a passage opened at 1600, left at 390, More closed by
// Escape, opened again and the window widened): no sheet is left and the sidebar's Training row
// answers. The test side reads the pair the App left in the preferences.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A shown widget of that name in any window (the pill's menu is a pop-up of its own).
QWidget* anywhere(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        if (QWidget* inner = visibleNamed(top, name)) return inner;
    }
    return nullptr;
}

void tap(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// ---------------------------------------------------------------------------------------
// The launched side.

class PairsDriver : public wholeapp::StepDriver {
  public:
    explicit PairsDriver(QWidget* window) : StepDriver(window, QStringLiteral("pairs")) {
        window_->resize(1600, 900);
        const auto pair = [this] {
            QWidget* chip = window_ ? window_->findChild<QWidget*>("topbar-language-chip") : nullptr;
            return chip ? chip->accessibleName() : QString();
        };
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "topbar-language-chip") != nullptr; },
             [this] { tap(visibleNamed(window_, "topbar-language-chip")); }, 120'000},
            {"pill-menu",
             [] { return anywhere("topbar-language-pair-fr-fr") && anywhere("topbar-language-pair-de-de"); },
             [this] {
                 shoot("pill-menu-1600");
                 tap(anywhere("topbar-language-pair-de-de"));
             }},
            {"switched-to-german",
             [pair] { return !anywhere("topbar-language-menu") && pair() == u"English → German"; },
             [this, pair] {
                 pillPair_ = pair();
                 shoot("pill-switched-1600");
                 window_->resize(390, 844);
             }},
            {"narrow", [this] { return window_->width() <= 400 && visibleNamed(window_, "nav-more"); },
             [this] { tap(visibleNamed(window_, "nav-more")); }},
            {"more-sheet", [this] { return visibleNamed(window_, "nav-practice-language") != nullptr; },
             [this] {
                 shoot("more-sheet-390");
                 tap(visibleNamed(window_, "nav-practice-language"));
             }},
            {"pair-sheet",
             [this] {
                 return visibleNamed(window_, "language-pair-sheet-fr-fr") &&
                        visibleNamed(window_, "language-pair-sheet-de-de") &&
                        !visibleNamed(window_, "phone-more-sheet");
             },
             [this] {
                 shoot("pair-sheet-390");
                 tap(visibleNamed(window_, "language-pair-sheet-fr-fr"));
             }},
            {"switched-to-french",
             [this, pair] {
                 return !visibleNamed(window_, "language-pair-sheet-fr-fr") && pair() == u"English → French";
             },
             [this, pair] {
                 sheetPair_ = pair();
                 tap(visibleNamed(window_, "nav-more"));
             }},
            {"audio-row", [this] { return visibleNamed(window_, "nav-settings-audio") != nullptr; },
             [this] { tap(visibleNamed(window_, "nav-settings-audio")); }},
            {"mic-picker",
             [this] {
                 return visibleNamed(window_, "mic-picker-sheet") &&
                        !visibleNamed(window_, "nav-settings-audio");
             },
             [this] {
                 shoot("mic-picker-390");
                 escape();
             }},
            // The More sheet's road through a pushed route: a passage opened wide, left narrow, More
            // opened over the shell below and closed by Escape, then opened again and left open
            // while the window widens; the sidebar's Training row under it then answers.
            {"mic-picker-escaped", [this] { return !visibleNamed(window_, "mic-picker-sheet"); },
             [this] { window_->resize(1600, 900); }},
            {"wide", [this] { return window_->width() >= 1600 && visibleNamed(window_, "desktop-sidebar"); },
             [this] { tap(visibleNamed(visibleNamed(window_, "desktop-sidebar"), "nav-drills")); }},
            {"training", [] { return anywhere("exercise-start-read.passage") != nullptr; },
             [] { tap(anywhere("exercise-start-read.passage")); }},
            {"reading-picker", [] { return firstCard() != nullptr; }, [] { tap(firstCard()); }},
            {"passage", [this] { return visibleNamed(window_, "reading-practice-screen") != nullptr; },
             [this] { window_->resize(390, 844); }},
            {"passage-narrow",
             [this] { return window_->width() <= 400 && visibleNamed(window_, "practice-close"); },
             [this] { tap(visibleNamed(window_, "practice-close")); }},
            {"leave",
             [this] {
                 return anywhere("practice-leave-dialog-confirm") ||
                        !visibleNamed(window_, "reading-practice-screen");
             },
             [] { tap(anywhere("practice-leave-dialog-confirm")); }},
            {"left",
             [this] {
                 return !visibleNamed(window_, "reading-practice-screen") &&
                        visibleNamed(window_, "nav-more");
             },
             [this] { tap(visibleNamed(window_, "nav-more")); }},
            {"more-open", [this] { return visibleNamed(window_, "phone-more-sheet") != nullptr; },
             [this] { escape(); }},
            {"more-escaped", [this] { return !sheetLeft() && visibleNamed(window_, "nav-more"); },
             [this] { tap(visibleNamed(window_, "nav-more")); }},
            {"more-again", [this] { return visibleNamed(window_, "phone-more-sheet") != nullptr; },
             [this] {
                 shoot("more-sheet-again-390");
                 window_->resize(1600, 900);
             }},
            {"widened",
             [this] {
                 return window_->width() >= 1600 && !sheetLeft() && visibleNamed(window_, "desktop-sidebar");
             },
             [this] { tap(visibleNamed(visibleNamed(window_, "desktop-sidebar"), "nav-drills")); }},
            {"training-again",
             [this] { return anywhere("exercise-start-read.passage") != nullptr && !sheetLeft(); },
             [this] {
                 shoot("training-after-more-1600");
                 finish(QString());
             }},
        };
    }

  protected:
    // Escape where the keyboard is, as a learner presses it.
    void escape() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window_.data(), Qt::Key_Escape);
    }
    // A More sheet anywhere in the window, shown or not yet deleted.
    bool sheetLeft() const { return window_ && window_->findChild<QWidget*>("phone-more-sheet") != nullptr; }
    static QWidget* firstCard() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (QWidget* w : top->findChildren<QWidget*>())
                    if (w->isVisible() && w->objectName().startsWith(u"script-picker-card-")) return w;
        return nullptr;
    }
    QJsonObject result() const override { return {{"pillPair", pillPair_}, {"sheetPair", sheetPair_}}; }

  private:
    QString pillPair_, sheetPair_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// A scored take in each of two workspaces: French and German for an English speaker.
bool seedTwoPairs(const QString& dataHome) {
    const QString folder = QDir(dataHome).filePath("tarvello");
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    bool took = true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& [workspace, language, title] : {std::tuple{"fr-fr", "fr-FR", "Le petit prince"},
                                                     std::tuple{"de-de", "de-DE", "Der kleine Prinz"}}) {
        Capture take;
        take.title = title;
        take.startedAt = now.addSecs(-600);
        take.durationS = 12;
        take.score = 74;
        take.transcriptJson = "{}";
        take.workspaceId = workspace;
        take.l1Code = "en";
        take.l2Code = language;
        took =
            took && e2e::settledResult(library->addCapture(take).then([](const Capture&) { return true; }));
    }
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    return e2e::settle(closing, 60'000) && took;
}

TEST(ShellPairs, ThePillAndTheMoreSheetSwitchPairsOpenTheMicrophoneAndNoSheetOutlivesItsLayout) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-pairs-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("fr-FR")}});
    ASSERT_TRUE(seedTwoPairs(root.filePath("data")));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("pairs.json"));
    env.insert("E2E_THEME", "light");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("pairs.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("pillPair").toString(), QStringLiteral("English → German"));
    EXPECT_EQ(l.result.value("sheetPair").toString(), QStringLiteral("English → French"));
    EXPECT_EQ(l.result.value("shots").toArray().size(), 7) << wholeapp::why(l);
    // Each switch was stored: the last one is what the next start reads.
    PreferenceStore stored(root.filePath("data/tarvello/preferences.json"));
    EXPECT_EQ(stored.getString(QStringLiteral("settings.l2Language")), QStringLiteral("fr-FR"));
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<PairsDriver>(window); });
}
