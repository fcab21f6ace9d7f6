// The home dashboard in the running application under Xvfb, light and dark, over a real
// learner database seeded with twelve weeks of practice, four takes (three scored with slips) and 14
// of today's 15 minutes: the streak calendar with its tooltips (each take on a line of its own),
// the recent takes and the top errors; practice stored elsewhere crosses the daily goal and the
// celebration shows once; a take deleted from the dashboard is gone from History too; the narrow
// window stacks it all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include "engine/dao/error_entry_builders.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/errors/errors_screen.hpp"
#include "screens/home_dashboard/home_screen.hpp"
#include "services/activity/learner_activity.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

// Object names need not be unique, so hidden matches are passed over and the first visible one is
// returned. The search covers the descendants of `root`, not `root` itself, and a null root gives
// null, which lets callers chain lookups without a check in between.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Compares the window's own object name, which visibleNamed cannot do because findChildren leaves
// its root out. A dialog that is closed or hidden counts as absent, so the steps use a null result
// to tell that it has gone.
QWidget* topLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Takes shown under `root`, by their titles.
QStringList takeTitles(QWidget* root) {
    // The title is cut out of the accessible name: "Le petit prince, score 82" gives "Le petit
    // prince". The name prefix alone is too wide, since the delete button's name starts with it as
    // well; the ", score " part picks out the rows. Rows without a score are not listed, and a
    // null root gives an empty list.
    QStringList out;
    if (!root) return out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(QStringLiteral("history-capture-")) &&
            w->accessibleName().contains(QStringLiteral(", score ")))
            out << w->accessibleName().section(QStringLiteral(", score "), 0, 0);
    return out;
}

// A time `seconds` before now that stays inside today: the dashboard counts practice by the
// local date, and shortly after midnight there is less of today than the seeds' ages, so the
// ages shrink in proportion to fit and keep their order.
QDateTime earlierToday(qint64 seconds, const QDateTime& now = QDateTime::currentDateTime()) {
    constexpr qint64 kSpan = 3 * 3600;  // longer than every age asked for
    // Seconds elapsed since local midnight. At 01:00 this is 3600, so an age of 2400 s becomes
    // 2400 * 3600 / 10800 = 800 s, which is 00:46:40. From 03:00 on, ages are used unchanged.
    const qint64 today = now.date().startOfDay().secsTo(now);
    return now.addSecs(-(today >= kSpan ? seconds : seconds * today / kSpan));
}

// A practice event of today, stored the way a practice screen stores one.
LearnerActivity todaysPractice(int seconds, const QDateTime& at) {
    // The day is decided by `at` alone: seedDashboard also uses this for the past weeks. Spoken
    // time is set to four fifths of the practice, so 120 s give 96,000 ms.
    LearnerActivity a;
    a.activityKind = QStringLiteral("exercise");
    a.source = QStringLiteral("sound_drill");
    a.at = at;
    a.seconds = seconds;
    a.spokenMs = seconds * 800;
    a.items = 6;
    a.tier = ExerciseTier::sound;
    a.workspaceId = QStringLiteral("fr-fr");
    a.l2Code = QStringLiteral("fr-FR");
    return a;
}

// ---------------------------------------------------------------------------------------
// The launched side.

class HomeDashboardDriver : public wholeapp::StepDriver {
  public:
    // Each step pairs a condition with an action, and the action brings about what the next step's
    // condition looks for. The order therefore matters: moving or removing a step leaves the one
    // after it without its cause. The step names and screenshots are counted by the test below.
    explicit HomeDashboardDriver(QWidget* window) : StepDriver(window, QStringLiteral("dashboard")) {
        window_->resize(1280, 860);
        steps_ = {
            {"dashboard",
             [this] {
                 // Waits for a settled page, not just a visible one: data present and no load
                 // running. Four takes are seeded but the recent list shows three, so a size of 3
                 // means the list is full. The inProgress card matches a day still short of its
                 // goal.
                 HomeScreen* home = screen();
                 return home && home->data() && home->loadsInFlight() == 0 && shown("home-streak-calendar") &&
                        shown("home-top-errors") && takeTitles(shown("home-recent-timeline")).size() == 3 &&
                        shown("companion-card-inProgress");
             },
             [this] {
                 shoot("wide-1280");
                 // Hover today's calendar cell.
                 auto* grid = dynamic_cast<StreakCalendarGrid*>(shown("home-streak-calendar"));
                 // Without the grid no tooltip is raised, and the run then stops at the "tooltip"
                 // step, whose condition cannot come true.
                 if (!grid) return;
                 // Twelve weeks are 84 cells numbered from 0, so 83 is the last one, today.
                 const QPoint at = grid->cellRect(83).center();
                 // The help event is sent directly, so the tooltip does not depend on a real
                 // pointer resting over the cell. sendEvent delivers it before returning, which is
                 // why an event on the stack is enough.
                 QHelpEvent hover(QEvent::ToolTip, at, grid->mapToGlobal(at));
                 QCoreApplication::sendEvent(grid, &hover);
             },
             120'000, 1500},
            // Each of today's takes on a line of its own, the two 19 s apart too.
            {"tooltip",
             [] {
                 // Tooltips belong to the application and not to a widget, so the text is read
                 // from QToolTip. The two titles checked are the takes seeded 19 s apart, the pair
                 // most easily merged into one line.
                 const QString text = QToolTip::text();
                 return QToolTip::isVisible() && text.contains(QStringLiteral(" sessions")) &&
                        text.contains(QStringLiteral(" - Le petit prince")) &&
                        text.contains(QStringLiteral(" - Encore une fois"));
             },
             [this] {
                 shoot("calendar-tooltip-1280");
                 // Hidden only after the screenshot, and before the next one, so that it does not
                 // cover the celebration.
                 QToolTip::hideText();
                 // Returns before anything is stored; the next step's condition is what waits for
                 // the outcome.
                 storeMorePractice();
             }},
            // Another screen's practice crosses the daily goal: the celebration shows.
            {"goal", [] { return topLevelNamed(QStringLiteral("daily-goal-dialog")) != nullptr; },
             [this] {
                 shoot("goal-1280");
                 if (QWidget* dialog = topLevelNamed(QStringLiteral("daily-goal-dialog")))
                     if (QWidget* close = visibleNamed(dialog, QStringLiteral("daily-goal-dialog-close")))
                         QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
             },
             30'000, 1200},
            {"goal-closed",
             [this] {
                 // Both the window and the action plan's own flag must be clear, so the deletion
                 // does not start while the plan still regards its celebration as open.
                 return !topLevelNamed(QStringLiteral("daily-goal-dialog")) && screen() &&
                        screen()->actionPlan() && !screen()->actionPlan()->celebrationOpen();
             },
             [this] {
                 QWidget* list = shown("home-recent-timeline");
                 QWidget* remove =
                     list ? visibleNamed(list, QStringLiteral("history-capture-delete")) : nullptr;
                 if (auto* scroll = qobject_cast<QScrollArea*>(shown("home-dashboard-scroll"));
                     scroll && remove)
                     scroll->ensureWidgetVisible(remove);
                 // Climbs from the delete button to the nearest ancestor that carries a score,
                 // which is the row of the take about to be deleted.
                 for (QWidget* row = remove; row; row = row->parentWidget())
                     if (row->accessibleName().contains(QStringLiteral(", score "))) {
                         // Noted before the click, because the row no longer exists to be read
                         // once the take is deleted.
                         deleted_ = row->accessibleName().section(QStringLiteral(", score "), 0, 0);
                         break;
                     }
                 if (remove) QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
             }},
            {"delete-dialog",
             [] { return topLevelNamed(QStringLiteral("history-delete-dialog")) != nullptr; },
             [this] {
                 shoot("delete-dialog-1280");
                 if (QWidget* dialog = topLevelNamed(QStringLiteral("history-delete-dialog")))
                     if (QWidget* yes = visibleNamed(dialog, QStringLiteral("history-delete-confirm")))
                         QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
             }},
            // The reload after the deletion shows no second celebration.
            {"deleted",
             [this] {
                 HomeScreen* home = screen();
                 // The count is 3 again after the deletion because the fourth seeded take moves up
                 // into the list; the missing title is what proves the change. The day stays over
                 // its goal whichever take went: 935 s less at most 30 s is 905 s, still above 900
                 // s.
                 const QStringList recent = takeTitles(shown("home-recent-timeline"));
                 return home && home->loadsInFlight() == 0 && recent.size() == 3 &&
                        !recent.contains(deleted_) && !topLevelNamed(QStringLiteral("daily-goal-dialog")) &&
                        home->actionPlan()->celebrations() == 1;
             },
             [this] {
                 shoot("deleted-1280");
                 click("nav-history");
             },
             30'000, 1500},
            {"history",
             [this] {
                 // History lists the takes left, 4 - 1 = 3. The check for a non-empty title
                 // matters: if no row had been found, an empty `deleted_` would never be among the
                 // titles and the last test would pass without proving anything.
                 const QStringList titles = takeTitles(shown("history-screen"));
                 return titles.size() == 3 && !deleted_.isEmpty() && !titles.contains(deleted_);
             },
             [this] {
                 shoot("history-1280");
                 click("nav-home");
             },
             30'000, 900},
            // A top word opens the errors view on its words tab.
            {"top-word", [this] { return screen() && screen()->data() && shown("home-top-words-row-1"); },
             [this] { click("home-top-words-row-1"); }, 30'000, 900},
            {"errors-words",
             [this] {
                 // The screen being visible is not enough; the tab it actually shows must be the
                 // words tab, since that is what the tapped row should lead to.
                 auto* errors = dynamic_cast<ErrorsScreen*>(shown("errors-screen"));
                 return errors && errors->effectiveTab() == ErrorsTab::words;
             },
             [this] {
                 shoot("errors-words-1280");
                 click("nav-home");
             },
             30'000, 1200},
            {"home-again", [this] { return screen() && screen()->data() && shown("home-streak-calendar"); },
             [this] { window_->resize(420, 860); }, 30'000, 900},
            {"narrow",
             [this] {
                 HomeScreen* home = screen();
                 // The window is asked for 420 and up to 430 is accepted. The page's own layout
                 // flag is tested too, because the window can have its new width before the page
                 // has rearranged itself.
                 if (window_->width() > 430 || !home || home->wideLayout()) return false;
                 // Any companion card will do here. The first step could name the inProgress one,
                 // but by now the day's goal has been crossed and the card may be in another
                 // state.
                 for (QWidget* w : home->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith(QStringLiteral("companion-card-")))
                         return true;
                 return false;
             },
             [this] {
                 shoot("narrow-420");
                 // Scrolling is the last act of this step and the picture is taken in the next,
                 // whose condition is always true, so the page can repaint in between.
                 if (auto* scroll = qobject_cast<QScrollArea*>(shown("home-dashboard-scroll")))
                     if (QWidget* calendar = shown("home-streak-panel"))
                         scroll->ensureWidgetVisible(calendar);
             },
             20'000, 1200},
            {"narrow-scrolled", [] { return true; },
             [this] {
                 shoot("narrow-calendar-420");
                 finish({});
             }},
        };
    }

  protected:
    // The test asserts on `deleted`. The load count and today's minutes are extra facts for
    // reading a run, and are left out when the home screen is not visible or has no data.
    QJsonObject result() const override {
        QJsonObject out{{"deleted", deleted_}};
        if (HomeScreen* home = screen()) {
            out.insert("loads", home->loadsStarted());
            if (home->data())
                out.insert("minutesToday", minutesPracticedToday(home->data()->dashboard.activityByDay));
        }
        return out;
    }

  private:
    // Title of the take removed in the "goal-closed" step; empty until then. The "deleted" and
    // "history" steps compare against it.
    QString deleted_;
    // Null whenever another page covers the home destination, since `shown` returns visible
    // widgets only. Callers must check it before use.
    HomeScreen* screen() const { return dynamic_cast<HomeScreen*>(shown("home-screen")); }
    QWidget* shown(const char* name) const { return visibleNamed(window_, QString::fromLatin1(name)); }
    // Does nothing when the widget is not visible. The miss shows up as the next step's condition
    // staying false.
    void click(const char* name) {
        if (QWidget* w = shown(name)) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Two more minutes of today's practice into the learner's database, as another device's
    // sync would store them, then the App back in the foreground.
    void storeMorePractice() {
        // Must name the same file that seedDashboard filled: the `tarvello` folder under the data
        // directory, here taken from the environment the test launched the App with.
        const QString file = QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tarvello"))
                                 .filePath(AppDatabase::fileName());
        QObject* app = QCoreApplication::instance();
        // Builds a failure handler for one stage. The stage name in the log tells whether opening
        // the database, opening the library or the insert went wrong; on the screen all three look
        // alike, as a celebration that does not come.
        const auto failed = [](const char* stage) {
            return [stage](const std::exception& e) {
                CaptureLog::instance().log(QStringLiteral("e2e.practice.failed"),
                                           {{"stage", stage}, {"error", QString::fromUtf8(e.what())}});
            };
        };
        // Three asynchronous stages, each started from the success handler of the one before and
        // each with its own failure handler. The handlers capture `db` and `library` by value, so
        // the shared pointers keep both alive until the insert has finished. None of them captures
        // the driver.
        onFailedOn(
            thenOn(AppDatabase::openAt(file), app,
                   [app, failed](std::shared_ptr<AppDatabase> db) {
                       onFailedOn(
                           thenOn(ErrorLibrary::openOn(db, {}), app,
                                  [app, db, failed](std::shared_ptr<ErrorLibrary> library) {
                                      // Seeded practice comes to 815 s; 120 s more make 935 s,
                                      // past the 900 s of the 15-minute goal.
                                      const LearnerActivity more = todaysPractice(120, earlierToday(30));
                                      onFailedOn(
                                          thenOn(library->insertUsageEvent("practice_activity", more.at,
                                                                           "e2e", more.toUsagePayload()),
                                                 app,
                                                 [library, db] {
                                                     // Runs only after the insert has succeeded. The
                                                     // foreground signal has to come after the row is
                                                     // stored, or the dashboard would reload without the
                                                     // new minutes.
                                                     CaptureLog::instance().log(
                                                         QStringLiteral("e2e.practice.stored"), {});
                                                     (void)library->close();
                                                     // The App lives in its own library with its own
                                                     // notifiers: the driver reaches it the way the desktop
                                                     // does, by a return to the foreground.
                                                     emit qApp->applicationStateChanged(
                                                         Qt::ApplicationActive);
                                                 }),
                                          app, failed("insert"));
                                  }),
                           app, failed("library"));
                   }),
            app, failed("database"));
    }
};

// ---------------------------------------------------------------------------------------
// The test side.

// The guest's French database: practice every other day for twelve weeks, 14 minutes today,
// three scored takes with slips on /ʁ/ and /y/.
bool seedDashboard(const QString& dataHome) {
    // Runs in the test process before the App is launched, and waits for each result in turn. It
    // returns false when the database does not open, an insert fails or the closing does not
    // settle.
    const QString folder = QDir(dataHome).filePath("tarvello");
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    // Read once and passed to every helper, so all ages count from the same instant and the gaps
    // between takes are exact.
    const QDateTime now = QDateTime::currentDateTime();
    // Gathered with `&=`, which does not cut short: after a failed insert the rest still run and
    // the database is still closed in order.
    bool ok = true;
    // Days 2, 4 ... 82 back, 41 in all, each within the calendar's 84 cells. The length varies
    // from 5 to 9 minutes, for instance 300 + 60 * 2 = 420 s on day 2, so no past day reaches the
    // 15-minute goal.
    for (int d = 2; d < 84; d += 2) {
        const LearnerActivity day = todaysPractice(300 + 60 * (d % 5), now.addDays(-d));
        ok &= e2e::settledResult(
            library->insertUsageEvent("practice_activity", day.at, "e2e", day.toUsagePayload()).then([] {
                return true;
            }));
    }
    // With today's two takes (a minute) this is 14 of 15 minutes.
    const LearnerActivity today = todaysPractice(13 * 60 - 30, earlierToday(1800, now));
    ok &= e2e::settledResult(
        library->insertUsageEvent("practice_activity", today.at, "e2e", today.toUsagePayload()).then([] {
            return true;
        }));
    // One row per take with the word that slipped, the sounds heard and the sounds expected. A
    // negative `minutesAgo` is only a flag; its size is not used.
    struct Seed {
        const char* title;
        int minutesAgo;  // negative: yesterday
        int score;
        const char* word;
        const char* heard;
        const char* expected;
    } seeds[] = {{"Le petit prince", 40, 82, "rouge", "ʀuʒ", "ʁuʒ"},
                 {"Au marché", 120, 74, "rue", "ʀu", "ʁy"},
                 {"Bonjour Paris", -1, 68, "tu", "tu", "ty"}};
    for (const Seed& s : seeds) {
        Capture take;
        take.title = s.title;
        // Yesterday's take is set at local noon, well away from either midnight, so it stays on
        // that date. Today's ages go through earlierToday, 40 minutes being 2400 s. Both are
        // worked out in local time and only then turned into UTC.
        take.startedAt = (s.minutesAgo < 0 ? QDateTime(now.date().addDays(-1), QTime(12, 0))
                                           : earlierToday(60 * s.minutesAgo, now))
                             .toUTC();
        take.durationS = 30;
        take.score = s.score;
        take.transcriptJson = "{}";
        take.workspaceId = "fr-fr";
        take.l1Code = "en";
        take.l2Code = "fr-FR";
        const tarvello::engine::AccentMarker marker{0, s.word, s.heard, s.expected, 1};
        PersistedCaptureContext context{.workspaceId = "fr-fr", .l1Code = "en", .l2Code = "fr-FR"};
        // The entry has to refer to its take, whose id exists only once the take is stored, so the
        // entries are built in a callback that receives the id.
        ok &= e2e::settledResult(
            library
                ->addCaptureWithEntries(take,
                                        [=](std::int64_t id) {
                                            return std::vector<ErrorEntry>{
                                                accentMarkerToEntry(marker, take.startedAt, id, context)};
                                        })
                .then([](const Capture&) { return true; }));
    }
    // A second try of the first text 19 s after it, in the same quarter hour: its own line in
    // the day's tooltip. Five seconds keep today at 14 minutes.
    {
        Capture again;
        again.title = "Encore une fois";
        // 2400 - 19 = 2381 s ago, hence 19 s after "Le petit prince". Shortly after midnight the
        // gap shrinks along with the ages.
        again.startedAt = earlierToday(60 * 40 - 19, now).toUTC();
        again.durationS = 5;
        again.score = 70;
        again.transcriptJson = "{}";
        again.workspaceId = "fr-fr";
        again.l1Code = "en";
        again.l2Code = "fr-FR";
        // Stored with no entries, so this take adds to the day and the lists but not to the top
        // errors.
        ok &= e2e::settledResult(
            library->addCaptureWithEntries(again, [](std::int64_t) { return std::vector<ErrorEntry>{}; })
                .then([](const Capture&) { return true; }));
    }
    // Closing follows a fixed order: the library first, then its pointer, then the shared
    // databases. The last `db` reference is dropped before the wait, so this function holds
    // nothing open while the closing settles.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    // The wait comes first in the condition so that it happens even when an insert has failed.
    return e2e::settle(closing, 60'000) && ok;
}

// The parameter is the theme name, written into the App's preferences as it stands.
class HomeDashboardInTheApp : public ::testing::TestWithParam<const char*> {};

// Prepares a private display, folder, models, preferences and database, then launches the App and
// judges it by its exit code and the result file the driver wrote. Everything must be seeded
// before the launch, and an ASSERT ends the test at the first preparation that fails.
TEST_P(HomeDashboardInTheApp, TheDashboardShowsTheHistoryCelebratesOnceAndDeletesATakeEverywhere) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-dashboard-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        // The inner block closes the file, which flushes it to disk before the App is started.
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    // A run that would cross midnight sees today's practice become yesterday's: start it on
    // the new day instead.
    const qint64 untilMidnight =
        QDateTime::currentDateTime().secsTo(QDate::currentDate().addDays(1).startOfDay());
    // At 23:57 there are 180 s left, so the test sleeps 182 s and goes on just after midnight.
    // This has to come before seedDashboard, which dates its rows from the current time.
    if (untilMidnight < 300) QThread::sleep(static_cast<unsigned long>(untilMidnight + 2));
    ASSERT_TRUE(seedDashboard(root.filePath("data")));

    // With the variable unset, the pictures go under the temporary folder and are removed with it
    // at the end of the test.
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("dashboard.json"));
    env.insert("E2E_THEME", theme);
    // The result path is the same one given in E2E_RESULT; the two must match, or the driver's
    // report would not be found.
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("dashboard.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    // A missing key also reads as an empty string, so this check alone does not prove that the run
    // got to its end; the step count below does.
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // The driver's 12 steps and its 9 `shoot` calls, as three steps take no picture: goal-closed,
    // top-word and home-again. Adding or removing either means changing these numbers.
    EXPECT_EQ(l.result.value("steps").toArray().size(), 12) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 9) << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("deleted").toString().isEmpty()) << wholeapp::why(l);
}

// Two separate runs, each with its own display, folder and freshly seeded database, so the take
// deleted in one is still there in the other.
INSTANTIATE_TEST_SUITE_P(Themes, HomeDashboardInTheApp, ::testing::Values("light", "dark"));

}  // namespace

// The same program serves both sides: it runs the tests, and launched again by launchSelf it runs
// the App. The factory makes a driver for the App's window.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<HomeDashboardDriver>(window);
    });
}
