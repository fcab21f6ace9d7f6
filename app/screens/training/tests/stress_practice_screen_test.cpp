// The stress screen on a themed window with a shell navigator, over a recorder the test settles
// and a stand-in for playback: taps, takes and their analyses, retakes, the summary and leaving.
#include <gtest/gtest.h>

#include <QTest>

#include "screens/practice_session/tests/session_fixture.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "screens/training/stress_practice_launcher.hpp"
#include "screens/training/stress_practice_screen.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace stress_screen_test {

using practice_testing::FakeTakeRecorder;
using session_testing::SessionWindow;
using session_testing::spinUntil;

// Drives the stress screen by clicks and reads back its widgets and its logs. Harness builds the
// screen with callbacks that append to string lists, and with SilentAudio writing to another, so a
// test compares plain text. A say round runs through Harness::take, which presses a button, opens
// the fake recorder, stops it and hands in an analysis built by takeOf. Two tests need no window:
// one maps a stressed letter to its syllable, the other checks the attempts built for storage.
struct SilentAudio final : PerceptionAudio {
    // The list is borrowed and must outlive this object. In the initializer the outer name is the
    // member, the inner one the parameter.
    explicit SilentAudio(QStringList* log) : log(log) {}
    // The future is already finished, so code that waits for it goes on without any playback time.
    QFuture<void> prime(const QString& text, const QString& key) override {
        *log << "prime " + text + " " + key;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> playWord(const QString& text, const QString& key) override {
        *log << "play " + text + " " + key;
        return QtFuture::makeReadyFuture();
    }
    // Leaves no log entry, so a test cannot see this call in the audio list.
    QFuture<void> playEachSound(const QStringList&, const QString&) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> stop() override {
        *log << "stop";
        return QtFuture::makeReadyFuture();
    }
    QStringList* log;
};

// `stress` counts syllables from zero: {"el", "e", "phant"} with 0 puts the beat on "el".
StressWord word(const QString& text, QStringList syllables, int stress, bool ttsSafe = true) {
    StressWord w;
    w.word = text;
    w.syllables = std::move(syllables);
    w.stress = stress;
    w.ttsSafe = ttsSafe;
    return w;
}

// The id joins key, number and kind, as in "elephant-0-listen". The reports start with it, so a
// test can tell which round and which kind was answered.
StressRound round(StressRoundKind kind, const StressWord& w, int i) {
    return {w.key() + QStringLiteral("-%1-").arg(i) + (kind == StressRoundKind::listen ? "listen" : "say"),
            kind, w};
}

// The analysis of a take whose word was heard with its stress on letter `letter`.
SentenceAttemptAnalysis takeOf(const QString& text, std::optional<int> letter, bool scoreable = true) {
    SentenceAttemptAnalysis a;
    SentenceWordAnalysis w;
    w.word = text.toStdString();
    // Any IPA that is not blank will do: banana's take carries this one too and is still judged by
    // its letter index alone.
    w.actualIpa = "ɛlɪfənt";
    w.scoreable = scoreable;
    // An index into the spelling, counted from zero, not into the IPA or the syllables.
    w.spokenStressIndex = letter;
    a.words.push_back(w);
    return a;
}

const StressWord elephant = word("elephant", {"el", "e", "phant"}, 0);
// The last argument marks a word the voice may not speak, which takes the hear-it button away.
const StressWord banana = word("banana", {"ba", "na", "na"}, 1, false);

struct Harness {
    // The callbacks capture `this`, so a Harness has to stay where it was built. It returns once
    // the prompt is visible and the window has come to rest, so that a test can click at once.
    explicit Harness(QList<StressRound> rounds) : window(nullptr, {900, 800}) {
        StressPracticeScreen::Config c;
        c.set.rounds = std::move(rounds);
        c.language = "en-US";
        c.onHeard = [this](const StressRound& r, bool correct) {
            reports << r.id + (correct ? " right" : " wrong");
            return QtFuture::makeReadyFuture();
        };
        // Writes id, placement and heard syllable, for example "elephant-0-say misplaced 1". A
        // placement that could not be told reads "unknown none".
        c.onSpoken = [this](const StressRound& r, std::optional<bool> placed, std::optional<int> heard) {
            reports << r.id + " " + (placed ? (*placed ? "placed" : "misplaced") : "unknown") + " " +
                           (heard ? QString::number(*heard) : "none");
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int passed, int total) {
            finished << QString("%1 of %2").arg(passed).arg(total);
        };
        // Each call makes a new player, and all of them write to the one log.
        c.makeAudio = [this] { return std::make_unique<SilentAudio>(&audio); };
        // Hands out the harness's own recorder, so the test can drive a take from outside and
        // count starts and cancels.
        c.makeRecorder = [this] { return recorder; };
        screen = new StressPracticeScreen(std::move(c));
        (void)window.nav->push(screen);
        spinUntil([&] { return shown("stress-prompt") != nullptr; }, 5000);
        test_wait::waitForRest();
    }
    QWidget* shown(const QString& name) const { return window.shown(name); }
    // A missing widget and one that is not a TvText both give an empty string, so comparing with a
    // real text also proves the widget is there.
    QString textOf(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(shown(name));
        return t ? t->shownText() : QString();
    }
    // The assertion returns from this function only. After a missing button the test itself goes
    // on, with the failure recorded under the button's name.
    void press(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test_wait::waitForRest();
    }
    // Record, open the microphone, stop and hand in the analysis.
    void take(const SentenceAttemptAnalysis& analysis, const QString& button = "practice-record") {
        // The order follows a real take: the press starts it, the microphone opens, the stop ends
        // it, and only then does the analysis arrive.
        press(button);
        recorder->opened();
        screen->controller().stopAndHandle();
        recorder->analysed(analysis);
        test_wait::waitForRest();
    }
    // Null when the chip is absent or of another type, so check it before reading its config.
    const SyllableChip* chip(int i) const {
        return dynamic_cast<const SyllableChip*>(shown(QString("stress-syllable-%1").arg(i)));
    }

    // The logs outlive the window: the screen writes to them while it goes.
    QStringList audio, reports, finished;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    SessionWindow window;
    StressPracticeScreen* screen = nullptr;
};

// The letters of "elephant" fall into 0–1 for "el", 2 for "e" and 3–7 for "phant". An entry gives
// a syllable only if its word matches exactly, it is scoreable, its IPA is not blank and its index
// lies inside the word.
TEST(StressSyllable, TheStressedLetterFallsInItsSyllable) {
    struct Case {
        const char* name;
        SentenceAttemptAnalysis analysis;
        std::optional<int> syllable;
    };
    // Letter 3 would fall in "phant", so the blank IPA alone must be what leaves this take without
    // an answer.
    SentenceAttemptAnalysis silent = takeOf("elephant", 3);
    silent.words[0].actualIpa = " ";
    // Index 8 is one past the last letter. The second entry, with letter 2, must still be found,
    // so an unusable entry does not end the search.
    SentenceAttemptAnalysis pastTheEnd = takeOf("elephant", 8);
    pastTheEnd.words.push_back(takeOf("elephant", 2).words[0]);
    const Case cases[] = {
        {"first letter", takeOf("elephant", 0), 0},
        {"second syllable", takeOf("elephant", 2), 1},
        {"last letter", takeOf("elephant", 7), 2},
        {"no stress index", takeOf("elephant", std::nullopt), std::nullopt},
        {"another word", takeOf("Elephant", 0), std::nullopt},
        {"not scoreable", takeOf("elephant", 0, false), std::nullopt},
        {"not heard", silent, std::nullopt},
        {"past the end, then a later word", pastTheEnd, 1},
        {"no words", SentenceAttemptAnalysis{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(stressSyllableFrom(c.analysis, elephant), c.syllable) << c.name;
}

TEST(StressScreen, AListenRoundIsAnsweredOnceAndRevealsTheBeat) {
    // The say round behind it gives the next button somewhere to go.
    Harness h({round(StressRoundKind::listen, elephant, 0), round(StressRoundKind::say, elephant, 0)});
    EXPECT_EQ(h.textOf("stress-prompt"), "Which syllable was stressed?");
    EXPECT_TRUE(h.audio.contains("play elephant stress:elephant")) << "a listen round plays once shown";
    EXPECT_NE(h.shown("stress-play-again"), nullptr);
    h.press("stress-syllable-1");
    // Calls the screen directly because the chips no longer take taps. Syllable 0 is the right
    // answer, so a second handling would show up as an extra "right" report.
    h.screen->pick(0);  // a second tap is ignored
    EXPECT_EQ(h.reports, QStringList{"elephant-0-listen wrong"});
    EXPECT_EQ(h.textOf("stress-verdict"), "Not this time");
    EXPECT_EQ(h.textOf("stress-reveal"), "The beat goes on el.");
    ASSERT_TRUE(h.chip(0) && h.chip(1));
    // Chip 0 carries the beat and is revealed, while chip 1 keeps the mark of the learner's wrong
    // choice.
    EXPECT_TRUE(h.chip(0)->config().revealed);
    EXPECT_TRUE(h.chip(1)->config().chosen);
    EXPECT_FALSE(h.chip(1)->config().onTap) << "answered chips cannot be tapped";
    EXPECT_EQ(h.shown("stress-play-again"), nullptr);
    h.press("stress-next");
    EXPECT_EQ(h.textOf("stress-prompt"), "Say this word");
}

TEST(StressScreen, AOneSyllableWordCanOnlyBeAnsweredRight) {
    Harness h({round(StressRoundKind::listen, word("cat", {"cat"}, 0), 0)});
    h.press("stress-syllable-0");
    EXPECT_EQ(h.reports, QStringList{"cat-0-listen right"});
    EXPECT_EQ(h.textOf("stress-verdict"), "Correct");
}

TEST(StressScreen, SayTakesTellTheSyllableOrSayTheyCouldNot) {
    Harness h({round(StressRoundKind::say, elephant, 0), round(StressRoundKind::say, banana, 1)});
    EXPECT_TRUE(h.audio.isEmpty()) << "a first say round plays nothing at start";
    EXPECT_NE(h.shown("stress-play-word"), nullptr) << "a speakable word can be heard";
    EXPECT_EQ(h.textOf("stress-verdict"), "Put the beat on the right syllable.");

    h.take(takeOf("elephant", std::nullopt));
    EXPECT_EQ(h.textOf("stress-verdict"),
              "We couldn’t hear where the beat landed. Try again, a little louder.");
    EXPECT_EQ(h.reports.value(0), "elephant-0-say unknown none");
    EXPECT_TRUE(h.screen->results().empty()) << "an unknown placement leaves no result";

    // A retake replaces the verdict.
    h.take(takeOf("elephant", 2), "practice-record-again");
    // Letter 2 is the "e" of the second syllable, index 1, while the beat belongs on index 0.
    EXPECT_EQ(h.textOf("stress-verdict"), "Not that syllable");
    EXPECT_EQ(h.textOf("stress-reveal"), "You stressed e — it goes on el.");
    EXPECT_EQ(h.reports.value(1), "elephant-0-say misplaced 1");
    ASSERT_TRUE(h.chip(1));
    EXPECT_TRUE(h.chip(1)->config().chosen);
    EXPECT_FALSE(h.chip(1)->config().revealed);
    // The recorder was started once for each take, both times with the round's word.
    EXPECT_EQ(h.recorder->starts, (std::vector<QString>{"elephant", "elephant"}));

    h.press("practice-next");
    EXPECT_EQ(h.shown("stress-play-word"), nullptr) << "a word the voice may not speak has no hear-it button";
    // Letters 2 and 3 of "banana" form the second syllable, index 1, which is the stressed one.
    h.take(takeOf("banana", 3));
    EXPECT_EQ(h.textOf("stress-verdict"), "Right syllable");
    EXPECT_EQ(h.textOf("stress-reveal"), "The beat goes on na.");

    // Closing in the result phase of the last round still finishes the set.
    h.press("practice-next");
    // Elephant's last verdict was a miss and banana's a hit, so one of two passed. Both takes
    // could be told, so both get a summary row.
    EXPECT_EQ(h.finished, QStringList{"1 of 2"});
    EXPECT_NE(h.shown("stress-summary-row-0"), nullptr);
    EXPECT_NE(h.shown("stress-summary-row-1"), nullptr);
    EXPECT_NE(h.shown("stress-summary-done"), nullptr);
}

TEST(StressScreen, AnUntoldTakeLeavesNoSummaryRow) {
    Harness h({round(StressRoundKind::say, elephant, 0)});
    // The analysis holds another word than the round's, so no syllable can be told. The round
    // still counts in the total but has no result to list.
    h.take(takeOf("other", 0));
    h.press("practice-next");
    EXPECT_EQ(h.finished, QStringList{"0 of 1"});
    EXPECT_EQ(h.shown("stress-summary-row-0"), nullptr);
}

TEST(StressScreen, LeavingCancelsTheRunningTake) {
    Harness h({round(StressRoundKind::say, elephant, 0)});
    h.press("practice-record");
    h.recorder->opened();
    h.screen->scaffold()->config().onLeave();
    test_wait::waitForRest();
    EXPECT_EQ(h.recorder->cancels, 1);
    // The analysis comes in after the cancel, as a slow one would, and must not reach the
    // callbacks.
    h.recorder->analysed(takeOf("elephant", 0));
    EXPECT_TRUE(h.reports.isEmpty()) << "a cancelled take reports nothing";
}

TEST(StressAttempts, PayloadsCarryTheWordAndTheEvidence) {
    StressWord record = word("record", {"re", "cord"}, 1);
    record.homograph = true;
    record.pos = "verb";
    const StressRound r = round(StressRoundKind::say, record, 3);
    const PracticeAttempt heard = stressHeardAttempt(r, true);
    EXPECT_EQ(heard.status, "passed");
    EXPECT_EQ(heard.score, 100);
    EXPECT_EQ(heard.payload.at("reading_key"), "record#1");
    EXPECT_EQ(heard.payload.at("pos"), "verb");
    EXPECT_FALSE(heard.payload.contains("context"));
    EXPECT_EQ(heard.payload.at("evidence"), "perception");
    // Without a placement the attempt is kept as unscored, and the heard syllable is left out of
    // the payload instead of being stored as a null.
    const PracticeAttempt unknown = stressSpokenAttempt(r, std::nullopt, std::nullopt);
    EXPECT_EQ(unknown.status, "unscored");
    EXPECT_EQ(unknown.score, std::nullopt);
    EXPECT_FALSE(unknown.scored);
    EXPECT_FALSE(unknown.payload.contains("heard_syllable"));
    // Syllable 0 is a real value and must be stored. A test for truth instead of presence would
    // drop it.
    const PracticeAttempt wrong = stressSpokenAttempt(r, false, 0);
    EXPECT_EQ(wrong.status, "failed");
    EXPECT_EQ(wrong.score, 0);
    EXPECT_TRUE(wrong.scored);
    EXPECT_EQ(wrong.payload.at("heard_syllable"), 0);
    EXPECT_EQ(wrong.payload.at("evidence"), "production");
    EXPECT_EQ(stressHistoryLabel(record), "record · verb");
    // A context takes the place of the part of speech in the label, even though `pos` is still
    // set.
    record.context = "to record a song";
    EXPECT_EQ(stressHistoryLabel(record), "record · to record a song");
    EXPECT_EQ(stressHistoryLabel(elephant), "elephant");
}

}  // namespace stress_screen_test
}  // namespace tarvello::app
