// "Learn pinyin" in the running application under Xvfb, light and dark: a Mandarin learner opens
// Drills and starts it from its tile; the intro names tonight's units on the chart; listening
// rounds play the generated bank's clips onto a private PulseAudio null sink and are answered
// right; a speaking round's demo renders through the real engined, and its take, an espeak-ng
// Mandarin WAV played into the private microphone, is analysed by the real engined --stream
// with the phone-exact recogniser stand-ins. The test side reads the session, its attempts and
// the unit progress from the learner's SQLite file. A second start shows the stages on the intro
// chart. Screenshots of the intro, each round kind before and after its answer, and the summary,
// wide and narrow, go to screenshots/pinyin.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "data/content/sound_bank.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/srs/unit_progress_stores.hpp"
#include "screens/pinyin_practice/pinyin_set.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

// Several widgets can share an object name, so hidden ones are passed over and the first visible
// one is returned. A null root or no visible match gives null, which the step conditions below
// read as "not there yet".
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Clicks the middle of the widget. A null widget is ignored, so an action whose target has gone
// leaves the screen as it was and does not crash.
void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Tonight's rounds as the App builds them from the shipped bank for a learner without progress.
PinyinSet tonightsRounds() {
    // A manifest that cannot be opened gives an empty set. The driver then adds no round steps,
    // and the test stops at its own check that the set is not empty.
    QFile file(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/sounds/manifest.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const SoundBank bank = SoundBank::parse(file.readAll());
    // The date becomes one whole number for the set builder: 7 March 2025 gives 2025 * 10000 + 3 *
    // 100 + 7 = 20250307. The driver and the test both call this function and need the same rounds
    // in the same order, because buttons and stored attempts are matched by round index.
    const QDate d = QDate::currentDate();
    return buildPinyinSet(
        10, {}, [&bank](const PinyinChartCell& c) { return pinyinCellAsset(c, &bank).has_value(); }, {},
        std::int64_t(d.year()) * 10000 + d.month() * 100 + d.day());
}

// Plays the learner. A step holds a name, a condition to wait for, an action and two times in
// milliseconds, the second being a pause once the condition holds. The counters filled on the way
// go back to the test through result().
class PinyinDriver : public wholeapp::StepDriver {
  public:
    explicit PinyinDriver(QWidget* window) : StepDriver(window, QStringLiteral("pinyin")) {
        window_->resize(1280, 860);
        // The whole script is laid out here, before anything is clicked. That works because the
        // set already tells each round's kind and right answer.
        const PinyinSet set = tonightsRounds();
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-drills") != nullptr; },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 90'000},
            {"tile",
             [this] { return wholeapp::enabledNamed(window_, "exercise-tile-pinyin.chart") != nullptr; },
             [this] { click(visibleNamed(window_, "exercise-tile-pinyin.chart")); }, 30'000, 0},
            {"intro", [this] { return visibleNamed(window_, "pinyin-intro-start") != nullptr; },
             [this] {
                 shoot("intro-1280");
                 // The resize ends this step and the narrow screenshot belongs to the next one, so
                 // the new width has taken effect before the picture is taken. The same split is
                 // used for the answered rounds below.
                 window_->resize(720, 860);
             },
             30'000, 2000},
            {"intro-narrow", [this] { return window_->width() <= 740; },
             [this] {
                 shoot("intro-720");
                 window_->resize(1280, 860);
                 click(visibleNamed(window_, "pinyin-intro-start"));
             },
             20'000, 0},
        };
        // The first round of each kind is photographed and gets an extra narrow step; later ones
        // are just answered. For listen, listen, say the steps run listen-0, heard-0,
        // listen-narrow, listen-1, heard-1, say-2, recording-2, said-2, say-narrow.
        bool sawListen = false, sawSay = false;
        for (int i = 0; i < set.rounds.size(); ++i) {
            const QString n = QString::number(i);
            const PinyinRound& r = set.rounds[i];
            const bool last = i == set.rounds.size() - 1;
            if (r.kind == PinyinRoundKind::listen) {
                const bool first = !sawListen;
                sawListen = true;
                // The button is named after the right answer's index, so an answerIndex of 2
                // clicks "pinyin-choice-2". The test relies on this when it expects a score of 100
                // for the listening attempts.
                const QString choice = QStringLiteral("pinyin-choice-%1").arg(r.answerIndex);
                steps_.append({"listen-" + n,
                               [this, choice] { return visibleNamed(window_, choice) != nullptr; },
                               [this, first, choice] {
                                   ++listen_;
                                   if (first) shoot("listen-1280");
                                   click(visibleNamed(window_, choice));
                               },
                               // The syllable plays as the round opens: heard out, it is not in
                               // the microphone when a take follows.
                               60'000, first ? 2000 : 700});
                steps_.append({"heard-" + n,
                               [this] { return visibleNamed(window_, "pinyin-next") != nullptr; },
                               [this, first, last] {
                                   // The reveal has to be counted before Next is clicked, while
                                   // the answered round is still on screen. The test expects as
                                   // many reveals as listening rounds.
                                   if (visibleNamed(window_, "pinyin-reveal")) ++reveals_;
                                   if (first) {
                                       shoot("listen-answered-1280");
                                       window_->resize(720, 860);
                                       // Returning without clicking Next keeps the answered round
                                       // open for the narrow step, which takes its picture and
                                       // then moves on.
                                       return;
                                   }
                                   click(visibleNamed(window_, "pinyin-next"));
                                   // This must follow the click directly: the summary is on view
                                   // only until the debrief covers it, so a separate step could
                                   // come too late.
                                   if (last) shootSummary();
                               },
                               20'000, 0});
                if (first)
                    steps_.append({"listen-narrow", [this] { return window_->width() <= 740; },
                                   [this] {
                                       shoot("listen-answered-720");
                                       window_->resize(1280, 860);
                                       click(visibleNamed(window_, "pinyin-next"));
                                   },
                                   20'000, 0});
                continue;
            }
            const bool first = !sawSay;
            sawSay = true;
            steps_.append({"say-" + n,
                           [this] {
                               return visibleNamed(window_, "practice-record") &&
                                      visibleNamed(window_, "pinyin-say-hanzi");
                           },
                           [this, first] {
                               ++say_;
                               if (first) shoot("say-1280");
                               click(visibleNamed(window_, "practice-record"));
                           },
                           60'000, 0});
            // The recording step sits between the click on record and the wait for the result. One
            // speaker process, a member of the driver, is passed to it for all the speaking
            // rounds.
            steps_.append(wholeapp::sayOnceRecording("recording-" + n, window_, speaker_));
            // Next appears once the take has its result. The limit is 60 seconds, against 20 for a
            // listening answer, as the recording has to go through the engine first.
            steps_.append({"said-" + n, [this] { return visibleNamed(window_, "practice-next") != nullptr; },
                           [this, first, last] {
                               if (first) {
                                   shoot("say-result-1280");
                                   window_->resize(720, 860);
                                   return;
                               }
                               click(visibleNamed(window_, "practice-next"));
                               if (last) shootSummary();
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
        // The primary button shows that the debrief is up, but the close button is clicked, which
        // leads back to the tiles for the second start.
        steps_.append({"debrief", [this] { return visibleNamed(window_, "debrief-primary") != nullptr; },
                       [this] {
                           shoot("debrief-1280");
                           click(visibleNamed(window_, "debrief-close"));
                       },
                       30'000, 0});
        // A second start: the intro chart shows the stages the first session left.
        steps_.append(
            {"again",
             [this] { return wholeapp::enabledNamed(window_, "exercise-tile-pinyin.chart") != nullptr; },
             [this] { click(visibleNamed(window_, "exercise-tile-pinyin.chart")); }, 30'000, 0});
        // The intro is closed without pressing start, so no round of a second set is answered and
        // the stored attempts stay those of the first session.
        steps_.append({"intro-again",
                       [this] { return visibleNamed(window_, "pinyin-intro-start") != nullptr; },
                       [this] {
                           shoot("intro-again-1280");
                           click(visibleNamed(window_, "practice-close"));
                       },
                       // The chart's stages come from the stored progress, read after it opens.
                       30'000, 2000});
        // Both parts are needed: the practice screen must be gone and the tile visible again
        // before the run is ended.
        steps_.append({"left",
                       [this] {
                           return !visibleNamed(window_, "pinyin-practice-screen") &&
                                  visibleNamed(window_, "exercise-tile-pinyin.chart");
                       },
                       [this] { finish({}); }, 30'000, 0});
    }

  private:
    // The summary shows at once on leaving the last round, until the debrief comes over it.
    void shootSummary() {
        // New views show on the next turn of the loop; the debrief waits for the database.
        for (int i = 0; i < 3 && !visibleNamed(window_, "pinyin-summary-done"); ++i)
            QCoreApplication::processEvents();
        // If three turns of the loop do not bring the summary up, the count stays at 0 and the
        // test reports it, while the remaining steps still run.
        if (!visibleNamed(window_, "pinyin-summary-done")) return;
        summaries_ = 1;
        shoot("summary-1280");
        // The earlier size is put back at the end, so the debrief screenshot that follows is wide
        // again. Events are processed after the resize to let the narrow layout settle before its
        // picture.
        const QSize wide = window_->size();
        window_->resize(720, 860);
        QCoreApplication::processEvents();
        shoot("summary-720");
        window_->resize(wide);
    }
    // These keys are the ones the test looks up in the launch result, so a renamed key would read
    // as 0 there.
    QJsonObject result() const override {
        return {{"listen", listen_}, {"say", say_}, {"reveals", reveals_}, {"summaries", summaries_}};
    }
    int listen_ = 0, say_ = 0, reveals_ = 0, summaries_ = 0;
    QProcess speaker_;
};

// What the run left in the learner's database: the pinyin sessions found, the attempts of a
// completed one, and the progress by unit id.
struct Stored {
    std::vector<ExerciseSessionRow> sessions;
    std::vector<ExerciseAttemptRow> attempts;
    PinyinProgressStore::Map progress;
};

// Reads the database after the application has exited, waiting for each asynchronous call in turn.
// If the database does not open, the result is empty and the caller's check on the sessions fails.
Stored storedSession(const QString& dataHome) {
    Stored out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({"pinyin_chart"}, 20));
    // Attempts are replaced, not added up, so with several completed sessions the last one listed
    // would win. The test's fresh data folder holds a single finished run.
    for (const ExerciseSessionRow& s : out.sessions)
        if (s.status == ExerciseSessionStatus::completed)
            out.attempts = e2e::settledResult(library->queryExerciseAttempts(s.id));
    out.progress = e2e::settledResult(PinyinProgressStore(library).load(QStringLiteral("zh-CN")));
    // The continuation turns a future without a value into one that yields true, because
    // settledResult hands back a value.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    // Closing is started first, then this function drops its own reference, and the wait comes
    // last. It thus does not wait for the close while still holding the database itself.
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

class LearnPinyin : public ::testing::TestWithParam<const char*> {};

TEST_P(LearnPinyin, RoundsAreHeardAndSaidAndTheProgressIsStored) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    const PinyinSet set = tonightsRounds();
    // An empty set would make the later loops pass without checking anything, so the test stops
    // here.
    ASSERT_FALSE(set.isEmpty()) << "the generated bank holds the pinyin clips";
    int listens = 0, says = 0;
    QString sayWord;
    for (const PinyinRound& r : set.rounds) {
        (r.kind == PinyinRoundKind::listen ? listens : says) += 1;
        // One recording is made, for the first speaking round's word, and it is played in the
        // other speaking rounds too. That is why a single scored attempt is enough further down.
        if (r.kind == PinyinRoundKind::say && sayWord.isEmpty()) sayWord = r.cell.hanzi;
    }
    // Without a speaking round sayWord would be empty and there would be nothing to synthesise.
    ASSERT_GT(says, 0);
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-pinyin-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const e2e::PhoneExactTake spoken = e2e::buildPhoneExactTake(engined, root.filePath("speech"), sayWord, 90,
                                                                1'200, "zh-CN", "cmn-latn-pinyin");
    ASSERT_FALSE(spoken.pcm.isEmpty()) << "espeak-ng's Mandarin voice and engined phonemise the word";
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    // The microphone's module is unloaded straight after the launch, ahead of the checks on it,
    // since a failing ASSERT returns at once and would leave the module loaded for the next theme.
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_pinyin_app")));
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    // Onboarding is marked complete so that the driver's first step can find the navigation. The
    // practised language must be zh-CN, the same key storedSession loads the progress under.
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("zh-CN")}});
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("pinyin.json"),
                                           theme);
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("pinyin.json"), root.filePath("data"), 500'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    // failedAt holds text when the script did not get through, so an empty string means the steps
    // were completed.
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("listen").toInt(), listens);
    EXPECT_EQ(l.result.value("reveals").toInt(), listens);
    EXPECT_EQ(l.result.value("say").toInt(), says);
    EXPECT_EQ(l.result.value("summaries").toInt(), 1) << "the summary shows on leaving the last round";

    const Stored stored = storedSession(root.filePath("data"));
    ASSERT_FALSE(stored.sessions.empty());
    // One attempt per round is required before the loop, which uses the same index for the
    // attempts and the rounds.
    ASSERT_EQ(stored.attempts.size(), std::size_t(set.rounds.size()));
    int perception = 0, production = 0, scored = 0;
    for (std::size_t i = 0; i < stored.attempts.size(); ++i) {
        const ExerciseAttemptRow& a = stored.attempts[i];
        const PinyinRound& r = set.rounds[int(i)];
        ASSERT_TRUE(a.payload.has_value());
        EXPECT_EQ(a.payload->at("round_id"), r.id.toStdString());
        EXPECT_EQ(a.payload->at("section"), r.section().toStdString());
        if (r.kind == PinyinRoundKind::listen) {
            ++perception;
            EXPECT_EQ(a.payload->at("evidence"), "perception");
            // The two kinds store different targets: a listening attempt keeps the pinyin, a
            // speaking attempt the characters.
            EXPECT_EQ(a.target, r.cell.pinyin.toStdString());
            EXPECT_EQ(a.score, 100) << "answered right";
        } else {
            ++production;
            EXPECT_EQ(a.payload->at("evidence"), "production");
            EXPECT_EQ(a.payload->at("demo"), r.cell.example.toStdString());
            EXPECT_EQ(a.target, r.cell.hanzi.toStdString());
            if (a.score) ++scored;
        }
    }
    EXPECT_EQ(perception, listens);
    EXPECT_EQ(production, says);
    EXPECT_GE(scored, 1) << "the spoken word's own take is scored";
    for (const PinyinChartCell& cell : set.units()) {
        // The presence check has to stop the test, because at() on a missing unit would throw.
        // Being stored is not enough: the stage must also have moved on from untouched.
        ASSERT_TRUE(stored.progress.count(cell.unitId)) << cell.unitId.toStdString();
        EXPECT_NE(stored.progress.at(cell.unitId).stage, PinyinUnitStage::untouched)
            << cell.unitId.toStdString();
    }
}

// Each theme is a full run with its own display and temporary folder, so the second one also
// starts from a learner without progress.
INSTANTIATE_TEST_SUITE_P(Themes, LearnPinyin, ::testing::Values("light", "dark"));

}  // namespace

// The factory receives the application's window and builds the driver for it, while the test cases
// start the application through launchSelf.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(),
        [](QWidget* window) -> std::shared_ptr<QObject> { return std::make_shared<PinyinDriver>(window); });
}
