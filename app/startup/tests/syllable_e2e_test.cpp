// Practice of the syllable bank in the running application under Xvfb, with the learner's real
// SQLite file, a private PulseAudio (its null sink plays the bundled clips, its microphone is fed
// an espeak-ng take) and the real engined with the phone-exact recogniser stand-ins.
// - "Hiragana chart" for a Japanese learner, light and dark: the intro with its chart, a
//   recognise, a listen and a say round, the summary; the kana progress and every attempt stored.
// - "Syllable grid" for a Korean learner, light and dark: a peeked cell of the table, every
//   syllable said, the summary; one production attempt per syllable stored.
// - "Practice syllables" for a French learner: the starter runs said on the phrase screen.
// After the first take of the grid and of the chart, the learner records over the syllable's
// clip, which the App stops before it listens. Screenshots go to screenshots/syllables.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "data/content/syllable_bank.hpp"
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/srs/unit_progress_stores.hpp"
#include "services/exercises/kana_set.hpp"
#include "services/exercises/syllable_sets.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Whether the hear-it button of that name shows its clip playing (it is checked while it plays).
bool clipPlaying(QWidget* root, const QString& button) {
    const auto* b = qobject_cast<QAbstractButton*>(visibleNamed(root, button));
    return b && b->isChecked();
}

// The App runs on this day ("TARVELLO_PRACTICE_DATE"), so its sets are the same on any date.
const QDate kPracticeDay(2026, 3, 14);

qint64 practiceSeed() {
    return qint64(kPracticeDay.year()) * 10000 + kPracticeDay.month() * 100 + kPracticeDay.day();
}

SyllableGrid bundledGrid(const QString& language) {
    return SyllableBankRepository([](const QString& path) {
               QFile file(tarvello::app::e2e::sourcePath(path));
               if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no manifest");
               return file.readAll();
           })
        .load(language)
        .result();
}

// Today's kana rounds for a learner without progress, as the App builds them.
KanaSet todaysKana() {
    const SyllableGrid grid = bundledGrid("ja-JP");
    return buildKanaSet(
        12,
        [&grid](const KanaChartCell& c) {
            const auto bank = kanaAudioBankId(c);
            return bank && grid.entryById(*bank);
        },
        {}, practiceSeed());
}

SyllableSet todaysSyllables() {
    return buildSyllableSet(12, {}, bundledGrid("ko-KR"), practiceSeed());
}

SentenceDrillSet todaysStarters() {
    const SyllableGrid grid = bundledGrid("fr-FR");
    return buildStarterSet(grid, defaultStarterFocus(grid, practiceSeed()), 9, practiceSeed())
        .value_or(SentenceDrillSet{});
}

// The shared walk: Drills, the kind's tile, then the flow's own steps, and the debrief.
class SyllableDriver : public wholeapp::StepDriver {
  public:
    SyllableDriver(QWidget* window, const QString& flow)
        : StepDriver(window, QStringLiteral("syllables-") + flow) {
        window_->resize(1280, 900);
        const QString tile = flow == u"kana"   ? QStringLiteral("exercise-tile-kana.chart")
                             : flow == u"grid" ? QStringLiteral("exercise-tile-syllable.grid")
                                               : QStringLiteral("exercise-tile-sound.starter");
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-drills") != nullptr; },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 90'000},
            {"tile", [this, tile] { return wholeapp::enabledNamed(window_, tile) != nullptr; },
             [this, tile] { click(visibleNamed(window_, tile)); }, 60'000, 0},
        };
        if (flow == u"kana")
            kanaSteps();
        else if (flow == u"grid")
            gridSteps();
        else
            starterSteps();
        steps_.append({"debrief", [this] { return visibleNamed(window_, "debrief-primary") != nullptr; },
                       [this] {
                           shoot("debrief");
                           click(visibleNamed(window_, "debrief-close"));
                       },
                       60'000, 0});
        steps_.append({"left", [this, tile] { return visibleNamed(window_, tile) != nullptr; },
                       [this] { finish({}); }, 30'000, 0});
    }

  private:
    QJsonObject result() const override { return {{"taps", taps_}, {"takes", takes_}, {"peeked", peeked_}}; }

    // Says the take into the microphone once recording runs, and waits for the result's next.
    // The microphone hears the sink, so recording starts once the clip the round opened with
    // (`clip`, its hear-it button) has played; a flow without one leaves the sink a while.
    // With `wholeClip` false the learner records over the playing clip, which the App stops
    // before the microphone opens.
    void sayTake(const QString& n, const QString& ready, bool shootIt, const QString& clip = {},
                 bool wholeClip = true) {
        steps_.append({"record-" + n,
                       [this, ready, clip, wholeClip] {
                           return visibleNamed(window_, "practice-record") && visibleNamed(window_, ready) &&
                                  (clip.isEmpty() || clipPlaying(window_, clip) != wholeClip);
                       },
                       [this] { click(visibleNamed(window_, "practice-record")); }, 60'000,
                       clip.isEmpty() ? 800 : 0});
        steps_.append(wholeapp::sayOnceRecording("recording-" + n, window_, speaker_));
        steps_.append({"said-" + n, [this] { return visibleNamed(window_, "practice-next") != nullptr; },
                       [this, shootIt, n] {
                           ++takes_;
                           if (shootIt) shoot("said-" + n);
                           click(visibleNamed(window_, "practice-next"));
                       },
                       90'000, 0});
    }

    // The shot at the window's narrow width, then back to wide.
    void narrowStep(const QString& name) {
        steps_.append({"narrow-" + name, [this] { return window_->width() <= 600; },
                       [this, name] {
                           shoot(name + "-narrow");
                           window_->resize(1280, 900);
                       },
                       10'000, 0});
    }

    void kanaSteps() {
        const KanaSet set = todaysKana();
        steps_.append({"intro", [this] { return visibleNamed(window_, "kana-intro-start") != nullptr; },
                       [this] {
                           shoot("kana-intro");
                           window_->resize(560, 900);
                       },
                       60'000, 0});
        narrowStep("kana-intro");
        steps_.append({"start", [this] { return window_->width() >= 1200; },
                       [this] { click(visibleNamed(window_, "kana-intro-start")); }, 10'000, 0});
        bool shotKind[3] = {false, false, false};
        for (int i = 0; i < set.rounds.size(); ++i) {
            const KanaRound& r = set.rounds[i];
            const QString n = QString::number(i);
            const int kind = static_cast<int>(r.kind);
            const bool first = !shotKind[kind];
            shotKind[kind] = true;
            const QString name = "kana-" + kanaRoundKindName(r.kind);
            if (r.kind == KanaRoundKind::say) {
                steps_.append({"say-" + n,
                               [this] { return visibleNamed(window_, "kana-play-reference") != nullptr; },
                               [this, first, name] {
                                   if (first) shoot(name);
                               },
                               60'000, 0});
                sayTake(n, "kana-play-reference", first, "kana-play-reference", first);
                continue;
            }
            // Tap the right answer of the first of each kind and a wrong one elsewhere.
            const int choice = first ? r.answerIndex : (r.answerIndex + 1) % r.choices.size();
            steps_.append({"ask-" + n, [this] { return visibleNamed(window_, "kana-choice-0") != nullptr; },
                           [this, first, name, choice] {
                               if (first) shoot(name);
                               ++taps_;
                               click(visibleNamed(window_, QStringLiteral("kana-choice-%1").arg(choice)));
                           },
                           60'000, 0});
            steps_.append({"answered-" + n, [this] { return visibleNamed(window_, "kana-next") != nullptr; },
                           [this, first, name] {
                               if (first) shoot(name + "-answered");
                               click(visibleNamed(window_, "kana-next"));
                           },
                           30'000, 0});
        }
        // The summary, unless the session's debrief already covers it.
        steps_.append({"summary",
                       [this] {
                           return visibleNamed(window_, "kana-summary") ||
                                  visibleNamed(window_, "debrief-primary");
                       },
                       [this] { shoot("kana-summary"); }, 60'000, 0});
    }

    void gridSteps() {
        const SyllableSet set = todaysSyllables();
        if (set.isEmpty()) return;
        // A cell of the table's first line, so that the picture shows it raised.
        const QString other =
            set.grid.entries[0].id == set.entries[0].id ? set.grid.entries[1].id : set.grid.entries[0].id;
        steps_.append({"grid", [this] { return visibleNamed(window_, "syllable-table") != nullptr; },
                       [this] {
                           shoot("grid");
                           window_->resize(560, 900);
                       },
                       60'000, 0});
        narrowStep("grid");
        steps_.append({"peek",
                       [this, other] {
                           return window_->width() >= 1200 &&
                                  visibleNamed(window_, "syllable-cell-" + other) != nullptr;
                       },
                       [this, other] { click(visibleNamed(window_, "syllable-cell-" + other)); }, 30'000, 0});
        steps_.append({"peeked", [] { return true; },
                       [this] {
                           ++peeked_;
                           shoot("grid-peeked");
                       },
                       10'000, 0});
        for (int i = 0; i < set.entries.size(); ++i)
            sayTake(QString::number(i), "syllable-prompt", i == 0, "syllable-play", i == 0);
        // The summary, unless the session's debrief already covers it.
        steps_.append({"summary",
                       [this] {
                           return visibleNamed(window_, "syllable-summary") ||
                                  visibleNamed(window_, "debrief-primary");
                       },
                       [this] { shoot("grid-summary"); }, 60'000, 0});
    }

    void starterSteps() {
        const SentenceDrillSet set = todaysStarters();
        for (int i = 0; i < set.items.size(); ++i) sayTake(QString::number(i), "phrase-prompt", i == 0);
    }

    int taps_ = 0, takes_ = 0, peeked_ = 0;
    QProcess speaker_;
};

struct Stored {
    std::vector<ExerciseSessionRow> sessions;
    std::vector<ExerciseAttemptRow> attempts;
    KanaProgressStore::Map kana;
};

Stored stored(const QString& dataHome, const QString& kind) {
    Stored out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({kind.toStdString()}, 20));
    if (!out.sessions.empty())
        out.attempts = e2e::settledResult(library->queryExerciseAttempts(out.sessions[0].id));
    if (kind == u"kana_chart") out.kana = e2e::settledResult(KanaProgressStore(library).load("ja-JP"));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

struct FlowRun {
    wholeapp::Launch launch;
    Stored stored;
};

// Launches the App for a learner of `l2`, with a take of `spoken` for the microphone.
FlowRun runFlow(const QString& flow, const QString& theme, const QString& l2, const QString& spoken,
                const QString& kind) {
    FlowRun run;
    wholeapp::PrivateDisplay display;
    EXPECT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-syllables-XXXXXX"));
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    QDir().mkpath(root.filePath("speech"));
    const e2e::PhoneExactTake take =
        e2e::buildPhoneExactTake(engined, root.filePath("speech"), spoken, 60, 1'200, l2);
    EXPECT_FALSE(take.pcm.isEmpty()) << spoken.toStdString();
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    EXPECT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_syllables_app")));
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    wholeapp::halveSilenceWaits(env);
    EXPECT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", l2}});
    wholeapp::hearThroughPrivateMicrophone(env, take.planPath, root.path(), QStringLiteral("result.json"),
                                           theme);
    env.insert("E2E_SPEECH_WAV", take.wavPath);
    env.insert("E2E_FLOW", flow);
    env.insert("TARVELLO_PRACTICE_DATE", kPracticeDay.toString(Qt::ISODate));
    run.launch = wholeapp::launchSelf(env, root.filePath("result.json"), root.filePath("data"), 600'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    run.stored = stored(root.filePath("data"), kind);
    return run;
}

class SyllablePractice : public ::testing::TestWithParam<const char*> {};

TEST_P(SyllablePractice, HiraganaChartStoresEveryAnswerAndTheKanaProgress) {
    TV_REQUIRE_PULSE();
    const KanaSet set = todaysKana();
    ASSERT_EQ(set.rounds.size(), 12) << "the generated syllable manifest is in the source tree";
    QString said;
    int taps = 0, says = 0;
    for (const KanaRound& r : set.rounds) {
        (r.isTap() ? taps : says) += 1;
        if (!r.isTap() && said.isEmpty()) said = r.cell.kana;
    }
    const FlowRun run = runFlow("kana", GetParam(), "ja-JP", said, "kana_chart");
    ASSERT_EQ(run.launch.exitCode, 0) << wholeapp::why(run.launch);
    ASSERT_EQ(run.launch.result.value("failedAt").toString(), QString()) << wholeapp::why(run.launch);
    EXPECT_EQ(run.launch.result.value("taps").toInt(), taps);
    EXPECT_EQ(run.launch.result.value("takes").toInt(), says);
    ASSERT_EQ(run.stored.sessions.size(), 1u);
    EXPECT_EQ(run.stored.sessions[0].status, ExerciseSessionStatus::completed);
    ASSERT_EQ(run.stored.attempts.size(), std::size_t(set.rounds.size()));
    int perception = 0, production = 0;
    for (const ExerciseAttemptRow& a : run.stored.attempts) {
        ASSERT_TRUE(a.payload.has_value());
        if (a.payload->at("evidence") == "perception") {
            ++perception;
            EXPECT_TRUE(a.payload->contains("direction"));
        } else {
            ++production;
            EXPECT_TRUE(a.payload->contains("romaji"));
        }
    }
    EXPECT_EQ(perception, taps);
    EXPECT_EQ(production, says);
    // The first of each tap kind was answered right: its unit's stage rose.
    const auto first = run.stored.kana.find(set.rounds[0].cell.kana);
    ASSERT_NE(first, run.stored.kana.end());
    EXPECT_NE(first->second.stage, KanaUnitStage::untouched);
    EXPECT_GE(first->second.asked, 1);
}

TEST_P(SyllablePractice, TheSyllableGridStoresATakePerSyllable) {
    TV_REQUIRE_PULSE();
    const SyllableSet set = todaysSyllables();
    ASSERT_EQ(set.entries.size(), 12);
    const FlowRun run = runFlow("grid", GetParam(), "ko-KR", set.entries[0].grapheme, "syllable_grid");
    ASSERT_EQ(run.launch.exitCode, 0) << wholeapp::why(run.launch);
    ASSERT_EQ(run.launch.result.value("failedAt").toString(), QString()) << wholeapp::why(run.launch);
    EXPECT_EQ(run.launch.result.value("peeked").toInt(), 1);
    ASSERT_EQ(run.stored.sessions.size(), 1u);
    EXPECT_EQ(run.stored.sessions[0].status, ExerciseSessionStatus::completed);
    ASSERT_EQ(run.stored.attempts.size(), 12u);
    for (const ExerciseAttemptRow& a : run.stored.attempts) {
        ASSERT_TRUE(a.payload.has_value());
        EXPECT_EQ(a.payload->at("evidence"), "production");
        EXPECT_TRUE(a.payload->contains("syllable_id"));
    }
    EXPECT_EQ(run.stored.attempts[0].payload->at("syllable_id"), set.entries[0].id.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Themes, SyllablePractice, ::testing::Values("light", "dark"));

TEST(SyllableStarters, FrenchStarterRunsAreSaidOnThePhraseScreen) {
    TV_REQUIRE_PULSE();
    const SentenceDrillSet set = todaysStarters();
    ASSERT_FALSE(set.items.isEmpty());
    const FlowRun run = runFlow("starter", "light", "fr-FR", set.items[0].text, "sound_starter");
    ASSERT_EQ(run.launch.exitCode, 0) << wholeapp::why(run.launch);
    ASSERT_EQ(run.launch.result.value("failedAt").toString(), QString()) << wholeapp::why(run.launch);
    ASSERT_EQ(run.stored.sessions.size(), 1u);
    EXPECT_EQ(run.stored.attempts.size(), std::size_t(set.items.size()));
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) -> std::shared_ptr<QObject> {
            return std::make_shared<SyllableDriver>(window, qEnvironmentVariable("E2E_FLOW"));
        });
}
