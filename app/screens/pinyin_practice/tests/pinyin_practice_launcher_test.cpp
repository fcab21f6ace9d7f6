// "Learn pinyin" from its launcher: when it gives up (and that it closes what it opened), the
// attempts it reports, and one whole session over a real database whose stored progress ends
// equal to the screen's own copy.
#include <gtest/gtest.h>

#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/srs/unit_progress_stores.hpp"
#include "screens/home/tests/shell_fixture.hpp"
#include "screens/pinyin_practice/pinyin_practice_launcher.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace pinyin_launcher_test {

using session_testing::SessionLearner;
using session_testing::SessionWindow;
using session_testing::settled;
using session_testing::spinUntil;

// A clip for every unit of the chart.
SoundBank fullBank() {
    QHash<QString, QString> units;
    for (const PinyinChartCell& c : allPinyinChartCells())
        units.insert(c.unitId, "assets/p/" + c.unitId + ".wav");
    return SoundBank({}, {}, units);
}

// An unknown label gives a default cell without a failure of its own; the checks on target and
// unit that follow are what would catch it.
PinyinChartCell cellOf(const QString& label) {
    for (const PinyinChartCell& c : allPinyinChartCells())
        if (c.pinyin == label) return c;
    return {};
}

// Answers each call with a finished future, so a session under test does not wait for a voice.
class SilentDemo final : public PinyinDemoReader {
  public:
    QFuture<void> prime(const QString&, const QString&, const QString&) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> play(const QString&, const QString&, const QString&) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
};

TEST(PinyinAttempts, ListeningAndSpokenAnswersCarryTheirTargetsAndEvidence) {
    PinyinRound heard;
    heard.id = "init_zh-1-listen";
    heard.cell = cellOf("zh");
    // Both attempts come from the same round and differ in the verdict alone.
    const PracticeAttempt right = pinyinHeardAttempt(heard, true), wrong = pinyinHeardAttempt(heard, false);
    EXPECT_EQ(right.target, "zh");
    EXPECT_EQ(right.status, "passed");
    EXPECT_EQ(right.score, 100);
    EXPECT_EQ(wrong.status, "failed");
    EXPECT_EQ(wrong.score, 0);
    EXPECT_FALSE(wrong.passed);
    // A wrong answer is still evidence: it is scored with 0, not left without a score, and it
    // counts.
    EXPECT_TRUE(wrong.scored && wrong.counted);
    EXPECT_EQ(right.spokenMs, 0);
    EXPECT_EQ(right.payload.at("round_id"), "init_zh-1-listen");
    EXPECT_EQ(right.payload.at("unit"), "init_zh");
    EXPECT_EQ(right.payload.at("section"), "Initials");
    EXPECT_EQ(right.payload.at("evidence"), "perception");
    // A listening attempt has no demo entry; the spoken attempts below carry the example's pinyin
    // there.
    EXPECT_FALSE(right.payload.contains("demo"));

    PinyinRound said;
    said.id = "init_zh-2-say";
    said.kind = PinyinRoundKind::say;
    said.cell = heard.cell;
    // The third row is the one to watch: an unscored take has no score and is not marked as
    // scored, yet it still counts as an attempt and keeps its 640 ms of speech.
    const struct {
        SentenceStatus status;
        std::optional<int> overall;
        const char* shown;
        bool passed, scored;
    } cases[] = {
        {SentenceStatus::passed, 91, "passed", true, true},
        {SentenceStatus::failed, 40, "failed", false, true},
        {SentenceStatus::unscored, std::nullopt, "unscored", false, false},
    };
    for (const auto& c : cases) {
        SentenceScore score;
        score.status = c.status;
        score.overallScore = c.overall;
        score.durationMs = 640;
        const PracticeAttempt a = pinyinSpokenAttempt(said, score);
        EXPECT_EQ(a.status, c.shown);
        // A spoken attempt is filed under the example word, while the listening attempt on the
        // same cell is filed under the label zh.
        EXPECT_EQ(a.target, "知");
        EXPECT_EQ(a.score, c.overall);
        EXPECT_EQ(a.passed, c.passed);
        EXPECT_EQ(a.scored, c.scored);
        EXPECT_TRUE(a.counted);
        EXPECT_EQ(a.spokenMs, 640);
        EXPECT_EQ(a.payload.at("demo"), "zhī");
        EXPECT_EQ(a.payload.at("section"), "Initials");
        EXPECT_EQ(a.payload.at("evidence"), "production");
    }
}

// A stored account with English as first language; the target can be swapped to reach the
// launcher's refusal of other languages.
struct MandarinLearner : testing::StoreAccount {
    explicit MandarinLearner(const QString& target = "zh-CN") {
        store->l1Language.set(QStringLiteral("en"));
        store->l2Language.set(target);
    }
};

TEST(PinyinLauncher, GivesUpUnavailableAndClosesWhatItOpenedOnce) {
    // The two counts tell how far each launch got. A wrong target stops before the library is
    // opened, a failed open leaves nothing to close, and the two failures after a good open must
    // each close it exactly once.
    const struct {
        const char* name;
        QString target;
        SoundBank bank;
        bool openFails, loadFails;
        int opens, closes;
    } cases[] = {
        {"not a Mandarin target", "fr-FR", fullBank(), false, false, 0, 0},
        {"no clip for any unit", "zh-CN", SoundBank(), false, false, 1, 1},
        {"the progress load fails", "zh-CN", fullBank(), false, true, 1, 1},
        {"the library does not open", "zh-CN", fullBank(), true, false, 1, 0},
    };
    for (const auto& c : cases) {
        MandarinLearner learner(c.target);
        SessionWindow window(nullptr);
        int opens = 0, closes = 0;
        PinyinLaunchEnv env;
        env.settings = learner.store.get();
        // The hooks capture the counters and the case by reference, so the run has to settle
        // within this pass of the loop.
        env.openLibrary = [&]() -> QFuture<std::shared_ptr<ErrorLibrary>> {
            ++opens;
            if (c.openFails)
                return failedFuture<std::shared_ptr<ErrorLibrary>>(
                    std::make_exception_ptr(std::runtime_error("disk gone")));
            // The cases that get past the open work on a real library, so the close below is a
            // real one too.
            return ErrorLibrary::open(learner.account, NotationServices{});
        };
        env.closeLibrary = [&](ErrorLibrary& library) {
            ++closes;
            return library.close();
        };
        // Set for the failing case alone; the other cases keep whatever the environment holds by
        // default.
        if (c.loadFails)
            env.loadProgress = [](const std::shared_ptr<ErrorLibrary>&, const QString&) {
                return failedFuture<PinyinProgressMap>(std::make_exception_ptr(std::runtime_error("locked")));
            };
        // The launcher is a temporary that ends with this statement, so the run must not depend on
        // it staying alive.
        const OutcomeFuture run = PinyinPracticeLauncher(env).launch(window.root, {.soundBank = c.bank});
        EXPECT_EQ(settled(run), ExerciseOutcome::unavailable) << c.name;
        // The counts are read after things come to rest, so a close that trails the outcome, or a
        // second one, would still be seen.
        test_wait::waitForRest();
        EXPECT_EQ(opens, c.opens) << c.name;
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(window.shown("pinyin-practice-screen"), nullptr) << c.name;
    }
}

TEST(PinyinLauncher, ASessionStoresItsAttemptsAndTheProgressTheScreenShows) {
    SessionLearner books;
    MandarinLearner learner;
    SessionWindow window(&books, {1000, 900});
    auto recorder = std::make_shared<practice_testing::FakeTakeRecorder>();
    PinyinLaunchEnv env;
    env.settings = learner.store.get();
    env.openLibrary = books.opener();
    // A fixed day keeps the session independent of the date on which the test runs.
    env.today = [] { return QDate(2026, 3, 1); };
    // The same recorder is handed out on each request, so the test holds the one the screen
    // listens to and can play its part.
    env.makeRecorder = [recorder](const QString&, const std::optional<QString>&,
                                  const std::optional<QString>&) { return recorder; };
    env.makeDemo = [] { return std::make_unique<SilentDemo>(); };
    // Three rounds cut the set inside the dealt units: one tone and one initial are reached, the
    // later picks fall away.
    const OutcomeFuture run =
        PinyinPracticeLauncher(env).launch(window.root, {.count = 3, .soundBank = fullBank()});
    ASSERT_TRUE(spinUntil([&] { return window.shown("pinyin-intro-start") != nullptr; }, 8000));
    auto* screen = dynamic_cast<PinyinPracticeScreen*>(window.shown("pinyin-practice-screen"));
    ASSERT_NE(screen, nullptr);
    // The session is driven through the screen's own methods, not clicks. The two answers need not
    // be right, since the checks compare the stored records with the screen's copy and do not
    // expect a fixed verdict.
    screen->beginRounds();
    // Rounds: tone_1 listen, init_b listen, init_b say.
    screen->answer(0);
    screen->next();
    screen->answer(1);
    screen->next();
    screen->startTake();
    // The recorder must have been asked to start before it reports itself open; from there the
    // order is open, stop, analysis.
    spinUntil([&] { return !recorder->starts.empty(); }, 3000);
    recorder->opened();
    screen->controller().stopAndHandle();
    // The smallest analysis with a score: one word and one phoneme that covers it from 0 to 300,
    // both at 88.
    SentenceAttemptAnalysis take;
    take.targetText = "八";
    SentenceWordAnalysis w;
    w.word = "八";
    w.expectedIpa = "pa";
    w.actualIpa = "pa";
    w.engineScore = 88;
    w.endMs = 300;
    PhonemeAlignment p;
    p.wordIndex = 0;
    p.ipa = "p";
    p.score = 88;
    p.endMs = 300;
    w.alignments = {p};
    take.words.push_back(w);
    recorder->analysed(take);
    // The score is there as soon as the analysis is delivered; the wait after it gives the stores
    // time to settle before the books are opened a second time.
    ASSERT_TRUE(screen->lastScore());
    test_wait::waitForRest();

    // The stored progress equals the screen's copy, unit by unit.
    auto library = settled(books.opener()());
    const PinyinProgressMap stored = settled(PinyinProgressStore(library).load("zh-CN"));
    settled(library->close());
    // Three rounds leave two records, because the listening and the speaking round of init_b share
    // one unit.
    EXPECT_EQ(stored.size(), 2u);
    // Walking the stored records and looking each up in the screen's map shows that the two agree
    // on stage, number of times asked and best spoken score.
    for (const auto& [unit, record] : stored) {
        ASSERT_TRUE(screen->progress().count(unit)) << unit.toStdString();
        EXPECT_EQ(screen->progress().at(unit).stage, record.stage) << unit.toStdString();
        EXPECT_EQ(screen->progress().at(unit).asked, record.asked) << unit.toStdString();
        EXPECT_EQ(screen->progress().at(unit).bestSpoken, record.bestSpoken) << unit.toStdString();
    }

    const auto sessions = books.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto attempts = books.attempts(sessions[0].id);
    // Attempts are kept per round, so init_b appears twice here although it has one progress
    // record.
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].target, "mā");
    ASSERT_TRUE(attempts[0].payload);
    EXPECT_EQ(attempts[0].payload->at("section"), "Tones");
    EXPECT_EQ(attempts[0].payload->at("evidence"), "perception");
    // The listening attempt at index 0 was filed under its chart label, the spoken one under the
    // example's character.
    EXPECT_EQ(attempts[2].target, "八");
    ASSERT_TRUE(attempts[2].payload);
    EXPECT_EQ(attempts[2].payload->at("demo"), "bā");
    EXPECT_EQ(attempts[2].payload->at("evidence"), "production");
    // Next on the last round leads to the summary, whose button marks the end of the session.
    screen->next();
    spinUntil([&] { return window.shown("pinyin-summary-done") != nullptr; }, 3000);
    (void)run;
}

}  // namespace pinyin_launcher_test
}  // namespace tarvello::app
