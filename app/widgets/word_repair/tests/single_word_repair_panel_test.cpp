// The repair panel on a recorder the test drives and a fake clock: every stage from the record
// press to the comparison, the failures on the way (no recorder, a microphone that does not
// open, a stop that never answers, a save that fails), the prompt's switch to the carrier
// sentence, the reload of the session's takes, and the results of skip and done.
#include "engine/db/sql_value.hpp"
#include "services/audio/chunk_stream.hpp"
#include "util/core/disk_full.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/repair_comparison.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace tarvello::app {
namespace {

using namespace practice_testing;
using namespace repair_testing;

// Returns the first TvText with this object name that is not hidden below root, since several
// widgets may share the name. With none it returns an empty string, so comparing with a real
// message also proves that the message is on show.
QString textOf(const QWidget* root, const char* key) {
    for (QWidget* w : root->findChildren<QWidget*>(QString::fromLatin1(key)))
        if (auto* t = dynamic_cast<TvText*>(w); t && t->isVisibleTo(root)) return t->shownText();
    return {};
}

// What the host does with a take: the store numbers it, or fails while `failures` last.
struct FakeStore {
    std::vector<WordRepairAttempt> saved;
    // Receives every attempt handed to the store, refused ones included, while saved gets only
    // those accepted. Comparing the two tells a retry of a kept take from a take that never
    // reached the store.
    std::vector<WordRepairAttempt> asked;
    int failures = 0;
    std::exception_ptr failure = std::make_exception_ptr(std::runtime_error("the store went away"));
    // The returned function captures this, so the FakeStore must stay where it is for as long as a
    // panel can save. Failures are used up one per call: with failures at 1, the first save is
    // refused and the second accepted.
    std::function<QFuture<WordRepairAttempt>(const WordRepairAttempt&)> persist() {
        return [this](const WordRepairAttempt& a) {
            asked.push_back(a);
            if (failures > 0) {
                --failures;
                return failedFuture<WordRepairAttempt>(failure);
            }
            // Numbers come from the accepted takes alone, so a refused save leaves no gap. The
            // first take gets number 1 and id 101, the second 2 and 102.
            const auto n = static_cast<std::int64_t>(saved.size()) + 1;
            saved.push_back(a.withId(100 + n).withAttemptNumber(n));
            return QtFuture::makeReadyFuture(saved.back());
        };
    }
};

// Everything a panel reports to or reads from in one test. The config holds a raw pointer to the
// clock and callbacks that capture the rig, so the rig has to be declared before the window that
// owns the panel and must not be moved.
struct PanelRig {
    testing_support::WordClipPadConfig pad{120};
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    FakeStore store;
    std::vector<WordRepairResult> results;
    int dones = 0;
    std::vector<bool> passes;

    // The default word is "cat!" with its mark, while the tests expect the prompt and the saved
    // token to be "cat". The carrier sentence is set as well, because the prompt can switch to it
    // only if there is one. Tests change single fields of the returned config before building the
    // panel.
    SingleWordRepairPanelConfig config(QString word = QStringLiteral("cat!"), QString ipa = kCat) {
        SingleWordRepairPanelConfig c;
        c.seed.word = word.toStdString();
        c.seed.expectedIpa = ipa.toStdString();
        c.seed.l2Code = "en-US";
        c.seed.l1Code = "de";
        c.seed.missedPhonemes = {"æ"};
        c.recorder = recorder;
        c.carrierText = "I saw the cat.";
        c.originalScore = 52;
        c.persistAttempt = store.persist();
        c.onResult = [this](const WordRepairResult& r) { results.push_back(r); };
        c.onDone = [this] { ++dones; };
        c.onPassed = [this](bool p) { passes.push_back(p); };
        c.playerFactory = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
        c.sessionId = QStringLiteral("wc-1#7#2");
        c.skipLabel = QStringLiteral("Skip word");
        c.clock = &clock;
        return c;
    }
    QString wav(const QString& name) { return takeWav(dir.path(), name); }
    // Room tone, the word, then silence long enough for the one-word auto-stop.
    void sayWordThenFallSilent() {
        // Each level is followed by 80 ms on the fake clock: 5 steps make 400 ms of room tone, 8
        // make 640 ms of speech and 14 make 1120 ms of silence. The listener is looked up again at
        // every step because the auto-stop may end its subscription partway through, leaving
        // levels empty.
        const auto feed = [&](int n, double level) {
            for (int i = 0; i < n; ++i) {
                if (recorder->levels) recorder->levels(level);
                clock.advance(80);
            }
        };
        feed(5, 0.02);
        feed(8, 0.6);
        feed(14, 0.02);
    }
};

// Clicks as a learner would, after checking that the button exists and is enabled, then runs the
// queued events. A failed ASSERT here returns from this helper only and the test goes on, unless
// the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
void press(SingleWordRepairPanel* panel, const char* key) {
    QAbstractButton* b = buttonKeyed(panel, QString::fromLatin1(key));
    ASSERT_TRUE(b) << key;
    ASSERT_TRUE(b->isEnabled()) << key;
    QTest::mouseClick(b, Qt::LeftButton);
    flushEvents();
}

// The record control is announced by the text it shows ("Retry — “cat”" is not "Record").
void expectNamedAsShown(QWidget* panel, const char* key) {
    QAbstractButton* b = buttonKeyed(panel, key);
    ASSERT_TRUE(b) << key;
    EXPECT_FALSE(b->text().isEmpty()) << key;
    EXPECT_EQ(b->accessibleName(), b->text()) << key;
}

TEST(SingleWordRepairPanel, WithoutARecorderOrAMicrophoneTheErrorStageSaysWhy) {
    struct Case {
        const char* name;
        bool withRecorder;
        const char* text;
    };
    // Both cases end in the same stage with different words. failStart is set for both, but
    // without a recorder there is nothing to call, so that case counts 0 starts and the other
    // counts 2, one for the press and one for the retry.
    for (const Case& c : {Case{"no recorder", false, "Recording is not available here yet."},
                          Case{"start failed", true,
                               "We couldn't reach the microphone. Check its permission and try again."}}) {
        PanelRig rig;
        rig.recorder->failStart = true;
        SingleWordRepairPanelConfig config = rig.config();
        if (!c.withRecorder) config.recorder = nullptr;
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
        press(panel, "repair-record");
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; })) << c.name;
        EXPECT_EQ(textOf(panel, "repair-error"), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(rig.store.asked.empty()) << c.name;
        expectNamedAsShown(panel, "repair-error-retry");
        // The retry tries again and fails the same way.
        press(panel, "repair-error-retry");
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; })) << c.name;
        EXPECT_EQ(textOf(panel, "repair-error"), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(rig.recorder->starts.size(), c.withRecorder ? 2u : 0u) << c.name;
    }
}

// The whole path with no press on Stop: record, speech and silence on the fake clock, scoring,
// saving, comparison. The analysis is queued before the panel is built because the auto-stop asks
// for it without further help from the test.
TEST(SingleWordRepairPanel, AWordThenSilenceEndsTheTakeWhichIsScoredSavedAndCompared) {
    PanelRig rig;
    rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("pass")));
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    EXPECT_EQ(panel->stage(), RepairStage::inspect);
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("repair-ready-prompt")));
    expectNamedAsShown(panel, "repair-record");
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    ASSERT_EQ(rig.recorder->starts.size(), 1u);
    // The seed's word was "cat!", so this also checks that the mark is gone from what the learner
    // is asked to say.
    EXPECT_EQ(rig.recorder->starts[0], (WordRepairPrompt{WordRepairPromptKind::isolated, "cat"}));
    ASSERT_TRUE(buttonKeyed(panel, "repair-stop"));
    expectNamedAsShown(panel, "repair-stop");
    // Events are flushed first so that a pending rebuild of the controls is finished. With no
    // visible controls it returns true, so the EXPECT_FALSE below passes only when the controls
    // are on screen and disabled.
    const auto exampleEnabled = [&] {
        flushEvents();
        for (QWidget* w : panel->findChildren<QWidget*>(QStringLiteral("practice-example-controls")))
            if (auto* c = dynamic_cast<PracticeExampleControls*>(w); c && c->isVisibleTo(panel))
                return c->config().enabled;
        return true;
    };
    EXPECT_FALSE(exampleEnabled()) << "the example does not play over a take";

    // Drives the auto-stop: levels and clock move together, and the stage must leave recording by
    // itself. The later check on stops proves that the take was ended once and not again by the
    // silence that followed.
    rig.sayWordThenFallSilent();
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }))
        << repairStageName(panel->stage());
    flushEvents();
    EXPECT_EQ(rig.recorder->stops, 1);
    ASSERT_EQ(rig.store.saved.size(), 1u);
    const WordRepairAttempt& saved = rig.store.saved[0];
    EXPECT_EQ(saved.status, WordRepairStatus::passed);
    EXPECT_EQ(saved.sessionId, "wc-1#7#2");
    EXPECT_EQ(saved.token, "cat");
    ASSERT_EQ(panel->attempts().size(), 1u);
    // 101 is the id the fake store gives its first take, while the attempt sent to it had no such
    // id. The panel must therefore replace its own copy with the one the save returned.
    EXPECT_EQ(panel->attempts()[0].id, 101) << "the panel keeps the attempt as stored";
    // One call with true for the 98. The failed save test shows that this report waits for the
    // store.
    EXPECT_EQ(rig.passes, std::vector<bool>{true});
    ASSERT_TRUE(panel->comparison());
    EXPECT_EQ(textOf(panel, "repair-take-of-n"), "Take 1 of 1");
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("repair-best-badge")));
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("repair-ready-prompt")));
    // After a take the control offers a retry of the word, and says so.
    expectNamedAsShown(panel, "repair-record");
    EXPECT_NE(buttonKeyed(panel, "repair-record")->text(), QStringLiteral("Record"));
}

// Records a take and presses Stop.
void recordAndStop(SingleWordRepairPanel* panel) {
    // Returns right after the press on Stop, without waiting for a result, so the caller can look
    // at the analyzing stage or answer a held stop itself. It uses ASSERT, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test when recording never began.
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    press(panel, "repair-stop");
}

// The microphone went away during the take: its silence ended it, and the panel says what
// happened rather than that the take could not be scored.
TEST(SingleWordRepairPanel, ATakeWhoseMicrophoneWentAwaySaysSo) {
    PanelRig rig;
    // Keeps the stop open so that the test can choose the error it ends with. An unheld stop on an
    // empty queue would fail with a plain runtime_error, which has no message about the
    // microphone.
    rig.recorder->holdStop = true;
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    ASSERT_NO_FATAL_FAILURE(recordAndStop(panel));
    ASSERT_EQ(rig.recorder->heldStops.size(), 1u);
    rig.recorder->heldStops.back().fail(MicLostError());
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; }));
    EXPECT_EQ(textOf(panel, "repair-error"), "The microphone went away during the take.");
    EXPECT_TRUE(rig.store.asked.empty()) << "nothing is saved";
}

// A full disk is named as one, with what to do, whether the take's file or its row found no
// room; a take whose row could not be stored is kept for the retry.
TEST(SingleWordRepairPanel, ATakeTheDiskHasNoRoomForSaysTheDiskIsFull) {
    // Both cases must show the same sentence, but they fail at different points. In the first the
    // stop itself fails, so no analysis exists and nothing can be kept; in the second the take is
    // scored and only the save is refused, so it is held for the retry.
    const struct {
        const char* what;
        std::function<void(PanelRig&)> before;  // what the disk refuses
        bool kept;
    } cases[] = {
        {"the take's file", [](PanelRig& rig) { rig.recorder->holdStop = true; }, false},
        {"the take's row",
         [](PanelRig& rig) {
             rig.store.failures = 1;
             // SQLITE_FULL reaches the panel as the failure of the save and has to be recognised
             // as a full disk. The default failure of the fake store is a plain runtime_error and
             // gives the general message instead.
             rig.store.failure =
                 std::make_exception_ptr(SqliteError(SQLITE_FULL, "database or disk is full"));
             rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("kept")));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig rig;
        c.before(rig);
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
        ASSERT_NO_FATAL_FAILURE(recordAndStop(panel));
        // Only the first case has a stop waiting for an answer. In the second heldStops is empty,
        // and calling back() on it would be undefined.
        if (rig.recorder->holdStop)
            rig.recorder->heldStops.back().fail(DiskFullError("No room for /w/1.wav (0 bytes free)"));
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; }));
        EXPECT_EQ(textOf(panel, "repair-error"),
                  "Your disk is full, so this take could not be saved: free some space, then try again.");
        EXPECT_EQ(panel->holdsUnsavedTake(), c.kept);
        EXPECT_TRUE(rig.store.saved.empty());
    }
}

// The wait is measured on the panel's clock, so the test takes no real ten seconds. At 9,999 ms
// the panel must still be analyzing, and 2 ms more bring it to 10,001, past the limit.
TEST(SingleWordRepairPanel, AStopThatTakesOverTenSecondsFailsAndTheNextPressRecordsAFreshTake) {
    PanelRig rig;
    rig.recorder->holdStop = true;
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    ASSERT_NO_FATAL_FAILURE(recordAndStop(panel));
    EXPECT_EQ(panel->stage(), RepairStage::analyzing);
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("repair-analyzing"))->isVisibleTo(panel));
    rig.clock.advance(9'999);
    flushEvents();
    EXPECT_EQ(panel->stage(), RepairStage::analyzing);
    rig.clock.advance(2);
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; }));
    EXPECT_EQ(textOf(panel, "repair-error"), "We couldn't score that take. Try recording it again.");
    EXPECT_TRUE(rig.store.asked.empty()) << "nothing is saved";
    // A take that timed out does not count as a try at the word. The prompt stays on the single
    // word, where an unscored or failed take would have moved it to the sentence.
    EXPECT_EQ(panel->prompt().kind, WordRepairPromptKind::isolated);

    // The late answer of the slow stop is dropped; the retry records anew.
    rig.recorder->heldStops[0].complete(takeOf(kCat, QStringLiteral("k ɛ t"), 40, rig.wav("late")));
    flushEvents();
    EXPECT_TRUE(rig.store.asked.empty());
    // Holding has to be switched off before the retry, or the second stop would hang like the
    // first. The saved path is then compared with fresh.wav to show that the stored take is the
    // second recording and not the late one.
    rig.recorder->holdStop = false;
    rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("fresh")));
    press(panel, "repair-error-retry");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    EXPECT_EQ(rig.recorder->starts.size(), 2u);
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
    ASSERT_EQ(rig.store.saved.size(), 1u);
    EXPECT_EQ(rig.store.saved[0].audioPath, rig.dir.filePath("fresh.wav").toStdString());
}

// An unscored take is still saved and compared, but without a score, and onPassed stays silent:
// the list is empty and does not hold a false.
TEST(SingleWordRepairPanel, ASilentTakeIsSavedUnscoredWithoutScoreAndDoesNotPass) {
    PanelRig rig;
    rig.recorder->takes.push_back(silentTake(kCat, rig.wav("silent")));
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
    ASSERT_EQ(rig.store.saved.size(), 1u);
    EXPECT_EQ(rig.store.saved[0].status, WordRepairStatus::unscored);
    EXPECT_FALSE(rig.store.saved[0].score);
    EXPECT_TRUE(rig.passes.empty()) << "onPassed is not called for an unscored take";
    // A short word's unscored take still moves the prompt to the carrier sentence.
    EXPECT_EQ(panel->prompt().kind, WordRepairPromptKind::carrierPhrase);
}

// Two failing takes are queued, 40 for the word and 45 for the sentence. The prompt goes from the
// word to the sentence after the first and back to the word after the second, although the second
// failed too.
TEST(SingleWordRepairPanel, AFailedShortWordIsAskedInItsSentenceForOneTakeThatIsNeverAutoStopped) {
    PanelRig rig;
    rig.recorder->takes.push_back(takeOf(kCat, QStringLiteral("k ɛ t"), 40, rig.wav("slip")));
    rig.recorder->takes.push_back(takeOf(kCat, QStringLiteral("k ɛ t"), 45, rig.wav("sentence")));
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
    EXPECT_EQ(rig.store.saved[0].status, WordRepairStatus::failed);
    EXPECT_EQ(panel->prompt(), (WordRepairPrompt{WordRepairPromptKind::carrierPhrase, "I saw the cat."}));

    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    EXPECT_EQ(rig.recorder->starts.back().text, "I saw the cat.");
    EXPECT_FALSE(rig.recorder->levels) << "no auto-stop listens to a carrier take";
    // These are the same levels that end a take of the single word. With no listener they do
    // nothing but move the clock by 27 × 80 = 2160 ms, and ten seconds more change nothing either:
    // a sentence has pauses, so the take waits for Stop.
    rig.sayWordThenFallSilent();
    rig.clock.advance(10'000);
    flushEvents();
    EXPECT_EQ(panel->stage(), RepairStage::recording);
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
    ASSERT_EQ(rig.store.saved.size(), 2u);
    // The attempt records the text that was asked, so a stored sentence take can be told from a
    // take of the bare word.
    EXPECT_EQ(rig.store.saved[1].promptText, "I saw the cat.");
    EXPECT_EQ(panel->prompt(), (WordRepairPrompt{WordRepairPromptKind::isolated, "cat"}))
        << "the sentence is used for one take only";
}

// The store refuses once and accepts the second call. Until then the take lives only in the panel:
// it is not in attempts() and onPassed has not been called, so neither the list nor the host
// counts a take that might be lost.
TEST(SingleWordRepairPanel, AFailedSaveKeepsTheTakeAndTheRetryStoresItOnce) {
    PanelRig rig;
    rig.store.failures = 1;
    rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("kept")));
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; }));
    EXPECT_EQ(textOf(panel, "repair-error"), "Something went wrong. Try again.");
    EXPECT_TRUE(panel->holdsUnsavedTake());
    EXPECT_TRUE(panel->attempts().empty());
    EXPECT_TRUE(rig.passes.empty());

    press(panel, "repair-error-retry");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
    EXPECT_EQ(rig.recorder->starts.size(), 1u) << "the retry saves the kept take, it records nothing";
    ASSERT_EQ(rig.store.asked.size(), 2u);
    // The retry must send the attempt unchanged. With saved holding one entry, this shows that the
    // take was neither scored again nor stored twice.
    EXPECT_EQ(rig.store.asked[0], rig.store.asked[1]);
    ASSERT_EQ(rig.store.saved.size(), 1u);
    ASSERT_EQ(panel->attempts().size(), 1u);
    EXPECT_EQ(rig.passes, std::vector<bool>{true});
    EXPECT_FALSE(panel->holdsUnsavedTake());
}

// Without persistAttempt nobody else gives out numbers, so the panel counts on from what it holds.
// Both reloaded takes carry 7; they become 1 and 2, and the new take gets 3 and not 8.
TEST(SingleWordRepairPanel, WithoutAStoreTakesAreNumberedAfterTheReloadedOnes) {
    PanelRig rig;
    SingleWordRepairPanelConfig config = rig.config();
    config.persistAttempt = nullptr;
    WordRepairAttempt stored;
    stored.attemptNumber = 7;
    stored.status = WordRepairStatus::failed;
    stored.score = 50;
    config.loadSessionAttempts = [stored] {
        return QtFuture::makeReadyFuture(std::vector<WordRepairAttempt>{stored, stored});
    };
    rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("one")));
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
    // The reload has to land before recording begins, because a reload that arrives after a take
    // has started is ignored and the new take would then be numbered without it.
    ASSERT_TRUE(spinFor([&] { return panel->attempts().size() == 2; }));
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    press(panel, "repair-stop");
    ASSERT_TRUE(spinFor([&] { return panel->attempts().size() == 3; }));
    EXPECT_EQ(panel->attempts()[0].attemptNumber, 1);
    EXPECT_EQ(panel->attempts()[1].attemptNumber, 2);
    EXPECT_EQ(panel->attempts()[2].attemptNumber, 3);
}

// Covers both sides of the reload: one that answers at once fills the panel and opens the
// comparison, and one that answers during a take is thrown away.
TEST(SingleWordRepairPanel, AReloadRenumbersFromOneSelectsTheLastAndIsIgnoredOnceATakeStarted) {
    const auto storedTake = [](std::int64_t number, WordRepairStatus status) {
        WordRepairAttempt a;
        a.attemptNumber = number;
        a.status = status;
        if (status != WordRepairStatus::unscored) a.score = 70;
        return a;
    };
    {
        PanelRig rig;
        SingleWordRepairPanelConfig config = rig.config();
        config.loadSessionAttempts = [&] {
            // The stored numbers 4, 5 and 9 have gaps and do not start at one. They are shown as
            // 1, 2 and 3, which is what lets the header say "Take 3 of 3". The last take is
            // selected, index 2.
            return QtFuture::makeReadyFuture(std::vector<WordRepairAttempt>{
                storedTake(4, WordRepairStatus::failed), storedTake(5, WordRepairStatus::failed),
                storedTake(9, WordRepairStatus::passed)});
        };
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::compare; }));
        flushEvents();
        ASSERT_EQ(panel->attempts().size(), 3u);
        EXPECT_EQ(panel->attempts()[0].attemptNumber, 1);
        EXPECT_EQ(panel->attempts()[2].attemptNumber, 3);
        EXPECT_EQ(panel->selectedIndex(), 2);
        for (const auto& a : panel->analyses()) EXPECT_FALSE(a) << "reloaded takes have no analysis";
        EXPECT_EQ(textOf(panel, "repair-take-of-n"), "Take 3 of 3");
        auto* retry = dynamic_cast<PracticeTakeButton*>(buttonKeyed(panel, "repair-record"));
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->config().label, QString::fromUtf8("Retry — \"cat\""));
    }
    {
        PanelRig rig;
        // Lets the test hold back the answer of the reload until the recording stage is reached.
        Completer<std::vector<WordRepairAttempt>> late;
        SingleWordRepairPanelConfig config = rig.config();
        config.loadSessionAttempts = [late] { return late.future(); };
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
        press(panel, "repair-record");
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
        late.complete(std::vector<WordRepairAttempt>{storedTake(1, WordRepairStatus::failed)});
        // If the late list were accepted, the panel would hold one attempt and could jump to the
        // comparison in the middle of a recording. Both are checked after the events have run.
        flushEvents();
        EXPECT_TRUE(panel->attempts().empty());
        EXPECT_EQ(panel->stage(), RepairStage::recording);
    }
}

// Takes are supplied through the reload, so the result is tested without recording anything. Skip
// reports skipped even after a passed take. Done reports passed if a take passed, else failed if
// one failed, else unscored, and skipped when there are no takes.
TEST(SingleWordRepairPanel, SkipAndDoneReportTheSessionsResult) {
    const auto take = [](WordRepairStatus status) {
        WordRepairAttempt a;
        a.status = status;
        if (status != WordRepairStatus::unscored) a.score = status == WordRepairStatus::passed ? 95 : 60;
        return a;
    };
    struct Case {
        const char* name;
        std::vector<WordRepairAttempt> takes;
        bool done;
        WordRepairStatus status;
    };
    const std::vector<Case> cases = {
        {"done without takes", {}, true, WordRepairStatus::skipped},
        {"skip without takes", {}, false, WordRepairStatus::skipped},
        {"skip after a passed take", {take(WordRepairStatus::passed)}, false, WordRepairStatus::skipped},
        {"done with a failed and an unscored take",
         {take(WordRepairStatus::failed), take(WordRepairStatus::unscored)},
         true,
         WordRepairStatus::failed},
        {"done with a failed and a passed take",
         {take(WordRepairStatus::failed), take(WordRepairStatus::passed)},
         true,
         WordRepairStatus::passed},
        {"done with an unscored take", {take(WordRepairStatus::unscored)}, true, WordRepairStatus::unscored},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        SingleWordRepairPanelConfig config = rig.config();
        const auto takes = c.takes;
        config.loadSessionAttempts = [takes] { return QtFuture::makeReadyFuture(takes); };
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
        // For the cases without takes this holds from the start, so it waits for nothing there. In
        // the others the press must not come before the reload, or the result would be worked out
        // from an empty list.
        ASSERT_TRUE(spinFor([&] { return panel->attempts().size() == c.takes.size(); })) << c.name;
        press(panel, c.done ? "repair-done" : "repair-skip");
        ASSERT_EQ(rig.results.size(), 1u) << c.name;
        EXPECT_EQ(rig.results[0].status, c.status) << c.name;
        // Both buttons deliver a result, but onDone is called for Done alone, so a host can tell
        // the two apart even when both report skipped.
        EXPECT_EQ(rig.dones, c.done ? 1 : 0) << c.name;
    }
}

// A start cannot be taken back once it has been asked for, so the recorder may open after nobody
// wants it. The three blocks check that the microphone is released in each such case, with the
// panel alive or already deleted.
TEST(SingleWordRepairPanel, ATakeInFlightIsCancelledWhenItsStartArrivesLateOrThePanelGoes) {
    {
        // The stage left starting before the microphone opened.
        PanelRig rig;
        rig.recorder->holdStart = true;
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
        press(panel, "repair-record");
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::starting; }));
        // Stopping before the microphone is open leads to the error stage. The start is still
        // pending, and when it completes the panel must answer with one cancel and stay in error,
        // not move on to recording.
        panel->stopAndScore();
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::error; }));
        rig.recorder->heldStart->complete();
        flushEvents();
        EXPECT_EQ(rig.recorder->cancels, 1);
        EXPECT_EQ(panel->stage(), RepairStage::error);
    }
    {
        // The panel went while the microphone was opening.
        PanelRig rig;
        rig.recorder->holdStart = true;
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
        press(panel, "repair-record");
        ASSERT_TRUE(spinFor([&] { return rig.recorder->heldStart.has_value(); }));
        // Deleting the panel by hand is allowed although the window is its parent: a destroyed
        // QObject leaves its parent's list, so the window does not delete it again.
        delete panel;
        EXPECT_EQ(rig.recorder->cancels, 1) << "the tear-down cancels a starting take";
        rig.recorder->heldStart->complete();
        flushEvents();
        // The second cancel runs after the panel is gone, so whatever handles the late start must
        // not touch the panel. The first cancel came before the recorder had opened and could not
        // be counted on to end a take that opens later.
        EXPECT_EQ(rig.recorder->cancels, 2) << "and the start that completes afterwards is cancelled too";
    }
    {
        // The panel went while the take was being recorded; a level after that stops nothing.
        PanelRig rig;
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(rig.config(), &window));
        press(panel, "repair-record");
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
        delete panel;
        EXPECT_EQ(rig.recorder->cancels, 1);
        // Levels are fed through a function that leads into the panel. Its subscription must end
        // with the panel, or the next level would call into freed memory. Cancelling is also the
        // right end here: stops stays 0, so the unfinished take is not sent for scoring.
        EXPECT_FALSE(rig.recorder->levels) << "the auto-stop was disarmed";
        EXPECT_EQ(rig.recorder->stops, 0);
    }
}

// Playback is put off until the clock moves, which leaves time for the learner to choose another
// take. The three cases differ only in the setting and in whether that happens, and each is
// checked again after moving between the takes.
TEST(SingleWordRepairPanel, ANewTakePlaysByItselfOnceAndOnlyWhenTheLearnerAskedForIt) {
    struct Case {
        const char* name;
        bool autoplay;
        bool moveAway;  // the learner selects another take before the next frame
        std::size_t plays;
    };
    for (const Case& c : {Case{"autoplay on", true, false, 1}, Case{"autoplay off", false, false, 0},
                          Case{"another take selected first", true, true, 0}}) {
        PanelRig rig;
        PracticeAccount account;
        const QFuture<void> set = account.store->setPracticeAutoplayMine(c.autoplay);
        ASSERT_TRUE(spinFor([&] { return set.isFinished(); }));
        SingleWordRepairPanelConfig config = rig.config();
        config.settings = account.store.get();
        std::vector<std::shared_ptr<testing::FakeHistoryPlayer>> players;
        // Keeps the players in the order the panel asks for them. Index 2 is the one that plays
        // the learner's new take, so a change in the order of creation breaks the checks below.
        config.playerFactory = [&] {
            players.push_back(std::make_shared<testing::FakeHistoryPlayer>());
            return players.back();
        };
        // A take to move away to: with the recorded one alone, selectAttempt(-1) would have
        // nowhere to go. Its reload must arrive before recording starts, or it would be dropped.
        WordRepairAttempt earlier;
        earlier.status = WordRepairStatus::failed;
        earlier.score = 50;
        config.loadSessionAttempts = [earlier] {
            return QtFuture::makeReadyFuture(std::vector<WordRepairAttempt>{earlier});
        };
        rig.recorder->takes.push_back(takeOf(kCat, kCat, 98, rig.wav("mine")));
        PracticeWindow window({840, 900});
        auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
        ASSERT_TRUE(spinFor([&] { return panel->attempts().size() == 1; })) << c.name;
        panel->startRecording();
        ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; })) << c.name;
        panel->stopAndScore();
        // The save answers at once: the take is appended within this turn of the loop.
        ASSERT_TRUE(spinFor([&] { return panel->attempts().size() == 2; }, 2000)) << c.name;
        // This has to come before the clock moves. The new take is at index 1 and -1 selects index
        // 0, so when the delayed playback comes due its take is no longer the selected one and
        // nothing plays.
        if (c.moveAway) panel->selectAttempt(-1);
        rig.clock.advance(1);
        flushEvents();
        EXPECT_EQ(players[2]->playFroms.size(), c.plays) << c.name;
        if (c.plays) {
            EXPECT_EQ(players[2]->playFroms[0].path, rig.dir.filePath("mine.wav")) << c.name;
        }
        // The steps are relative, so their order depends on where the selection stands. From the
        // new take they go to the earlier one and back; from the earlier take they go to the new
        // one and away again. Neither visit may start playback: the count stays at 1 or 0.
        panel->selectAttempt(c.moveAway ? 1 : -1);
        panel->selectAttempt(c.moveAway ? -1 : 1);
        rig.clock.advance(1);
        flushEvents();
        EXPECT_EQ(players[2]->playFroms.size(), c.plays) << c.name << ": played once only";
    }
}

// The gate is asked before anything else happens, with the panel itself as host. An answer of
// false must leave the panel as it was: still in inspect, without an error, and with no start sent
// to the recorder. The answer is ready at once, so the flush inside press is enough and no wait is
// needed.
TEST(SingleWordRepairPanel, TheWarmUpGateDeclinedChangesNothing) {
    PanelRig rig;
    SingleWordRepairPanelConfig config = rig.config();
    QWidget* gatedBy = nullptr;
    config.awaitEngine = [&](QWidget* host) {
        gatedBy = host;
        return QtFuture::makeReadyFuture(false);
    };
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
    press(panel, "repair-record");
    EXPECT_EQ(gatedBy, panel);
    EXPECT_EQ(panel->stage(), RepairStage::inspect);
    EXPECT_FALSE(panel->error());
    EXPECT_TRUE(rig.recorder->starts.empty());
}

// Follows the stop counts of four players over two presses. Playing the slip stops the other
// players of the group but not its own, and recording stops the whole group, since sound from a
// speaker would end up in the take.
TEST(SingleWordRepairPanel, PlayersStopTogetherBeforeATakeAndTheSlipPlaysItsSlice) {
    PanelRig rig;
    SingleWordRepairPanelConfig config = rig.config();
    std::vector<std::shared_ptr<testing::FakeHistoryPlayer>> players;
    config.playerFactory = [&] {
        players.push_back(std::make_shared<testing::FakeHistoryPlayer>());
        return players.back();
    };
    int external = 0;
    config.stopExternalPlayback = [&] {
        ++external;
        return doneFuture();
    };
    // The slip is a slice of a longer recording, given in milliseconds, while the player takes
    // microseconds: 1200 ms becomes 1,200,000 and 1650 ms becomes 1,650,000. A missed conversion
    // would play the wrong part of the file.
    config.seed.sourceAudioPath = rig.wav("source").toStdString();
    config.seed.sourceStart = std::chrono::milliseconds(1200);
    config.seed.sourceEnd = std::chrono::milliseconds(1650);
    PracticeWindow window({840, 900});
    auto* panel = window.add(new SingleWordRepairPanel(std::move(config), &window));
    // The checks below go by position, so the number is fixed first: index 1 plays the slip, 2 the
    // learner's take and 3 the reference.
    ASSERT_EQ(players.size(), 4u);
    press(panel, "repair-play-previous");
    ASSERT_TRUE(spinFor([&] { return !players[1]->playFroms.empty(); }));
    EXPECT_EQ(players[1]->playFroms[0].start, PlayerMicros(1'200'000));
    EXPECT_EQ(players[1]->playFroms[0].end, PlayerMicros(1'650'000));
    EXPECT_EQ(players[0]->stops, 1);
    EXPECT_EQ(players[1]->stops, 0) << "the slip player is the one kept";
    press(panel, "repair-record");
    ASSERT_TRUE(spinFor([&] { return panel->stage() == RepairStage::recording; }));
    // The counts are totals over both presses. Players 0 and 2 were stopped by the slip and again
    // by the recording, which makes 2, while player 1 was spared the first time and has 1. The
    // host's own playback was asked to stop once in all.
    EXPECT_EQ(players[0]->stops, 2);
    EXPECT_EQ(players[1]->stops, 1);
    EXPECT_EQ(players[2]->stops, 2);
    EXPECT_EQ(players[3]->stops, 0) << "the reference player is left alone";
    EXPECT_EQ(external, 1);
}

}  // namespace
}  // namespace tarvello::app
