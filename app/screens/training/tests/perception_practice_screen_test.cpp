// The perception screen on a themed window with a shell navigator, playing through a stand-in
// whose playbacks the test ends: answering, "Play again", Next and Finish, leaving at each point.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QPromise>
#include <QTest>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using session_testing::SessionWindow;
using session_testing::spinUntil;

// Each play waits for the test to end it.
struct FakeAudio final : PerceptionAudio {
    // Shared between the test and the player. Pending holds one promise per playback in the order
    // they began, and nothing is taken out, so an index names a playback and the size counts how
    // many were started.
    struct Log {
        QStringList calls;
        std::vector<std::shared_ptr<QPromise<void>>> pending;
    };
    explicit FakeAudio(std::shared_ptr<Log> log) : log(std::move(log)) {}
    QFuture<void> prime(const QString& text, const QString& key) override {
        log->calls << "prime " + text + " " + key;
        return QtFuture::makeReadyFuture();
    }
    // Returns a future that stays open until the test finishes its promise. The promise is kept in
    // the log because a QPromise destroyed unfinished cancels its future, which would end the
    // playback too early.
    QFuture<void> started(const QString& what) {
        log->calls << what;
        auto p = std::make_shared<QPromise<void>>();
        p->start();
        log->pending.push_back(p);
        return p->future();
    }
    QFuture<void> playWord(const QString& text, const QString& key) override {
        return started("play " + text + " " + key);
    }
    QFuture<void> playEachSound(const QStringList& texts, const QString& key) override {
        return started("each " + texts.join(",") + " " + key);
    }
    // Logged only: pending playbacks stay open after a stop, so the test decides when a superseded
    // one ends.
    QFuture<void> stop() override {
        log->calls << "stop";
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<Log> log;
};

// The prompt is the one word played, taken from the choices at the answer's index, so answer must
// lie within choices. With ship and sheep and answer 1, sheep is played and choice 1 is right.
PerceptionItem identify(QString id, QStringList choices, int answer, QStringList glosses = {}) {
    PerceptionItem item;
    item.id = std::move(id);
    item.task = PerceptionTask::identify;
    item.choices = choices;
    item.prompt = {choices[answer]};
    item.answerIndex = answer;
    item.label = choices.join(" / ");
    item.contrast = {"ɪ", "iː"};
    item.glosses = std::move(glosses);
    return item;
}

// Two words are played and the answer follows from them: 0 for the same word twice, 1 for two
// different ones, so ship then sheep is right on choice 1. The choices are left unset.
PerceptionItem sameDifferent(QString id, QString first, QString second) {
    PerceptionItem item;
    item.id = std::move(id);
    item.task = PerceptionTask::sameDifferent;
    item.prompt = {first, second};
    item.answerIndex = first == second ? 0 : 1;
    item.label = first + " / " + second;
    item.contrast = {"ɪ", "iː"};
    return item;
}

// Construction waits for the prompt and for a first audio call. That call may be only a prime, so
// tests that need a pending playback wait for it themselves.
struct Harness {
    explicit Harness(QList<PerceptionItem> items, QSize size = {900, 800},
                     tokens::ThemeMode mode = tokens::ThemeMode::light)
        : window(nullptr, size, mode) {
        PerceptionPracticeScreen::Config c;
        c.set.items = std::move(items);
        c.language = "en-US";
        c.onHeard = [this](const PerceptionItem& item, bool correct) {
            heard << item.id + (correct ? " right" : " wrong");
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int correct, int total) {
            finished << QString("%1 of %2").arg(correct).arg(total);
        };
        // The lambda holds its own share of the log, so a player writes to the list the test reads
        // without reaching back into the harness.
        c.makeAudio = [log = audio] { return std::make_unique<FakeAudio>(log); };
        screen = new PerceptionPracticeScreen(std::move(c));
        (void)window.nav->push(screen);
        // The page fades in; the first item plays once it is drawn.
        spinUntil([&] { return shown("perception-prompt") != nullptr && !audio->calls.isEmpty(); }, 5000);
        test_wait::waitForRest();
    }
    QWidget* shown(const QString& name) const { return window.shown(name); }
    QString textOf(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(shown(name));
        return t ? t->shownText() : QString();
    }
    // Runs just the events already queued after the click; whatever needs a later turn of the loop
    // is waited for in the test.
    void press(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Counts playbacks from 0 in the order they started; at() throws if that playback never began.
    void endPlayback(std::size_t i) {
        audio->pending.at(i)->finish();
        test_wait::waitForRest();
    }
    SessionWindow window;
    std::shared_ptr<FakeAudio::Log> audio = std::make_shared<FakeAudio::Log>();
    PerceptionPracticeScreen* screen = nullptr;
    QStringList heard, finished;
};

TEST(PerceptionScreen, AOneItemSetOffersOnlyFinishAndReportsTheEndOnce) {
    // Ship is the answer, so the first pass answers rightly with 0 and the second wrongly with 1,
    // each in a fresh window.
    for (int pick : {0, 1}) {
        Harness h({identify("v-0-id", {"ship", "sheep"}, 0)});
        EXPECT_EQ(h.textOf("perception-prompt"), "Which one did you hear?");
        EXPECT_EQ(h.audio->calls.value(0), "prime ship perception:v-0-id") << "two choices are primed";
        EXPECT_TRUE(h.audio->calls.contains("play ship perception:v-0-id")) << "the item plays once shown";
        h.press(QString("perception-choice-%1").arg(pick));
        EXPECT_EQ(h.shown("perception-choice-0"), nullptr) << "answer buttons go once answered";
        // The buttons are gone by now, so the screen's method is called directly; it must neither
        // report again nor change the verdict.
        h.screen->answer(1 - pick);  // a second answer is ignored
        EXPECT_EQ(h.heard.size(), 1);
        EXPECT_EQ(h.textOf("perception-verdict"), pick == 0 ? "Correct" : "Not this time");
        EXPECT_EQ(h.textOf("perception-reveal"), "You heard ship.");
        auto* next = dynamic_cast<TvButton*>(h.shown("perception-next"));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->config().label, "Finish");
        EXPECT_NE(h.shown("perception-comparison-player"), nullptr)
            << "two choices: the player under the verdict";
        h.press("perception-next");
        EXPECT_EQ(h.finished, QStringList{pick == 0 ? "1 of 1" : "0 of 1"});
        EXPECT_NE(h.shown("perception-summary-done"), nullptr);
        EXPECT_EQ(h.shown("perception-next"), nullptr);
    }
}

TEST(PerceptionScreen, SameDifferentRevealsWhatWasPlayedAndShowsWordsOnlyOnceAnswered) {
    struct Case {
        QString first, second;
        int pressed;
        QString verdict, reveal;
    };
    // The cases cover a matching pair, a missed difference, and a reversed pair, where the reveal
    // must follow the order played rather than a fixed one.
    for (const Case& c : {Case{"ship", "ship", 0, "Correct", "Both were ship."},
                          Case{"ship", "sheep", 0, "Not this time", "You heard ship, then sheep."},
                          Case{"sheep", "ship", 1, "Correct", "You heard sheep, then ship."}}) {
        Harness h({sameDifferent("v-0-sd", c.first, c.second), identify("v-1-id", {"ship", "sheep"}, 1)});
        EXPECT_EQ(h.textOf("perception-prompt"), "Same or different?");
        auto* a = dynamic_cast<ComparisonPlayButton*>(h.shown("perception-comparison-A"));
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->config().word.has_value()) << "letters only before the answer";
        h.press(QString("perception-choice-%1").arg(c.pressed));
        EXPECT_EQ(h.textOf("perception-verdict"), c.verdict);
        EXPECT_EQ(h.textOf("perception-reveal"), c.reveal);
        // Looked up again rather than reusing the earlier pointer, since answering may rebuild the
        // player and leave the old button gone.
        a = dynamic_cast<ComparisonPlayButton*>(h.shown("perception-comparison-A"));
        auto* b = dynamic_cast<ComparisonPlayButton*>(h.shown("perception-comparison-B"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->config().word, c.first);
        EXPECT_EQ(b->config().word, c.second);
        EXPECT_EQ(h.heard, QStringList{"v-0-sd " + QString(c.verdict == "Correct" ? "right" : "wrong")});
    }
}

TEST(PerceptionScreen, TheComparisonPlaysAThenBWithTheirButtonsLitInTurn) {
    Harness h({sameDifferent("v-0-sd", "ship", "sheep")});
    ASSERT_TRUE(spinUntil([&] { return !h.audio->pending.empty(); }));
    EXPECT_EQ(h.audio->calls.last(), "play ship perception:v-0-sd");
    EXPECT_EQ(h.screen->highlighted(), 0);
    // Ending the first word leaves a gap before the second: no button is lit, but the comparison
    // as a whole still counts as playing.
    h.endPlayback(0);
    EXPECT_EQ(h.screen->highlighted(), std::nullopt) << "no button lit in the gap";
    EXPECT_TRUE(h.screen->playing().value());
    // The second playback starts by itself once the gap is over, so the test spins instead of
    // checking at once.
    ASSERT_TRUE(spinUntil([&] { return h.audio->pending.size() == 2; }, 2000));
    EXPECT_EQ(h.audio->calls.last(), "play sheep perception:v-0-sd");
    EXPECT_EQ(h.screen->highlighted(), 1);
    // The lit button is drawn on the next turn of the loop.
    EXPECT_TRUE(spinUntil([&] { return h.shown("perception-comparison-icon-B-true") != nullptr; }, 2000));
    h.endPlayback(1);
    EXPECT_FALSE(h.screen->playing().value());
}

TEST(PerceptionScreen, OnlyTheLatestPlayAgainEndsThePlayingState) {
    Harness h({identify("v-0-id", {"ship", "sheep"}, 1)});
    // Playback 0 is the one the screen starts on its own; the two presses add 1 and 2.
    ASSERT_TRUE(spinUntil([&] { return h.audio->pending.size() == 1; }));
    h.press("perception-play-again");
    h.press("perception-play-again");
    ASSERT_EQ(h.audio->pending.size(), 3u);
    // The older two end while the newest is still open. If any finished playback cleared the flag,
    // the state would drop to false with playback 2 still running.
    h.endPlayback(0);
    h.endPlayback(1);
    EXPECT_TRUE(h.screen->playing().value()) << "a superseded playback leaves the newer one's state";
    h.endPlayback(2);
    EXPECT_FALSE(h.screen->playing().value());
}

TEST(PerceptionScreen, ThreeChoicesWrapWithoutAComparisonPlayerAndNothingPrimed) {
    // Index 2 is both the answer and the choice pressed below, so its gloss appears under the
    // choice and then again in the reveal.
    Harness h({identify("v-0-id", {"cot", "caught", "cut"}, 2, {"bed", "held", "sliced"})});
    EXPECT_FALSE(h.audio->calls.join(";").contains("prime"));
    EXPECT_EQ(h.textOf("perception-choice-gloss-2"), "sliced");
    h.press("perception-choice-2");
    EXPECT_EQ(h.shown("perception-comparison-player"), nullptr);
    EXPECT_EQ(h.textOf("perception-reveal-gloss"), "sliced");
}

TEST(PerceptionScreen, NextMovesOnAndTheSummaryListsOnlyAnsweredItems) {
    Harness h({sameDifferent("v-0-sd", "ship", "ship"), identify("v-1-id", {"ship", "sheep"}, 1),
               identify("v-2-id", {"ship", "sheep"}, 0)});
    EXPECT_EQ(h.textOf("perception-progress"), "1 of 3");
    // The same word twice makes choice 0 right here; the next item wants 1 and gets 0, and the
    // last wants 0 and gets it. That makes 2 of 3 at the end.
    h.press("perception-choice-0");
    h.press("perception-next");
    EXPECT_EQ(h.textOf("perception-progress"), "2 of 3");
    EXPECT_TRUE(h.audio->calls.contains("play sheep perception:v-1-id"));
    h.press("perception-choice-0");
    h.press("perception-next");
    h.press("perception-choice-0");
    h.press("perception-next");
    EXPECT_EQ(h.finished, QStringList{"2 of 3"});
    for (int i = 0; i < 3; ++i) EXPECT_NE(h.shown(QString("perception-summary-row-%1").arg(i)), nullptr);
    h.press("perception-summary-done");
    // The page may take several turns of the loop to go away, so the page count is polled.
    EXPECT_TRUE(spinUntil([&] { return h.window.nav->pageCount() == 0; }, 3000))
        << "Done leaves without asking";
}

TEST(PerceptionScreen, LeavingAtEachPoint) {
    {  // before any answer: no work, no question
        Harness h({identify("v-0-id", {"ship", "sheep"}, 0), identify("v-1-id", {"ship", "sheep"}, 0)});
        EXPECT_FALSE(h.screen->scaffold()->warnsOnLeave());
        (void)h.screen->scaffold()->requestClose();
        EXPECT_TRUE(spinUntil([&] { return h.window.nav->pageCount() == 0; }, 3000));
        EXPECT_TRUE(h.finished.isEmpty());
    }
    {  // with an answer on a set not done: the scaffold asks
        Harness h({identify("v-0-id", {"ship", "sheep"}, 0), identify("v-1-id", {"ship", "sheep"}, 0)});
        h.press("perception-choice-0");
        // Only the flag is checked; no close is requested, so the question itself is not opened
        // here.
        EXPECT_TRUE(h.screen->scaffold()->warnsOnLeave());
    }
    {  // after the last answer, before Finish: leaving still reports the end of the set
        Harness h({identify("v-0-id", {"ship", "sheep"}, 0)});
        h.press("perception-choice-1");
        // The only item is answered, so there is no warning even though Finish was not pressed.
        // The report below is read without waiting, so it has to be made within requestClose.
        EXPECT_FALSE(h.screen->scaffold()->warnsOnLeave());
        (void)h.screen->scaffold()->requestClose();
        EXPECT_EQ(h.finished, QStringList{"0 of 1"});
    }
}

// Every state of the screen, light and dark, wide and narrow, into <build>/gallery/perception.
TEST(PerceptionScreenGallery, EveryStateLightAndDarkWideAndNarrow) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("perception"));
    // Saving a pixmap does not create folders, so the directory has to exist first.
    QDir().mkpath(dir);
    const QList<PerceptionItem> glossed{
        identify("pitch-hashi-0-id", {"箸が", "橋が", "端が"}, 1, {"chopsticks", "bridge", "edge"})};
    // Two themes by two sizes by seven pictures gives 28 files. The test checks that each one is
    // written, not what it looks like.
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString theme = mode == tokens::ThemeMode::light ? "light" : "dark";
        for (const QSize size : {QSize(1024, 760), QSize(390, 760)}) {
            // Waits for rest first so that a picture does not catch the page mid-fade. Files are
            // named by state, theme and width, such as summary-dark-390.png.
            const auto save = [&](Harness& h, const QString& name) {
                test_wait::waitForRest();
                const QString file =
                    QDir(dir).filePath(QString("%1-%2-%3.png").arg(name, theme).arg(size.width()));
                EXPECT_TRUE(h.window.grab().save(file)) << file.toStdString();
            };
            {
                // Each harness has its own block, so its window is gone before the next one opens.
                Harness h(
                    {sameDifferent("v-0-sd", "ship", "sheep"), identify("v-1-id", {"ship", "sheep"}, 1)},
                    size, mode);
                save(h, "same-different");
                // Ship and sheep differ, so choice 1 is right here; on the next item choice 0
                // misses sheep. The two answered pictures thus show one right and one wrong
                // verdict.
                h.press("perception-choice-1");
                save(h, "same-different-answered");
                h.press("perception-next");
                save(h, "identify");
                h.press("perception-choice-0");
                save(h, "identify-answered");
                h.press("perception-next");
                save(h, "summary");
            }
            {
                Harness h(glossed, size, mode);
                save(h, "identify-three-glossed");
                h.press("perception-choice-1");
                save(h, "identify-three-glossed-answered");
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app

#include "data/language_registry.hpp"
#include "screens/training/perception_practice_launcher.hpp"

namespace tarvello::app {
namespace {

TEST(PerceptionLauncher, TheShippedEnglishPairsGiveTodaysTenQuestionsTheSameAllDay) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    // The seed is the date's digits read as one number, year first. It has no time of day in it,
    // so the same questions come up until the date changes.
    const std::int64_t seed = perceptionSeedFor(QDate(2026, 12, 19));
    EXPECT_EQ(seed, 20261219);
    const PerceptionSet set = loadPerceptionSet("en-US", 10, {}, seed).result();
    ASSERT_EQ(set.items.size(), 10);
    // Both calls use the same seed, so a difference could only come from the language code.
    EXPECT_EQ(set, loadPerceptionSet("en-GB", 10, {}, seed).result())
        << "British English reads the same asset";
    for (const PerceptionItem& item : set.items) {
        EXPECT_TRUE(item.id.startsWith("en-")) << item.id.toStdString();
        EXPECT_EQ(item.kind, PerceptionContrast::phoneme);
    }
    EXPECT_TRUE(loadPerceptionSet("ja-JP", 10, {}, seed).result().isEmpty())
        << "no Japanese pairs, and the shipped pitch-accent asset has no entries";
}

TEST(PerceptionLauncher, NoGroupsIsUnavailableAndOpensNothing) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    SessionWindow window(nullptr);
    PerceptionLaunchEnv env;
    // Feeds the loader from memory: an empty manifest, and for any other path a well-formed file
    // with no sets.
    env.assets = [](const QString& path) -> QByteArray {
        if (path.endsWith("manifest.json")) return "{}";
        return R"({"version": 1, "sets": []})";
    };
    const OutcomeFuture outcome = launchPerceptionPractice(window.root, 10, {}, ExerciseSpec{}, env);
    // The launch may need the event loop to finish, so the test spins; asserting here keeps
    // result() from blocking on a future that never ends.
    ASSERT_TRUE(spinUntil([&] { return outcome.isFinished(); }));
    EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable);
    EXPECT_EQ(window.nav->pageCount(), 0);
}

TEST(PerceptionLauncher, EachAnswerBecomesAPerceptionAttempt) {
    const PerceptionItem item = sameDifferent("vowels-1-0-sd", "ship", "sheep");
    // A heard answer is all or nothing, 100 or 0. Its target is the item's label, and the spoken
    // time is 0 because nothing was recorded.
    const PracticeAttempt right = perceptionAttempt(item, true);
    EXPECT_EQ(right.status, "passed");
    EXPECT_EQ(right.score, 100);
    EXPECT_EQ(right.target, "ship / sheep");
    EXPECT_TRUE(right.scored && right.counted && right.passed);
    EXPECT_EQ(right.spokenMs, 0);
    EXPECT_EQ(right.payload.at("item_id"), "vowels-1-0-sd");
    EXPECT_EQ(right.payload.at("task"), "sameDifferent");
    EXPECT_EQ(right.payload.at("contrast"), nlohmann::json::array({"ɪ", "iː"}));
    EXPECT_EQ(right.payload.at("evidence"), "perception");
    // Using an identify item here checks the other task name along with the failed side.
    const PracticeAttempt wrong = perceptionAttempt(identify("v-1-id", {"ship", "sheep"}, 0), false);
    EXPECT_EQ(wrong.status, "failed");
    EXPECT_EQ(wrong.score, 0);
    EXPECT_FALSE(wrong.passed);
    EXPECT_EQ(wrong.payload.at("task"), "identify");
}

}  // namespace
}  // namespace tarvello::app
