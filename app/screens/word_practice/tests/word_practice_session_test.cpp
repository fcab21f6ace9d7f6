// The word practice screen with a recorder the test settles and a clock it moves: the phases a
// session runs through, what is stored and shown for each take, the ways a take fails (no
// recorder, no microphone, a slow or stalled score), skipping, cancelling and the ending.
#include "screens/word_practice/word_practice_session.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"

#include <QAbstractButton>
#include <QFile>

#include "data/content/sound_bank.hpp"
#include "engine/dao/exercise_dao.hpp"
#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_word_result.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using repair_testing::FakeTakeRecorder;
using P = WordPracticePhase;

// Runs the event loop five times, each pass for at most about 5 ms, because a handler run in one
// pass can post further work for the next. The futures and queued calls behind an operation have
// to settle before a test looks at the phase, so each operation is followed by a pump.
void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Leaving out `heard` gives an empty actual IPA, which later yields an item with no focus
// phonemes.
WordAggregate word(const QString& token, const QString& expected, const QString& heard = {}) {
    WordAggregate a;
    a.token = token.toStdString();
    a.expectedIpa = expected.toStdString();
    a.actualIpa = heard.toStdString();
    a.count = 1;
    return a;
}

// A take heard as expected (every phone at `score`), or with a score but no phonemes.
WordAttemptAnalysis take(const QString& expected, int score, bool phonemes = true) {
    // The expected phones are passed as the heard ones too, so the two forms match whatever the
    // score is. The audio path is just a string here: no file is made for it.
    WordAttemptAnalysis a =
        repair_testing::takeOf(expected, expected, score, QStringLiteral("/tmp/repair-1.wav"));
    // Without phonemes the verdict has only the overall score to go by, which is how the tolerance
    // test places a 70 between two verdicts.
    if (!phonemes) a.phonemes.clear();
    return a;
}

// Gives an empty string both when no widget has the name and when the widget is not a TvText, so
// comparing with a non-empty text also checks that the widget is there.
QString textOf(QWidget* root, const QString& name) {
    auto* t = dynamic_cast<TvText*>(root->findChild<QWidget*>(name));
    return t ? t->shownText() : QString();
}

// One session with everything it leans on. The config holds raw pointers to the settings, clock
// and log, and its callbacks write into `saved`, `finished` and `disposed`. Members are destroyed
// in reverse order, so `host`, declared after all of these, takes the screen down while they still
// exist. The callbacks capture `this`, so a Rig has to stay where it was built.
struct Rig {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> settings;
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    std::vector<WordRepairAttempt> saved;
    // Which of the two endings ran, each with its done count, its all-done flag and the step
    // results. An empty optional means that the callback was not called; a repeated call would
    // replace the earlier values.
    std::optional<std::tuple<int, bool, std::vector<WordPracticeStepResult>>> finished, disposed;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Owned by `host` as its child. After `host.reset()` the pointer dangles, and tests that close
    // this way read only the Rig's own members from then on.
    WordPracticeSessionScreen* screen = nullptr;

    // Builds and shows the screen on its first word. Without a recorder, settings or players the
    // matching config fields stay empty, so a test opts in to just the services it needs.
    explicit Rig(const QList<WordAggregate>& words, bool withRecorder = true, bool withSettings = false,
                 bool withPlayers = false) {
        // Theme and locale are installed on the host before the screen is created beneath it. The
        // English locale is what the literal texts in the tests rely on.
        tokens::TvThemeScope::install(host.get(), tokens::tvTheme(tokens::Brightness::light));
        new LocalizationScope(host.get(), AppLocale::fromTag(u"en"));
        // The store is loaded from `prefs`, which is kept as a member declared before it and so is
        // destroyed after it.
        if (withSettings) {
            prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
            settings = testing_support::await(
                SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
            testing_support::await(settings->setPracticeAutoplayMine(false));
        }
        WordPracticeSessionConfig c;
        for (const WordAggregate& w : words) c.items << WordPracticeItem::fromAggregate(w);
        c.targetLanguage = QStringLiteral("en-US");
        if (withRecorder) c.recorder = recorder;
        // Stands in for the database: the take is appended first and the new size becomes its id,
        // so the first take gets 1 and the second gets 2.
        c.saveAttempt = [this](const WordRepairAttempt& a) {
            saved.push_back(a);
            return QtFuture::makeReadyFuture(a.withId(std::int64_t(saved.size())));
        };
        // Answers at once with no rewards, so the screen can reach its summary without waiting for
        // anything.
        c.finish = [this](int done, bool all, const std::vector<WordPracticeStepResult>& r) {
            finished.emplace(done, all, r);
            return QtFuture::makeReadyFuture(std::vector<PracticeReward>{});
        };
        c.finalizeOnDispose = [this](int done, bool all, const std::vector<WordPracticeStepResult>& r) {
            disposed.emplace(done, all, r);
        };
        // The bank has a single clip, for "w" in "en", while the session's language is "en-US". A
        // chip for "w" can therefore play only if the lookup accepts the base language.
        if (withPlayers) {
            c.makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
            c.loadSoundBank = [] {
                return QtFuture::makeReadyFuture(
                    SoundBank({SoundBankEntry{.phoneme = "w", .language = "en", .asset = "sounds/w.m4a"}}));
            };
        }
        // Null unless `withSettings` was given.
        c.settings = settings.get();
        c.clock = &clock;
        c.log = &log;
        screen = new WordPracticeSessionScreen(std::move(c), host.get());
        host->resize(900, 800);
        host->show();
        pump();
    }
    // Records and stops with `analysis` as the engine's answer.
    void say(const WordAttemptAnalysis& analysis) {
        // The answer is queued before the recording starts, so the recorder has it ready at the
        // stop. The pump between `record()` and `stopAndScore()` lets the start settle; without it
        // the stop could come before the take is under way.
        recorder->takes.push_back(analysis);
        screen->record();
        pump();
        screen->stopAndScore();
        pump();
    }
};

// Each row: a series of operations from a fresh two-word session, then where it stands.
// r record, s stop and score, c cancel scoring, x retry after an error, n next, h hold the
// next stop, f fail the next start.
TEST(WordPracticeSession, PhasesFollowTheOperations) {
    // `index` counts from zero. `outcomes` is compared with `doneCount()`, which counts words that
    // have an outcome and not takes: "rsr" is on its second take and still has 1.
    struct Case {
        const char* name;
        const char* ops;
        P phase;
        int index;
        int outcomes;
    };
    // Reading "rshrsc": the first r and s give the word an outcome, h holds the next stop, the
    // second r and s leave that take analysing, and c falls back to the verdict already there. The
    // same cancel in "hrsc" has no verdict to return to and lands on the prompt.
    const Case cases[] = {
        {"opens on the prompt", "", P::prompt, 0, 0},
        {"record starts a take", "r", P::recording, 0, 0},
        {"a scored take shows its verdict", "rs", P::result, 0, 1},
        {"next opens the second word", "rsn", P::prompt, 1, 1},
        {"record again from the verdict", "rsr", P::recording, 0, 1},
        {"a stop that has not answered is analysing", "hrs", P::analyzing, 0, 0},
        {"cancel without an outcome returns to the prompt", "hrsc", P::prompt, 0, 0},
        {"cancel with an outcome returns to the verdict", "rshrsc", P::result, 0, 1},
        {"a failed microphone is an error", "fr", P::error, 0, 0},
        {"retry after an error is the prompt", "frx", P::prompt, 0, 0},
        {"skip after an error leaves the word without an outcome", "frn", P::prompt, 1, 0},
        {"next on the last word is the summary", "rsnrsn", P::summary, 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh Rig for each row, so held stops and failing starts do not carry over from one
        // row to the next.
        Rig rig({word("water", "w ɔ t ɚ"), word("little", "l ɪ t əl")});
        for (const char* op = k.ops; *op; ++op) {
            switch (*op) {
                case 'r':
                    // Each r queues the same passing take, on the second word as well. These rows
                    // depend on there being an outcome, not on which word was heard.
                    rig.recorder->takes.push_back(take("w ɔ t ɚ", 95));
                    rig.screen->record();
                    break;
                case 's':
                    rig.screen->stopAndScore();
                    break;
                case 'c':
                    rig.screen->cancelScoring();
                    break;
                case 'x':
                    rig.screen->retryAfterError();
                    break;
                case 'n':
                    rig.screen->next();
                    break;
                case 'h':
                    // Unlike `failStart`, this stays on for the rest of the row, so an h placed
                    // after the first s leaves that stop answered and holds the later one.
                    rig.recorder->holdStop = true;
                    break;
                case 'f':
                    rig.recorder->failStart = true;
                    break;
            }
            pump();
            // A failing start lasts for one operation after f. In "frx" the flag survives the f
            // step, makes r fail and is cleared after it. Clearing it after f as well would let
            // the recording start.
            if (*op != 'h' && *op != 'f') rig.recorder->failStart = false;
        }
        // Compared by name, so that a mismatch prints readable phases and not enum numbers.
        EXPECT_EQ(wordPracticePhaseName(rig.screen->phase()), std::string(wordPracticePhaseName(k.phase)));
        EXPECT_EQ(rig.screen->index(), k.index);
        EXPECT_EQ(rig.screen->doneCount(), k.outcomes);
    }
}

TEST(WordPracticeSession, OneWordGoesFromItsVerdictToTheSummaryAndCompletes) {
    Rig rig({word("water", "w ɔ t ɚ")});
    rig.say(take("w ɔ t ɚ", 60));
    // Recorded again straight from the verdict, without a next in between, so this take belongs to
    // the same word.
    rig.say(take("w ɔ t ɚ", 95));
    ASSERT_EQ(rig.screen->phase(), P::result);
    // Both takes are stored; the word keeps one result, the later one.
    EXPECT_EQ(rig.saved.size(), 2u);
    ASSERT_EQ(rig.screen->results().size(), 1u);
    // The Rig numbers stored takes from 1, so an id of 2 shows that the kept result refers to the
    // second take.
    EXPECT_EQ(rig.screen->results()[0].repairAttemptId, std::optional<std::int64_t>(2));
    rig.screen->next();
    pump();
    EXPECT_EQ(rig.screen->phase(), P::summary);
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(std::get<0>(*rig.finished), 1);
    EXPECT_TRUE(std::get<1>(*rig.finished));
    EXPECT_EQ(std::get<2>(*rig.finished)[0].status, QStringLiteral("passed"));
    EXPECT_FALSE(rig.disposed) << "a finished session is not finalised again";
    EXPECT_NE(rig.screen->findChild<QWidget*>(QStringLiteral("word-practice-summary")), nullptr);
}

TEST(WordPracticeSession, TheSummaryCountsTheWordsWithAnOutcome) {
    Rig rig({word("water", "w ɔ t ɚ"), word("little", "l ɪ t əl")});
    // Stays on until it is cleared below. Left on, it would make the second word's recording fail
    // too.
    rig.recorder->failStart = true;
    rig.screen->record();
    pump();
    rig.screen->next();  // skipped after the error
    pump();
    rig.recorder->failStart = false;
    rig.say(take("l ɪ t əl", 95));
    rig.screen->next();
    pump();
    ASSERT_EQ(rig.screen->phase(), P::summary);
    // The summary's lines are looked for among all the texts on the screen, since the check is
    // that they are shown and not which widget shows them.
    QStringList texts;
    for (QWidget* w : rig.screen->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) texts << t->shownText();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 of 2 words practiced"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Click any word to try it again.")));
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(std::get<0>(*rig.finished), 1);
    EXPECT_FALSE(std::get<1>(*rig.finished)) << "a skipped word leaves the session short of complete";
    // A skipped word adds no entry to the step results, so the second word sits at index 0.
    // Positions in this list are not word indexes.
    ASSERT_EQ(std::get<2>(*rig.finished).size(), 1u);
    EXPECT_EQ(std::get<2>(*rig.finished)[0].word, QStringLiteral("little"));
}

TEST(WordPracticeSession, ClosingOnTheLastVerdictFinishesTheSession) {
    Rig rig({word("water", "w ɔ t ɚ")});
    rig.say(take("w ɔ t ɚ", 95));
    ASSERT_EQ(rig.screen->phase(), P::result);
    (void)rig.screen->scaffold()->requestClose();
    pump();
    ASSERT_TRUE(rig.finished) << "the close counts as the last next";
    EXPECT_TRUE(std::get<1>(*rig.finished));
    // Destroys the screen, which is when an unfinished session would be finalised. `finish` has
    // already run, so `disposed` has to stay empty; otherwise the same steps would be reported
    // twice.
    rig.host.reset();
    EXPECT_FALSE(rig.disposed);
}

TEST(WordPracticeSession, ThePersonalWordToggleStoresTheWord) {
    // Declared before the Rig because the toggle callback refers to it and the screen holding that
    // callback is destroyed with the Rig.
    QList<std::pair<QString, bool>> toggled;
    Rig rig({word("water", "w ɔ t ɚ"), word("little", "")});
    // The Rig's own config has no `togglePersonal`, so a second screen is built in the same host.
    // Both screens may hold widgets of the same names, which is why the lookups start from
    // `screen` and not from the host.
    WordPracticeSessionConfig c;
    c.items = {WordPracticeItem::fromAggregate(word("water", "w ɔ t ɚ")),
               WordPracticeItem::fromAggregate(word("little", ""))};
    c.targetLanguage = QStringLiteral("en-US");
    // Resolves at once, so a single pump after the click is enough for the new state to show.
    c.togglePersonal = [&](const WordPracticeItem& item, bool on) {
        toggled << std::pair{item.token(), on};
        return QtFuture::makeReadyFuture();
    };
    c.clock = &rig.clock;
    auto* screen = new WordPracticeSessionScreen(std::move(c), rig.host.get());
    pump();
    auto* toggle =
        dynamic_cast<QAbstractButton*>(screen->findChild<QWidget*>("word-practice-my-words-toggle"));
    ASSERT_NE(toggle, nullptr);
    // The step's form is the labelled one: "Add to My words", then "In My words".
    auto* personal = dynamic_cast<PersonalTrainingToggle*>(toggle);
    ASSERT_NE(personal, nullptr);
    EXPECT_TRUE(personal->config().labelled);
    EXPECT_EQ(personal->label(), "Add to My words");
    EXPECT_GT(personal->sizeHint().width(), 48) << "a label beside the bookmark, not the 48-pixel circle";
    toggle->click();
    pump();
    EXPECT_EQ(personal->label(), "In My words");
    EXPECT_EQ(toggled, (QList<std::pair<QString, bool>>{{"water", true}}));
    // The screen also updates the key set in its own config, so the word counts as personal for
    // the rest of the session.
    EXPECT_EQ(screen->config().personalKeys.count("water"), 1u);
    // A word without an expected IPA has no toggle.
    screen->next();
    pump();
    EXPECT_EQ(screen->findChild<QWidget*>("word-practice-my-words-toggle"), nullptr);
}

TEST(WordPracticeSession, ATakeScoredAfterCancelIsStoredButNotShown) {
    Rig rig({word("water", "w ɔ t ɚ")});
    // The recorder keeps the stop's future open in `heldStops` until the test completes it, which
    // leaves time to cancel in between.
    rig.recorder->holdStop = true;
    rig.screen->record();
    pump();
    rig.screen->stopAndScore();
    pump();
    rig.screen->cancelScoring();
    pump();
    ASSERT_EQ(rig.recorder->heldStops.size(), 1u);
    // The answer arrives after the cancel. The learner did say the word, so the take is stored,
    // but the phase stays at the prompt and the word gets no outcome. A stop that ran into the
    // time limit differs: its late answer is not stored either.
    rig.recorder->heldStops[0].complete(take("w ɔ t ɚ", 95));
    pump();
    EXPECT_EQ(rig.saved.size(), 1u);
    EXPECT_EQ(rig.screen->phase(), P::prompt);
    EXPECT_EQ(rig.screen->doneCount(), 0);
}

TEST(WordPracticeSession, ClosingBeforeTheLastWordFinalisesWithTheWordsDone) {
    Rig rig({word("water", "w ɔ t ɚ"), word("little", "l ɪ t əl")});
    rig.say(take("w ɔ t ɚ", 95));
    rig.screen->next();
    pump();
    // Deleting the host deletes the screen in the middle of the session, and that triggers
    // `finalizeOnDispose`. One of two words is done, so the count is 1 and the all-done flag is
    // false. The values live in the Rig and can be read after the screen is gone.
    rig.host.reset();
    ASSERT_TRUE(rig.disposed);
    EXPECT_EQ(std::get<0>(*rig.disposed), 1);
    EXPECT_FALSE(std::get<1>(*rig.disposed));
    EXPECT_FALSE(rig.finished) << "no rewards, no debrief";
}

TEST(WordPracticeSession, ErrorsSayWhatWentWrong) {
    {
        SCOPED_TRACE("no recorder");
        // The config's recorder stays null. The message is there before anything is recorded,
        // while the error phase comes only with `record()`.
        Rig rig({word("water", "w ɔ t ɚ")}, false);
        EXPECT_EQ(textOf(rig.screen, QStringLiteral("word-practice-error")),
                  QStringLiteral("Recording isn't available here."));
        rig.screen->record();
        pump();
        EXPECT_EQ(rig.screen->phase(), P::error);
        // The footer only moves on.
        rig.screen->next();
        pump();
        EXPECT_EQ(rig.screen->phase(), P::summary);
    }
    {
        SCOPED_TRACE("microphone failure");
        Rig rig({word("water", "w ɔ t ɚ")});
        rig.recorder->failStart = true;
        rig.screen->record();
        pump();
        EXPECT_EQ(textOf(rig.screen, QStringLiteral("word-practice-error")),
                  QStringLiteral("We couldn't reach the microphone. Check its permission and try again."));
    }
    {
        SCOPED_TRACE("slow scoring, then the 20 s limit");
        Rig rig({word("water", "w ɔ t ɚ")});
        rig.recorder->holdStop = true;
        rig.screen->record();
        pump();
        rig.screen->stopAndScore();
        pump();
        // One millisecond short of the 4,000 ms at which scoring counts as slow. The next step of
        // 1 ms reaches it exactly, so the two checks pin the boundary itself.
        rig.clock.advance(3'999);
        pump();
        EXPECT_FALSE(rig.screen->scoringSlow());
        rig.clock.advance(1);
        pump();
        EXPECT_TRUE(rig.screen->scoringSlow());
        EXPECT_EQ(textOf(rig.screen, QStringLiteral("word-practice-slow")),
                  QStringLiteral("This is taking longer than expected."));
        EXPECT_NE(rig.screen->findChild<QWidget*>(QStringLiteral("word-practice-cancel-scoring")), nullptr);
        // 3,999 + 1 + 16,000 makes 20,000 ms since the stop, exactly the limit, so the take is
        // given up without an answer from the recorder.
        rig.clock.advance(16'000);
        pump();
        EXPECT_EQ(rig.screen->phase(), P::error);
        EXPECT_EQ(textOf(rig.screen, QStringLiteral("word-practice-error")),
                  QStringLiteral("We couldn't score that take. You can try this word again at the end."));
        // A late answer of the stalled stop changes nothing.
        rig.recorder->heldStops[0].complete(take("w ɔ t ɚ", 95));
        pump();
        EXPECT_EQ(rig.screen->phase(), P::error);
        // Neither the time limit nor the late answer stores a take.
        EXPECT_EQ(rig.saved.size(), 0u);
    }
    {
        SCOPED_TRACE("a take with no speech in it");
        Rig rig({word("water", "w ɔ t ɚ")});
        const QString wav = rig.dir.filePath(QStringLiteral("repair-2.wav"));
        QFile file(wav);
        // The file has to exist beforehand, or the later check that it was removed would hold
        // without anything having been deleted.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(44 + 3200, '\0')) > 0);
        // Closed before the session handles the take: the bytes are flushed, and no open handle
        // can keep the file from being deleted on platforms that refuse that.
        file.close();
        WordAttemptAnalysis silent;
        silent.audioPath = wav.toStdString();
        // The recorder does answer here, but the silent quality makes the take an error and not a
        // verdict, so it is neither stored nor kept on disk.
        silent.quality = RecordingQuality::silent;
        rig.say(silent);
        EXPECT_EQ(rig.screen->phase(), P::error);
        EXPECT_EQ(textOf(rig.screen, QStringLiteral("word-practice-error")),
                  QStringLiteral("We heard nothing from your microphone"));
        EXPECT_EQ(rig.saved.size(), 0u);
        EXPECT_FALSE(QFile::exists(wav)) << "the dropped take's file was left behind";
        // Recorded again with the word in it: scored and stored.
        rig.screen->retryAfterError();
        pump();
        rig.say(take("w ɔ t ɚ", 95));
        EXPECT_EQ(rig.screen->phase(), P::result);
        // Counts the second take alone; the silent one never reached `saveAttempt`.
        EXPECT_EQ(rig.saved.size(), 1u);
    }
}

// The buttons the learner has: Cancel once scoring is slow, the error row's skip.
TEST(WordPracticeSession, TheLearnerCancelsSlowScoringAndSkipsAfterAnError) {
    Rig rig({word("water", "w ɔ t ɚ"), word("little", "l ɪ t əl")});
    // Clicks the real button, so its wiring is tested and not just the method behind it. A failed
    // ASSERT returns from this lambda and not from the test, which is possible because the lambda
    // returns void.
    const auto click = [&](const char* name) {
        auto* b = dynamic_cast<QAbstractButton*>(rig.screen->findChild<QWidget*>(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        pump();
    };
    rig.recorder->holdStop = true;
    rig.screen->record();
    pump();
    rig.screen->stopAndScore();
    pump();
    // Advances by the screen's own constant, so the Cancel button is due however that delay is
    // set.
    rig.clock.advance(WordPracticeSessionScreen::kSlowScoringMs);
    pump();
    click("word-practice-cancel-scoring");
    EXPECT_EQ(rig.screen->phase(), P::prompt);
    EXPECT_GE(rig.recorder->cancels, 1);
    // Cancelling also clears the slow flag, so the next take does not open with the notice already
    // up.
    EXPECT_FALSE(rig.screen->scoringSlow());

    // `holdStop` is still on, but this start fails and no stop is reached.
    rig.recorder->failStart = true;
    rig.screen->record();
    pump();
    ASSERT_EQ(rig.screen->phase(), P::error);
    click("practice-error-skip");
    EXPECT_EQ(rig.screen->index(), 1);
    EXPECT_EQ(rig.screen->phase(), P::prompt);
    EXPECT_EQ(rig.screen->doneCount(), 0);
}

// A take that cannot be scored offers a retry and a skip, each button named for what it
// does: the retry records again, the skip goes to the next word.
TEST(WordPracticeSession, AnUnscoredTakeOffersARetryAndASkipEachDoingWhatItSays) {
    // A fresh session for each button, since either click moves the session away from the verdict
    // that offers both.
    for (const bool retry : {true, false}) {
        Rig rig({word("water", "w ɔ t ɚ"), word("little", "l ɪ t əl")});
        WordAttemptAnalysis unscoreable = take("w ɔ t ɚ", 40);
        // A take that was heard but cannot be scored still leads to the result phase, unlike a
        // silent one, which is an error. The two buttons looked up below belong to that result.
        unscoreable.scoreable = false;
        rig.say(unscoreable);
        ASSERT_EQ(rig.screen->phase(), P::result);
        const char* name = retry ? "word-practice-retry" : "word-practice-skip";
        auto* b = dynamic_cast<QAbstractButton*>(rig.screen->findChild<QWidget*>(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        pump();
        // The retry goes straight to recording, whereas `retryAfterError()` goes back to the
        // prompt first.
        if (retry) {
            EXPECT_EQ(rig.screen->index(), 0);
            EXPECT_EQ(rig.screen->phase(), P::recording);
        } else {
            EXPECT_EQ(rig.screen->index(), 1);
            EXPECT_EQ(rig.screen->phase(), P::prompt);
        }
    }
}

// The result starts where the page's title does, on a phone and on a wide window.
TEST(WordPracticeSession, TheResultLinesUpWithTheTitle) {
    for (const QSize size : {QSize(390, 844), QSize(1600, 900)}) {
        Rig rig({word("water", "w ɔ t ɚ")});
        rig.host->resize(size);
        // The Rig puts no layout on the host, so the screen is given its size directly.
        rig.screen->resize(size);
        rig.say(take("w ɔ t ɚ", 95));
        ASSERT_EQ(rig.screen->phase(), P::result);
        pump();
        QWidget* result = rig.screen->findChild<QWidget*>("word-practice-result");
        QWidget* title = rig.screen->findChild<QWidget*>("word-practice-title");
        ASSERT_TRUE(result && title) << size.width();
        // The two widgets may have different parents, so both left edges are mapped to the screen
        // before they are compared.
        EXPECT_EQ(result->mapTo(rig.screen, QPoint()).x(), title->mapTo(rig.screen, QPoint()).x())
            << size.width();
    }
}

TEST(WordPracticeSession, AChangedToleranceRecomputesTheVerdictWithoutRecording) {
    Rig rig({word("water", "w ɔ t ɚ")}, true, true, true);
    // Set before the take, so the first verdict is known to be made under the balanced tolerance.
    testing_support::await(rig.settings->setFeedbackTolerance(FeedbackTolerance::balanced));
    rig.say(take("w ɔ t ɚ", 70, false));
    ASSERT_EQ(rig.screen->phase(), P::result);
    // Finds the widget anew on each call, because a changed verdict may come with a rebuilt
    // result. An absent result reads as an empty string and fails the comparison.
    auto verdict = [&] {
        auto* result =
            dynamic_cast<PracticeWordResult*>(rig.screen->findChild<QWidget*>("word-practice-result"));
        return result ? result->config().verdict : QString();
    };
    EXPECT_EQ(verdict(), QStringLiteral("Close"));
    // The learner's take waits in the dock below.
    QWidget* dock = rig.screen->findChild<QWidget*>("word-practice-take-dock");
    ASSERT_NE(dock, nullptr);
    // Remembered before the tolerance changes. An equal count afterwards proves that the new
    // verdict came from the existing take: 70 is "Close" when balanced and "Keep practicing" when
    // strict.
    const std::size_t starts = rig.recorder->starts.size();
    testing_support::await(rig.settings->setFeedbackTolerance(FeedbackTolerance::strict));
    pump();
    EXPECT_EQ(verdict(), QStringLiteral("Keep practicing"));
    EXPECT_EQ(rig.recorder->starts.size(), starts);
    // The stored step result is recomputed too, not just the text, so what the session reports at
    // its end agrees with what is shown.
    EXPECT_FALSE(rig.screen->results()[0].near);
}

TEST(WordPracticeSession, TheChipsPlayTheSoundsTheBankHas) {
    Rig rig({word("water", "w ɔ t ɚ")}, true, false, true);
    rig.say(take("w ɔ t ɚ", 95));
    ASSERT_EQ(rig.screen->phase(), P::result);
    EXPECT_TRUE(rig.screen->canPlayPhoneme(0));
    EXPECT_FALSE(rig.screen->canPlayPhoneme(1)) << "no clip of ɔ in the bank";
    // The word has four phones, indexes 0 to 3, so 9 is out of range and has to answer false.
    EXPECT_FALSE(rig.screen->canPlayPhoneme(9));
}

TEST(WordPracticeSession, EachTakeIsLogged) {
    Rig rig({word("water", "w ɔ t ɚ")});
    rig.say(take("w ɔ t ɚ", 95));
    bool logged = false;
    // Looks only for the presence of the event; its place among other log entries does not matter.
    for (const auto& e : rig.log.snapshot())
        if (e.event == QStringLiteral("practice.take")) logged = true;
    EXPECT_TRUE(logged);
}

TEST(WordPracticeSession, PromptHidesADegenerateExpectedIpa) {
    struct Case {
        const char* token;
        const char* ipa;
        const char* shown;
    };
    // An empty `shown` means that the prompt leaves the IPA out. The second row also has a space
    // at each end, which the displayed form drops.
    const Case cases[] = {
        {"cat", "k", ""},  // three letters, one phoneme
        {"cat", " k æ t ", "k æ t"},
        {"at", "æ", "æ"},  // two letters may be one phoneme
    };
    for (const Case& k : cases)
        EXPECT_EQ(wordPracticeDisplayedExpectedIpa(k.token, QString::fromUtf8(k.ipa)),
                  QString::fromUtf8(k.shown))
            << k.token << " " << k.ipa;
}

TEST(WordPracticeSession, WordsAndTheirStoredForm) {
    EXPECT_EQ(wordPracticeExampleKey("fr-FR", "chat", "ʃ a"), QStringLiteral("word-practice:fr-FR:chat:ʃ a"));
    // A valid IPA is not enough: "the" is turned down for en-US, and so is a token made only of
    // spaces.
    EXPECT_FALSE(isPracticeWordCandidate(word("the", "ð ə"), "en-US"));
    EXPECT_FALSE(isPracticeWordCandidate(word("  ", ""), "en-US"));
    EXPECT_TRUE(isPracticeWordCandidate(word("water", "w ɔ t ɚ"), "en-US"));
    // The phonemes the heard form missed become the focus.
    EXPECT_EQ(WordPracticeItem::fromAggregate(word("think", "θ ɪ ŋ k", "s ɪ ŋ k")).focusPhonemes,
              QStringList{QStringLiteral("θ")});
    // With nothing heard there is nothing to compare, so no phoneme becomes a focus. Above, θ was
    // heard as s while ɪ, ŋ and k matched, which leaves θ alone.
    EXPECT_TRUE(WordPracticeItem::fromAggregate(word("think", "θ ɪ ŋ k")).focusPhonemes.isEmpty());

    // Starts without an attempt id or audio path, and the payload is then empty. Each gets its key
    // once it is set.
    WordPracticeStepResult r{.word = "water", .status = "passed", .score = 95, .expectedIpa = "w ɔ t ɚ"};
    EXPECT_TRUE(wordPracticeExerciseAttempt(r).payload.empty());
    r.repairAttemptId = 7;
    r.audioPath = "/tmp/repair-1.wav";
    const PracticeAttempt a = wordPracticeExerciseAttempt(r);
    EXPECT_EQ(a.payload.at("repair_attempt_id"), nlohmann::json(std::int64_t(7)));
    EXPECT_EQ(a.payload.at("audio_path"), nlohmann::json("/tmp/repair-1.wav"));
    EXPECT_TRUE(a.passed);
    EXPECT_TRUE(a.scored);
    // The expected IPA goes to its column; a blank heard IPA stores none.
    const NewExerciseAttempt row = a.toNewExerciseAttempt(1, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(row.expectedIpa, std::optional<std::string>("w ɔ t ɚ"));
    EXPECT_EQ(row.actualIpa, std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
