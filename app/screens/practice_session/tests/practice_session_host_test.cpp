// The practice session host and runner over a real learner database in a shell navigator:
// the outcomes the runner answers, the rows the books leave, the activity reported, the
// rewards granted once, and the attempts of a row that opens late.
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/scoring/feedback_profile.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "services/activity/activity_hub.hpp"
#include "testsupport/wait/rest_wait.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;

// The stand-in screen: hands its host out so the test can report as a screen would.
struct HostProbe {
    // Points at the host built last, because the builder overwrites it each time it runs. It turns
    // null when that host is deleted, which lets a test wait for a host to go as well as for a new
    // one to come.
    QPointer<PracticeSessionHost> host;
    PracticeSessionHost::Builder builder() {
        // Captures the probe by address, so the builder may only run while the probe lives.
        return [this](QWidget* parent, PracticeSessionHost& h) {
            host = &h;
            auto* screen = new QWidget(parent);
            screen->setObjectName("stand-in-screen");
            return screen;
        };
    }
};

// Every activity reported while it lives.
struct ActivityRecorder {
    // Declared before the connection, so the list exists by the time the slot can fire.
    std::vector<LearnerActivity> seen;
    // The slot holds this recorder's address; a copy would go on filling the original's list.
    QMetaObject::Connection connection =
        QObject::connect(&ActivityHub::stream(), &ActivityHub::reported,
                         [this](const LearnerActivity& a) { seen.push_back(a); });
    // The hub's stream outlives the recorder, and a report after this point would otherwise write
    // into a destroyed vector.
    ~ActivityRecorder() { QObject::disconnect(connection); }
};

// The learner comes before the window, which takes its address: members are destroyed in reverse
// order, so the window goes first.
class PracticeSessions : public ::testing::Test {
  protected:
    SessionLearner learner;
    SessionWindow window{&learner};
    HostProbe probe;

    // Starts a session of three items through the runner. The future stays open through the round,
    // its debrief and further tries, and answers once for the whole run.
    QFuture<ExerciseOutcome> run() {
        return runPracticeSession(window.root, "stand_in", probe.builder(), {"a", "b", "c"}, 3, "stand_in",
                                  nullptr, std::nullopt, ExerciseTier::word,
                                  LauncherWorkspace::fromSettings(nullptr));
    }
    // Waits for two things that arrive separately: the builder handing over the host, and the
    // database giving the session row its id. The second matters to tests that want attempts
    // recorded against an open row.
    bool hostOpen() {
        return spinUntil([this] { return probe.host && probe.host->sessionId().has_value(); });
    }
    SessionDebriefFlow* debrief() { return window.openDebrief(); }
    // Through every page to the last, then its primary or secondary action.
    void closeDebrief(bool secondary = false) {
        SessionDebriefFlow* flow = debrief();
        // A failed ASSERT leaves this helper only, not the test that called it; the calling test
        // goes on, already marked as failed.
        ASSERT_NE(flow, nullptr);
        while (flow->index() < flow->pageCount() - 1) flow->advance();
        // On the last page advance() runs the primary action, which is "try again" after a rough
        // round. The secondary path dereferences an optional, so it needs a last page that offers
        // one.
        if (secondary)
            flow->finish(*flow->currentPage()->screen().secondaryAction);
        else
            flow->advance();
    }
    // Three counted misses, averaging 40, which make "try again" the primary action of the last
    // page.
    void answerRough() {
        probe.host->recordAttempt(sessionAttempt("a", 40, false));
        probe.host->recordAttempt(sessionAttempt("b", 50, false));
        probe.host->recordAttempt(sessionAttempt("c", 30, false));
    }
};

TEST_F(PracticeSessions, LeavingTheRoundUnfinishedIsAbandonedWithoutRewards) {
    auto outcome = run();
    ASSERT_TRUE(hostOpen());
    probe.host->recordAttempt(sessionAttempt("a", 90, true));
    window.nav->pop();
    EXPECT_EQ(settled(outcome), ExerciseOutcome::abandoned);
    // The outcome can arrive before the database worker has closed the row, so the status is
    // waited for instead of read once.
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = learner.sessions();
        return rows.size() == 1 && rows[0].status == ExerciseSessionStatus::abandoned;
    }));
    // Counts the attempts recorded, not the three items the session was started with.
    EXPECT_EQ(learner.sessions()[0].doneCount, 1);
    EXPECT_TRUE(learner.ledger().empty());
}

TEST_F(PracticeSessions, FinishingAndDoneCompletesOneRowWithEveryAttemptAndItsRewardsOnce) {
    auto outcome = run();
    ASSERT_TRUE(hostOpen());
    probe.host->recordAttempt(sessionAttempt("a", 95, true));
    probe.host->recordAttempt(sessionAttempt("b", 92, true));
    // No score, not passed, not credited, 700 ms of speech. The two attempts before it use the
    // helper's default of 1500 ms, so the tally comes to 3700.
    probe.host->recordAttempt(sessionAttempt("c", std::nullopt, false, false, 700));
    EXPECT_EQ(probe.host->tally().spokenMs(), 1500 + 1500 + 700)
        << "the uncounted attempt's speech counts too";
    probe.host->finish();
    // The second call must change nothing: the checks below still find one row and one completion
    // reward.
    probe.host->finish();
    closeDebrief();
    EXPECT_EQ(settled(outcome), ExerciseOutcome::completed);
    const auto rows = learner.sessions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(rows[0].doneCount, 3);
    const auto attempts = learner.attempts(rows[0].id);
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[2].status, "insufficient") << "an uncounted attempt";
    const auto ledger = learner.ledger();
    EXPECT_FALSE(ledger.empty());
    // Counts lines by reason because one session can be granted several rewards; the size of the
    // ledger would not show whether the completion was paid twice.
    const auto completedLines = std::count_if(ledger.begin(), ledger.end(),
                                              [](const auto& l) { return l.reason == "session_completed"; });
    EXPECT_EQ(completedLines, 1);
}

TEST_F(PracticeSessions, TryAgainRunsASecondSessionWhoseAbandonmentDecides) {
    auto outcome = run();
    ASSERT_TRUE(hostOpen());
    answerRough();
    probe.host->finish();
    SessionDebriefFlow* flow = debrief();
    ASSERT_NE(flow, nullptr);
    while (flow->index() < flow->pageCount() - 1) flow->advance();
    ASSERT_EQ(flow->currentPage()->screen().primaryAction, DebriefAction::tryAgain);
    // Remembers the finished host, so the wait below can tell the retry's host from it. Testing
    // probe.host for null first covers the moment when the old host is gone and the new one is not
    // yet built.
    QPointer<PracticeSessionHost> first = probe.host;
    flow->advance();
    ASSERT_TRUE(spinUntil([&] { return probe.host && probe.host != first && probe.host->sessionId(); }));
    window.nav->pop();
    // The first round was completed, yet the run answers with how the second one ended.
    EXPECT_EQ(settled(outcome), ExerciseOutcome::abandoned);
    // Sessions are listed newest first: index 0 is the retry, index 1 the finished first round.
    ASSERT_TRUE(spinUntil([&] { return learner.sessions().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return learner.sessions()[0].status == ExerciseSessionStatus::abandoned; }));
    EXPECT_EQ(learner.sessions()[1].status, ExerciseSessionStatus::completed);
}

TEST_F(PracticeSessions, TwoFinishedRoundsLeaveTwoStoredSessions) {
    auto outcome = run();
    ASSERT_TRUE(hostOpen());
    answerRough();
    probe.host->finish();
    QPointer<PracticeSessionHost> first = probe.host;
    closeDebrief();  // try again
    ASSERT_TRUE(spinUntil([&] { return probe.host && probe.host != first && probe.host->sessionId(); }));
    // One attempt in the retry against three in the first round, so the done counts below tell the
    // two rows apart.
    probe.host->recordAttempt(sessionAttempt("a", 95, true));
    probe.host->complete();
    probe.host->finish();
    // After a single 95 the primary action ends the run instead of starting a third round, so the
    // outcome settles.
    closeDebrief();
    EXPECT_EQ(settled(outcome), ExerciseOutcome::completed);
    const auto rows = learner.sessions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(rows[1].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(rows[0].doneCount, 1);
    EXPECT_EQ(rows[1].doneCount, 3);
}

TEST_F(PracticeSessions, TheRunnerNeedsAShownContext) {
    // Never shown and outside any navigator, so the runner has nowhere to put a session and
    // answers without opening one.
    QWidget stray;
    EXPECT_EQ(settled(runPracticeSession(&stray, "stand_in", probe.builder(), {}, 1, "stand_in", nullptr,
                                         std::nullopt, ExerciseTier::word,
                                         LauncherWorkspace::fromSettings(nullptr))),
              ExerciseOutcome::unavailable);
    // Without a learner the helpers fall back to fixed defaults: 15 minutes a day, and the
    // balanced tolerance for the language.
    EXPECT_EQ(practiceDailyTargetMinutes(nullptr), 15);
    EXPECT_EQ(
        practiceFeedbackThreshold(nullptr, "fr-FR"),
        FeedbackDisplayProfile::forLanguage("fr-FR", FeedbackTolerance::balanced).thresholds.wordNearScore);
}

// A host pushed by the test itself, on a clock the test moves.
class SessionBooks : public PracticeSessions {
  protected:
    // The hosts read the clock while they close: they go before it does.
    void TearDown() override {
        // The clock belongs to this derived fixture and so is destroyed before the base's window,
        // which still owns the pushed hosts. Popping them here and waiting for rest lets them
        // finish closing while the clock exists.
        window.nav->popToRoot();
        test_wait::waitForRest();
    }
    FakeClock clock;
    // Keeps the database worker busy for `ms`: what is asked of it meanwhile waits.
    QFuture<int> holdWorkerBusy(int ms) {
        // The sleep runs as a job on the database worker, so an opening or a write asked for later
        // queues behind it. Tests settle the returned future to know the worker is free again.
        return learner.database()->run<int>([ms](Connection&) {
            QThread::msleep(static_cast<unsigned long>(ms));
            return 0;
        });
    }
    // Pushes a host without the runner, so no outcome is answered and the test decides when the
    // host goes. The navigator owns the page; use probe.host where the host may already be
    // deleted.
    PracticeSessionHost* push(std::function<void()> onComplete = {}) {
        PracticeSessionHost::Config c;
        c.sessionKind = c.activitySource = "stand_in";
        c.tier = ExerciseTier::word;
        c.workspace = LauncherWorkspace::fromSettings(nullptr);
        c.itemCount = 2;
        c.onComplete = std::move(onComplete);
        c.offersRetry = true;
        c.builder = probe.builder();
        // The host gets the addresses of the account and the clock, so both must outlive it.
        c.services = {learner.opener(), &learner.account, &clock};
        auto* host = new PracticeSessionHost(std::move(c));
        (void)window.nav->push(new RoutedShellFrame(window.nav->env(), NavItem::drills, host, window.nav));
        return host;
    }
};

TEST_F(SessionBooks, ASessionReportsItsActivityOnlyAfterASecondWithSomethingCredited) {
    struct Case {
        const char* what;
        int elapsedMs;
        bool credited;
        bool reported;
        bool storedTake = false;  // the attempt's take is a capture, which counts it itself
    };
    // The cases run one after another on the same learner, so the ledger read after the loop holds
    // the rewards of all four.
    for (const Case& c :
         {Case{"within its first second", 900, true, false},
          Case{"with nothing credited", 5000, false, false}, Case{"a counted run", 5000, true, true},
          Case{"a run whose take is stored", 5000, true, true, true}}) {
        // Made per case, so each starts with an empty list.
        ActivityRecorder activity;
        int completions = 0;
        push([&completions] { ++completions; });
        ASSERT_TRUE(hostOpen()) << c.what;
        PracticeAttempt attempt = sessionAttempt("a", 80, true, c.credited, 2500);
        // The capture id in the payload is what marks the take as stored; it later shows up as
        // savedTakes = 1.
        if (c.storedTake) attempt.payload["capture_id"] = 41;
        probe.host->recordAttempt(attempt);
        // Moved between the attempt and the completion, so this is the length the session
        // measures: 900 ms falls short of a second, 5000 ms is reported as 5 seconds.
        clock.advance(c.elapsedMs);
        probe.host->complete();
        // Finishing after complete(), and then once more, must neither call onComplete again nor
        // open a second debrief.
        probe.host->finish();
        probe.host->finish();
        SessionDebriefFlow* flow = debrief();
        ASSERT_NE(flow, nullptr) << c.what;
        EXPECT_EQ(completions, 1) << c.what;
        // Two pages are the root and the one on top of it.
        EXPECT_EQ(window.nav->pageCount(), 2) << c.what << ": one debrief";
        EXPECT_EQ(activity.seen.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            EXPECT_EQ(activity.seen[0].activityKind, "exercise");
            EXPECT_EQ(activity.seen[0].seconds, 5);
            EXPECT_EQ(activity.seen[0].spokenMs, 2500);
            EXPECT_EQ(activity.seen[0].items, 1);
            EXPECT_EQ(activity.seen[0].averageScore, 80);
            EXPECT_TRUE(activity.seen[0].completed);
            EXPECT_EQ(activity.seen[0].savedTakes, c.storedTake ? 1 : 0) << c.what;
            EXPECT_EQ(activity.seen[0].toUsagePayload().contains("saved_takes"), c.storedTake) << c.what;
        }
        if (!c.credited) {
            EXPECT_EQ(flow->currentPage()->screen().kind, DebriefScreenKind::verdict);
        }
        // Back to the root before the next case, whose page count of 2 assumes it starts there.
        window.nav->popToRoot();
        test_wait::waitForRest();
    }
    const auto ledger = learner.ledger();
    // Three of the four cases credit an attempt. The 900 ms one is among them: too short to be
    // reported as activity, it still earns its completion reward.
    EXPECT_EQ(std::count_if(ledger.begin(), ledger.end(),
                            [](const auto& l) { return l.reason == "session_completed"; }),
              3)
        << "the session with nothing credited is granted nothing";
}

// The mended fault: attempts that arrive while the row is still opening are kept and written.
TEST_F(SessionBooks, AttemptsBeforeTheRowOpensAreWrittenOnceItIs) {
    // Taken before push(), so the opening of the row queues behind the sleep and the attempts
    // below reach a host without a session id.
    QFuture<int> busy = holdWorkerBusy(600);
    push();
    // Two attempts at the same item stay separate rows. The count below is therefore 3, although
    // this host was set up with two items.
    probe.host->recordAttempt(sessionAttempt("a", 60, false));
    probe.host->recordAttempt(sessionAttempt("a", 90, true));
    probe.host->recordAttempt(sessionAttempt("b", 70, false));
    EXPECT_FALSE(probe.host->sessionId()) << "the worker is still busy";
    clock.advance(3000);
    probe.host->finish();
    ASSERT_NE(debrief(), nullptr);
    // The debrief can open while the worker is still held; the queued opening and writes can only
    // run after this.
    settled(busy);
    const auto rows = learner.sessions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(rows[0].doneCount, 3);
    const auto attempts = learner.attempts(rows[0].id);
    ASSERT_EQ(attempts.size(), 3u);
    // Attempts come back in the order they were recorded, so index 1 is the second try at "a".
    EXPECT_EQ(attempts[1].score, 90);
}

// An answer's attempt and the progress it leads to are one write: both are stored, before the
// row opens as after, or, when one of them fails, neither.
TEST_F(SessionBooks, AnAttemptAndItsProgressAreStoredTogetherOrNotAtAll) {
    // Builds an edit that reads the stored counter and returns it raised by n; a missing row or
    // value counts as 0. A negative n throws instead, playing the part of progress that cannot be
    // updated.
    const auto count = [](int n) {
        return PreferenceEdit{"unit_progress_probe", [n](const std::optional<AppPreferenceRow>& row) {
                                  const int before = row && row->value ? row->value->value("n", 0) : 0;
                                  if (n < 0) throw std::runtime_error("progress unreadable");
                                  return std::optional(nlohmann::ordered_json{{"n", before + n}});
                              }};
    };
    QFuture<int> busy = holdWorkerBusy(300);
    push();
    // The future covers the attempt and its edit together, and settles only after the row has
    // opened and both could be written.
    QFuture<void> early = probe.host->recordAttempt(sessionAttempt("a", 60, false), {count(1)});
    EXPECT_FALSE(probe.host->sessionId()) << "the worker is still busy";
    settled(early);
    settled(busy);
    settled(probe.host->recordAttempt(sessionAttempt("b", 70, true), {count(1)}));
    // The edit throws, so the attempt passed along with it must be dropped too.
    settled(probe.host->recordAttempt(sessionAttempt("c", 80, true), {count(-1)}));
    clock.advance(3000);
    probe.host->finish();
    ASSERT_NE(debrief(), nullptr);
    const auto rows = learner.sessions();
    ASSERT_EQ(rows.size(), 1u);
    const auto attempts = learner.attempts(rows[0].id);
    ASSERT_EQ(attempts.size(), 2u) << "the attempt whose progress failed is not stored";
    // Reads the preference through a library of its own, so the value comes from the database and
    // not from anything the host remembers.
    auto library = settled(learner.opener()());
    const auto progress = settled(library->queryAppPreference("unit_progress_probe"));
    settled(library->close());
    ASSERT_TRUE(progress && progress->value);
    // From 0, the two edits that succeeded add 1 each.
    EXPECT_EQ(progress->value->value("n", 0), 2);
}

TEST_F(SessionBooks, ARowThatOpensAfterTheHostIsGoneEndsAbandoned) {
    QFuture<int> busy = holdWorkerBusy(400);
    push();
    probe.host->recordAttempt(sessionAttempt("a", 60, false));
    // Removes the host while the opening of its row is still waiting behind the held worker.
    window.nav->popToRoot();
    // Makes sure the host is really deleted before the worker is released; otherwise the row might
    // open with the host still there.
    ASSERT_TRUE(spinUntil([&] { return !probe.host; }));
    settled(busy);
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = learner.sessions();
        return rows.size() == 1 && rows[0].status == ExerciseSessionStatus::abandoned;
    }));
    // The attempt made before the row existed is written even though its host is gone.
    EXPECT_EQ(learner.attempts(learner.sessions()[0].id).size(), 1u);
}

}  // namespace
}  // namespace tarvello::app
