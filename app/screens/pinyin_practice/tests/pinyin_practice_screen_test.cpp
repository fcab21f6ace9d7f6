// The pinyin screen on a themed window with a shell navigator, over a recorder the test settles
// and stand-ins for the clip player and the demo reader: the intro, listening answers, takes and
// retakes, the in-memory progress, the summary and leaving at each point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "engine/srs/unit_progress_stores.hpp"
#include "screens/pinyin_practice/pinyin_practice_screen.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_word_header.hpp"

namespace tarvello::app {
namespace pinyin_screen_test {

using namespace std::chrono_literals;
using practice_testing::FakeTakeRecorder;
using session_testing::SessionWindow;
using session_testing::spinUntil;

// The screens under test and the direct review calls share this instant, so the records they
// produce do not vary with the clock.
const FsrsTime now = fsrsTimeFrom(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));

// Logs what it is asked to play.
class LoggingPlayer final : public HistoryAudioPlayer {
  public:
    // The list is borrowed and has to outlive the player; the harness passes its own.
    explicit LoggingPlayer(QStringList* log) : log_(log) {}
    QFuture<void> play(const QString& path) override { return note("file " + path); }
    // The range is dropped, so a partial play is logged just like a full one.
    QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return note("file " + path);
    }
    // Clips and files get different prefixes, which lets a test tell a unit's sound from the
    // learner's own take.
    QFuture<void> playAsset(const QString& asset) override { return note("clip " + asset); }
    // Sequences and preloads leave no line, so they do not shift the positions the tests read from
    // the log.
    QFuture<void> playAssetSequence(const QStringList&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preload(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> seek(PlayerMicros) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setSpeed(double) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setVolume(double) override { return QtFuture::makeReadyFuture(); }
    void dispose() override {}

  private:
    QFuture<void> note(const QString& line) {
        *log_ << line;
        return QtFuture::makeReadyFuture();
    }
    QStringList* log_;
};

// Writes to the same log as the player, which makes the order between spoken demos and clips
// visible.
class LoggingDemo final : public PinyinDemoReader {
  public:
    LoggingDemo(QStringList* log, bool fails) : log_(log), fails_(fails) {}
    QFuture<void> prime(const QString& text, const QString& key, const QString&) override {
        *log_ << "prime " + text + " " + key;
        return QtFuture::makeReadyFuture();
    }
    // The line is written before the failure is returned, so a failed demo still takes its place
    // in the log ahead of the clip that replaces it.
    QFuture<void> play(const QString& text, const QString& key, const QString& ipa) override {
        *log_ << "demo " + text + " " + key + " /" + ipa + "/";
        // The error travels in the future and is not thrown from the call, so it reaches the
        // screen the way an asynchronous failure would.
        if (fails_) return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no voice")));
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }

  private:
    QStringList* log_;
    bool fails_;
};

// An unknown label marks the test as failed but does not stop it; the default cell lets the caller
// run on.
PinyinChartCell cellOf(const QString& label) {
    for (const PinyinChartCell& c : allPinyinChartCells())
        if (c.pinyin == label) return c;
    ADD_FAILURE() << "no cell " << label.toStdString();
    return {};
}

// Answer 0 puts the target first, any other value puts it second. The number i goes into the id
// alone, so it should be the round's place in the list: listen("zh", "ch", 1, 1) gives
// init_zh-1-listen with ch on the left.
PinyinRound listen(const QString& target, const QString& partner, int answer, int i) {
    PinyinRound r;
    r.cell = cellOf(target);
    r.kind = PinyinRoundKind::listen;
    r.choices = answer == 0 ? QList<PinyinChartCell>{r.cell, cellOf(partner)}
                            : QList<PinyinChartCell>{cellOf(partner), r.cell};
    r.answerIndex = answer;
    r.id = r.cell.unitId + QStringLiteral("-%1-listen").arg(i);
    return r;
}

// Choices and answer index keep their defaults, as a speaking round has nothing to choose from.
PinyinRound say(const QString& target, int i) {
    PinyinRound r;
    r.cell = cellOf(target);
    r.kind = PinyinRoundKind::say;
    r.id = r.cell.unitId + QStringLiteral("-%1-say").arg(i);
    return r;
}

// The analysis of a take of `word` whose one word the engine scored `score` (none: not told).
SentenceAttemptAnalysis takeOf(const QString& word, std::optional<int> score,
                               const char* audio = "/tmp/take.wav") {
    // Without a score the analysis has no words, which is what makes the take unscored. A null
    // audio path leaves the take with nothing to play back.
    SentenceAttemptAnalysis a;
    a.targetText = word.toStdString();
    if (audio) a.audioPath = audio;
    if (score) {
        SentenceWordAnalysis w;
        w.word = word.toStdString();
        // Expected and heard sounds are equal on purpose in each scored take, so the score passed
        // in is the one thing that varies.
        w.expectedIpa = "ʈʂʐ";
        w.actualIpa = "ʈʂʐ";
        w.engineScore = *score;
        w.scoreable = true;
        w.endMs = 400;
        PhonemeAlignment p;
        p.wordIndex = 0;
        p.ipa = "ʈʂ";
        p.score = *score;
        p.startMs = 0;
        p.endMs = 400;
        w.alignments = {p};
        a.words.push_back(w);
    }
    return a;
}

// Holds a clip for each target the rounds below use; a partner can do without one, since a
// listening round plays its target.
const SoundBank bank({}, {},
                     {{"tone_2", "assets/p/tone_2.wav"},
                      {"tone_3", "assets/p/tone_3.wav"},
                      {"tone_5", "assets/p/tone_5.wav"},
                      {"init_zh", "assets/p/zh.wav"},
                      {"init_ch", "assets/p/ch.wav"}});

// Pushes a screen over the given rounds and returns once its intro is up. The callbacks turn what
// the screen reports into short strings, so a test can compare whole lists, and the progress map
// and recorder stay shared with the screen so a test can read the one and drive the other.
struct Harness {
    explicit Harness(QList<PinyinRound> rounds, bool demoFails = false, QSize size = {900, 900},
                     tokens::ThemeMode mode = tokens::ThemeMode::light)
        : window(nullptr, size, mode) {
        PinyinPracticeScreen::Config c;
        c.set.rounds = std::move(rounds);
        c.language = "zh-CN";
        c.soundBank = bank;
        // The screen works on this very map, so its changes show up in the test without a store in
        // between.
        c.progress = progress;
        // A report reads like "tone_5-0-listen wrong"; the finished future tells the screen that
        // saving is done.
        c.onHeard = [this](const PinyinRound& r, bool correct) {
            reports << r.id + (correct ? " right" : " wrong");
            return QtFuture::makeReadyFuture();
        };
        c.onSpoken = [this](const PinyinRound& r, const SentenceScore& s) {
            // A take without an overall score is reported as unscored, which keeps it apart from a
            // score of 0.
            reports << r.id + " " + (s.overallScore ? QString::number(*s.overallScore) : "unscored");
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int passed, int total) {
            finished << QString("%1 of %2").arg(passed).arg(total);
        };
        c.makePlayer = [this] { return std::make_unique<LoggingPlayer>(&audio); };
        c.makeDemo = [this, demoFails] { return std::make_unique<LoggingDemo>(&audio, demoFails); };
        // Each request gets the same recorder, so retakes and later rounds add to one record of
        // starts and cancels.
        c.makeRecorder = [this] { return recorder; };
        c.now = [] { return now; };
        screen = new PinyinPracticeScreen(std::move(c));
        (void)window.nav->push(screen);
        // Both the button and the line under the headline are awaited, so a test does not begin on
        // a half-built intro.
        spinUntil([&] { return shown("pinyin-intro-start") && shown("pinyin-intro-subhead"); }, 5000);
        test_wait::waitForRest();
    }
    QWidget* shown(const QString& name) const { return window.shown(name); }
    // A missing widget, or one of another type, reads as an empty string, so a comparison fails
    // with a message and does not crash.
    QString textOf(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(shown(name));
        return t ? t->shownText() : QString();
    }
    QString labelOf(const QString& name) const {
        auto* b = dynamic_cast<TvButton*>(shown(name));
        return b ? b->config().label : QString();
    }
    // Sends a real click to the middle of the widget. The assertion leaves just this helper when
    // the widget is missing; the calling test goes on with its next line.
    void press(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test_wait::waitForRest();
    }
    // Plays one whole take. The order matters: the button starts the recorder, it reports itself
    // open, the controller stops it, and then the analysis arrives.
    void take(const SentenceAttemptAnalysis& analysis, const QString& button = "practice-record") {
        press(button);
        recorder->opened();
        screen->controller().stopAndHandle();
        recorder->analysed(analysis);
        test_wait::waitForRest();
    }
    // Read it again after each step, since the screen's state decides what closing does.
    const PracticeSessionScaffold::Config& frame() const { return screen->scaffold()->config(); }

    // Members are destroyed in reverse order, so the window goes first, while the logs, the
    // progress map and the recorder its screen refers to are still there. Keep the window below
    // them.
    QStringList audio, reports, finished;
    std::shared_ptr<PinyinProgressMap> progress = std::make_shared<PinyinProgressMap>();
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    SessionWindow window;
    PinyinPracticeScreen* screen = nullptr;
};

TEST(PinyinScreen, TheIntroNamesTonightsUnitsAndLeavesAtOnce) {
    // Four rounds but three units: zh has a listening and a speaking round and must be counted and
    // shown once.
    Harness h({listen("ma", "mà", 0, 0), listen("zh", "ch", 1, 1), say("zh", 2), listen("má", "mǎ", 0, 3)});
    EXPECT_EQ(h.textOf("pinyin-progress"), "3 pinyin units today");
    EXPECT_NE(h.shown("pinyin-intro-subhead"), nullptr);
    const struct {
        const char* unit;
        // The neutral tone has words where the other two chips show IPA between slashes.
        const char* description;
    } chips[] = {
        {"tone_5", "ma · Neutral tone · context-dependent"},
        {"init_zh", "zh · Initials · /ʈʂ/"},
        {"tone_2", "má · Tones 2 · /˧˥/"},
    };
    for (const auto& c : chips) {
        QWidget* chip = h.shown(QString("pinyin-intro-unit-") + c.unit);
        ASSERT_NE(chip, nullptr) << c.unit;
        auto* line = dynamic_cast<TvText*>(chip->findChild<QWidget*>("pinyin-intro-unit-description"));
        ASSERT_NE(line, nullptr) << c.unit;
        EXPECT_EQ(line->shownText(), QString::fromUtf8(c.description)) << c.unit;
    }
    EXPECT_NE(h.shown("pinyin-chart"), nullptr);
    // These three settings make the close button leave at once: no work to lose, nothing to finish
    // and no progress bar yet.
    EXPECT_FALSE(h.frame().hasWork) << "the intro leaves without asking";
    EXPECT_FALSE(h.frame().finishOnClose);
    EXPECT_FALSE(h.frame().showProgress);
    EXPECT_TRUE(h.audio.isEmpty()) << "nothing plays before the start";
}

TEST(PinyinScreen, AListeningRoundTakesOneAnswerAndTheLastOneFinishes) {
    // The right choice is on the left in the first round and on the right in the second, so
    // pressing choice 1 twice gives one miss and one hit.
    Harness h({listen("ma", "mà", 0, 0), listen("zh", "ch", 1, 1)});
    h.press("pinyin-intro-start");
    EXPECT_EQ(h.audio, QStringList{"clip assets/p/tone_5.wav"}) << "the right choice plays";
    EXPECT_EQ(h.textOf("pinyin-progress"), "1 of 2");
    EXPECT_EQ(h.textOf("pinyin-prompt"), "Which did you hear?");
    EXPECT_EQ(h.textOf("pinyin-listen-note"),
              "Tones are trained by ear here — we don’t score how you say them yet.");
    EXPECT_FALSE(h.frame().hasWork) << "the first round before an answer leaves without asking";
    h.press("pinyin-play-again");
    // Asking the log for a position by value gives an empty string when the entry is missing, so a
    // silent replay fails here without an index error.
    EXPECT_EQ(h.audio.value(1), "clip assets/p/tone_5.wav");

    h.press("pinyin-choice-1");
    h.screen->answer(0);  // a second tap after the answer does nothing
    // One report after two taps shows that the second tap was ignored, even though it named the
    // right choice.
    EXPECT_EQ(h.reports, QStringList{"tone_5-0-listen wrong"});
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Not this time");
    EXPECT_EQ(h.textOf("pinyin-reveal"), "That was ma.");
    EXPECT_EQ(h.shown("pinyin-choice-0"), nullptr) << "the choices give way to Next";
    EXPECT_EQ(h.labelOf("pinyin-next"), "Next");
    EXPECT_TRUE(h.frame().hasWork) << "with an answer, leaving asks";
    EXPECT_FALSE(h.frame().finishOnClose);
    // A copy taken now, before later rounds change the map. The miss raises the asked count but
    // does not lift the unit out of untouched.
    const PinyinUnitProgress heard = h.progress->at("tone_5");
    EXPECT_EQ(heard.stage, PinyinUnitStage::untouched) << "a wrong answer keeps the stage";
    EXPECT_EQ(heard.asked, 1);

    h.press("pinyin-next");
    // Moving on plays the next target by itself, without a press on play again.
    EXPECT_EQ(h.audio.value(2), "clip assets/p/zh.wav");
    EXPECT_EQ(h.shown("pinyin-listen-note"), nullptr) << "the ear-only note is for tones";
    EXPECT_TRUE(h.frame().hasWork) << "past the first round, leaving asks";
    h.press("pinyin-choice-1");
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Correct");
    EXPECT_EQ(h.labelOf("pinyin-next"), "Finish");
    // Asserted, not just expected, because the test calls this function a few lines down and an
    // empty one would throw.
    ASSERT_TRUE(h.frame().finishOnClose) << "closing the answered last round finishes";
    EXPECT_EQ(h.progress->at("init_zh").stage, PinyinUnitStage::heard);

    // Calls what the close button would run on an answered last round, so the session ends through
    // the closing path and not through Finish.
    h.frame().finishOnClose();
    test_wait::waitForRest();
    // The total counts rounds, so the missed first round stays in the 2.
    EXPECT_EQ(h.finished, QStringList{"1 of 2"});
    EXPECT_TRUE(h.screen->summaryShowing());
    EXPECT_EQ(h.textOf("practice-summary-headline"), "1 of 2 landed");
    EXPECT_NE(h.shown("pinyin-summary-row-0"), nullptr);
    EXPECT_NE(h.shown("pinyin-summary-row-1"), nullptr);
    EXPECT_NE(h.shown("pinyin-summary-done"), nullptr);
    EXPECT_NE(h.shown("pinyin-chart"), nullptr);
}

TEST(PinyinScreen, ASpeakingRoundIsScoredRetakenAndEndsOnSeeResults) {
    Harness h({say("zh", 0), say("ch", 1)});
    h.press("pinyin-intro-start");
    // The demo gets the character as text, a key with the prefix pinyin: and the IPA of the
    // example syllable, worked out here from the same cell.
    EXPECT_EQ(h.audio.value(0), "demo 知 pinyin:知 /" + cellOf("zh").demoIpa(&pinyinSyllableIpa) + "/");
    // The second word is prepared while the first round is still open, so its demo can be ready
    // when the round changes.
    EXPECT_TRUE(h.audio.contains("prime 吃 pinyin:吃")) << "the next say round is primed";
    EXPECT_EQ(h.textOf("pinyin-prompt"), "Say this word");
    EXPECT_EQ(h.textOf("pinyin-say-hanzi"), "知");
    EXPECT_EQ(h.textOf("pinyin-say-pinyin"), "zhī");
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Listen, then say it.");
    // There is no take yet, so there is no recording to offer.
    EXPECT_EQ(h.shown("pinyin-play-yours"), nullptr);

    h.take(takeOf("知", 95));
    ASSERT_TRUE(h.screen->lastScore());
    EXPECT_EQ(h.recorder->starts, std::vector<QString>{"知"});
    // Compared with the score the screen holds, not with 95, so the test does not assume how the
    // overall score is derived from the word.
    EXPECT_EQ(h.reports.value(0), "init_zh-0-say " + QString::number(*h.screen->lastScore()->overallScore));
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Clear");
    EXPECT_NE(h.shown("pinyin-play-yours"), nullptr);
    EXPECT_NE(dynamic_cast<PracticeWordHeader*>(h.shown("pinyin-say-hanzi")), nullptr);
    // Results are kept by round index; the retake below overwrites this entry.
    EXPECT_TRUE(h.screen->results().at(0));

    // A retake clears the verdict before the new take starts; unscored, it changes no progress.
    const PinyinUnitProgress before = h.progress->at("init_zh");
    // The retake is played step by step instead of through take, because the cleared verdict has
    // to be checked between the press and the new recording.
    h.press("practice-record-again");
    EXPECT_FALSE(h.screen->lastScore());
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Listen, then say it.");
    h.recorder->opened();
    h.screen->controller().stopAndHandle();
    // This analysis has neither a scored word nor an audio file, which sets up both the unscored
    // verdict and the missing playback button.
    h.recorder->analysed(takeOf("知", std::nullopt, nullptr));
    test_wait::waitForRest();
    EXPECT_EQ(h.reports.value(1), "init_zh-0-say unscored");
    EXPECT_EQ(h.textOf("pinyin-verdict"), "Not enough of that take was clear to score");
    // The latest take decides the result: the pass from the first take is gone although the retake
    // had no score.
    EXPECT_FALSE(h.screen->results().at(0)) << "an unscored take does not pass";
    // The whole record is compared, so a change to its count, stage or best score would show.
    EXPECT_EQ(h.progress->at("init_zh"), before) << "an unscored take leaves the progress";
    EXPECT_EQ(h.shown("pinyin-play-yours"), nullptr) << "no audio, nothing to play";

    h.press("practice-next");
    EXPECT_EQ(h.textOf("pinyin-say-hanzi"), "吃");
    // On the last round closing does not finish yet, since its take is still to come.
    EXPECT_FALSE(h.frame().finishOnClose);
    h.take(takeOf("吃", 40));
    auto* seeResults = h.shown("practice-next");
    ASSERT_NE(seeResults, nullptr);
    EXPECT_TRUE(h.frame().finishOnClose) << "a scored last take finishes on close";
    h.press("practice-next");
    // Neither round counts as landed: the first lost its pass to the unscored retake, the second
    // was scored from a take of 40.
    EXPECT_EQ(h.finished, QStringList{"0 of 2"});
    EXPECT_EQ(h.textOf("practice-summary-headline"), "0 of 2 landed");
}

TEST(PinyinScreen, ADemoTheVoiceCannotRenderPlaysTheClip) {
    Harness h({say("zh", 0)}, /*demoFails=*/true);
    h.press("pinyin-intro-start");
    // Two entries are awaited because the clip comes after the failed demo, which already holds
    // place 0 in the log.
    spinUntil([&] { return h.audio.size() >= 2; }, 2000);
    EXPECT_EQ(h.audio.value(1), "clip assets/p/zh.wav");
}

TEST(PinyinScreen, LeavingCancelsTheTakeAndDropsItsResult) {
    Harness h({say("zh", 0)});
    h.press("pinyin-intro-start");
    h.press("practice-record");
    h.recorder->opened();
    // Leaves while the recorder is open, the point at which a take has begun but has no result.
    h.frame().onLeave();
    test_wait::waitForRest();
    EXPECT_EQ(h.recorder->cancels, 1);
    // The analysis arrives after the cancel, as a late engine answer would. It must reach neither
    // the report callback nor the progress map.
    h.recorder->analysed(takeOf("知", 90));
    EXPECT_TRUE(h.reports.isEmpty()) << "a cancelled take reports nothing";
    EXPECT_TRUE(h.progress->empty());
}

// The leave dialog on screen, if one is.
QWidget* leaveDialog() {
    // The dialog is looked for among the top-level windows. The visibility test matters because a
    // closed dialog can still be in that list.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "practice-leave-dialog" && w->isVisible()) return w;
    return nullptr;
}

TEST(PinyinScreen, TheCloseButtonAsksOnlyWhenWorkWouldBeLost) {
    // Each row walks a fresh screen to one point and says what the close button does there: ask,
    // finish, or, when both are false, leave at once.
    const struct {
        const char* point;
        std::function<void(Harness&)> reach;
        bool asks, finishes;
    } cases[] = {
        {"on the intro", [](Harness&) {}, false, false},
        {"on the first round before an answer", [](Harness& h) { h.press("pinyin-intro-start"); }, false,
         false},
        {"after an answer, before the last round",
         [](Harness& h) {
             h.press("pinyin-intro-start");
             h.press("pinyin-choice-0");
         },
         true, false},
        {"on the answered last round",
         [](Harness& h) {
             // Reaches the last round and answers it, after which closing has nothing to lose and
             // goes to the summary.
             h.press("pinyin-intro-start");
             h.press("pinyin-choice-0");
             h.press("pinyin-next");
             h.press("pinyin-choice-1");
         },
         false, true},
    };
    for (const auto& c : cases) {
        // A new screen for each row, so answers from one point do not carry over to the next.
        Harness h({listen("ma", "mà", 0, 0), listen("zh", "ch", 1, 1)});
        c.reach(h);
        h.press("practice-close");
        // The result is not checked here, as some rows expect no dialog; for those the full 300
        // passes before the test goes on.
        spinUntil([&] { return leaveDialog() != nullptr; }, 300);
        QWidget* dialog = leaveDialog();
        EXPECT_EQ(dialog != nullptr, c.asks) << c.point;
        // Closed by hand so that the search in the next row does not find this dialog.
        if (dialog) dialog->close();
        // The finish callback must run once for the last row and not at all for the others.
        EXPECT_EQ(h.finished.size(), c.finishes ? 1 : 0) << c.point;
        if (!c.asks && !c.finishes) {
            // Leaving at once means the screen itself goes away, which can take a moment after the
            // click.
            EXPECT_TRUE(spinUntil([&] { return !h.shown("pinyin-practice-screen"); }, 2000))
                << c.point << ": leaves at once";
        }
        if (c.finishes) {
            EXPECT_NE(h.shown("pinyin-summary-done"), nullptr) << c.point;
        }
        test_wait::waitForRest();
    }
}

TEST(PinyinScreen, SpokenScoresMoveTheUnitLikeTheStore) {
    // stage by score, and the review's rating by score band
    const struct {
        // The scores sit on both sides of each limit: 49 and 50 part again from hard, 81 and 82
        // part said from solid, 87 and 88 part good from easy. Stage and rating have separate
        // limits, so 81 and 82 share a rating but not a stage.
        int score;
        PinyinUnitStage stage;
        FsrsRating rating;
    } cases[] = {
        {49, PinyinUnitStage::said, FsrsRating::again}, {50, PinyinUnitStage::said, FsrsRating::hard},
        {81, PinyinUnitStage::said, FsrsRating::good},  {82, PinyinUnitStage::solid, FsrsRating::good},
        {87, PinyinUnitStage::solid, FsrsRating::good}, {88, PinyinUnitStage::solid, FsrsRating::easy},
    };
    // Each score is applied to the same fresh record, so the rows do not build on each other.
    const PinyinUnitProgress fresh = PinyinUnitProgress::fresh("init_zh");
    for (const auto& c : cases) {
        const PinyinUnitProgress next = pinyinSpokenReview(fresh, c.score, now);
        EXPECT_EQ(next.stage, c.stage) << c.score;
        EXPECT_EQ(next.bestSpoken, c.score);
        // Comparing whole records ties the screen's review to the shared review function for all
        // fields, including those not checked by name above.
        EXPECT_EQ(next, applyPinyinReview(fresh, c.rating, c.stage, {.spokenScore = c.score}, now))
            << c.score;
    }
}

TEST(PinyinScreenText, HeardIpaIsTheFirstToldWord) {
    SentenceScore score;
    score.status = SentenceStatus::failed;
    // Three words for three cases: a missing word is passed over even though it has IPA, a blank
    // one is passed over because nothing is left after trimming, and the third is used.
    SentenceWordScore missing, blank, told;
    missing.status = SentenceWordStatus::missing;
    missing.actualIpa = "xx";
    blank.status = SentenceWordStatus::near;
    blank.actualIpa = "  ";
    told.status = SentenceWordStatus::failed;
    told.actualIpa = " tʂʰ ";
    score.words = {missing, blank, told};
    // The spaces around the stored sound are trimmed off.
    EXPECT_EQ(pinyinHeardIpa(score), "tʂʰ");
    // The words stay as they were, so the empty result comes from the status of the whole take
    // alone.
    score.status = SentenceStatus::unscored;
    EXPECT_EQ(pinyinHeardIpa(score), std::nullopt);
}

TEST(PinyinScreenGallery, IntroRoundsAndSummaryLightAndDarkWideAndNarrow) {
    // The folder comes from the environment; without it the test is skipped and no pictures are
    // written.
    const QString dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "no gallery folder";
    QDir().mkpath(dir + "/pinyin_practice");
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString shade = mode == tokens::ThemeMode::dark ? "dark" : "light";
        // Two themes and two widths give four screens, each saved at four points, so a full run
        // writes sixteen pictures.
        for (const int width : {1040, 390}) {
            Harness h({listen("zh", "ch", 1, 0), say("zh", 1)}, false, {width, 860}, mode);
            // Waits for the window to come to rest first, so a picture does not catch a transition
            // halfway.
            const auto save = [&](const QString& name) {
                test_wait::waitForRest();
                EXPECT_TRUE(h.window.grab().save(
                    QString("%1/pinyin_practice/%2-%3-%4.png").arg(dir, name, shade).arg(width)));
            };
            save("intro");
            h.press("pinyin-intro-start");
            // Choice 1 is the target zh in this round, so the picture shows a right answer.
            h.press("pinyin-choice-1");
            save("listen-answered");
            h.press("pinyin-next");
            // The scored take fills the result view before it is saved, and Next then leads on to
            // the summary as this was the last round.
            h.take(takeOf("知", 93));
            save("say-result");
            h.press("practice-next");
            save("summary");
        }
    }
}

}  // namespace pinyin_screen_test
}  // namespace tarvello::app
