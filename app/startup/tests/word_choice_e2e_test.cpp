// Choosing words and looking back in the running application under Xvfb, light and dark: the
// learner opens Training, presses "Train words" and gets the plan dialog, switches to their own
// words, pastes a list with a repeat and a number, reviews the cleaned-up list and starts the
// session; they leave it, open the exercise history from the hub, find the session they just
// left above one stored yesterday (its tab row at 1600 and 390 px: the words counted, the
// others "soon"), and open its review (wide and narrow); back on Training,
// "Practice your words" of the catalogue asks for the same plan. The test side reads
// the learner's SQLite file for the stored session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "screens/training_history/training_history_tab_button.hpp"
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

// Five chunks that leave three words: the second "weather" is a repeat, 42 is a number and the
// comma is punctuation, so weather, thought and café remain. The line break marks where the
// "entry" step changes from key presses to an insert, so it has to stay between the ASCII part and
// the accented word.
const QString kPasted = QString::fromUtf8("weather, thought weather 42\ncafé");

// Several widgets may carry the same name while just one of them is on show, so hidden matches are
// skipped instead of taking the first hit. The search covers descendants and not `root` itself. A
// null `root` gives null, which lets one lookup feed the next.
QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// The parts of a history row share the row's prefix, so names ending in "-preview" or "-status"
// are passed over to get the row itself. "First" means first in the object tree, not topmost on
// screen.
QWidget* firstShownPrefixed(QWidget* root, const QString& prefix) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(prefix) && !w->objectName().endsWith("-preview") &&
            !w->objectName().endsWith("-status"))
            return w;
    return nullptr;
}

// Empty when the label is hidden, absent or not a QLabel, as well as when it has no text. The
// "exercise-review" step relies on this to treat all of these as not ready yet.
QString labelText(QWidget* root, const QString& name) {
    auto* label = qobject_cast<QLabel*>(shownNamed(root, name));
    return label ? label->text() : QString();
}

// Drives the window inside the launched process, while the test body runs in the parent. The two
// share no memory: what the steps read is kept in the fields, leaves through result() as JSON and
// is checked by the parent. Steps follow one another on the same window, so each starts from the
// screen and window size the previous one left.
class ChoiceDriver : public wholeapp::StepDriver {
  public:
    explicit ChoiceDriver(QWidget* window) : StepDriver(window, QStringLiteral("word-choice")) {
        window_->resize(1280, 900);
        // Each entry holds a name, a condition, an action and a time limit in milliseconds. The
        // actions click on what they look up without testing for null, so a widget an action needs
        // should be covered by its condition or appear together with one that is.
        steps_ = {
            {"home",
             [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-drills"); },
             [this] { QTest::mouseClick(shownNamed(window_, "nav-drills"), Qt::LeftButton); }, 90'000},
            {"hub", [this] { return shownNamed(window_, "library-word-coach-train") != nullptr; },
             [this] { QTest::mouseClick(shownNamed(window_, "library-word-coach-train"), Qt::LeftButton); },
             30'000, 1500},
            {"plan", [this] { return shownNamed(window_, "practice-plan-start") != nullptr; },
             [this] {
                 // Read before the mode is switched, so that it describes the dialog as it opens.
                 // The "catalogue-plan" step reads its dialog at the same point, and the test
                 // compares the two lists for equality.
                 plan_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-plan-dialog"));
                 // Also has to come before the click on "word-practice-mode-custom": the test
                 // expects the hint of the mode that is selected when the dialog opens.
                 hint_ = labelText(window_, "word-practice-mode-hint");
                 shoot("plan");
                 QTest::mouseClick(shownNamed(window_, "word-practice-mode-custom"), Qt::LeftButton);
             },
             20'000, 800},
            {"entry", [this] { return shownNamed(window_, "word-practice-custom-input") != nullptr; },
             [this] {
                 auto* input =
                     qobject_cast<QPlainTextEdit*>(shownNamed(window_, "word-practice-custom-input"));
                 input->setFocus();
                 // Typed as far as the keyboard map goes; the accented word arrives as a paste.
                 QTest::keyClicks(input, kPasted.section(QLatin1Char('\n'), 0, 0));
                 // Return puts in the line break that both section() calls leave out, so the field
                 // ends up with the same two lines as `kPasted`.
                 QTest::keyClick(input, Qt::Key_Return);
                 // Goes in at the cursor, which the typing left at the end of the text. With
                 // section 1 of the split this adds "café" on the second line.
                 input->insertPlainText(kPasted.section(QLatin1Char('\n'), 1));
                 // Read in the same turn as the insert, so the counter has to follow the text at
                 // once. The expected "3 / 100 words" already leaves out the repeat and the
                 // number.
                 counter_ = labelText(window_, "word-practice-custom-count");
                 shoot("pasted");
                 // The same button serves twice: here it leads from the entry field to the review
                 // of the cleaned list, and in the "review" step it starts the session.
                 QTest::mouseClick(shownNamed(window_, "practice-plan-start"), Qt::LeftButton);
             },
             10'000, 400},
            {"review", [this] { return shownNamed(window_, "word-practice-custom-review") != nullptr; },
             [this] {
                 review_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-custom-review"));
                 shoot("review");
                 QTest::mouseClick(shownNamed(window_, "practice-plan-start"), Qt::LeftButton);
             },
             10'000, 600},
            {"session",
             [this] {
                 return shownNamed(window_, "word-practice-session") && shownNamed(window_, "practice-close");
             },
             [this] {
                 session_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-session"));
                 shoot("session");
                 // Closes the session before a word has been practised. The later expectations
                 // depend on that: "Stopped early", "0 of 3 words" and the stored status
                 // "abandoned".
                 QTest::mouseClick(shownNamed(window_, "practice-close"), Qt::LeftButton);
             },
             30'000, 1500},
            {"left",
             [this] {
                 // Accepts either outcome of closing: a dialog that asks for confirmation, or the
                 // hub straight away. The action clicks only when the dialog is there, and
                 // "back-on-hub" then waits for the common end state.
                 return shownNamed(window_, "practice-leave-dialog-confirm") ||
                        shownNamed(window_, "library-word-coach-history");
             },
             [this] {
                 if (QWidget* confirm = shownNamed(window_, "practice-leave-dialog-confirm"))
                     QTest::mouseClick(confirm, Qt::LeftButton);
             },
             30'000, 600},
            {"back-on-hub",
             [this] {
                 // The hub's button alone is not enough. The session must be gone too, so that the
                 // click does not come while both are still shown.
                 return shownNamed(window_, "library-word-coach-history") &&
                        !shownNamed(window_, "word-practice-session");
             },
             [this] { QTest::mouseClick(shownNamed(window_, "library-word-coach-history"), Qt::LeftButton); },
             30'000, 1000},
            {"history",
             [this] {
                 // Waits for a row as well as the screen, since the action reads the previews once
                 // and would record an empty list if the sessions had not arrived.
                 return shownNamed(window_, "training-history-screen") &&
                        firstShownPrefixed(window_, "training-history-session-") != nullptr;
             },
             [this] {
                 QWidget* screen = shownNamed(window_, "training-history-screen");
                 // Collects the previews in object tree order. The test takes index 0 as the
                 // session just left and index 1 as yesterday's, so rows have to be created newest
                 // first.
                 for (QWidget* w : screen->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().endsWith("-preview"))
                         if (auto* l = qobject_cast<QLabel*>(w)) history_ << l->text();
                 shoot("history");
                 wholeapp::resizeOnScreen(window_, 1600, 1000);
             },
             30'000, 1000},
            // Its tabs, wide and narrow: the words tab with its count, the others "soon".
            {"history-1600", [this] { return historyTabsAt(1600); },
             [this] {
                 readTabs("1600");
                 shoot("history-1600");
                 // The resize for the next width is the last thing done here, after the tabs are
                 // read and the picture is taken, and the next step's condition waits for it to
                 // take effect.
                 wholeapp::resizeOnScreen(window_, 390, 844);
             },
             10'000, 1000},
            {"history-390", [this] { return historyTabsAt(390); },
             [this] {
                 readTabs("390");
                 shoot("history-390");
                 // Back to the size the driver began with. "history-again" waits for exactly 1280
                 // before it clicks a row, so the click lands on the settled wide layout.
                 window_->resize(1280, 900);
             },
             10'000, 1000},
            {"history-again",
             [this] {
                 return window_->width() == 1280 && firstShownPrefixed(window_, "training-history-session-");
             },
             [this] {
                 // The first row has to be the session just left. Yesterday's was completed, so
                 // opening that one would fail the "Stopped early" check.
                 QTest::mouseClick(firstShownPrefixed(window_, "training-history-session-"), Qt::LeftButton);
             },
             10'000, 600},
            {"exercise-review",
             [this] {
                 // The screen can be up before its data is, so the progress text must be filled in
                 // before the labels are read.
                 return shownNamed(window_, "training-exercise-review-screen") &&
                        !labelText(window_, "training-review-progress").isEmpty();
             },
             [this] {
                 progress_ = labelText(window_, "training-review-progress");
                 outcome_ = labelText(window_, "training-review-outcome-title");
                 shoot("exercise-review");
                 window_->resize(760, 900);
             },
             30'000, 1200},
            {"narrow", [this] { return window_->width() <= 780; },
             [this] {
                 shoot("exercise-review-narrow");
                 // Widened again before the click, so the rest of the run, starting with the
                 // navigation, uses the layout the earlier steps used.
                 window_->resize(1280, 900);
                 QTest::mouseClick(shownNamed(window_, "nav-drills"), Qt::LeftButton);
             },
             10'000, 1200},
            // "Practice your words" of the catalogue asks for the same plan.
            {"catalogue",
             [this] {
                 return shownNamed(window_, "exercise-start-word.repair") &&
                        !shownNamed(window_, "training-exercise-review-screen");
             },
             [this] {
                 QWidget* start = shownNamed(window_, "exercise-start-word.repair");
                 // A widget scrolled out of view still counts as visible to Qt, so the condition
                 // can hold while the button lies outside the viewport. The click aims at the
                 // button's middle and needs it scrolled in first.
                 if (auto* scroll = qobject_cast<QScrollArea*>(shownNamed(window_, "library-home-scroll")))
                     scroll->ensureWidgetVisible(start);
                 QTest::mouseClick(start, Qt::LeftButton);
             },
             30'000, 1200},
            {"catalogue-plan", [this] { return shownNamed(window_, "word-practice-plan-dialog") != nullptr; },
             [this] {
                 cataloguePlan_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-plan-dialog"));
                 shoot("catalogue-plan");
                 // Closes the plan without starting it. A start here would store a third session,
                 // and the test expects exactly two.
                 QTest::mouseClick(shownNamed(window_, "practice-plan-close"), Qt::LeftButton);
             },
             20'000, 800},
            {"closed", [this] { return shownNamed(window_, "word-practice-plan-dialog") == nullptr; },
             [this] { finish({}); }, 10'000, 300},
        };
    }

  protected:
    // The keys are the contract with the test body, which looks them up by the same strings. A key
    // renamed on one side reads as an empty value on the other instead of failing to compile.
    QJsonObject result() const override {
        return {{"plan", QJsonArray::fromStringList(plan_)},
                {"hint", hint_},
                {"counter", counter_},
                {"review", QJsonArray::fromStringList(review_)},
                {"session", QJsonArray::fromStringList(session_)},
                {"history", QJsonArray::fromStringList(history_)},
                {"progress", progress_},
                {"outcome", outcome_},
                {"cataloguePlan", QJsonArray::fromStringList(cataloguePlan_)},
                {"tabs", tabs_}};
    }

  private:
    // Gives the tabs in the fixed order words, sounds, phrases, whatever their place on screen;
    // the test's table of expected tabs uses the same order. A hidden tab is left out, so a size
    // of 3 means that all are shown.
    QList<TrainingHistoryTabButton*> historyTabs() const {
        QList<TrainingHistoryTabButton*> out;
        for (const char* key :
             {"training-history-tab-words", "training-history-tab-sounds", "training-history-tab-phrases"})
            if (auto* tab = dynamic_cast<TrainingHistoryTabButton*>(shownNamed(window_, key))) out << tab;
        return out;
    }
    // Ready when the window has reached the width and the screen, all three tabs and at least one
    // session row are shown. Reading earlier could record positions from the old layout.
    bool historyTabsAt(int width) const {
        return wholeapp::wholeOnScreenAt(window_, width) && shownNamed(window_, "training-history-screen") &&
               historyTabs().size() == 3 && firstShownPrefixed(window_, "training-history-session-");
    }
    // What each tab shows and where it lies in the window, as the learner sees the row.
    void readTabs(const QString& width) {
        QJsonArray tabs;
        int sessions = 0;
        // Counts session rows apart from the tab's own number, so the test can compare the two.
        // The prefix is 25 characters long, so "training-history-session-7" leaves "7" and counts,
        // while a name whose rest is not a number converts to 0 and does not.
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("training-history-session-")) &&
                !w->objectName().endsWith("-preview") && !w->objectName().endsWith("-status") &&
                w->objectName().mid(25).toLongLong() > 0)
                ++sessions;
        for (TrainingHistoryTabButton* tab : historyTabs()) {
            const TrainingHistoryTabButton::Config& c = tab->config();
            // Mapped to window coordinates, because positions relative to each tab's parent could
            // not be compared with one another or with the window's edges.
            const QRect at(tab->mapTo(window_, QPoint()), tab->size());
            // A tab without a count stores JSON null, which the test tells from a count of 0 by
            // isDouble(). "fits" compares the given width with the size hint, so a tab squeezed
            // below what its content asks for shows up as false.
            tabs.append(QJsonObject{{"label", c.label},
                                    {"count", c.count ? QJsonValue(*c.count) : QJsonValue()},
                                    {"soon", c.soon},
                                    {"selected", c.selected},
                                    {"left", at.left()},
                                    {"right", at.right()},
                                    {"top", at.top()},
                                    {"fits", at.width() >= tab->sizeHint().width()},
                                    {"inWindow", window_->rect().contains(at)}});
        }
        // Filed under the width, so the reading at 390 does not replace the one at 1600.
        tabs_[width] = QJsonObject{{"tabs", tabs}, {"sessions", sessions}};
    }

    QStringList plan_, review_, session_, history_;
    // One entry per window width, "1600" and "390", each with its tabs and its number of session
    // rows.
    QJsonObject tabs_;
    QString hint_, counter_, progress_, outcome_;
    QStringList cataloguePlan_;
};

// A session of yesterday in the guest's database, finished with three words.
bool storeYesterday(const QString& dataHome) {
    const QString folder = QDir(dataHome).filePath("tarvello");
    // SQLite creates a missing database file but not a missing folder.
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    const std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    NewExerciseSession s;
    s.kind = "word_practice";
    s.l2Code = "en-US";
    s.l1Code = "de";
    // The same segment that storedSessions() queries, and the one for the "en-US" set in the
    // preferences. Under another segment the session would not turn up among those results.
    s.workspaceId = workspaceSegment("en-US");
    s.plannedCount = 3;
    // A full day back, so the session the driver starts sorts above this one. The attempts reuse
    // this time, and the end is set 95 seconds after it.
    s.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
    s.words = {"squirrel", "rural", "world"};
    const std::int64_t id = e2e::settledResult(library->startExerciseSession(s));
    for (const auto& [word, score] :
         std::vector<std::pair<std::string, int>>{{"squirrel", 92}, {"rural", 64}, {"world", 81}}) {
        NewExerciseAttempt a;
        a.sessionId = id;
        a.startedAt = s.startedAt;
        // The limit of 90 belongs to this made-up data: squirrel with 92 passes, rural with 64 and
        // world with 81 fail.
        a.status = score >= 90 ? "passed" : "failed";
        a.score = score;
        a.target = word;
        (void)e2e::settledResult(library->recordExerciseAttempt(a));
    }
    (void)e2e::settle(
        library->finalizeExerciseSession(3, id, ExerciseSessionStatus::completed, s.startedAt.addSecs(95)),
        10'000);
    (void)e2e::settle(library->close(), 10'000);
    // The library is closed first, then the shared databases are told to close, and the local
    // reference is dropped before the wait begins. The launched App opens this same file next, so
    // the function reports success only once the closing has settled.
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    return e2e::settle(closing, 60'000);
}

// "status|words" of the stored word-practice sessions, newest first.
QStringList storedSessions(const QString& dataRoot) {
    // Searches the whole data folder by file name and takes the first match, so it relies on there
    // being one database below `dataRoot`. With none the list is empty and the test's size check
    // fails.
    QString databasePath;
    QDirIterator it(dataRoot, {AppDatabase::fileName()}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) databasePath = it.next();
    if (databasePath.isEmpty()) return {};
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath));
    const std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    QStringList out;
    for (const ExerciseSessionRow& r : e2e::settledResult(
             library->queryExerciseSessions({"word_practice"}, 20, 0, workspaceSegment("en-US")))) {
        QStringList words;
        for (const std::string& w : r.words) words << QString::fromStdString(w);
        // Gives for example "completed|squirrel rural world": the bar parts the status from the
        // words, which keep their stored order.
        out << QStringLiteral("%1|%2").arg(QString::fromLatin1(storedText(r.status)), words.join(' '));
    }
    (void)e2e::settle(library->close(), 10'000);
    db.reset();
    // Waits for the connections to close before returning, as the test's temporary folder is
    // removed soon afterwards.
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// The parameter is the theme name, which goes into both the stored preferences and the launch
// environment.
class WordChoiceInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(WordChoiceInTheApp, PastedWordsArePlannedPractisedAndFoundInTheHistory) {
    const QString theme = QString::fromLatin1(GetParam());
    // Declared ahead of the launch and destroyed at the end of the test, so the X server outlives
    // the process that draws on it.
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-choice-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // The address refuses connections, so no model can be downloaded and the recognisers have to
    // be on disk already. The digests written here and the files from seedModels() both come from
    // modelBytes(), which is why they agree.
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        // The scope ends before the launch so that the file is flushed and closed by the time the
        // child reads it.
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    // Comes before the seeding below because it also creates the private folders, "home" and
    // "data" among them. It points the child at the manifest file just written.
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        // The driver's first step waits for the home screen, so onboarding is marked as done. Each
        // write is waited for, since the child is another process and sees only what has reached
        // the file.
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
        // A German learner of English: the common English words fill the automatic modes.
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    ASSERT_TRUE(storeYesterday(root.filePath("data")));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    // Must be the same path that launchSelf() gets below: the child writes there and the parent
    // reads it back.
    env.insert("E2E_RESULT", root.filePath("choice.json"));
    env.insert("E2E_THEME", theme);
    // The 240 seconds limit the silence between two step lines, not the whole run. They must stay
    // above the longest step limit, 90 seconds for "home", or a slow step would be stopped as
    // wedged before it could report itself.
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("choice.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    // The plan dialog opened on the coach over the common English words.
    const QString plan = l.result.value("plan").toVariant().toStringList().join('\n');
    for (const char* text : {"Coach", "Random", "Top errors", "My words"})
        EXPECT_TRUE(plan.contains(QLatin1String(text))) << plan.toStdString();
    EXPECT_EQ(
        l.result.value("hint").toString(),
        QStringLiteral("Recommended by spaced repetition from your repair history and current error list."));
    EXPECT_EQ(l.result.value("counter").toString(), QStringLiteral("3 / 100 words"));
    const QString review = l.result.value("review").toVariant().toStringList().join('\n');
    for (const char* text : {"1 duplicate word was removed", "1 numeric chunk was ignored",
                             "Punctuation was stripped", "weather", "thought"})
        EXPECT_TRUE(review.contains(QString::fromUtf8(text))) << review.toStdString();
    EXPECT_TRUE(review.contains(QString::fromUtf8("café"))) << review.toStdString();
    // The history: the session left just now above yesterday's.
    const QStringList history = l.result.value("history").toVariant().toStringList();
    // Stops the test here when rows are missing, because the next lines index into the list.
    ASSERT_GE(history.size(), 2) << history.join('|').toStdString();
    EXPECT_EQ(history[0], QString::fromUtf8("weather · thought · café"));
    EXPECT_EQ(history[1], QString::fromUtf8("squirrel · rural · world"));
    // Its tab row at both widths: "Words" selected with the count of the sessions listed, the
    // others with their "soon" pill and no count, left to right on one line, each whole in the window.
    for (const char* width : {"1600", "390"}) {
        const QJsonObject at = l.result.value("tabs").toObject().value(QLatin1String(width)).toObject();
        const QJsonArray tabs = at.value("tabs").toArray();
        ASSERT_EQ(tabs.size(), 3) << width << ": " << wholeapp::why(l);
        const struct {
            const char* label;
            bool counted, soon, selected;
        } expected[] = {
            {"Words", true, false, true}, {"Sounds", false, true, false}, {"Phrases", false, true, false}};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject tab = tabs.at(i).toObject();
            SCOPED_TRACE(std::string(width) + " " + expected[i].label);
            EXPECT_EQ(tab.value("label").toString(), QLatin1String(expected[i].label));
            // Holds only for a tab that recorded a number; null, for a tab without a count, is not
            // a double.
            EXPECT_EQ(tab.value("count").isDouble(), expected[i].counted);
            EXPECT_EQ(tab.value("soon").toBool(), expected[i].soon);
            EXPECT_EQ(tab.value("selected").toBool(), expected[i].selected);
            EXPECT_TRUE(tab.value("fits").toBool());
            EXPECT_TRUE(tab.value("inWindow").toBool());
            // Equal tops mean one line; a row that wrapped at 390 would give a later tab a larger
            // top.
            EXPECT_EQ(tab.value("top").toInt(), tabs.at(0).toObject().value("top").toInt());
            // QRect::right() is the last pixel inside, left + width - 1. A tab at 10 that is 100
            // wide ends at 109, so the next may start at 110: touching passes, overlapping does
            // not.
            if (i > 0) EXPECT_GT(tab.value("left").toInt(), tabs.at(i - 1).toObject().value("right").toInt());
        }
        // First the tab's number against the rows on show, then the rows against the two known
        // sessions, so a wrong count and a wrong list fail separately.
        EXPECT_EQ(tabs.at(0).toObject().value("count").toInt(), at.value("sessions").toInt());
        EXPECT_EQ(at.value("sessions").toInt(), 2) << width;
    }
    EXPECT_EQ(l.result.value("outcome").toString(), QStringLiteral("Stopped early"));
    EXPECT_EQ(l.result.value("progress").toString(), QStringLiteral("0 of 3 words"));
    EXPECT_EQ(l.result.value("cataloguePlan").toVariant().toStringList(),
              l.result.value("plan").toVariant().toStringList());
    // One for each shoot() call in the driver's steps, so adding or removing a picture there
    // changes this number.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 10) << wholeapp::why(l);
    // Read from the database after the child has ended, which shows that the sessions were stored
    // and not just displayed.
    const QStringList stored = storedSessions(root.filePath("data"));
    ASSERT_EQ(stored.size(), 2) << stored.join(' ').toStdString();
    EXPECT_EQ(stored[0], QString::fromUtf8("abandoned|weather thought café"));
    EXPECT_EQ(stored[1], QStringLiteral("completed|squirrel rural world"));
}

// Each theme is a full run with its own display, folders and database, so neither sees the other's
// sessions.
INSTANTIATE_TEST_SUITE_P(Themes, WordChoiceInTheApp, ::testing::Values("light", "dark"));

}  // namespace

// One program plays both parts: launchSelf() starts it again with "--host-run", and the driver
// made here works on the window of that second process.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<ChoiceDriver>(window); });
}
