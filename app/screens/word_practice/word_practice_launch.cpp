/*
 * Turns a list of chosen words into a running practice session and reports its outcome through a
 * future. The entry function keeps the usable words in a SessionPlan, loads the learner's personal
 * word keys and then calls runWordPractice, whose builder assembles the screen's config when the
 * session host asks for the screen. The plan is shared because the builder and the continuations
 * outlive the call that made it. Results travel back through the host: each step is booked as an
 * attempt, and the host is finished only if no word was left out.
 */
#include <QPointer>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/word_coach/word_coach_entry.hpp"
#include "screens/word_practice/word_practice_session.hpp"
#include "services/exercises/content_helpers.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

namespace tarvello::app {

namespace {

// Filled in by the entry function before the run starts, except `personalKeys`, which is added
// once the key load has answered. The builder reads it later, so nothing may clear it in between.
struct SessionPlan {
    QList<WordPracticeItem> items;
    QString nativeLanguage, targetLanguage;
    // The screen's config keeps the difference between unset and empty, while the launcher
    // workspace and the personal-word calls get an empty string for unset.
    std::optional<QString> workspaceId;
    std::set<std::string> personalKeys;
    WordPracticeSessionEnv env;
};

QFuture<ExerciseOutcome> runWordPractice(QWidget* context, const std::shared_ptr<SessionPlan>& plan) {
    WordCoachEntryEnv& coach = wordCoachEntryEnv();
    // Read here and captured by the builder, while the launch and recorder factories are looked up
    // again when the builder runs.
    SettingsStore* settings = coach.settings;
    const ErrorLibraryHandleOpener openLibrary = coach.openLibrary;
    QStringList labels;
    for (const WordPracticeItem& item : plan->items) labels << item.token();
    LauncherWorkspace workspace;
    workspace.key = plan->workspaceId.value_or(QString());
    workspace.nativeLanguage = plan->nativeLanguage;
    workspace.targetLanguage = plan->targetLanguage;
    PracticeSessionHost::Builder builder = [plan, settings, openLibrary](
                                               QWidget* parent, PracticeSessionHost& host) -> QWidget* {
        WordCoachEntryEnv& coach = wordCoachEntryEnv();
        // Null when there is no factory or the factory gives nothing. The synthesizer, player,
        // engine wait and sound bank then stay at the config's defaults.
        const std::shared_ptr<WordCoachLaunch> launch =
            coach.makeLaunch ? coach.makeLaunch(plan->targetLanguage) : nullptr;
        WordPracticeSessionConfig c;
        c.items = plan->items;
        c.targetLanguage = plan->targetLanguage;
        c.nativeLanguage = plan->nativeLanguage;
        c.workspaceId = plan->workspaceId;
        // The caller's factory wins over the shared one. With neither, the recorder stays null and
        // the screen says that recording isn't available.
        const auto makeRecorder = plan->env.makeRecorder ? plan->env.makeRecorder : coach.makeRecorder;
        if (makeRecorder) c.recorder = makeRecorder(plan->targetLanguage);
        if (launch) {
            c.synthesizer = launch->synthesizer;
            c.makePlayer = launch->makePlayer;
            c.awaitEngine = launch->awaitEngine;
            c.loadSoundBank = launch->loadSoundBank;
        }
        // Without an error library the callback stays empty, so takes have nowhere to be stored.
        if (openLibrary)
            c.saveAttempt = [openLibrary](const WordRepairAttempt& attempt) {
                // The attempt is captured by value, since the library may be opened after the
                // caller's reference has ended.
                return withErrorLibrary<WordRepairAttempt>(openLibrary, [attempt](ErrorLibrary& library) {
                    return library.addRepairAttempt(attempt);
                });
            };
        c.personalKeys = plan->personalKeys;
        if (openLibrary) {
            const QString language = plan->targetLanguage;
            const QString workspaceId = plan->workspaceId.value_or(QString());
            // A set of its own, apart from the copy given to the screen. Behind a shared pointer
            // it is the same set for each toggle, even if the callback itself is copied.
            auto keys = std::make_shared<std::set<std::string>>(plan->personalKeys);
            c.togglePersonal = [openLibrary, language, workspaceId, keys](const WordPracticeItem& item,
                                                                          bool on) {
                return setPersonalTrainingWord(on, QString::fromStdString(item.aggregate.expectedIpa),
                                               language, openLibrary, keys, item.token(), workspaceId);
            };
        }
        c.settings = settings;
        c.autoplayExample = settings && settings->wordPracticeAutoplay.value();
        // The callbacks can outlive the host. The QPointer then reads null, and booking or
        // finishing does nothing instead of touching a deleted object.
        QPointer<PracticeSessionHost> h(&host);
        const auto book = [h](const std::vector<WordPracticeStepResult>& steps) {
            if (!h) return;
            for (const WordPracticeStepResult& r : steps) h->recordAttempt(wordPracticeExerciseAttempt(r));
        };
        // The steps are booked before the host is finished, so that finishing sees all the
        // attempts.
        c.finish = [h, book](int, bool allDone, const std::vector<WordPracticeStepResult>& steps) {
            book(steps);
            // A word left without an outcome leaves the session abandoned, without rewards.
            if (h && allDone) h->finish();
            // These are the rewards known at this moment; later ones reach the screen through the
            // `rewardsChanged` connection below.
            return QtFuture::makeReadyFuture(h ? h->rewards() : std::vector<PracticeReward>{});
        };
        // Books what was done and does not finish the host. With one of two words done, that one
        // attempt is kept and the session still counts as incomplete.
        c.finalizeOnDispose = [book](int, bool, const std::vector<WordPracticeStepResult>& steps) {
            book(steps);
        };
        const QString native = plan->nativeLanguage, target = plan->targetLanguage;
        const std::optional<QString> workspaceId = plan->workspaceId;
        c.openVoiceSettings = [](QWidget* screen) {
            (void)requestShellSettingsPanel(screen, SettingsPanel::engine);
        };
        c.openSummaryWord = [native, target, workspaceId, openLibrary](QWidget* screen,
                                                                       const WordPracticeItem& item,
                                                                       const WordPracticeOutcome* outcome) {
            // Prefers the take still in memory, then an attempt that was stored and so has an id,
            // and otherwise opens practice for the bare word, as for one that was skipped.
            if (outcome && outcome->takeData)
                (void)showWordCoachWithHistory(screen, outcome->takeData,
                                               {native, target, target, workspaceId});
            else if (outcome && outcome->attempt.id)
                (void)openWordCoachForAttempt(screen, outcome->attempt, native, openLibrary, target);
            else
                (void)openWordPracticeForAggregate(screen, item.aggregate, native, target, workspaceId,
                                                   openLibrary);
        };
        auto* screen = new WordPracticeSessionScreen(std::move(c), parent);
        // With the screen as the context object, Qt drops the connection when the screen is
        // destroyed, so the lambda cannot run on a dead screen.
        QObject::connect(&host, &PracticeSessionHost::rewardsChanged, screen, [screen, h] {
            if (h) screen->setRewards(h->rewards());
        });
        return screen;
    };
    return runPracticeSession(context, QStringLiteral("word_practice"), std::move(builder), labels,
                              int(plan->items.size()), QStringLiteral("word_practice"), settings,
                              std::nullopt, ExerciseTier::word, workspace,
                              // The words were ticked for this one run: the debrief offers no second.
                              PracticeSessionOptions{.offersRetry = false});
}

}  // namespace

// The future gives `unavailable` when no usable word remains or there is no context, and
// `abandoned` when the context is destroyed during the key load or the run fails. Otherwise it
// passes on the run's own outcome.
QFuture<ExerciseOutcome> showWordPracticeSessionForWords(QWidget* context,
                                                         const std::optional<QString>& nativeLanguage,
                                                         const QString& targetLanguage,
                                                         const QList<WordAggregate>& words,
                                                         const std::optional<QString>& workspaceId,
                                                         WordPracticeSessionEnv env) {
    auto plan = std::make_shared<SessionPlan>();
    for (const WordAggregate& w : words)
        if (isPracticeWordCandidate(w, targetLanguage)) plan->items << WordPracticeItem::fromAggregate(w);
    if (plan->items.isEmpty() || !context) return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
    // A missing or blank native language becomes "en"; any other value is kept as given, without
    // trimming.
    plan->nativeLanguage =
        nativeLanguage && !nativeLanguage->trimmed().isEmpty() ? *nativeLanguage : QStringLiteral("en");
    plan->targetLanguage = targetLanguage;
    plan->workspaceId = workspaceId;
    plan->env = std::move(env);
    // The key load may finish after the widget has been destroyed, so the continuation tests this
    // guard before it starts the session.
    QPointer<QWidget> guard(context);
    const ErrorLibraryHandleOpener open = wordCoachEntryEnv().openLibrary;
    QFuture<std::set<std::string>> keys;
    // A loader supplied by the caller comes first, then the error library. With neither, a ready
    // empty set keeps the path below the same.
    if (plan->env.loadPersonalKeys)
        keys = plan->env.loadPersonalKeys(targetLanguage, workspaceId.value_or(QString()));
    else if (open)
        keys = loadPersonalTrainingWordKeys(targetLanguage, open, workspaceId.value_or(QString()));
    else
        keys = QtFuture::makeReadyFuture(std::set<std::string>{});
    Completer<ExerciseOutcome> out;
    whenDone<std::set<std::string>>(
        keys, processContext(), [guard, plan, out](QFuture<std::set<std::string>> f) {
            if (!guard) return out.complete(ExerciseOutcome::abandoned);
            // A failed load just leaves the set empty: the words can still be practised, only
            // without their personal marks.
            if (!failureOf(f)) plan->personalKeys = f.result();
            whenDone<ExerciseOutcome>(
                runWordPractice(guard, plan), processContext(), [out](QFuture<ExerciseOutcome> done) {
                    // The failure is checked first because `result()` on a failed future throws,
                    // and `out` would then never be completed.
                    out.complete(failureOf(done) ? ExerciseOutcome::abandoned : done.result());
                });
        });
    return out.future();
}

}  // namespace tarvello::app
