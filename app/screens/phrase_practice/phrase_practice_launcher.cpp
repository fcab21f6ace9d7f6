/*
 * Carries a launch from a phrase bank to a running practice session and turns the screen's
 * callbacks into recorded attempts. launch loads the bank for the workspace's language, may ask
 * for a plan, builds a seeded set and passes it to launchSet, which also accepts a ready set.
 * launchSet wraps the screen in a builder that gets the session host, so scores, failed analyses
 * and the finish flow back to that host. The waits in between are asynchronous, so the
 * continuations hold copies and guarded pointers instead of relying on the launcher or widget
 * still being there.
 */
#include "screens/phrase_practice/phrase_practice_launcher.hpp"

#include <QPointer>
#include <QRandomGenerator>

#include "data/cefr_levels.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/phrase_practice/phrase_practice_screen.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

QString statusName(SentenceStatus s) {
    switch (s) {
        case SentenceStatus::passed:
            return QStringLiteral("passed");
        case SentenceStatus::failed:
            return QStringLiteral("failed");
        case SentenceStatus::unscored:
            break;
    }
    return QStringLiteral("unscored");
}

// Null without a context or a navigator above it; both launch paths go on without settings in that
// case.
SettingsStore* settingsOf(QWidget* context) {
    ShellNavigator* nav = context ? ShellNavigator::of(context) : nullptr;
    return nav ? nav->env()->settings : nullptr;
}

OutcomeFuture ready(ExerciseOutcome o) {
    return QtFuture::makeReadyFuture(o);
}

}  // namespace

PracticeAttempt phraseScoredAttempt(const SentenceDrillItem& item, const SentenceScore& score) {
    PracticeAttempt a;
    a.status = statusName(score.status);
    a.target = item.text;
    a.score = score.overallScore;
    // Cast before dividing, or whole-number division would drop the fraction: 6 scored of 8 prompt
    // words gives 0.75.
    const double coverage =
        score.promptWordCount > 0 ? double(score.scoredWordCount) / double(score.promptWordCount) : 0.0;
    a.payload = {{"phrase_id", item.id.toStdString()},
                 {"coverage", coverage},
                 {"scored_words", score.scoredWordCount},
                 {"total_words", score.promptWordCount}};
    // Passing follows the status and being scored follows the presence of a number, so the two are
    // set independently.
    a.passed = score.status == SentenceStatus::passed;
    a.scored = score.overallScore.has_value();
    a.counted = true;
    a.spokenMs = score.durationMs;
    return a;
}

// Sets neither score nor duration, since no measurement came back, yet still counts as an attempt.
PracticeAttempt phraseAnalysisFailedAttempt(const SentenceDrillItem& item) {
    PracticeAttempt a;
    a.status = QStringLiteral("analysis_failed");
    a.target = item.text;
    a.payload = {{"phrase_id", item.id.toStdString()}, {"analysis_failed", true}};
    a.counted = true;
    return a;
}

// Held by shared pointer, so copies of the launcher and pending continuations share one unchanging
// environment and keep it alive.
PhrasePracticeLauncher::PhrasePracticeLauncher(PhrasePracticeEnv env)
    : env_(std::make_shared<const PhrasePracticeEnv>(std::move(env))) {}

OutcomeFuture PhrasePracticeLauncher::launch(QWidget* context, bool askPlan, int count,
                                             const QStringList& focusPhonemes, Seed seed,
                                             const ExerciseSpec& spec) const {
    SettingsStore* settings = settingsOf(context);
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(settings);
    const QString level = normalizePracticeLevel(
        settings ? std::optional<QString>(settings->targetProficiencyLevel.value()) : std::nullopt);
    // The bank load and the plan dialog can outlast the widget; the guard turns null when it is
    // destroyed and is tested before each use.
    QPointer<QWidget> guard(context);
    auto env = env_;
    // The continuations call launchSet on this copy, so the launcher itself may be gone by then.
    // Copying costs one shared pointer.
    const PhrasePracticeLauncher self = *this;
    // The continuation returns a future of its own, so unwrap flattens the nesting into one
    // outcome. If the load fails, the continuation is skipped and the failure reaches the caller
    // through the returned future.
    return PhraseBankRepository(env->assets)
        .load(workspace.targetLanguage)
        .then(QtFuture::Launch::Sync,
              [=](const PhraseBank& bank) -> OutcomeFuture {
                  // Shared by both routes: the caller's count without a focus, or the count and
                  // focus picked in the plan.
                  const auto build = [=](int n, std::optional<QString> focus) -> OutcomeFuture {
                      // A given seed wins, then the environment's source, then Qt's global
                      // generator. The first two let a caller fix which set is built.
                      const qint64 s =
                          seed ? *seed
                               : (env->randomSeed ? env->randomSeed()
                                                  : qint64(QRandomGenerator::global()->generate()));
                      const auto set =
                          bank.buildSet(n, level, s, {.focus = focus, .focusPhonemes = focusPhonemes});
                      if (!set || set->items.isEmpty() || !guard) return ready(ExerciseOutcome::unavailable);
                      return self.launchSet(guard, *set, spec, workspace);
                  };
                  // An empty bank has nothing to plan from, so the dialog is skipped even when a
                  // plan was asked for.
                  if (!askPlan || bank.isEmpty()) return build(count, std::nullopt);
                  if (!guard) return ready(ExerciseOutcome::unavailable);
                  auto asked = env->askPlan ? env->askPlan(guard, bank) : showPhrasePracticePlan(guard, bank);
                  return asked
                      .then(QtFuture::Launch::Sync,
                            [=](const std::optional<PhrasePracticePlan>& plan) -> OutcomeFuture {
                                // No plan means the dialog was left without a choice, reported as
                                // abandoned to keep it apart from having nothing to practise.
                                if (!plan) return ready(ExerciseOutcome::abandoned);
                                return build(plan->count, plan->focus);
                            })
                      .unwrap();
              })
        .unwrap();
}

OutcomeFuture PhrasePracticeLauncher::launchSet(QWidget* context, const SentenceDrillSet& set,
                                                const std::optional<ExerciseSpec>& spec,
                                                const LauncherWorkspace& workspace,
                                                const PhraseLaunchOptions& options) const {
    // The screen indexes its current item directly, so an empty set has to be turned away here.
    if (set.items.isEmpty()) return ready(ExerciseOutcome::unavailable);
    SettingsStore* settings = settingsOf(context);
    QStringList labels;
    for (const SentenceDrillItem& item : set.items) labels << item.text;
    auto env = env_;
    const QString language = workspace.targetLanguage;
    // Captures by value, so the set, options and environment stay valid however long after this
    // call the builder runs.
    PracticeSessionHost::Builder builder = [=](QWidget* parent, PracticeSessionHost& host) -> QWidget* {
        PhrasePracticeScreenConfig c;
        c.set = set;
        c.language = language;
        if (settings) {
            c.micDeviceId = settings->micDeviceId.value();
            c.micDeviceName = settings->micDeviceName.value();
        }
        c.eyebrow = options.eyebrow;
        c.rewards = host.rewards();
        c.settings = settings;
        c.openVoiceSettings = [](QWidget* screen) {
            (void)requestShellSettingsPanel(screen, SettingsPanel::engine);
        };
        // The screen's callbacks may fire after the host is destroyed; the guarded pointer turns
        // them into no-ops.
        QPointer<PracticeSessionHost> h(&host);
        c.onScored = [h](const SentenceDrillItem& item, const SentenceScore& score) {
            if (h) h->recordAttempt(phraseScoredAttempt(item, score));
            return QtFuture::makeReadyFuture();
        };
        c.onAnalysisFailed = [h](const SentenceDrillItem& item) {
            if (h) h->recordAttempt(phraseAnalysisFailedAttempt(item));
        };
        // The passed and total counts are ignored: the host already received each attempt as it
        // happened.
        c.onFinished = [h](int, int) {
            if (h) h->finish();
        };
        // The options and synthesizer factories are called once per screen built, while
        // awaitEngine is handed on as a function for the screen to call before each take.
        if (env->takeOptions) c.takeOptions = env->takeOptions();
        c.awaitEngine = env->awaitEngine;
        if (env->synthesizer) c.synthesizer = env->synthesizer();
        auto* screen = new PhrasePracticeScreen(std::move(c), parent);
        // With the screen as context object, Qt drops the connection when the screen is destroyed,
        // so the raw pointer in the lambda is not used after that.
        QObject::connect(&host, &PracticeSessionHost::rewardsChanged, screen, [screen, h] {
            if (h) screen->setRewards(h->rewards());
        });
        return screen;
    };
    return runPracticeSession(context, options.activitySource, std::move(builder), labels, int(labels.size()),
                              options.sessionKind, settings, spec, ExerciseTier::phrase, workspace,
                              {.targetPhonemes = options.targetPhonemes});
}

}  // namespace tarvello::app
