/*
 * Runs one curriculum step as an exercise and hands the curriculum screen and the home card the
 * callbacks they launch through. A launch that completes goes on to lesson recording, one that is
 * unavailable goes to the practice fallback and, failing that, to the path's next open step, and
 * any other end answers false. One run shares a single promise among its callbacks, so each branch
 * must answer exactly once. Widgets are held through QPointer because they may close while an
 * exercise runs, whereas the shared services are held by reference and must outlive each pending
 * future.
 */
#include "screens/curriculum/curriculum_wiring.hpp"

#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/curriculum/curriculum_home_slot.hpp"
#include "screens/curriculum/curriculum_screen.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/sound_practice/practice_wiring.hpp"
#include "screens/word_practice/word_practice_selection.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "services/settings/settings_store.hpp"
#include "services/shared/shared_services.hpp"
#include "services/workout/workout_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"
#include "widgets/notice/snack_bar.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace tarvello::app {

// The workout block a curriculum step practised from the path stands for.
WorkoutBlock curriculumStepBlock(const CurriculumStep& step) {
    WorkoutBlock b;
    // Step "s3" gives block id "path-s3", while curriculumStepId below keeps the bare "s3" that
    // the run's log entry uses.
    b.id = QStringLiteral("path-") + step.id;
    b.kind = WorkoutBlockKind::pathStep;
    b.reason = WorkoutBlockReason::currentPathStep;
    b.countsForStability = true;
    b.curriculumStepId = step.id;
    b.curriculumStepKind = step.kind;
    b.targetSkillId = step.skillTargetId;
    b.evidencePolicyId = step.evidencePolicyId;
    b.targetPhonemes = step.targetPhonemes;
    // Older kind ids are mapped here just as in the notice and the fallback, so all three speak of
    // the same kind. A step without a kind id leaves the field unset.
    if (step.kindId) b.exerciseKindId = mapLegacyExerciseKindId(*step.kindId);
    return b;
}

namespace {

// Says why the step cannot run over `where`: words are practised from the learner's recorded
// slips, sounds from the banks that hold them.
void sayWhyStepCannotRun(QWidget* where, const CurriculumStep& step, const QString& language) {
    const AppLocalizations& texts = AppLocalizations::of(where);
    // An id that is missing or unknown ends as no kind: the label stays empty and the general "no
    // content" text is kept.
    const std::optional<QString> kindId =
        step.kindId ? std::optional(mapLegacyExerciseKindId(*step.kindId)) : std::nullopt;
    const std::optional<ExerciseKind> kind = kindId ? exerciseKindById(*kindId) : std::nullopt;
    const QString label = kind ? exerciseKindLabel(texts, *kind, language) : QString();
    QString why = texts.exerciseCatalogNoContent();
    // This test comes first, so a kind that needs recorded slips gets the words message even when
    // its step also names target phonemes.
    if (kind && kind->contentNeed == ExerciseContentNeed::errorHistory) {
        why = texts.curriculumStepNoRecordedWords();
    } else if (kind && !step.targetPhonemes.isEmpty() && soundsCoveredFor(language, kind->contentNeed)) {
        // Targets θ and ð are written as "/θ/ /ð/".
        QStringList sounds;
        for (const QString& t : step.targetPhonemes) sounds << QLatin1Char('/') + t + QLatin1Char('/');
        why = texts.curriculumStepNoSoundPractice(sounds.join(QLatin1Char(' ')));
    }
    // The separator is added only with a label, so a notice without one does not start with a
    // stray dot.
    TvSnackBar::show(where, (label.isEmpty() ? QString() : label + QStringLiteral(" · ")) + why);
    CaptureLog::instance().log(QStringLiteral("curriculum.step.unavailable"),
                               {{"step", step.id}, {"reason", why}});
}

// The switch lists each kind without a default, so a compiler that warns about unhandled
// enumerators can point here when a kind is added. Passages and checkpoints share the reading
// practice after it.
PathStepPractice pathStepPractice(CurriculumStepKind kind) {
    switch (kind) {
        case CurriculumStepKind::sounds:
            return PathStepPractice::sounds;
        case CurriculumStepKind::minimalPairs:
            return PathStepPractice::minimalPairs;
        case CurriculumStepKind::passage:
        case CurriculumStepKind::checkpoint:
            break;
    }
    return PathStepPractice::reading;
}

}  // namespace

// Runs the step's next session above `context` through the exercise kinds' launchers; when the
// learner finished it, the lesson is measured from what it stored and, when it shows real work,
// the step is marked completed. True then, and when a step that cannot run was passed over.
QFuture<bool> runCurriculumStep(SharedServices& s, SettingsStore* store, QWidget* context,
                                const CurriculumPath& path, const CurriculumStep& step) {
    // Only the first pending session is launched below, so a step with three pending sessions
    // takes three runs. Without a pending session or a widget the answer is an immediate false and
    // nothing is logged.
    const QList<ExerciseSpec> sessions = step.pendingSessions();
    if (!context || sessions.isEmpty()) return QtFuture::makeReadyFuture(false);
    // Taken before the launch, because the lesson is measured with this as its start and the
    // moment of recording as its end. Practice done in the fallback falls within the same span.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // Read once and copied into the callbacks, so a language changed in the settings during the
    // exercise does not move the lesson to another workspace.
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(store);
    const WorkoutBlock block = curriculumStepBlock(step);
    ExerciseLaunchOptions options;
    options.askForConfiguration = false;
    options.openWordCoach = wordPracticeExerciseOpener(context);
    QObject* loop = QCoreApplication::instance();
    // QPromise can only be moved, while the callbacks below are copied, hence the shared pointer.
    // If the last copy goes without an answer, Qt cancels the future, which is why readers of it
    // check isCanceled.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto answer = [promise](bool yes) {
        promise->addResult(yes);
        promise->finish();
    };
    // Reading a failed future throws and a cancelled one has no result to read. Both count as
    // abandoned, so an error is never taken for "unavailable" and does not pass the step over.
    const auto outcomeOf = [](const QFuture<ExerciseOutcome>& f) {
        try {
            if (!f.isCanceled()) return f.result();
        } catch (...) {
        }
        return ExerciseOutcome::abandoned;
    };
    const auto recordLesson = [&s, workspace, block, started, answer] {
        // The library future carries no value, so the inner continuation leaves its result in this
        // shared flag for the outer one to answer with.
        auto recorded = std::make_shared<bool>(false);
        QFuture<void> lesson = withLibrary(
            s, [&s, workspace, block, started, recorded](const std::shared_ptr<ErrorLibrary>& library) {
                WorkoutService service(library, workspace.key, workspace.targetLanguage);
                service.setAccountKey(s.account.key());
                return service.completePathLesson(block, QDateTime::currentDateTimeUtc(), started)
                    .then([recorded](bool done) { *recorded = done; });
            });
        thenOn(lesson, QCoreApplication::instance(), [answer, recorded](QFuture<void> f) {
            try {
                // The future has already finished here, so this does not block; it rethrows
                // whatever the library work failed with, so that it can be logged.
                f.waitForFinished();
            } catch (const std::exception& e) {
                CaptureLog::instance().log(QStringLiteral("curriculum.step.record_failed"),
                                           {{"error", QString::fromUtf8(e.what())}});
                return answer(false);
            }
            answer(*recorded);
        });
    };
    // The callbacks run after this function has returned, so they keep `path` and `step` by value
    // and the widget by a pointer that turns null when it is destroyed.
    QPointer<QWidget> where(context);
    // A step that cannot run says why, is passed over (marked done, with no lesson and no reward,
    // so that the path and Home's "Up next" move on rather than offer it again and again) and
    // hands on to the path's next step that is not completed, in its unit or the next ones. The
    // answer is whether the path moved on.
    const auto handOn = [&s, store, where, path, step, workspace, answer] {
        // With the widget gone there is nowhere to show the reason or to open a next exercise, so
        // the step is left unmarked.
        if (!where) return answer(false);
        sayWhyStepCannotRun(where, step, workspace.targetLanguage);
        auto passed = std::make_shared<bool>(false);
        const QString language = workspace.targetLanguage;
        const QString id = step.id;
        // Without a messenger no library can be opened: the mark is skipped and `passed` stays
        // false, but the search for a next step still goes on.
        QFuture<void> passing =
            s.messenger ? withLibrary(s,
                                      [language, id, passed](const std::shared_ptr<ErrorLibrary>& library) {
                                          return CurriculumProgressStore(*library)
                                              .markStepCompleted(language, id)
                                              .then([passed](bool added) { *passed = added; });
                                      })
                        : QtFuture::makeReadyFuture();
        thenOn(passing, QCoreApplication::instance(),
               [&s, store, where, path, step, answer, passed](QFuture<void> f) {
                   try {
                       f.waitForFinished();
                   } catch (const std::exception& e) {
                       // A mark that could not be stored is logged and does not stop the learner
                       // from moving on to the next step.
                       CaptureLog::instance().log(
                           QStringLiteral("curriculum.step.pass_over_failed"),
                           {{"step", step.id}, {"error", QString::fromUtf8(e.what())}});
                   }
                   // `path` is the copy from before the mark was written and may still show this
                   // step as open, so the search goes by what follows the step's id.
                   const std::optional<CurriculumStepPosition> next = path.openStepAfter(step.id);
                   if (!next || !where) return answer(*passed);
                   CaptureLog::instance().log(
                       QStringLiteral("curriculum.step.skipped"),
                       {{"step", step.id}, {"next", next->step->id}, {"passed_over", *passed}});
                   // The next step runs through this same function, so if it cannot run either it
                   // is passed over in turn, until a step runs or none is left.
                   thenOn(runCurriculumStep(s, store, where, path, *next->step), QCoreApplication::instance(),
                          [answer, passed](QFuture<bool> done) {
                              bool yes = false;
                              try {
                                  yes = !done.isCanceled() && done.result();
                              } catch (...) {
                              }
                              // If s3 was marked as passed over and the learner then abandons s4,
                              // the inner run gives false but the answer is true, since the path
                              // did move.
                              answer(yes || *passed);
                          });
               });
    };
    thenOn(
        launchExerciseSpec(context, sessions.first(), appExerciseLaunchers(), options), loop,
        [&s, where, step, workspace, block, answer, outcomeOf, recordLesson,
         handOn](QFuture<ExerciseOutcome> launched) {
            const ExerciseOutcome outcome = outcomeOf(launched);
            CaptureLog::instance().log(QStringLiteral("curriculum.step.finished"),
                                       {{"step", block.curriculumStepId.value_or(QString())},
                                        {"completed", outcome == ExerciseOutcome::completed}});
            if (outcome == ExerciseOutcome::completed) return recordLesson();
            // An abandoned exercise ends here with nothing recorded. Only an unavailable one tries
            // the fallback, which needs a living widget to open over.
            if (outcome != ExerciseOutcome::unavailable || !where) return answer(false);
            // The kind could not run: a sound or pair step still practises its targets on the
            // sound drill or the pair screen, and what the learner did there is measured as a
            // lesson.
            const std::optional<QString> kindId =
                step.kindId ? std::optional(mapLegacyExerciseKindId(*step.kindId)) : std::nullopt;
            thenOn(
                appPracticeLauncher(s).launchPathStepFallback(where, kindId, pathStepPractice(step.kind),
                                                              step.targetPhonemes, workspace.targetLanguage),
                QCoreApplication::instance(), [outcomeOf, recordLesson, handOn](QFuture<ExerciseOutcome> f) {
                    // Unlike the first launch, an abandoned fallback is recorded too:
                    // completePathLesson gets the span and its result decides the answer.
                    if (outcomeOf(f) == ExerciseOutcome::unavailable) return handOn();
                    recordLesson();
                });
        });
    return promise->future();
}

// The home destination's curriculum continue card; `onStart` runs as a step starts.
QWidget* makeHomeContinueSlot(SharedServices& s, SettingsStore* store, QWidget* parent,
                              std::function<void()> onStart) {
    // The launch callback has to exist before the widget it opens over, so it captures this
    // holder, which is filled once the widget is constructed. After the widget is destroyed the
    // holder reads null and the run answers false.
    auto slot = std::make_shared<QPointer<QWidget>>();
    CurriculumContinueSlot::Env c;
    c.settings = store;
    c.openLibrary = [&s] { return ErrorLibrary::open(s.account, *s.messenger); };
    c.launchStep = [&s, store, slot, onStart](const CurriculumPath& path, const CurriculumStep& step) {
        // Called before the run's own checks, so it also fires for a step that then turns out to
        // have nothing to launch.
        if (onStart) onStart();
        return runCurriculumStep(s, store, *slot, path, step);
    };
    auto* made = new CurriculumContinueSlot(std::move(c), parent);
    *slot = made;
    return made;
}

// The callbacks stored in `e` keep `s` by reference and `store` as a bare pointer, so both must
// outlive `e` and the widgets made from it.
void wireCurriculum(SharedServices& s, SettingsStore* store, ShellEnv& e) {
    // The guided path: the curriculum destination and the home's continue card, whose
    // steps run through the exercise kinds' launchers and are recorded as lessons.
    e.curriculumAvailable = [](const QString& language) { return curriculumAvailableForLanguage(language); };
    e.curriculumScreen = [&s, store](QWidget* parent) -> QWidget* {
        // A holder is made per call, so each screen opens its exercises over itself and not over
        // one made earlier.
        auto screen = std::make_shared<QPointer<QWidget>>();
        CurriculumScreen::Env c;
        c.settings = store;
        c.openLibrary = [&s] { return ErrorLibrary::open(s.account, *s.messenger); };
        c.recordEvent = [&s](const QString& kind, const nlohmann::ordered_json& payload) {
            return storeUsageEvent(s, kind, payload);
        };
        c.launchStep = [&s, store, screen](const CurriculumPath& path, const CurriculumStep& step) {
            return runCurriculumStep(s, store, *screen, path, step);
        };
        c.launchExercise = [&s, screen](const ExerciseKind& kind) {
            // A standalone exercise belongs to no step, so no lesson is recorded here. An
            // abandoned one still gives true, because the result only tells whether the kind could
            // run.
            return launchExerciseSpec(*screen, ExerciseSpec::standalone(kind), appExerciseLaunchers())
                .then([](ExerciseOutcome o) { return o != ExerciseOutcome::unavailable; });
        };
        // The key is fixed when the screen is built, while the language comes with each
        // availability request.
        const QString workspaceKey = LauncherWorkspace::fromSettings(store).key;
        c.resolveAvailability = [&s, workspaceKey](const QString& language) {
            return resolveLearnerExerciseAvailability(
                [&s] { return ErrorLibrary::open(s.account, *s.messenger); }, language, workspaceKey,
                appExerciseBankChecks());
        };
        auto* made = new CurriculumScreen(std::move(c), parent);
        *screen = made;
        return made;
    };
    e.homeContinueCard = [&s, store](QWidget* parent) -> QWidget* {
        return makeHomeContinueSlot(s, store, parent, {});
    };
}

}  // namespace tarvello::app
