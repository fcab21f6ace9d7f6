// "Where the beat goes" in the running application under Xvfb, light and dark: an American
// English learner opens Drills and starts it from its tile; the listen rounds are spoken by the
// real engined (eSpeak NG) onto a private PulseAudio null sink and answered by tapping a
// syllable; the first say round is spoken by espeak-ng into the private microphone and analysed
// by the real engined with the phone-exact recogniser stand-ins, the later ones get the same take.
// The test side reads the session and its attempts from the learner's SQLite file. Screenshots
// of a listen round before and after its answer (wide and narrow), a say round before and after
// its take and the debrief go to screenshots/stress. Then "Long or short" for an Italian learner:
// the short and the long word of the first pair spoken the same way, their durations drawn side
// by side and stored with both attempts; screenshots go to the same folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "data/content/minimal_pairs.hpp"
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/exercises/length_practice.hpp"
#include "services/exercises/stress_bank.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "util/wav/wav_utils.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

// Shared by the set builder and the checks on the stored session, so the planned count, the number
// of attempts and the five-and-five split of listen and say rounds all hang on this value.
constexpr int kRounds = 10;

// Returns the first widget of that name that is actually visible, passing over hidden ones with
// the same name. A null root or no match gives nullptr, so the step conditions can use the result
// directly as "is it on screen yet".
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A null widget is ignored rather than dereferenced. The lookup is repeated when the action runs,
// so a widget that has gone since the condition held means no click, and the next step's condition
// then has nothing to satisfy it.
void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Whether each listen round's word has played to its end: seen playing on the round's hear-it
// button (checked while it plays), then no longer.
class RoundClips {
  public:
    // Works only when called repeatedly, because it has to catch the button checked at least once.
    // For round 3: unchecked gives false, checked records 3 and still gives false, unchecked again
    // gives true. Without the record, the moment before playback starts would look the same as the
    // moment after it ends.
    bool heardOut(QWidget* root, int round, const QString& button) {
        const auto* b = qobject_cast<QAbstractButton*>(visibleNamed(root, button));
        if (!b) return false;
        if (b->isChecked()) playing_.insert(round);
        return !b->isChecked() && playing_.contains(round);
    }

  private:
    // Keyed by round number because the same button name serves every listen round; a single flag
    // set in round 0 would make the later rounds count as heard before their word had begun.
    QSet<int> playing_;
};

// Today's rounds as the App builds them for a learner without progress.
StressSet todaysRounds() {
    QFile file(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/stress/stress.en-US.json")));
    // An unreadable bank yields an empty set. The test side catches that with its size assertion
    // before it launches anything.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QDate d = QDate::currentDate();
    // Seeded from the calendar date with no progress passed in, so the test process and the
    // launched application get the same rounds in the same order when both run on the same day.
    // The cast to 64 bits comes before the multiplication.
    return buildStressSet(parseStressBank(file.readAll(), "en-US"), kRounds, {},
                          std::int64_t(d.year()) * 10000 + d.month() * 100 + d.day());
}

// Plays the learner inside the launched application. The constructor writes out the whole session
// as a list of steps, each a name, a condition to wait for and an action, and the actions later
// fill the counters that result() hands to the test side. Nothing is clicked during construction.
class StressDriver : public wholeapp::StepDriver {
  public:
    explicit StressDriver(QWidget* window) : StepDriver(window, QStringLiteral("stress")) {
        window_->resize(1280, 860);
        // Rebuilt here because the steps differ by kind of round: the list must follow the order
        // in which the application will present them, or a step waits for a widget that belongs to
        // another round.
        const StressSet set = todaysRounds();
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-drills") != nullptr; },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 90'000},
            {"tile",
             [this] { return wholeapp::enabledNamed(window_, "exercise-tile-stress.place") != nullptr; },
             [this] { click(visibleNamed(window_, "exercise-tile-stress.place")); }, 30'000, 0},
        };
        // A listen round adds two steps and a say round three, with one more for the narrow
        // screenshot in round 0 and in the first say round. Five of each, starting with a listen
        // round, make 11 + 16 steps between the two opening and the two closing ones. The lambdas
        // run after the constructor has returned, so they capture the loop's values by copy.
        for (int i = 0; i < set.rounds.size(); ++i) {
            const QString n = QString::number(i);
            if (set.rounds[i].kind == StressRoundKind::listen) {
                steps_.append({"listen-" + n,
                               [this, i] {
                                   // The order matters: heardOut() records playback as a side
                                   // effect, and it is reached only once the syllables are on
                                   // screen.
                                   return visibleNamed(window_, "stress-syllable-0") &&
                                          clips_.heardOut(window_, i, "stress-play-again");
                               },
                               [this, i] {
                                   ++listen_;
                                   if (i == 0) shoot("listen-1280");
                                   // Taps the first syllable whatever the right answer is. The
                                   // test checks that an answer is taken and stored, not that it
                                   // is correct.
                                   click(visibleNamed(window_, "stress-syllable-0"));
                               },
                               // The word plays as the round opens: heard out, it is not in
                               // the microphone when a take follows, and the next round's word
                               // does not load while this one's player still sets up.
                               60'000, 0});
                steps_.append({"heard-" + n,
                               [this] { return visibleNamed(window_, "stress-next") != nullptr; },
                               [this, i] {
                                   // Counted before any click on "next", while the answered round
                                   // is still showing, and ahead of the early return, so round 0
                                   // is counted once like the others.
                                   if (visibleNamed(window_, "stress-reveal")) ++reveals_;
                                   // Round 0 does not move on here. It shrinks the window and
                                   // leaves the click to the "narrow" step; clicking in both
                                   // places would skip a round.
                                   if (i == 0) {
                                       shoot("listen-answered-1280");
                                       window_->resize(720, 860);
                                       return;
                                   }
                                   click(visibleNamed(window_, "stress-next"));
                               },
                               20'000, 0});
                // A resize may take effect only after the action has returned, so the narrow
                // screenshot gets a step of its own that waits for the width. The limit of 740
                // leaves some room above the requested 720.
                if (i == 0)
                    steps_.append({"narrow", [this] { return window_->width() <= 740; },
                                   [this] {
                                       shoot("listen-answered-720");
                                       window_->resize(1280, 860);
                                       click(visibleNamed(window_, "stress-next"));
                                   },
                                   20'000, 0});
                continue;
            }
            // Decided while the list is being built, not while it runs, so `first` is fixed for
            // each say round and the lambdas carry their own copy.
            const bool first = !sawSay_;
            sawSay_ = true;
            // Copied out because `set` is a local of the constructor and is gone by the time the
            // step runs.
            const QString word = set.rounds[i].word.word;
            steps_.append({"say-" + n,
                           [this] {
                               return visibleNamed(window_, "practice-record") &&
                                      visibleNamed(window_, "stress-syllable-0");
                           },
                           [this, first, word] {
                               ++say_;
                               if (first) {
                                   // Reported back so that the test can confirm both processes
                                   // picked the same word; the audio was synthesised for the test
                                   // side's choice before the launch.
                                   firstSayWord_ = word;
                                   shoot("say-1280");
                               }
                               click(visibleNamed(window_, "practice-record"));
                           },
                           60'000, 0});
            // Every say round passes the same process object, a member, so it outlives the
            // constructor and is there when the step runs.
            steps_.append(wholeapp::sayOnceRecording("recording-" + n, window_, speaker_));
            steps_.append({"said-" + n, [this] { return visibleNamed(window_, "practice-next") != nullptr; },
                           [this, first] {
                               // The first result is photographed at both widths, so as in round 0
                               // the click on "next" moves to the step that follows the resize.
                               if (first) {
                                   shoot("say-result-1280");
                                   window_->resize(720, 860);
                                   return;
                               }
                               click(visibleNamed(window_, "practice-next"));
                           },
                           60'000, 0});
            if (first)
                steps_.append({"say-narrow", [this] { return window_->width() <= 740; },
                               [this] {
                                   shoot("say-result-720");
                                   window_->resize(1280, 860);
                                   click(visibleNamed(window_, "practice-next"));
                               },
                               20'000, 0});
        }
        // The session's debrief comes over the summary; closing it leaves the session.
        steps_.append({"debrief", [this] { return visibleNamed(window_, "debrief-primary") != nullptr; },
                       [this] {
                           shoot("debrief-1280");
                           click(visibleNamed(window_, "debrief-close"));
                       },
                       30'000, 0});
        // Both halves are needed: the practice screen has to be gone and the Drills tile back in
        // view before the run counts as finished.
        steps_.append({"left",
                       [this] {
                           return !visibleNamed(window_, "stress-practice-screen") &&
                                  visibleNamed(window_, "exercise-tile-stress.place");
                       },
                       [this] { finish({}); }, 30'000, 0});
    }

  private:
    // The key names are the contract with the test side, which reads them from the result file.
    QJsonObject result() const override {
        return {{"listen", listen_}, {"say", say_}, {"reveals", reveals_}, {"firstSayWord", firstSayWord_}};
    }
    int listen_ = 0, say_ = 0, reveals_ = 0;
    // Used only while the constructor builds the steps; the counters above change only while the
    // steps run.
    bool sawSay_ = false;
    QString firstSayWord_;
    QProcess speaker_;
    RoundClips clips_;
};

// Packs the date into one number, so year 2000, month 3, day 7 gives 20000307. Each day gets its
// own seed, and every call on that day gets the same one.
std::int64_t todaysSeed() {
    const QDate d = QDate::currentDate();
    return std::int64_t(d.year()) * 10000 + d.month() * 100 + d.day();
}

// Today's length rounds for an Italian learner without progress.
LengthSet todaysLengthRounds() {
    QFile file(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/minimal_pairs.it-IT.json")));
    // As with the stress bank, an unreadable catalogue gives an empty set, which the test's size
    // assertion turns into a failure before the launch.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return buildLengthSet(parseMinimalPairCatalog(file.readAll(), "it-IT"), 9, {}, {}, todaysSeed());
}

// Unlike the stress driver, this one does not rebuild the day's set. It relies on a fixed pattern
// of three rounds per pair, so a change to the order or number of rounds in the set has to be made
// in the loop below as well.
class LengthDriver : public wholeapp::StepDriver {
  public:
    explicit LengthDriver(QWidget* window) : StepDriver(window, QStringLiteral("length")) {
        window_->resize(1280, 860);
        // Three pairs of rounds: listen, say the short word, say the long word.
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-drills") != nullptr; },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 90'000},
            {"tile",
             [this] { return wholeapp::enabledNamed(window_, "exercise-tile-length.contrast") != nullptr; },
             [this] { click(visibleNamed(window_, "exercise-tile-length.contrast")); }, 30'000, 0},
        };
        for (int i = 0; i < 9; ++i) {
            const QString n = QString::number(i);
            // Only rounds 0 to 2 use the pair whose words were synthesised. The later pairs are
            // answered with the same two recordings, so their measurements say nothing about their
            // own words and are not counted.
            const bool firstPair = i < 3;
            // Rounds 0, 3 and 6 listen; 1, 4 and 7 ask for the short word; 2, 5 and 8 for the long
            // one. That makes the six say rounds the test expects.
            if (i % 3 == 0) {
                steps_.append({"listen-" + n,
                               [this, i] {
                                   return visibleNamed(window_, "length-choice-0") &&
                                          clips_.heardOut(window_, i, "length-play-again");
                               },
                               [this, i] {
                                   if (i == 0) shoot("listen-1280");
                                   click(visibleNamed(window_, "length-choice-0"));
                               },
                               // Heard out (see the stress rounds).
                               60'000, 0});
                steps_.append({"heard-" + n,
                               [this] { return visibleNamed(window_, "length-next") != nullptr; },
                               [this, i] {
                                   if (i == 0) shoot("listen-answered-1280");
                                   click(visibleNamed(window_, "length-next"));
                               },
                               20'000, 0});
                continue;
            }
            const bool promptLong = i % 3 == 2;
            steps_.append({"say-" + n,
                           [this] {
                               return visibleNamed(window_, "practice-record") &&
                                      visibleNamed(window_, "length-say-word");
                           },
                           [this, i, promptLong] {
                               if (i == 1) shoot("say-short-1280");
                               ++say_;
                               (void)promptLong;
                               click(visibleNamed(window_, "practice-record"));
                           },
                           60'000, 0});
            // Written out here instead of using sayOnceRecording() because the recording depends
            // on the round. The word is played only once the stop button shows and micFlows()
            // holds, so that its beginning is not spoken before the take has started.
            steps_.append(
                {"recording-" + n,
                 [this] { return visibleNamed(window_, "practice-stop") != nullptr && wholeapp::micFlows(); },
                 [this, promptLong] {
                     // One process object serves all six takes. QProcess ignores a start while its
                     // program is still running, so each playback must have ended before the next
                     // one begins; the wait for that take's result lies in between.
                     speaker_.start("paplay",
                                    {"--device", qEnvironmentVariable("E2E_SINK"),
                                     qEnvironmentVariable(promptLong ? "E2E_LONG_WAV" : "E2E_SHORT_WAV")});
                 },
                 30'000, 0});
            steps_.append({"said-" + n, [this] { return visibleNamed(window_, "practice-next") != nullptr; },
                           [this, i, firstPair] {
                               // Within the first pair only rounds 1 and 2 come this way, so the
                               // count can reach 2 at most: one for the short word's take and one
                               // for the long word's.
                               if (firstPair && visibleNamed(window_, "length-bars")) ++measured_;
                               // Round 2 is the first point at which both takes of a pair exist.
                               // Its click on "next" is left to the "bars-narrow" step.
                               if (i == 2) {
                                   shoot("bars-1280");
                                   window_->resize(720, 860);
                                   return;
                               }
                               click(visibleNamed(window_, "practice-next"));
                           },
                           60'000, 0});
            if (i == 2)
                steps_.append({"bars-narrow", [this] { return window_->width() <= 740; },
                               [this] {
                                   shoot("bars-720");
                                   window_->resize(1280, 860);
                                   click(visibleNamed(window_, "practice-next"));
                               },
                               20'000, 0});
        }
        steps_.append({"debrief", [this] { return visibleNamed(window_, "debrief-primary") != nullptr; },
                       [this] {
                           shoot("debrief-1280");
                           click(visibleNamed(window_, "debrief-close"));
                       },
                       30'000, 0});
        steps_.append({"left",
                       [this] {
                           return !visibleNamed(window_, "length-practice-screen") &&
                                  visibleNamed(window_, "exercise-tile-length.contrast");
                       },
                       [this] { finish({}); }, 30'000, 0});
    }

  private:
    QJsonObject result() const override { return {{"say", say_}, {"measured", measured_}}; }
    int say_ = 0, measured_ = 0;
    QProcess speaker_;
    RoundClips clips_;
};

// The attempts belong to sessions[0] alone; both lists stay empty when no session of that kind was
// found.
struct Stored {
    std::vector<ExerciseSessionRow> sessions;
    std::vector<ExerciseAttemptRow> attempts;
};

// Opens the learner's database directly, after the launched application has exited, and closes it
// again completely before returning the copied rows.
Stored storedSession(const QString& dataHome, const QString& kind) {
    Stored out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    // A database that cannot be opened gives an empty result, which the callers' check for exactly
    // one session reports as a failure.
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({kind.toStdString()}, 20));
    if (!out.sessions.empty())
        out.attempts = e2e::settledResult(library->queryExerciseAttempts(out.sessions[0].id));
    // The continuation gives settledResult() a value to hand back once the library has closed. The
    // library is closed and released before the database beneath it.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    // Closing is requested first, then this function's own handle is dropped, and only then does
    // it wait. Waiting before the reset would mean waiting for a close while still holding the
    // database.
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

// The parameter is the theme name; it goes into the learner's preferences and also to the launched
// side.
class WhereTheBeatGoes : public ::testing::TestWithParam<const char*> {};

TEST_P(WhereTheBeatGoes, ListenRoundsAreSpokenAndASpokenTakeIsStoredAsProduction) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    const StressSet set = todaysRounds();
    ASSERT_EQ(set.rounds.size(), kRounds) << "the generated corpus is in the source tree";
    QString sayWord;
    // Keeps the first say word only, matching the choice the driver makes with sawSay_.
    for (const StressRound& r : set.rounds)
        if (r.kind == StressRoundKind::say && sayWord.isEmpty()) sayWord = r.word.word;
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-stress-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    // A single take is prepared, for the first say word, and it is played in all the say rounds.
    // The later rounds therefore exercise recording and storing, not a correct pronunciation.
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(engined, root.filePath("speech"), sayWord, 90, 1'200);
    ASSERT_FALSE(spoken.pcm.isEmpty());
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_stress_app")));
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    wholeapp::halveSilenceWaits(env);
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("de")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("stress.json"),
                                           theme);
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    // The result file named here must be the one given to hearThroughPrivateMicrophone() above,
    // since that is where the launched side's answers are read from.
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("stress.json"), root.filePath("data"), 500'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    // The assertions start only after the module has been unloaded: a failing ASSERT returns from
    // the test at once and would leave it loaded for the next one.
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("listen").toInt(), 5);
    EXPECT_EQ(l.result.value("say").toInt(), 5);
    EXPECT_EQ(l.result.value("reveals").toInt(), 5);
    EXPECT_EQ(l.result.value("firstSayWord").toString(), sayWord);

    const Stored stored = storedSession(root.filePath("data"), "stress_place");
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(stored.sessions[0].plannedCount, kRounds);
    ASSERT_EQ(stored.attempts.size(), std::size_t(kRounds));
    int perception = 0, production = 0, spokenWord = 0;
    // There must be one attempt per round. `at` throws on a missing key, so an attempt stored
    // without its evidence fails the test instead of being tallied wrongly.
    for (const ExerciseAttemptRow& attempt : stored.attempts) {
        ASSERT_TRUE(attempt.payload.has_value());
        const std::string evidence = attempt.payload->at("evidence");
        (evidence == "perception" ? perception : production) += 1;
        EXPECT_TRUE(attempt.payload->contains("reading_key"));
        // All five spoken attempts carry the same audio, so the prompt's word is what singles out
        // the one attempt where sound and prompt agree.
        if (evidence == "production" && attempt.payload->at("word") == sayWord.toStdString()) ++spokenWord;
    }
    EXPECT_EQ(perception, 5);
    EXPECT_EQ(production, 5);
    EXPECT_EQ(spokenWord, 1) << "the spoken word's own take";
}

// One word of a take, with a little of the pauses around it, as a WAV file.
QString wordWav(const e2e::PhoneExactTake& take, int word, const QString& path) {
    const e2e::PhoneExactWord& w = take.words.at(word);
    // Turns milliseconds into byte offsets at 32 bytes per millisecond. A word from 500 to 900 ms
    // is cut from 380 to 1020 ms, bytes 12160 to 32640. The clamps matter at the ends: a word
    // starting at 50 ms would otherwise give a negative offset, and one near the end would reach
    // past the data, which sliced() does not allow.
    const int from = std::max(0, w.startMs - 120) * 32, to = std::min(take.durationMs(), w.endMs + 120) * 32;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(wrapPcmAsWav(QByteArrayView(take.pcm).sliced(from, to - from)));
    return path;
}

TEST_P(WhereTheBeatGoes, LongOrShortDrawsBothTakesOfAPairAndStoresTheirDurations) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    e2e::settle(LanguageRegistry::ensureLoaded(), 30'000);
    const LengthSet set = todaysLengthRounds();
    ASSERT_EQ(set.rounds.size(), 9) << "the generated Italian pairs are in the source tree";
    // Rounds 0 to 2 share this pair, so its two words are the prompts of rounds 1 and 2.
    const LengthPair pair = set.rounds[0].pair;
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-length-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    // Both words are synthesised in one take, short before long, and then cut apart, so they come
    // from the same rendering and share one plan file.
    const e2e::PhoneExactTake spoken = e2e::buildPhoneExactTake(
        engined, root.filePath("speech"), pair.shortWord + " " + pair.longWord, 60, 1'200, "it-IT");
    // Guards the two cuts below, which index words 0 and 1.
    ASSERT_EQ(spoken.words.size(), 2);
    const QString shortWav = wordWav(spoken, 0, root.filePath("speech/short.wav"));
    const QString longWav = wordWav(spoken, 1, root.filePath("speech/long.wav"));
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_length_app")));
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    wholeapp::halveSilenceWaits(env);
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("it-IT")}});
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("length.json"),
                                           theme);
    env.insert("E2E_SHORT_WAV", shortWav);
    env.insert("E2E_LONG_WAV", longWav);
    // Read by main() in the launched process to choose the length driver; without it the stress
    // driver would run.
    env.insert("E2E_FLOW", "length");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("length.json"), root.filePath("data"), 500'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("say").toInt(), 6);
    EXPECT_EQ(l.result.value("measured").toInt(), 2) << "both takes of the first pair are drawn";

    const Stored stored = storedSession(root.filePath("data"), "length_contrast");
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].status, ExerciseSessionStatus::completed);
    ASSERT_EQ(stored.attempts.size(), 9u);
    QStringList measuredWords;
    for (const ExerciseAttemptRow& attempt : stored.attempts) {
        ASSERT_TRUE(attempt.payload.has_value());
        // Listen rounds are skipped before the length observation is looked up, because `at` would
        // throw on an attempt that has none.
        if (attempt.payload->at("evidence") != "production") continue;
        const nlohmann::json& o = attempt.payload->at("length_observation");
        EXPECT_EQ(o.at("observe_only"), true);
        // A missing or zero duration is accepted here, since the later pairs are spoken with the
        // wrong words. Only the two rounds checked after the loop must have been measured.
        if (o.contains("measured_ms") && o.at("measured_ms").get<int>() > 0)
            measuredWords << QString::fromStdString(attempt.payload->at("round_id").get<std::string>());
    }
    // Comparing round ids also confirms that the application built the same set as the test side.
    EXPECT_TRUE(measuredWords.contains(set.rounds[1].id)) << measuredWords.join(", ").toStdString();
    EXPECT_TRUE(measuredWords.contains(set.rounds[2].id)) << measuredWords.join(", ").toStdString();
}

// Each of the two tests runs once per theme, four launches in all.
INSTANTIATE_TEST_SUITE_P(Themes, WhereTheBeatGoes, ::testing::Values("light", "dark"));

}  // namespace

// The driver is created for the launched application's window. The lambda spells out its return
// type because the two branches return different shared_ptr types, from which none could be
// deduced.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) -> std::shared_ptr<QObject> {
                                          if (qEnvironmentVariable("E2E_FLOW") == u"length")
                                              return std::make_shared<LengthDriver>(window);
                                          return std::make_shared<StressDriver>(window);
                                      });
}
