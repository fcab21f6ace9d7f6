// The launcher's attempts and its answers when there is nothing to run.
#include "screens/phrase_practice/phrase_practice_launcher.hpp"

#include <QPromise>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(PhraseAttempts, CoverageIsScoredOverPromptWords) {
    SentenceDrillItem item;
    item.id = QStringLiteral("fr-12");
    item.text = QStringLiteral("Il fait beau.");
    const struct {
        int scored, total;
        double coverage;
    } cases[] = {{3, 4, 0.75}, {0, 0, 0.0}, {4, 4, 1.0}};
    for (const auto& c : cases) {
        SentenceScore s;
        s.scoredWordCount = c.scored;
        s.promptWordCount = c.total;
        s.status = SentenceStatus::failed;
        s.overallScore = 61;
        s.durationMs = 1800;
        const PracticeAttempt a = phraseScoredAttempt(item, s);
        EXPECT_DOUBLE_EQ(a.payload.at("coverage").get<double>(), c.coverage);
        EXPECT_EQ(a.payload.at("phrase_id"), "fr-12");
        EXPECT_EQ(a.payload.at("total_words"), c.total);
        EXPECT_EQ(a.status, "failed");
        EXPECT_TRUE(a.scored);
        EXPECT_EQ(a.spokenMs, 1800);
    }
    const PracticeAttempt failed = phraseAnalysisFailedAttempt(item);
    EXPECT_EQ(failed.status, "analysis_failed");
    EXPECT_FALSE(failed.score);
    EXPECT_EQ(failed.payload.at("analysis_failed"), true);
    EXPECT_TRUE(failed.counted);
}

TEST(PhraseLauncher, WithoutAShellTheFrenchBankAtB1IsAskedForAndAnEmptyBankShowsNoDialog) {
    PhraseBankRepository::resetCacheForTesting();
    QStringList asked;
    int dialogs = 0;
    PhrasePracticeEnv env;
    env.assets = [&asked](const QString& path) {
        asked << path;
        return QByteArray("{}");
    };
    env.askPlan = [&dialogs](QWidget*, const PhraseBank&) {
        ++dialogs;
        return QtFuture::makeReadyFuture(std::optional<PhrasePracticePlan>());
    };
    QWidget context;
    const auto outcome = PhrasePracticeLauncher(env).launch(&context, true, 8, {}, 3, ExerciseSpec{});
    ASSERT_TRUE(outcome.isFinished());
    EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(asked, QStringList{"assets/phrases/phrases.fr-FR.json"});
    PhraseBankRepository::resetCacheForTesting();
}

TEST(PhraseLauncher, ADismissedPlanIsAbandoned) {
    PhraseBankRepository::resetCacheForTesting();
    PhrasePracticeEnv env;
    env.assets = [](const QString&) { return QByteArray(R"({"phrases":[{"id":"a","text":"Il pleut."}]})"); };
    env.askPlan = [](QWidget*, const PhraseBank&) {
        return QtFuture::makeReadyFuture(std::optional<PhrasePracticePlan>());
    };
    QWidget context;
    EXPECT_EQ(PhrasePracticeLauncher(env).launch(&context, true, 8, {}, 3, ExerciseSpec{}).result(),
              ExerciseOutcome::abandoned);
    // Without a shell nothing can run the set.
    EXPECT_EQ(PhrasePracticeLauncher(env).launch(&context, false, 8, {}, 3, ExerciseSpec{}).result(),
              ExerciseOutcome::unavailable);
    PhraseBankRepository::resetCacheForTesting();
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

int loggedUnawaitedFailures(const QString& what) {
    int n = 0;
    for (const CaptureLogEntry& e : CaptureLog::instance().snapshot())
        if (e.event == QLatin1String("unawaited.failed"))
            for (const auto& [key, value] : e.data)
                if (key == QLatin1String("what") && value.toString() == what) ++n;
    return n;
}

// Fire-and-forget work that fails is written to the capture log, not lost in silence.
TEST(Unawaited, AFailureIsLoggedOnceAndASuccessNot) {
    QPromise<int> failing;
    failing.start();
    unawaited(failing.future(), QStringLiteral("save-take"));
    failing.setException(std::make_exception_ptr(std::runtime_error("disk full")));
    failing.finish();
    QPromise<void> fine;
    fine.start();
    unawaited(fine.future(), QStringLiteral("sync"));
    fine.finish();
    EXPECT_EQ(loggedUnawaitedFailures(QStringLiteral("save-take")), 1);
    EXPECT_EQ(loggedUnawaitedFailures(QStringLiteral("sync")), 0);
}

}  // namespace
}  // namespace tarvello::app
