#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include "services/exercises/exercise_dispatch.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

// What a launcher was called with.
struct Call {
    QString launcher;
    std::optional<int> count;
    std::optional<bool> askPlan;
    QStringList targets;
    Seed seed;
    std::optional<QString> levelBand;
    QString exerciseId;
};

class DispatchTest : public ::testing::Test {
  protected:
    DispatchTest() {
        const auto done = [] { return QtFuture::makeReadyFuture(ExerciseOutcome::completed); };
        auto& l = launchers_;
        l.phrase = [this, done](QWidget*, bool ask, int n, const QStringList& t, Seed s,
                                const ExerciseSpec& exercise) {
            calls_.append({"phrase", n, ask, t, s, {}, exercise.id});
            return done();
        };
        l.boundary = [this, done](QWidget*, int n, Seed s, const ExerciseSpec& exercise) {
            calls_.append({"boundary", n, {}, {}, s, {}, exercise.id});
            return done();
        };
        const auto counted = [this, done](const char* name) {
            return [this, done, name](QWidget*, int n, const QStringList& t, const ExerciseSpec& exercise) {
                calls_.append({name, n, {}, t, {}, {}, exercise.id});
                return done();
            };
        };
        l.perception = counted("perception");
        l.syllable = counted("syllable");
        l.length = counted("length");
        l.soundDrill = counted("soundDrill");
        l.kana = [this, done](QWidget*, const ExerciseSpec& exercise, int n) {
            calls_.append({"kana", n, {}, {}, {}, {}, exercise.id});
            return done();
        };
        l.pinyin = [this, done](QWidget*, const ExerciseSpec& exercise, const QStringList& t, int n) {
            calls_.append({"pinyin", n, {}, t, {}, {}, exercise.id});
            return done();
        };
        const auto plain = [this, done](const char* name) {
            return [this, done, name](QWidget*, int n, const ExerciseSpec& exercise) {
                calls_.append({name, n, {}, {}, {}, {}, exercise.id});
                return done();
            };
        };
        l.stress = plain("stress");
        l.checkpoint = plain("checkpoint");
        l.starter = [this, done](QWidget*, const QStringList& t, const ExerciseSpec& exercise, int n,
                                 Seed s) {
            calls_.append({"starter", n, {}, t, s, {}, exercise.id});
            return done();
        };
        l.warmup = [this, done](QWidget*, bool ask, int n, bool, const OpenScriptShelf&,
                                const ExerciseSpec& exercise) {
            calls_.append({"warmup", n, ask, {}, {}, {}, exercise.id});
            return done();
        };
        l.topErrors = [this, done](QWidget*, std::optional<int> n, bool ask) {
            calls_.append({"topErrors", n, ask, {}, {}, {}, {}});
            return done();
        };
        l.passage = [this, done](QWidget*, bool ask, const std::optional<QString>& band, bool,
                                 const OpenScriptShelf&, const ExerciseSpec& exercise) {
            calls_.append({"passage", {}, ask, {}, {}, band, exercise.id});
            return done();
        };
        l.freeSpeech = [this, done](QWidget*, const ExerciseSpec& exercise) {
            calls_.append({"freeSpeech", {}, {}, {}, {}, {}, exercise.id});
            return done();
        };
        options_.openWordCoach = [this, done](std::optional<int> n, int offset) {
            calls_.append({"wordCoach", n, {}, {}, offset, {}, {}});
            return done();
        };
    }

    ExerciseOutcome launch(const ExerciseSpec& exercise, std::optional<bool> ask = std::nullopt) {
        ExerciseLaunchOptions options = options_;
        options.askForConfiguration = ask;
        auto future = launchExerciseSpec(nullptr, exercise, launchers_, options, &log_);
        while (!future.isFinished()) QCoreApplication::processEvents();
        return future.result();
    }

    static ExerciseSpec exercise(const QString& kind, int count = 0, const QStringList& targets = {},
                                 std::optional<QString> band = std::nullopt) {
        ExerciseSpec s;
        s.id = "exercise-" + kind;
        s.kindId = kind;
        s.itemCount = count;
        s.targetPhonemes = targets;
        s.levelBand = band;
        s.contentSeed = 77;
        return s;
    }

    ExerciseLaunchers launchers_;
    ExerciseLaunchOptions options_;
    CaptureLog log_;
    QList<Call> calls_;
};

TEST_F(DispatchTest, EachKindGetsItsCountOrTheDefault) {
    for (const ExerciseKind& kind : exerciseKinds()) {
        if (kind.id == "read.passage" || kind.id == "speak.free") continue;  // no count of their own
        calls_.clear();
        EXPECT_EQ(launch(exercise(kind.id, 0, {"θ"}, "B1")), ExerciseOutcome::completed)
            << kind.id.toStdString();
        ASSERT_EQ(calls_.size(), 1) << kind.id.toStdString();
        EXPECT_EQ(calls_[0].count, kind.id == "word.repair" ? 5 : kind.itemsPerSession)
            << kind.id.toStdString();
        calls_.clear();
        (void)launch(exercise(kind.id, 3, {"θ"}));
        EXPECT_EQ(calls_[0].count, 3) << kind.id.toStdString();
    }
}

TEST_F(DispatchTest, SoundDrillsAimAtTargetsOrTheTopErrors) {
    EXPECT_EQ(launch(exercise("sound.drill", 0, {"θ", "ð"})), ExerciseOutcome::completed);
    EXPECT_EQ(calls_[0].launcher, "soundDrill");
    EXPECT_EQ(calls_[0].count, 8);
    EXPECT_EQ(calls_[0].targets, (QStringList{"θ", "ð"}));

    (void)launch(exercise("sound.drill"));
    EXPECT_EQ(calls_[1].launcher, "topErrors");
    EXPECT_EQ(calls_[1].count, std::nullopt) << "the top-errors path keeps its own default";
    EXPECT_EQ(calls_[1].askPlan, true);
}

TEST_F(DispatchTest, OnlyStandaloneSpecsAskForAPlanUnlessTheCallerSays) {
    const ExerciseSpec alone = ExerciseSpec::standalone(*exerciseKindById("phrase.chunk"));
    (void)launch(alone);
    (void)launch(alone, false);
    (void)launch(exercise("phrase.chunk", 8, {}, "A2"));
    (void)launch(exercise("phrase.chunk", 8, {}, "A2"), true);
    ASSERT_EQ(calls_.size(), 4);
    EXPECT_EQ(calls_[0].askPlan, true);
    EXPECT_EQ(calls_[1].askPlan, false);
    EXPECT_EQ(calls_[2].askPlan, false);
    EXPECT_EQ(calls_[3].askPlan, true);
    EXPECT_EQ(calls_[0].seed, std::nullopt) << "a standalone exercise has no seed: the launcher draws one";
    EXPECT_EQ(calls_[2].seed, 77);
}

TEST_F(DispatchTest, WordRepairRunsThroughTheCallersWordCoach) {
    (void)launch(ExerciseSpec::standalone(*exerciseKindById("word.repair")));
    ExerciseSpec planned = exercise("word.repair", 10, {}, "B1");
    planned.itemOffset = 10;
    (void)launch(planned);
    (void)launch(exercise("word.repair", 0, {}, "B1"));
    ASSERT_EQ(calls_.size(), 3);
    EXPECT_EQ(calls_[0].count, std::nullopt) << "the coach asks";
    EXPECT_EQ(calls_[0].seed, 0) << "offset";
    EXPECT_EQ(calls_[1].count, 10);
    EXPECT_EQ(calls_[1].seed, 10) << "offset";
    EXPECT_EQ(calls_[2].count, 5);

    options_.openWordCoach = {};
    EXPECT_EQ(launch(exercise("word.repair", 10)), ExerciseOutcome::unavailable);
}

TEST_F(DispatchTest, ReadingKindsTakeTheirSpecAndLevel) {
    (void)launch(exercise("read.passage", 0, {}, "B2"));
    (void)launch(exercise("speak.free"));
    EXPECT_EQ(calls_[0].launcher, "passage");
    EXPECT_EQ(calls_[0].levelBand, "B2");
    EXPECT_EQ(calls_[0].askPlan, false);
    EXPECT_EQ(calls_[1].launcher, "freeSpeech");
    EXPECT_EQ(calls_[1].exerciseId, "exercise-speak.free");
}

TEST_F(DispatchTest, UnknownLegacyOrLauncherlessKindsAreUnavailable) {
    for (const char* id : {"drill", "capture", "made.up", "", "Sound.drill"})
        EXPECT_EQ(launch(exercise(id, 4, {"θ"})), ExerciseOutcome::unavailable) << id;
    EXPECT_TRUE(calls_.isEmpty());
    launchers_.kana = {};
    EXPECT_EQ(launch(exercise("kana.chart")), ExerciseOutcome::unavailable);
}

TEST_F(DispatchTest, AFailingLauncherIsLoggedAndUnavailable) {
    launchers_.stress = [](QWidget*, int, const ExerciseSpec&) -> OutcomeFuture {
        throw std::runtime_error("grid load error");
    };
    launchers_.checkpoint = [](QWidget*, int, const ExerciseSpec&) {
        return QtFuture::makeExceptionalFuture<ExerciseOutcome>(
            std::make_exception_ptr(std::runtime_error("library closed")));
    };
    launchers_.length = [](QWidget*, int, const QStringList&, const ExerciseSpec&) -> OutcomeFuture {
        throw 42;
    };
    EXPECT_EQ(launch(exercise("stress.place")), ExerciseOutcome::unavailable);
    EXPECT_EQ(launch(exercise("checkpoint.mixed")), ExerciseOutcome::unavailable);
    EXPECT_EQ(launch(exercise("length.contrast")), ExerciseOutcome::unavailable);
    // A failure that arrives after the dispatch has returned, as a session's load error does.
    auto later = std::make_shared<QPromise<ExerciseOutcome>>();
    launchers_.kana = [later](QWidget*, const ExerciseSpec&, int) {
        later->start();
        return later->future();
    };
    auto pending = launchExerciseSpec(nullptr, exercise("kana.chart"), launchers_, options_, &log_);
    QCoreApplication::processEvents();
    later->setException(std::make_exception_ptr(std::runtime_error("grid missing")));
    later->finish();
    while (!pending.isFinished()) QCoreApplication::processEvents();
    EXPECT_EQ(pending.result(), ExerciseOutcome::unavailable);
    QString lines;
    int failures = 0;
    for (const CaptureLogEntry& entry : log_.snapshot()) {
        if (entry.event != "exercise.launch_failed") continue;
        ++failures;
        lines += entry.toIdeLine() + "\n";
    }
    EXPECT_EQ(failures, 4);
    for (const char* expected :
         {"kind=stress.place error=grid load error", "kind=checkpoint.mixed error=library closed",
          "kind=length.contrast error=unknown error", "kind=kana.chart error=grid missing"})
        EXPECT_TRUE(lines.contains(expected)) << expected << "\n" << lines.toStdString();
}

}  // namespace
}  // namespace tarvello::app
