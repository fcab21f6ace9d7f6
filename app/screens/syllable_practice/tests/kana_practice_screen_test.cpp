// The kana screen on a themed window with a shell navigator, over a recorder the test settles and
// a clip player that logs what it plays: the intro, each kind of round, the crib, the summary and
// closing in each state.
#include <gtest/gtest.h>

#include <QTest>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/syllable_practice/kana_practice_screen.hpp"
#include "screens/syllable_practice/syllable_practice_launchers.hpp"
#include "screens/syllable_practice/tests/clip_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"

namespace tarvello::app {
namespace kana_screen_test {

using session_testing::spinUntil;
using syllable_testing::takeOf;

// The lookup's result is dereferenced without a test, so a fixture may name only kana that the
// chart knows.
KanaChartCell cell(const QString& kana) {
    return *kanaChartCellForUnit(kana);
}

// Builds a Japanese grid with one entry for each chart cell that has a bank id. The clip path is
// made from that id, so あ, whose id is "a", plays "clips/a.wav"; the tests compare the player's
// log with these paths.
SyllableGrid gridOfEveryCell() {
    SyllableGrid g;
    g.language = "ja-JP";
    // Cells without a bank id are passed over, because both the id and the asset path below
    // dereference it.
    for (const KanaChartCell& c : allKanaChartCells())
        if (c.bank)
            g.entries.append({.id = *c.bank, .grapheme = c.kana, .asset = "clips/" + *c.bank + ".wav"});
    return g;
}

// `answer` is an index into `choices`, and the screen's widget names use the same index: with お,
// あ, め and answer 1, "kana-choice-1" is the right tap and "kana-audition-0" plays お.
KanaRound tapRound(const QString& id, KanaRoundKind kind, const QString& kana, QStringList choices,
                   int answer) {
    KanaRound r{.id = id, .kind = kind, .cell = cell(kana)};
    for (const QString& c : choices) r.choices.append(cell(c));
    r.answerIndex = answer;
    return r;
}

// あ recognised, heard and said, then い said.
KanaSet fourRounds() {
    // The tests pick rounds out of this list by position (0 recognise, 1 listen, 3 the say round
    // of い), so a new round belongs at the end. In the listen round the answer is choice 0, which
    // makes か at choice 1 the wrong tap.
    return {{tapRound("あ-0-recognise", KanaRoundKind::recognise, "あ", {"お", "あ", "め"}, 1),
             tapRound("あ-1-listen", KanaRoundKind::listen, "あ", {"あ", "か"}, 0),
             {.id = "あ-2-say", .kind = KanaRoundKind::say, .cell = cell("あ")},
             {.id = "い-3-say", .kind = KanaRoundKind::say, .cell = cell("い")}}};
}

// Pushes a kana screen onto the window's navigator and writes each callback as a line in
// `reports`, so a test can check content and order together. The callbacks capture `this`, so a
// harness has to stay where it was built.
struct Harness : syllable_testing::ScreenDriver {
    explicit Harness(KanaSet set, KanaProgressMap progress = {}) {
        KanaPracticeScreen::Config c;
        c.set = std::move(set);
        c.language = "ja-JP";
        c.grid = gridOfEveryCell();
        c.progress = std::move(progress);
        c.onTap = [this](const KanaRound& r, bool correct) {
            reports << "tap " + r.id + (correct ? " right" : " wrong");
            return QtFuture::makeReadyFuture();
        };
        // A take without an overall score is logged as -1, which keeps it apart from a real score
        // of 0.
        c.onSpoken = [this](const KanaRound& r, const SentenceScore& s) {
            reports << "said " + r.id + " " + QString::number(s.overallScore.value_or(-1));
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int passed, int total) {
            reports << QString("finished %1 of %2").arg(passed).arg(total);
        };
        // The player gets pointers to the harness's own fields and reads them at each call, so a
        // test can set `holdClips` or `stops.hold` after the screen is up and the next clip or
        // stop obeys.
        c.makePlayer = [this] {
            return std::make_unique<syllable_testing::ClipPlayer>(&clips, &holdClips, &stops);
        };
        // Hands out the driver's shared recorder, so the takes a test settles are the ones the
        // screen is waiting for.
        c.makeRecorder = [this] { return recorder; };
        screen = new KanaPracticeScreen(std::move(c));
        (void)window.nav->push(screen);
        // The result of the wait is dropped: if the intro does not show within five seconds, the
        // test's first check on a widget reports it.
        spinUntil([&] { return shown("kana-intro-title") != nullptr; }, 5000);
    }
    // A kana missing from the progress map reads as untouched, the same as one stored with that
    // stage.
    KanaUnitStage stage(const QString& kana) const {
        const auto it = screen->progress().find(kana);
        return it == screen->progress().end() ? KanaUnitStage::untouched : it->second.stage;
    }
    // Asks the scaffold anew at each call, so a check made after a press sees the configuration of
    // that moment.
    const PracticeSessionScaffold::Config& frame() const { return screen->scaffold()->config(); }
    QStringList reports;
    KanaPracticeScreen* screen = nullptr;
};

// Walks one session through all four rounds. Two of them pass, the right tap on あ and the scored
// take of あ; the wrong tap in the listen round and the silent take of い do not, which gives
// "finished 2 of 4" at the end.
TEST(KanaScreen, RoundsRevealTheirAnswersAndMoveTheCribAndTheChart) {
    Harness h(fourRounds());
    EXPECT_NE(h.shown("kana-intro-chart"), nullptr);
    EXPECT_FALSE(h.frame().showProgress);
    ASSERT_TRUE(h.press("kana-intro-start"));

    // Recognise: silent at first, no romaji until the answer; an audition plays that choice.
    EXPECT_TRUE(h.clips.isEmpty());
    EXPECT_EQ(h.textOf("kana-character"), "あ");
    EXPECT_EQ(h.shown("kana-romaji"), nullptr);
    ASSERT_TRUE(h.press("kana-audition-0"));
    EXPECT_EQ(h.clips, QStringList{"clips/o.wav"});
    ASSERT_TRUE(h.press("kana-choice-1"));
    h.screen->answer(0);  // a second answer is ignored
    EXPECT_EQ(h.textOf("kana-romaji"), "a");
    EXPECT_EQ(h.textOf("kana-verdict"), "Correct");
    EXPECT_EQ(h.stage("あ"), KanaUnitStage::read);
    // Comparing the whole list also shows that neither the audition nor the ignored second answer
    // was reported.
    EXPECT_EQ(h.reports, QStringList{"tap あ-0-recognise right"});
    EXPECT_EQ(h.clips.last(), "clips/a.wav");  // the answer's own sound follows it
    ASSERT_TRUE(h.press("kana-next"));

    // Listen: the sound first; a wrong tap keeps the stage.
    EXPECT_EQ(h.clips.last(), "clips/a.wav");
    // The last clip was already "clips/a.wav" before this round, so only the count proves that the
    // round played its sound: the audition of お, the clip after the answer, and the opening of the
    // listen round make three.
    EXPECT_EQ(h.clips.size(), 3);
    EXPECT_EQ(dynamic_cast<TvButton*>(h.shown("kana-choice-1"))->config().label, "か");
    ASSERT_TRUE(h.press("kana-choice-1"));
    EXPECT_EQ(h.textOf("kana-verdict"), "Not this time");
    EXPECT_EQ(h.stage("あ"), KanaUnitStage::read);
    ASSERT_TRUE(h.press("kana-next"));

    // Say: あ was read correctly, so no crib; the take shows the word header.
    EXPECT_EQ(h.textOf("kana-character"), "あ");
    EXPECT_EQ(h.shown("kana-romaji"), nullptr);
    // The setting is optional, and an unset one counts as off here.
    EXPECT_TRUE(h.frame().showTolerance.value_or(false));
    h.take(h.screen->controller(), takeOf("あ", "a"));
    auto* header = dynamic_cast<PracticeWordHeader*>(h.shown("kana-say-result"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->config().heardIpa, "a");
    EXPECT_EQ(h.textOf("kana-romaji"), "a");
    // Only the start of the line is compared, so the test does not depend on how the score is
    // worked out from the take.
    EXPECT_TRUE(h.reports.last().startsWith("said あ-2-say "));
    ASSERT_TRUE(h.press("practice-next"));

    // い is untouched: the crib shows; a take without words keeps the character.
    EXPECT_EQ(h.textOf("kana-romaji"), "i");
    // An analysis with no words at all, unlike the ones `takeOf` builds, which hold exactly one.
    SentenceAttemptAnalysis silent;
    silent.targetText = "い";
    silent.recordingQuality = RecordingQuality::silent;
    h.take(h.screen->controller(), silent);
    EXPECT_EQ(h.shown("kana-say-result"), nullptr);
    EXPECT_EQ(h.textOf("kana-character"), "い");
    ASSERT_TRUE(h.press("practice-next"));

    // The summary lists every round, tap rounds without a score.
    EXPECT_TRUE(h.screen->summaryShowing());
    syllable_testing::galleryShot(&h.window, "kana-summary");
    for (int i = 0; i < 4; ++i) EXPECT_NE(h.shown(QString("kana-summary-row-%1").arg(i)), nullptr) << i;
    EXPECT_EQ(dynamic_cast<PracticeSummaryRow*>(h.shown("kana-summary-row-0"))->scoreText(), "—");
    EXPECT_NE(h.shown("kana-summary-done"), nullptr);
    EXPECT_TRUE(h.reports.contains("finished 2 of 4")) << h.reports.join("|").toStdString();
}

// The held clip never ends in this test. If the screen reported the tap only after its sound had
// finished, the "tap" line would be missing or would come after "finished".
TEST(KanaScreen, FinishingDuringTheAnswersClipKeepsTheAnswer) {
    KanaSet set = fourRounds();
    // Keeps just the listen round, so the first answer is also the last and "kana-next" leads
    // straight to the end of the session.
    set.rounds = {set.rounds[1]};
    Harness h(set);
    h.holdClips = true;
    ASSERT_TRUE(h.press("kana-intro-start"));
    ASSERT_TRUE(h.press("kana-choice-0"));
    // The clip of the answer is still playing when the learner finishes.
    ASSERT_TRUE(h.press("kana-next"));
    EXPECT_EQ(h.reports, (QStringList{"tap あ-1-listen right", "finished 1 of 1"}));
}

// Closing has three outcomes: leave at once, ask first because `hasWork` is set, or run
// `finishOnClose`. An answered first round does not count as work yet; moving on to the second
// round does.
TEST(KanaScreen, ClosingAsksOnlyWhenWorkWouldBeLost) {
    const struct {
        const char* name;
        std::function<void(Harness&)> reach;
        bool hasWork, finishesOnClose;
    } cases[] = {
        {"intro", [](Harness&) {}, false, false},
        {"first round answered", [](Harness& h) { h.press("kana-intro-start"), h.press("kana-choice-1"); },
         false, false},
        {"second round",
         [](Harness& h) { h.press("kana-intro-start"), h.press("kana-choice-1"), h.press("kana-next"); },
         true, false},
    };
    for (const auto& c : cases) {
        Harness h(fourRounds());
        c.reach(h);
        EXPECT_EQ(h.frame().hasWork, c.hasWork) << c.name;
        // `finishOnClose` is a callable, and whether it is set at all is what the cases compare.
        EXPECT_EQ(static_cast<bool>(h.frame().finishOnClose), c.finishesOnClose) << c.name;
    }
    // The answered last round finishes on close instead of asking.
    KanaSet last = fourRounds();
    last.rounds = {last.rounds[0]};
    Harness h(last);
    h.press("kana-intro-start");
    // Being on the last round is not enough: the callable is set only after the answer, which the
    // next press gives.
    EXPECT_FALSE(h.frame().finishOnClose);
    h.press("kana-choice-1");
    ASSERT_TRUE(h.frame().finishOnClose);
    h.frame().finishOnClose();
    test_wait::waitForRest();
    EXPECT_TRUE(h.screen->summaryShowing());
    EXPECT_TRUE(h.frame().finished);
}

TEST(KanaScreen, ARetakeDropsTheRoundsScoreAndLeavingCancelsTheTake) {
    KanaSet set = fourRounds();
    set.rounds = {set.rounds[3]};
    Harness h(set);
    h.press("kana-intro-start");
    h.take(h.screen->controller(), takeOf("い", "i"));
    ASSERT_EQ(h.screen->scores().size(), 1u);
    ASSERT_TRUE(h.press("practice-record-again"));
    // The old score is gone as soon as the new recording is asked for, before any new analysis
    // arrives, so leaving now cannot keep a score from the replaced take.
    EXPECT_TRUE(h.screen->scores().empty());
    // The take has to be open before the screen is left, so that the cancel counted below belongs
    // to a running recording.
    h.recorder->opened();
    h.frame().onLeave();
    test_wait::waitForRest();
    EXPECT_EQ(h.recorder->cancels, 1);
}

// The say round opens with its clip; recording stops it first and opens the microphone only once
// the stop has settled, so the clip cannot end up in the take. A stop that fails still lets the
// learner record.
TEST(KanaScreen, RecordingStopsTheClipBeforeTheMicrophoneOpens) {
    const struct {
        const char* name;
        bool stopFails;
    } cases[] = {{"stop settles", false}, {"stop fails", true}};
    for (const auto& c : cases) {
        KanaSet set = fourRounds();
        set.rounds = {set.rounds[3]};
        Harness h(set);
        // Both holds are needed: the first keeps the opening clip playing while the learner
        // presses record, the second keeps the stop pending so that the moment between stop and
        // microphone can be looked at.
        h.holdClips = true;
        h.stops.hold = true;
        ASSERT_TRUE(h.press("kana-intro-start")) << c.name;
        ASSERT_EQ(h.clips, QStringList{"clips/i.wav"}) << c.name;
        ASSERT_TRUE(h.press("practice-record")) << c.name;
        ASSERT_TRUE(spinUntil([&] { return h.stops.count == 1; }, 3000)) << c.name;
        // Lets queued events run before the check; without it an early start that was merely still
        // queued would go unnoticed.
        practice_testing::FakeTakeRecorder::spin();
        EXPECT_TRUE(h.recorder->starts.empty()) << c.name << ": the microphone opened over the clip";
        if (c.stopFails)
            h.stops.pending.fail(std::runtime_error("no sound server"));
        else
            h.stops.pending.complete();
        EXPECT_TRUE(spinUntil([&] { return h.recorder->starts.size() == 1; }, 3000)) << c.name;
        ASSERT_EQ(h.recorder->starts, std::vector<QString>{"い"}) << c.name;
        h.recorder->opened();
        EXPECT_NE(h.awaitShown("practice-stop"), nullptr) << c.name;
        // Opening the microphone did not ask the player for a second stop.
        EXPECT_EQ(h.stops.count, 1) << c.name;
    }
}

// Checks the two builders without a screen. A tap scores 0 or 100 and is marked as perception with
// its direction; a spoken round is marked as production, carries the take's length and has no
// direction.
TEST(KanaAttempts, TapsAndTakesCarryTheirPayloads) {
    const KanaSet set = fourRounds();
    const PracticeAttempt tap = kanaTapAttempt(set.rounds[1], false);
    EXPECT_EQ(tap.status, "failed");
    EXPECT_EQ(tap.score, 0);
    EXPECT_EQ(tap.payload.at("direction"), "listen");
    EXPECT_EQ(tap.payload.at("section"), "KanaGojuon");
    EXPECT_EQ(tap.payload.at("evidence"), "perception");
    EXPECT_EQ(tap.payload.at("round_id"), "あ-1-listen");
    EXPECT_EQ(kanaTapAttempt(set.rounds[0], true).score, 100);
    SentenceScore score;
    score.status = SentenceStatus::unscored;
    score.durationMs = 640;
    const PracticeAttempt said = kanaSpokenAttempt(set.rounds[2], score);
    EXPECT_EQ(said.status, "unscored");
    EXPECT_FALSE(said.scored);
    EXPECT_EQ(said.spokenMs, 640);
    EXPECT_EQ(said.payload.at("romaji"), "a");
    EXPECT_EQ(said.payload.at("evidence"), "production");
    EXPECT_FALSE(said.payload.contains("direction"));
}

}  // namespace kana_screen_test
}  // namespace tarvello::app
