#include "screens/practice_session/practice_session_runner.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include "engine/scoring/feedback_profile.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

// What one round leaves for the runner to read once its page is gone.
struct PracticeRoundFlags {
    bool completed = false;
    bool tryAgain = false;
};

struct PracticeRun {
    QPointer<QWidget> context;
    QString activitySource, sessionKind;
    PracticeSessionHost::Builder builder;
    QStringList itemLabels;
    int itemCount = 0;
    SettingsStore* settings = nullptr;
    std::optional<ExerciseSpec> spec;
    ExerciseTier tier = ExerciseTier::sound;
    LauncherWorkspace workspace;
    PracticeSessionOptions options;
    std::shared_ptr<QPromise<ExerciseOutcome>> promise;
};

void settlePracticeRun(const std::shared_ptr<PracticeRun>& run, ExerciseOutcome outcome) {
    run->promise->addResult(outcome);
    run->promise->finish();
}

void startPracticeRound(const std::shared_ptr<PracticeRun>& run) {
    ShellNavigator* nav = run->context ? ShellNavigator::of(run->context) : nullptr;
    if (!nav) {
        settlePracticeRun(run, ExerciseOutcome::abandoned);
        return;
    }
    auto flags = std::make_shared<PracticeRoundFlags>();
    const ShellEnvPtr env = nav->env();
    // Settings are read per round, so a change between rounds takes effect in the next one.
    PracticeSessionHost::Config c;
    c.sessionKind = run->sessionKind;
    c.activitySource = run->activitySource;
    c.tier = run->tier;
    c.workspace = run->workspace;
    c.dailyTargetMinutes = practiceDailyTargetMinutes(run->settings);
    c.feedbackThreshold = practiceFeedbackThreshold(run->settings, run->workspace.targetLanguage);
    c.itemCount = run->itemCount;
    c.targetPhonemes = run->options.targetPhonemes;
    c.itemLabels = run->itemLabels;
    c.onComplete = [flags] { flags->completed = true; };
    c.onDebriefAction = [flags](DebriefAction action) {
        flags->tryAgain = action == DebriefAction::tryAgain;
    };
    c.spec = run->spec;
    c.navItem = run->options.navItem;
    c.offersRetry = run->options.offersRetry;
    c.builder = run->builder;
    if (env) {
        c.services.openLibrary = env->openLibrary;
        c.services.account = env->account;
    }
    // Built inside the window (the frame takes it over), so the screen finds the window's texts.
    auto* host = new PracticeSessionHost(std::move(c), nav);
    thenOn(nav->push(new RoutedShellFrame(env, run->options.navItem, host, nav)),
           QCoreApplication::instance(), [run, flags](QFuture<PageResult>) {
               if (flags->tryAgain && run->context) {
                   startPracticeRound(run);
                   return;
               }
               settlePracticeRun(run,
                                 flags->completed ? ExerciseOutcome::completed : ExerciseOutcome::abandoned);
           });
}

}  // namespace

int practiceDailyTargetMinutes(const SettingsStore* settings) {
    return settings ? settings->dailyLoopTargetMinutes.value() : 15;
}

int practiceFeedbackThreshold(const SettingsStore* settings, const QString& targetLanguage) {
    const FeedbackTolerance tolerance =
        settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    return FeedbackDisplayProfile::forLanguage(targetLanguage.toStdString(), tolerance)
        .thresholds.wordNearScore;
}

QFuture<ExerciseOutcome> runPracticeSession(QWidget* context, const QString& activitySource,
                                            PracticeSessionHost::Builder screenBuilder,
                                            const QStringList& itemLabels, int itemCount,
                                            const QString& sessionKind, SettingsStore* settings,
                                            const std::optional<ExerciseSpec>& spec, ExerciseTier tier,
                                            const LauncherWorkspace& workspace,
                                            PracticeSessionOptions options) {
    if (!context || !ShellNavigator::of(context))
        return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
    auto run = std::make_shared<PracticeRun>();
    run->context = context;
    run->activitySource = activitySource;
    run->sessionKind = sessionKind;
    run->builder = std::move(screenBuilder);
    run->itemLabels = itemLabels;
    run->itemCount = itemCount;
    run->settings = settings;
    run->spec = spec;
    run->tier = tier;
    run->workspace = workspace;
    run->options = std::move(options);
    run->promise = std::make_shared<QPromise<ExerciseOutcome>>();
    run->promise->start();
    QFuture<ExerciseOutcome> out = run->promise->future();
    startPracticeRound(run);
    return out;
}

}  // namespace tarvello::app
