// The frame of a practice page on real widgets: the leave guard over several pages, the
// confirmation dialog, the close button and Escape with the page's leave callbacks, the
// progress dots, the focus layout, the shell's navigation held while a page shows, and the
// last result that finishes the session into its debrief.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/home/nav_items.hpp"
#include "screens/home/tests/shell_fixture.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;

// The leave dialog on screen, if one is.
QWidget* leaveDialog() {
    // A dialog that still exists but is already hidden does not count, so this returns null as
    // soon as an answered dialog has closed, even if its deletion is pending.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "practice-leave-dialog" && w->isVisible()) return w;
    return nullptr;
}
// Counts the visible dialogs where leaveDialog() stops at the first, so that a second dialog
// opened by a second warning page would show up as 2.
int leaveDialogs() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "practice-leave-dialog" && w->isVisible()) ++n;
    return n;
}
// Returns void because the fatal ASSERT macros leave a function with a plain return. The click
// goes to the middle of the button, and the events it posts are run before returning, so callers
// can check the outcome next.
void answerLeaveDialog(bool leave) {
    QWidget* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    auto* button =
        dialog->findChild<QWidget*>(leave ? "practice-leave-dialog-confirm" : "practice-leave-dialog-stay");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCoreApplication::processEvents();
}

// Reads the configured text of the TvText widgets below w, hidden ones included; w itself is not
// looked at.
QStringList textsIn(const QWidget* w) {
    QStringList texts;
    for (QWidget* child : w->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(child)) texts << t->config().text;
    return texts;
}

// What a page's callbacks saw, in order ("finish:<page>", "leave:<page>").
struct LeaveLog {
    // The callbacks built by page() append here through a captured pointer to this log, so the log
    // has to stay in place for as long as a page may still call them.
    QStringList calls;
    PracticeSessionScaffold::Config page(const QString& name, bool hasWork, bool finished = false,
                                         bool finishOnClose = false) {
        PracticeSessionScaffold::Config c;
        c.eyebrow = "Link words together";
        c.title = "2 of 5";
        c.total = 5;
        // The index counts from zero: 1 goes with the title "2 of 5".
        c.current = 1;
        c.hasWork = hasWork;
        c.finished = finished;
        // Left unset unless asked for, because its mere presence changes the page: with it set,
        // closing finishes the session instead of asking, whatever hasWork says.
        if (finishOnClose) c.finishOnClose = [this, name] { calls << "finish:" + name; };
        c.onLeave = [this, name] { calls << "leave:" + name; };
        c.body = new QLabel("body");
        return c;
    }
};

class ScaffoldTest : public ::testing::Test {
  protected:
    // The suppression is one object shared by the whole process, so a count left by an earlier
    // test would break the checks for exactly 0 and 1.
    void SetUp() override { ShellNavSuppression::instance().reset(); }
    // A test that stops at a failed assertion can leave its dialog open, and the next test would
    // then find that one. Deleting a dialog takes it off the top-level list, so the search runs
    // again until it finds none.
    void TearDown() override {
        while (QWidget* d = leaveDialog()) delete d;
        // Deferred deletions normally wait for control to return to an event loop, which a test
        // body never does, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Without a learner the shell environment gets no library opener and no account; these tests
    // need just the navigator and the root.
    SessionWindow window{nullptr};
    LeaveLog log;

    // A page pushed on the window's navigator, shown.
    PracticeSessionScaffold* push(PracticeSessionScaffold::Config c) {
        auto* scaffold = new PracticeSessionScaffold(std::move(c), window.root);
        (void)window.nav->push(scaffold);
        // Being pushed is not enough: the leave guard knows a page only after it has registered,
        // which happens on showing. The wait gives up after spinUntil's default of 8 seconds.
        spinUntil([&] { return scaffold->isVisible() && scaffold->registered(); });
        return scaffold;
    }
};

// With no page registered the future comes back already finished with true. With two pages, one
// answer decides for both: confirming runs the leave callbacks from newest to oldest, declining
// runs neither. In "older warns only" the newer page has nothing to lose, so the single dialog
// comes from the older one, yet the newer page is still the first to leave.
TEST_F(ScaffoldTest, TheGuardAnswersAtOnceWithNothingRegisteredAndAsksOnlyTheNewestWarningPage) {
    ASSERT_EQ(SessionLeaveGuard::registeredCount(), 0u);
    QFuture<bool> free = SessionLeaveGuard::requestLeave();
    ASSERT_TRUE(free.isFinished());
    EXPECT_TRUE(free.result());

    const struct {
        const char* name;
        bool olderWarns, newerWarns, leave;
        QStringList calls;
        int dialogs;
    } cases[] = {
        {"newer warns, confirmed", false, true, true, {"leave:newer", "leave:older"}, 1},
        {"newer warns, declined", false, true, false, {}, 1},
        {"both warn: one dialog", true, true, true, {"leave:newer", "leave:older"}, 1},
        {"older warns only", true, false, true, {"leave:newer", "leave:older"}, 1},
        {"neither warns", false, false, true, {"leave:newer", "leave:older"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        auto* older = push(log.page("older", c.olderWarns));
        auto* newer = push(log.page("newer", c.newerWarns));
        ASSERT_EQ(SessionLeaveGuard::registeredCount(), 2u);
        QFuture<bool> asked = SessionLeaveGuard::requestLeave();
        // Lets a dialog appear before the count. The count is exact, so in "both warn" a dialog
        // for each page would fail with 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(leaveDialogs(), c.dialogs);
        if (c.dialogs) {
            // The request must stay pending while the question is open; a caller that acted on an
            // early result would navigate before the learner answered.
            EXPECT_FALSE(asked.isFinished());
            answerLeaveDialog(c.leave);
        }
        ASSERT_TRUE(spinUntil([&] { return asked.isFinished(); }));
        EXPECT_EQ(asked.result(), c.leave);
        EXPECT_EQ(log.calls, c.calls);
        // Popping alone may leave the pages alive for a while, so they are also deleted directly.
        // Their registrations end at once, and the next case can insist on exactly two.
        window.nav->popToRoot();
        delete newer;
        delete older;
        EXPECT_EQ(SessionLeaveGuard::registeredCount(), 0u);
    }
}

TEST_F(ScaffoldTest, APageGoneWhileTheDialogIsOpenIsSkipped) {
    // The older page has no work, so the open dialog belongs to the newer one. Deleting the older
    // page while the answer is pending must neither stop the request nor reach the deleted page:
    // the result is true and the log holds just "leave:newer".
    auto* older = push(log.page("older", false));
    push(log.page("newer", true));
    QFuture<bool> asked = SessionLeaveGuard::requestLeave();
    QCoreApplication::processEvents();
    delete older;
    answerLeaveDialog(true);
    ASSERT_TRUE(spinUntil([&] { return asked.isFinished(); }));
    EXPECT_TRUE(asked.result());
    EXPECT_EQ(log.calls, QStringList{"leave:newer"});
}

TEST_F(ScaffoldTest, TheDialogNamesTheLossAndItsTwoAnswers) {
    auto c = log.page("page", true);
    auto* scaffold = push(std::move(c));
    // Asks directly, without the guard, so this future carries the answer alone and no leave
    // callback is involved.
    QFuture<bool> confirmed = confirmLeavePracticeSession(scaffold);
    QCoreApplication::processEvents();
    QWidget* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList texts = textsIn(dialog);
    EXPECT_TRUE(texts.contains("Leave this session?")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Your progress in this session will be lost."));
    EXPECT_EQ(static_cast<TvDialogButton*>(dialog->findChild<QWidget*>("practice-leave-dialog-stay"))
                  ->config()
                  .label,
              "Keep practicing");
    EXPECT_EQ(static_cast<TvDialogButton*>(dialog->findChild<QWidget*>("practice-leave-dialog-confirm"))
                  ->config()
                  .label,
              "Leave");
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return confirmed.isFinished(); }));
    EXPECT_FALSE(confirmed.result()) << "dismissing counts as staying";

    // The first dialog has been dismissed by now, so the lookup by name finds this second one,
    // which shows the sentence passed in.
    QFuture<bool> kept =
        confirmLeavePracticeSession(scaffold, QString("The words you've already recorded are saved."));
    QCoreApplication::processEvents();
    texts = textsIn(leaveDialog());
    EXPECT_TRUE(texts.contains("The words you've already recorded are saved."));
    answerLeaveDialog(true);
    ASSERT_TRUE(spinUntil([&] { return kept.isFinished(); }));
    EXPECT_TRUE(kept.result());
}

// Every way out runs the page's leave callbacks; a page that finishes its session on leaving
// stays for its debrief.
TEST_F(ScaffoldTest, CloseAndEscapeLeaveThroughTheSameCallbacks) {
    // answer matters only where dialog is true. pagesAfter leaves out the root: 0 means the page
    // was popped, 1 that it stayed, either because the learner declined or because it waits for
    // its debrief. In "escape on the summary" finished outweighs both hasWork and finishOnClose:
    // no question, no "finish:p", just "leave:p" and the pop.
    const struct {
        const char* name;
        bool escape, hasWork, finished, finishOnClose;
        bool dialog, answer;
        QStringList calls;
        int pagesAfter;
    } cases[] = {
        {"close with work, stay", false, true, false, false, true, false, {}, 1},
        {"close with work, leave", false, true, false, false, true, true, {"leave:p"}, 0},
        {"escape with work, leave", true, true, false, false, true, true, {"leave:p"}, 0},
        {"escape with nothing to lose", true, false, false, false, false, false, {"leave:p"}, 0},
        {"escape on the summary", true, true, true, true, false, false, {"leave:p"}, 0},
        {"close on the last result", false, true, false, true, false, false, {"finish:p", "leave:p"}, 1},
        {"escape on the last result", true, true, false, true, false, false, {"finish:p", "leave:p"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        auto* scaffold = push(log.page("p", c.hasWork, c.finished, c.finishOnClose));
        // Three conditions have to meet: work to lose, a session not finished, and no finishing on
        // close. "close with work, stay" meets them; "close on the last result" has work but
        // finishes instead, so it does not warn.
        EXPECT_EQ(scaffold->warnsOnLeave(), c.hasWork && !c.finished && !c.finishOnClose);
        if (c.escape) {
            // Keyboard focus takes effect in the active window, so the window is activated before
            // the page asks for focus.
            window.activateWindow();
            scaffold->setFocus();
            QTest::keyClick(scaffold, Qt::Key_Escape);
        } else {
            QTest::mouseClick(scaffold->header()->closeButton(), Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(leaveDialog() != nullptr, c.dialog);
        if (c.dialog) answerLeaveDialog(c.answer);
        QCoreApplication::processEvents();
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_EQ(window.nav->pageCount(), c.pagesAfter);
        // Skipped for the declined case, where the page has not left and another Escape would
        // rightly ask again. The page pointer is still used here, so deferred deletions are
        // flushed only at the end of the case.
        if (!c.calls.isEmpty()) {
            // Pressed again while the page fades out or waits for its debrief.
            QTest::keyClick(scaffold, Qt::Key_Escape);
            EXPECT_EQ(log.calls, c.calls) << "left once";
            EXPECT_EQ(window.nav->pageCount(), c.pagesAfter) << "the page below stays";
        }
        // Removes the page in the cases where it stayed, so that the next case's page count starts
        // from 0.
        window.nav->popToRoot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ScaffoldTest, AShownPageHoldsTheShellsNavigationAndIsAsked) {
    EXPECT_EQ(ShellNavSuppression::instance().count(), 0);
    // Built but never shown, and without a parent, so the test deletes it itself. Construction
    // alone must not register a page, or one that is not on screen could be asked about leaving.
    auto* hidden = new PracticeSessionScaffold(log.page("hidden", true));
    EXPECT_FALSE(hidden->registered()) << "registered only once shown";
    delete hidden;
    auto* scaffold = push(log.page("p", true));
    EXPECT_EQ(ShellNavSuppression::instance().count(), 1);
    EXPECT_EQ(ShellNavSuppression::instance().lockingCount(), 0) << "the sidebar stays and asks the page";
    EXPECT_EQ(SessionLeaveGuard::registeredCount(), 1u);
    // Destroying a page that is still showing has to release both its hold on the navigation and
    // its registration, without a pop or a leave callback first.
    delete scaffold;
    EXPECT_EQ(ShellNavSuppression::instance().count(), 0);
    EXPECT_EQ(SessionLeaveGuard::registeredCount(), 0u);
}

// Dots need both a total above 1 and showProgress: {1, true} and {5, false} give none, {2, true}
// does.
TEST_F(ScaffoldTest, TheHeaderShowsDotsForMoreThanOneItemAndStepsAsideInTheFocusLayout) {
    const struct {
        int total;
        bool showProgress;
        bool dots;
    } dotCases[] = {{1, true, false}, {2, true, true}, {5, false, false}, {5, true, true}};
    for (const auto& c : dotCases) {
        auto config = log.page("p", false);
        config.total = c.total;
        // page() sets index 1, which would lie outside the one-item case.
        config.current = 0;
        config.showProgress = c.showProgress;
        PracticeSessionScaffold scaffold(std::move(config));
        EXPECT_EQ(scaffold.header()->dots() != nullptr, c.dots) << c.total << " items";
    }

    auto config = log.page("p", false);
    config.hidesHeaderInFocusLayout = true;
    // The key becomes the title widget's object name, which is how the lookup below finds it.
    config.titleKey = "boundary-progress";
    auto* scaffold = push(std::move(config));
    EXPECT_TRUE(scaffold->headerShown());
    auto* title = dynamic_cast<TvText*>(scaffold->findChild<QWidget*>("boundary-progress"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->config().text, "2 of 5");
    // A narrow portrait size brings the focus layout; going back to 1024 by 768 shows that the
    // header is hidden for that layout and returns with the wide one.
    window.resize(390, 844);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scaffold->headerShown()) << "no header, so no close button, in the focus layout";
    window.resize(1024, 768);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scaffold->headerShown());
}

// The view menu, the tolerance indicator and the microphone line need the learner's settings.
TEST_F(ScaffoldTest, TheHeadersSettingsControlsFollowTheFlagsAndTheStore) {
    testing::StoreAccount learner;
    const struct {
        const char* name;
        bool withStore, viewMenu;
        // Three states: unset follows the view menu, false hides the indicator even beside the
        // menu, and true shows it without the menu.
        std::optional<bool> tolerance;
        bool mic;
        bool menuShown, toleranceShown, micShown;
    } cases[] = {
        {"view menu brings the tolerance", true, true, std::nullopt, false, true, true, false},
        {"view menu without tolerance", true, true, false, false, true, false, false},
        {"tolerance alone, with the microphone", true, false, true, true, false, true, true},
        {"no store, no settings controls", false, true, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = log.page("p", false);
        // A null store outweighs the flags: the last case turns on all three and still expects
        // none of the controls.
        config.settings = c.withStore ? learner.store.get() : nullptr;
        config.showViewMenu = c.viewMenu;
        config.showTolerance = c.tolerance;
        config.showMicIndicator = c.mic;
        PracticeSessionScaffold scaffold(std::move(config));
        EXPECT_EQ(scaffold.findChild<QWidget*>("practice-view-menu") != nullptr, c.menuShown);
        EXPECT_EQ(scaffold.findChild<QWidget*>("practice-tolerance") != nullptr, c.toleranceShown);
        EXPECT_EQ(scaffold.findChild<QWidget*>("practice-mic-indicator") != nullptr, c.micShown);
        EXPECT_EQ(scaffold.header()->closeButton()->toolTip(), toolkitCloseText());
    }
}

// The last result's close finishes the session: the debrief shows and its Done closes the
// session page once.
class ScaffoldSessionTest : public ::testing::Test {
  protected:
    // Declared before the window because the window's environment points into the learner; members
    // are destroyed in reverse order, so the window goes first.
    SessionLearner learner;
    SessionWindow window{&learner};
    // These become null when the host or page is deleted, which lets the test wait for the end of
    // a run instead of holding a dangling pointer.
    QPointer<PracticeSessionHost> host;
    QPointer<PracticeSessionScaffold> scaffold;
    int takesCancelled = 0;

    // Starts a one-item session whose builder stores the host and page for the test. The returned
    // future settles with the outcome once the session page is done.
    QFuture<ExerciseOutcome> run() {
        return runPracticeSession(
            window.root, "stand_in",
            [this](QWidget* parent, PracticeSessionHost& h) -> QWidget* {
                host = &h;
                PracticeSessionScaffold::Config c;
                c.eyebrow = "Stand-in";
                c.title = "1 of 1";
                c.total = 1;
                c.hasWork = true;
                // Finishing goes through the real host, so closing the page leads to the debrief.
                // hasWork is set as well, to show that finishing takes the place of the warning.
                c.finishOnClose = [&h] { h.finish(); };
                c.onLeave = [this] { ++takesCancelled; };
                c.body = new QLabel("the last result");
                scaffold = new PracticeSessionScaffold(std::move(c), parent);
                return scaffold;
            },
            {"a"}, 1, "stand_in", nullptr, std::nullopt, ExerciseTier::word,
            LauncherWorkspace::fromSettings(nullptr));
    }
};

TEST_F(ScaffoldSessionTest, LeavingOnTheLastResultShowsTheDebriefWhoseDoneClosesThePageOnce) {
    // Both exits run on the same window and learner, so the second pass also shows that the first
    // left no page or dialog behind.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "close button");
        takesCancelled = 0;
        auto outcome = run();
        // The session id arrives asynchronously, so the attempt is recorded only after the host
        // has it and the page is visible.
        ASSERT_TRUE(
            spinUntil([&] { return host && host->sessionId() && scaffold && scaffold->isVisible(); }));
        host->recordAttempt(sessionAttempt("a", 95, true));
        if (escape)
            QTest::keyClick(scaffold, Qt::Key_Escape);
        else
            QTest::mouseClick(scaffold->header()->closeButton(), Qt::LeftButton);
        EXPECT_EQ(leaveDialog(), nullptr);
        EXPECT_EQ(takesCancelled, 1) << "the take is cancelled";
        EXPECT_TRUE(host && host->completed());
        // Waits for a visible debrief that has not finished, so the second pass cannot pick up the
        // first one's while it fades out. The loop below stops on the last page: with three pages
        // it advances from 0 and 1, leaving the last advance to act as Done.
        SessionDebriefFlow* flow = window.openDebrief();
        ASSERT_NE(flow, nullptr) << "the debrief shows";
        EXPECT_EQ(window.nav->pageCount(), 2) << "the debrief over the session page";
        while (flow->index() < flow->pageCount() - 1) flow->advance();
        ASSERT_EQ(flow->currentPage()->screen().primaryAction, DebriefAction::done);
        flow->advance();
        EXPECT_EQ(settled(outcome), ExerciseOutcome::completed);
        EXPECT_EQ(window.nav->pageCount(), 0);
        EXPECT_EQ(window.nav->currentWidget(), window.root);
        // The host can outlive the outcome for a moment. Waiting until it is gone keeps the next
        // pass from taking the old host for its own.
        spinUntil([&] { return !host; });
    }
    // Read back from the database, so the check covers what was stored: one row for each exit,
    // with neither left open nor written twice.
    const auto rows = learner.sessions();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) EXPECT_EQ(row.status, ExerciseSessionStatus::completed);
}

}  // namespace
}  // namespace tarvello::app
