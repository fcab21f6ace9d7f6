// The Training destination in the running application under Xvfb, light and dark: the learner
// opens Training from the sidebar and sees the hub (the word coach card with its empty queue,
// the catalogue, the books), asks for the latest exercise (none yet: a snack bar), and opens the
// A2 book, which pushes the script shelf filtered to A2 inside the Training frame. With a
// configuration file that turns the workbench on, the hub's workbench card opens the workbench,
// two of its sounds go into the basket and "Start drill →" opens the sound drill over them.
// Screenshots of each; the test side checks the steps.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;

// Finds the first visible widget of that exact name below root, searching the whole subtree but
// not root itself. Pages kept hidden may hold widgets of the same name, so a hidden match is
// passed over rather than returned. A null root gives null. Visible here is Qt's isVisible: a
// widget scrolled out of its scroll area still counts, which is why some steps scroll before a
// shot.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Walks the hub in the default configuration. Each step pairs a readiness check with an action,
// and the action's effect is what the next step's check waits for. Widgets are looked up by name
// again in every step instead of being kept, so one that is rebuilt between steps is still found.
class HubDriver : public wholeapp::StepDriver {
  public:
    explicit HubDriver(QWidget* window) : StepDriver(window, QStringLiteral("training")) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-drills"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-drills"), Qt::LeftButton); }, 90'000},
            {"hub",
             [this] {
                 // The hub counts as ready when the page and its three blocks are visible
                 // together, since the shot taken next is meant to show them all.
                 return visibleNamed(window_, "library-home") &&
                        visibleNamed(window_, "library-word-coach-preview") &&
                        visibleNamed(window_, "exercise-catalog-page") &&
                        visibleNamed(window_, "textbooks-block");
             },
             [this] {
                 // Noted before the click, while the hub is known to be showing; later steps move
                 // on to the shelf.
                 recommended_ = visibleNamed(window_, "recommended-now-section") != nullptr;
                 shoot("hub-1280");
                 QTest::mouseClick(visibleNamed(window_, "library-word-coach-latest"), Qt::LeftButton);
             },
             30'000, 1500},
            {"no-latest", [this] { return visibleNamed(window_, "tv-snack-bar-text") != nullptr; },
             [this] {
                 // The text is copied while the check has just seen the bar. result() later
                 // returns this copy, so it does not matter that the bar may be gone by then.
                 snack_ = qobject_cast<QLabel*>(visibleNamed(window_, "tv-snack-bar-text"))->text();
                 shoot("hub-no-latest");
                 // The books block may lie below the fold and still count as visible, so it is
                 // scrolled into the viewport here, one step before the shot that has to show it.
                 if (auto* scroll = qobject_cast<QScrollArea*>(visibleNamed(window_, "library-home-scroll")))
                     scroll->ensureWidgetVisible(visibleNamed(window_, "textbooks-block"));
             },
             10'000, 300},
            {"books", [this] { return visibleNamed(window_, "textbook-card-book-a2-basics") != nullptr; },
             [this] {
                 // The shot comes before the click, because the click leaves the hub.
                 shoot("hub-books");
                 QTest::mouseClick(visibleNamed(window_, "textbook-card-book-a2-basics"), Qt::LeftButton);
             },
             10'000, 800},
            {"shelf",
             [this] {
                 // Both halves are needed: a shelf that appears while the hub is still visible
                 // does not count as arrived. This also proves that the shelf took the hub's place
                 // instead of standing beside it.
                 return visibleNamed(window_, "script-shelf-screen") &&
                        !visibleNamed(window_, "library-home");
             },
             [this] {
                 shoot("shelf-from-book");
                 finish({});
             },
             30'000, 2000},
        };
    }

  private:
    // The keys must match those the test reads back. The failedAt and shots values that the test
    // also reads are not set in this override.
    QJsonObject result() const override { return {{"snack", snack_}, {"recommended", recommended_}}; }
    QString snack_;
    // Starts as true, the value the test rejects, so absence of the section is reported only after
    // the hub step has really looked for it.
    bool recommended_ = true;
};

// The workbench, whose entry the configuration switches on: from the hub's workbench card to
// the workbench, two of its sounds into the basket, and "Start drill →" into the sound drill
// over them (a French learner: no twisters, so the classic drill in its session).
class WorkbenchDriver : public wholeapp::StepDriver {
  public:
    // Only the window size and the step table are set up here. The lambdas capture this and fill
    // sounds_, setTitle_ and drillTexts_ as they run, and result() hands those over.
    explicit WorkbenchDriver(QWidget* window) : StepDriver(window, QStringLiteral("workbench")) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-drills"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-drills"), Qt::LeftButton); }, 90'000},
            {"hub",
             [this] {
                 return visibleNamed(window_, "library-home") &&
                        visibleNamed(window_, "library-workbench-card") &&
                        visibleNamed(window_, "library-workbench-preview");
             },
             [this] {
                 // Scrolling is a step of its own, so that the following step photographs and
                 // clicks the card after the page has moved. The margins keep 40 pixels free above
                 // or below the card and none at the sides.
                 if (auto* scroll = qobject_cast<QScrollArea*>(visibleNamed(window_, "library-home-scroll")))
                     scroll->ensureWidgetVisible(visibleNamed(window_, "library-workbench-card"), 0, 40);
             },
             30'000, 1500},
            {"entry", [this] { return visibleNamed(window_, "library-workbench-card") != nullptr; },
             [this] {
                 shoot("hub-entry");
                 QWidget* card = visibleNamed(window_, "library-workbench-card");
                 QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
             },
             10'000, 600},
            {"workbench",
             [this] {
                 // At least two toggles must be visible, because the action below and the next
                 // step index sounds_[0] and sounds_[1].
                 return visibleNamed(window_, "workbench-screen") && !visibleNamed(window_, "library-home") &&
                        toggles().size() >= 2;
             },
             [this] {
                 // What follows the name prefix is the sound itself: "workbench-toggle-s" gives
                 // "s". Keeping the sound rather than the widget lets later steps find the toggle
                 // again by name.
                 for (QWidget* t : toggles())
                     sounds_.append(t->objectName().mid(QStringLiteral("workbench-toggle-").size()));
                 // Keeps the first two in the order findChildren returned them; the test relies on
                 // this order when it looks for the first sound in the drill.
                 sounds_ = sounds_.mid(0, 2);
                 shoot("screen");
                 // Only the first sound is clicked here. The second waits until the first is
                 // confirmed in the basket, so a click that had no effect is pinned to its own
                 // step.
                 clickToggle(sounds_[0]);
             },
             30'000, 1500},
            {"first-sound", [this] { return inBasket(sounds_[0]); }, [this] { clickToggle(sounds_[1]); },
             10'000, 300},
            {"basket",
             [this] { return inBasket(sounds_[1]) && visibleNamed(window_, "workbench-start-drill"); },
             [this] {
                 // The title comes from a property of the panel. If the panel is not visible,
                 // setTitle_ stays empty and the test's comparison with the expected title fails.
                 if (QWidget* panel = visibleNamed(window_, "workbench-drill-set"))
                     setTitle_ = panel->property("setTitle").toString();
                 shoot("basket");
                 QTest::mouseClick(visibleNamed(window_, "workbench-start-drill"), Qt::LeftButton);
             },
             10'000, 800},
            {"drill",
             [this] {
                 // A visible page is not enough: the step waits until the record button is
                 // enabled. The null check stands before isEnabled, as the button may not exist
                 // yet while the drill is opening.
                 auto* record = qobject_cast<QAbstractButton*>(visibleNamed(window_, "drill-record"));
                 return visibleNamed(window_, "drill-run-page") && visibleNamed(window_, "drill-screen") &&
                        record && record->isEnabled();
             },
             [this] {
                 // Texts are collected from the drill screen only, not the whole window, so a
                 // sound that is shown elsewhere cannot satisfy the test.
                 drillTexts_ = wholeapp::textsUnder(visibleNamed(window_, "drill-screen"));
                 shoot("drill-set");
                 finish({});
             },
             60'000, 2500},
        };
    }

  private:
    // The visible toggles, found by name prefix. findChildren with a string matches whole names
    // only, so every widget under the window is scanned and filtered.
    QList<QWidget*> toggles() const {
        QList<QWidget*> out;
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QStringLiteral("workbench-toggle-")))
                out.append(w);
        return out;
    }
    // Does nothing if the toggle is not visible; the basket check of the next step then stays
    // false and the run stops there instead of crashing here.
    void clickToggle(const QString& sound) {
        if (QWidget* t = visibleNamed(window_, QStringLiteral("workbench-toggle-") + sound))
            QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    }
    // Basket membership is read from the toggle's tooltip, which is compared with the exact
    // English wording. Changing that text in the workbench means changing it here too. A toggle
    // that is missing or hidden counts as not in the basket.
    bool inBasket(const QString& sound) const {
        QWidget* t = visibleNamed(window_, QStringLiteral("workbench-toggle-") + sound);
        return t && t->toolTip() == QStringLiteral("Remove from set");
    }
    // The test reads these three keys by name: sounds holds the two chosen, in click order, and
    // drillTexts what the drill screen showed.
    QJsonObject result() const override {
        return {{"sounds", QJsonArray::fromStringList(sounds_)},
                {"setTitle", setTitle_},
                {"drillTexts", QJsonArray::fromStringList(drillTexts_)}};
    }
    QStringList sounds_, drillTexts_;
    QString setTitle_;
};

// The recommended section, whose flag the configuration switches on: the learner's recurring
// slips as cards on the hub, wide and narrow, and "Show all" opens Words & errors.
class RecommendedDriver : public wholeapp::StepDriver {
  public:
    // Starts wide, shrinks to phone width and returns to wide. Every resize is the last act of its
    // step, and the next step checks the window's width or the section's position before going on.
    explicit RecommendedDriver(QWidget* window) : StepDriver(window, QStringLiteral("recommended")) {
        window_->resize(1600, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-drills"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-drills"), Qt::LeftButton); }, 90'000},
            {"section", [this] { return !cards().isEmpty(); },
             [this] {
                 // Card names are collected once, at the wide size. Repeats are kept, so the test
                 // can tell one card for a sound from two.
                 for (QWidget* c : cards())
                     shown_.append(c->objectName().mid(QStringLiteral("recommended-now-card-").size()));
                 scrollToSection();
             },
             30'000, 1500},
            {"wide", [this] { return sectionInView(); },
             [this] {
                 // The shot must come before the resize, or it would show the narrow layout.
                 shoot("hub-1600");
                 window_->resize(390, 844);
             },
             10'000, 600},
            {"narrow", [this] { return window_->width() <= 400 && !cards().isEmpty(); },
             [this] {
                 QWidget* section = visibleNamed(window_, "recommended-now-section");
                 // Compares widths only: a section 390 wide in a window 390 wide fits, one 420
                 // wide does not. A missing section counts as not fitting.
                 narrowFits_ = section && section->width() <= window_->width();
                 // The new width changes the layout and with it the section's place on the page,
                 // so the earlier scroll position no longer serves.
                 scrollToSection();
             },
             20'000, 1200},
            {"narrow-shot", [this] { return sectionInView(); },
             [this] {
                 shoot("hub-390");
                 // Goes back to the wide layout for the "Show all" click; the next check accepts
                 // any width from 1500 up.
                 window_->resize(1600, 900);
             },
             10'000, 600},
            // "Show all" leads to the Words & errors destination.
            {"show-all",
             [this] { return window_->width() >= 1500 && visibleNamed(window_, "recommended-now-show-all"); },
             [this] {
                 QWidget* all = visibleNamed(window_, "recommended-now-show-all");
                 QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
             },
             20'000, 600},
            {"errors",
             [this] {
                 // As with the shelf, the hub must be gone as well as the new screen shown.
                 return visibleNamed(window_, "errors-screen") && !visibleNamed(window_, "library-home");
             },
             [this] {
                 // Set only once the errors screen has been seen, so the value in the result
                 // stands for having arrived there.
                 errors_ = true;
                 shoot("errors");
                 finish({});
             },
             30'000, 1500},
        };
    }

  private:
    // Leaves a vertical margin of 40 pixels around the section. If the hub's scroll area is not
    // visible, nothing happens.
    void scrollToSection() {
        if (auto* scroll = qobject_cast<QScrollArea*>(visibleNamed(window_, "library-home-scroll")))
            scroll->ensureWidgetVisible(visibleNamed(window_, "recommended-now-section"), 0, 40);
    }
    // The section's top stands inside the scrolled page's view.
    bool sectionInView() const {
        // Either widget may be absent while the page is being laid out again; that reads as not in
        // view, and the step keeps waiting.
        auto* scroll = qobject_cast<QScrollArea*>(visibleNamed(window_, "library-home-scroll"));
        QWidget* section = visibleNamed(window_, "recommended-now-section");
        if (!scroll || !section) return false;
        // Maps the section's top left corner into viewport coordinates, where 0 is the upper edge
        // of what can be seen. With a viewport 800 high, tops from 0 to 759 pass, while -1 and 760
        // do not. Only the top is tested, so a section taller than the view is still accepted.
        const QPoint top = section->mapTo(scroll->viewport(), QPoint(0, 0));
        return top.y() >= 0 && top.y() < scroll->viewport()->height() - 40;
    }
    // Visible cards by name prefix, scanned like the workbench toggles. An empty list means that
    // the section has not been filled yet or is being rebuilt.
    QList<QWidget*> cards() const {
        QList<QWidget*> out;
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QStringLiteral("recommended-now-card-")))
                out.append(w);
        return out;
    }
    QJsonObject result() const override {
        return {
            {"cards", QJsonArray::fromStringList(shown_)}, {"narrowFits", narrowFits_}, {"errors", errors_}};
    }
    QStringList shown_;
    // Both flags start as false, the value the test rejects, so a step that was not reached cannot
    // pass for a success.
    bool narrowFits_ = false;
    bool errors_ = false;
};

// Three French takes of yesterday whose s, z and θ were each heard as a likely issue.
bool seedSlips(const QString& dataHome) {
    // The caller passes the same data directory that it later gives to launchSelf, so the
    // application meets the takes written here.
    const QString folder = QDir(dataHome).filePath("tarvello");
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    nlohmann::json alignments = nlohmann::json::array();
    // Each word index points into the transcript's word list below: 0 is "sa" with s, 1 is "zone"
    // with z, 2 is "thé" with θ.
    const struct {
        int word;
        const char* ipa;
        int score;
    } phones[] = {{0, "s", 30}, {1, "z", 30}, {2, "θ", 20}};
    for (const auto& p : phones)
        alignments.push_back({{"word_index", p.word},
                              {"ipa", p.ipa},
                              {"scoreable", true},
                              {"label", "likely_issue"},
                              {"score_0_100", p.score}});
    // Becomes false at the first take that fails and stays false; the && below then skips the
    // remaining inserts.
    bool stored = true;
    for (int i = 0; i < 3; ++i) {
        Capture take;
        take.title = "Au marché";
        // Start times are a minute apart, at about 0, 60 and 120 seconds past this time yesterday,
        // so the three takes are distinct.
        take.startedAt = QDateTime::currentDateTimeUtc().addDays(-1).addSecs(i * 60);
        take.durationS = 6;
        take.score = 55;
        take.transcriptJson =
            nlohmann::json{{"words", {"sa", "zone", "thé"}}, {"phoneme_alignments", alignments}}.dump();
        take.captureMode = CaptureMode::freeSpeech;
        // Workspace and language codes agree with the preferences the test seeds, English as first
        // language and French as the one learned.
        take.workspaceId = "fr-fr";
        take.l1Code = "en";
        take.l2Code = "fr-FR";
        stored =
            stored && e2e::settledResult(library->addCapture(take).then([](const Capture&) { return true; }));
    }
    // The order matters: the library is closed and released before the database beneath it. The
    // shared close is started next, this function's own reference is dropped, and only then is the
    // close waited for.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    // The settle call stands first, so the close is awaited even when a take was not stored. True
    // means that all three takes went in and the database was closed before the application
    // starts.
    return e2e::settle(closing, 60'000) && stored;
}

// The parameter is the theme name, used both as a seeded preference and in the driver's
// environment.
class TrainingHub : public ::testing::TestWithParam<const char*> {};

TEST_P(TrainingHub, TrainingShowsTheHubAndABookOpensTheShelf) {
    const QString theme = QString::fromLatin1(GetParam());
    // Declared first, so the display outlives everything launched on it.
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    // A fresh directory for each run, removed at the end of the test; home, data, configuration
    // and result all live beneath it, so runs do not see each other's state.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-hub-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        // The braces close the file, and so flush it, before the application is launched.
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    // No step walks through onboarding, so it is marked as complete beforehand; the first step
    // waits for the home shell straight away.
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    // Without this variable the shots go into the temporary directory and vanish with it; set it
    // to keep them.
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    // Must be the same path that launchSelf is given below. E2E_DRIVER is not set here, which
    // makes main pick HubDriver.
    env.insert("E2E_RESULT", root.filePath("hub.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("hub.json"), root.filePath("data"), 200'000);
    // The exit code and the failed step are asserted before any value is read. A missing key reads
    // as a default, so without these checks an absent "recommended" would read as false and pass.
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("snack").toString(),
              QString::fromUtf8("No exercises yet — finish a practice session first."));
    // The built-in configuration shows no recommended section.
    EXPECT_FALSE(l.result.value("recommended").toBool());
    // Four calls to shoot: hub-1280, hub-no-latest, hub-books and shelf-from-book. A step that
    // adds or drops a shot must change this number.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 4) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, TrainingHub, ::testing::Values("light", "dark"));

// The same build with a configuration file of the deployment's own that turns the workbench on,
// read through the App's configuration loading.
TEST(TrainingHubWorkbench, TheConfiguredEntryOpensTheWorkbenchAndTwoSoundsStartTheirDrill) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-workbench-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    // The language pair decides which sounds and drill the learner gets; the driver's steps expect
    // the classic drill of a French learner.
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("fr-FR")}});
    {
        // Scoped so that the file is closed, and its content on disk, before the launch reads it.
        QFile config(root.filePath("app_config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"id": "standard", "features": {"library.myPitch": true, "library.textbooks": true,
                         "library.workbench": true}})");
    }
    env.insert("TARVELLO_APP_CONFIG", root.filePath("app_config.json"));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    // Must match the string compared in main. An unknown value falls through to HubDriver, whose
    // result has no sounds, and the size check below would fail.
    env.insert("E2E_DRIVER", QStringLiteral("workbench"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("workbench.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("workbench.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray sounds = l.result.value("sounds").toArray();
    // An assertion rather than an expectation, because the first element is used below.
    ASSERT_EQ(sounds.size(), 2) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("setTitle").toString(), QStringLiteral("Workbench drill set"));
    // The drill runs over the basket's sounds, the first one first.
    const QJsonArray drill = l.result.value("drillTexts").toArray();
    // The slashes make the match specific: for "s" the search is for "/s/", not for the letter s
    // in any ordinary word.
    const QString first = QStringLiteral("/%1/").arg(sounds.at(0).toString());
    EXPECT_TRUE(std::any_of(drill.begin(), drill.end(),
                            [&](const QJsonValue& v) { return v.toString().contains(first); }))
        << first.toStdString() << QJsonDocument(drill).toJson().toStdString();
    // The four are hub-entry, screen, basket and drill-set.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 4) << wholeapp::why(l);
}

// The recommended section behind its flag, switched on by a configuration file of the
// deployment's own: off in the standard configuration (above), here on the hub with the
// learner's slips, and "Show all" opens Words & errors.
TEST(TrainingHubRecommended, TheConfiguredSectionShowsTheLearnersSlipsAndShowAllOpensTheirList) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-recommended-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("fr-FR")}});
    // Must run before the launch, as it writes the database itself and closes it again.
    ASSERT_TRUE(seedSlips(root.filePath("data")));
    {
        QFile config(root.filePath("app_config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"id": "standard", "features": {"library.myPitch": true, "library.textbooks": true,
                         "library.recommendedNow": true}})");
    }
    env.insert("TARVELLO_APP_CONFIG", root.filePath("app_config.json"));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_DRIVER", QStringLiteral("recommended"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("recommended.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("recommended.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    QStringList cards;
    for (const QJsonValue& v : l.result.value("cards").toArray()) cards.append(v.toString());
    // One card per sound name: s and z share one, θ has its own.
    EXPECT_TRUE(cards.contains(QString::fromUtf8("θ"))) << cards.join(',').toStdString();
    // Adding the two counts accepts either name for the shared card: s alone or z alone gives 1.
    // Two separate cards give 2 and no card gives 0, and both fail.
    EXPECT_EQ(cards.count(QStringLiteral("s")) + cards.count(QStringLiteral("z")), 1)
        << cards.join(',').toStdString();
    EXPECT_TRUE(l.result.value("narrowFits").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("errors").toBool()) << wholeapp::why(l);
    // The three are hub-1600, hub-390 and errors.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 3) << wholeapp::why(l);
}

}  // namespace

int main(int argc, char** argv) {
    // The window is handed to a factory that builds one driver for the run. The choice comes from
    // the environment because the tests configure the launched application that way.
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) -> std::shared_ptr<QObject> {
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("workbench"))
                return std::make_shared<WorkbenchDriver>(window);
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("recommended"))
                return std::make_shared<RecommendedDriver>(window);
            // The default, reached when E2E_DRIVER is unset or holds any other value.
            return std::make_shared<HubDriver>(window);
        });
}
