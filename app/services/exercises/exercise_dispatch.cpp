/*
 * Matches an exercise's kind id against a fixed chain of ids and calls the launcher held for it,
 * with the count, targets, seed and plan flag worked out once beforehand. Each launcher call goes
 * through one wrapper, which tests whether the launcher is set and turns a throw, a failed future
 * or a cancelled one into `unavailable`. A new kind needs a branch in the chain, a launcher slot
 * and, if its launcher takes a count, a default count.
 */
#include "services/exercises/exercise_dispatch.hpp"

#include <QHash>
#include <exception>

#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

OutcomeFuture unavailable() {
    return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
}

// The launcher's outcome, with any failure — thrown at once or carried by its future —
// logged and turned into `unavailable`.
OutcomeFuture guardedLaunch(const QString& kindId, CaptureLog* log,
                            const std::function<OutcomeFuture()>& run) {
    // The failure may come later, with the future: the log is held by pointer, not by a local.
    CaptureLog* sink = log ? log : &CaptureLog::instance();
    // Both values are copied because the closure may run long after this function has returned. A
    // log passed by the caller therefore has to outlive the launcher's future.
    const auto report = [kindId, sink](const QString& message) {
        sink->log(QStringLiteral("exercise.launch_failed"),
                  {{QStringLiteral("kind"), kindId}, {QStringLiteral("error"), message}});
    };
    try {
        // `onFailed` passes a cancellation on untouched, so without `onCanceled` the caller would
        // get a future with no outcome; a cancellation is not logged. The typed `onFailed` must
        // precede the catch-all: in the opposite order each exception would be logged as "unknown
        // error".
        return run()
            .onCanceled([] { return ExerciseOutcome::unavailable; })
            .onFailed([report](const std::exception& e) {
                report(QString::fromUtf8(e.what()));
                return ExerciseOutcome::unavailable;
            })
            .onFailed([report] {
                report(QStringLiteral("unknown error"));
                return ExerciseOutcome::unavailable;
            });
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
        return unavailable();
    } catch (...) {
        report(QStringLiteral("unknown error"));
        return unavailable();
    }
}

}  // namespace

QString exerciseOutcomeName(ExerciseOutcome outcome) {
    switch (outcome) {
        case ExerciseOutcome::unavailable:
            return QStringLiteral("unavailable");
        case ExerciseOutcome::abandoned:
            return QStringLiteral("abandoned");
        case ExerciseOutcome::completed:
            return QStringLiteral("completed");
        case ExerciseOutcome::unreported:
            return QStringLiteral("unreported");
    }
    return {};
}

bool askForExerciseConfiguration(const ExerciseSpec& exercise, std::optional<bool> askForConfiguration) {
    return askForConfiguration.value_or(exercise.isStandalone());
}

// These counts are written separately from `itemsPerSession` in the kinds table, so a change there
// must be repeated here. An id without an entry gives 0, as for `read.passage` and `speak.free`,
// whose launchers take no count.
int defaultExerciseItemCount(const QString& kindId) {
    // The kinds' items per session, except word repair, whose dispatch default is 5.
    static const QHash<QString, int> defaults{
        {"phrase.chunk", 8},  {"link.boundary", 6}, {"sound.perception", 10}, {"syllable.grid", 12},
        {"kana.chart", 12},   {"pinyin.chart", 10}, {"stress.place", 10},     {"length.contrast", 9},
        {"sound.starter", 9}, {"read.warmup", 3},   {"checkpoint.mixed", 12}, {"sound.drill", 8},
        {"word.repair", 5}};
    return defaults.value(kindId, 0);
}

OutcomeFuture launchExerciseSpec(QWidget* context, const ExerciseSpec& exercise,
                                 const ExerciseLaunchers& launchers, const ExerciseLaunchOptions& options,
                                 CaptureLog* log) {
    const QString& kind = exercise.kindId;
    // Zero and negative counts both mean "not given". `count` keeps that absence for the branches
    // that pass it on, while `countOrDefault` fills it: for `phrase.chunk`, 0 becomes 8 and 5
    // stays 5.
    const std::optional<int> count =
        exercise.itemCount >= 1 ? std::optional<int>(exercise.itemCount) : std::nullopt;
    const int countOrDefault = count.value_or(defaultExerciseItemCount(kind));
    const bool askPlan = askForExerciseConfiguration(exercise, options.askForConfiguration);
    const QStringList& targets = exercise.targetPhonemes;
    const Seed seed = exercise.contentSeed;
    const auto run = [&](const auto& launcher, const std::function<OutcomeFuture()>& call) {
        // Calling an empty `std::function` would throw and be logged as a failed launch; this test
        // gives `unavailable` without a log entry. The by-reference captures in `call` hold
        // because `guardedLaunch` invokes it before returning.
        if (!launcher) return unavailable();
        return guardedLaunch(kind, log, call);
    };

    // Launchers get `targets`, `exercise` and the shelf opener by reference, and the options may
    // be a default temporary. A launcher that goes on working after it has returned its future
    // needs its own copies.
    if (kind == QLatin1String("phrase.chunk"))
        return run(launchers.phrase, [&] {
            return launchers.phrase(context, askPlan, countOrDefault, targets, seed, exercise);
        });
    if (kind == QLatin1String("link.boundary"))
        return run(launchers.boundary,
                   [&] { return launchers.boundary(context, countOrDefault, seed, exercise); });
    if (kind == QLatin1String("sound.perception"))
        return run(launchers.perception,
                   [&] { return launchers.perception(context, countOrDefault, targets, exercise); });
    if (kind == QLatin1String("syllable.grid"))
        return run(launchers.syllable,
                   [&] { return launchers.syllable(context, countOrDefault, targets, exercise); });
    if (kind == QLatin1String("kana.chart"))
        return run(launchers.kana, [&] { return launchers.kana(context, exercise, countOrDefault); });
    if (kind == QLatin1String("pinyin.chart"))
        return run(launchers.pinyin,
                   [&] { return launchers.pinyin(context, exercise, targets, countOrDefault); });
    if (kind == QLatin1String("stress.place"))
        return run(launchers.stress, [&] { return launchers.stress(context, countOrDefault, exercise); });
    if (kind == QLatin1String("length.contrast"))
        return run(launchers.length,
                   [&] { return launchers.length(context, countOrDefault, targets, exercise); });
    if (kind == QLatin1String("sound.starter"))
        return run(launchers.starter,
                   [&] { return launchers.starter(context, targets, exercise, countOrDefault, seed); });
    if (kind == QLatin1String("read.warmup"))
        return run(launchers.warmup, [&] {
            return launchers.warmup(context, askPlan, countOrDefault, options.offerTextGeneration,
                                    options.openScriptShelf, exercise);
        });
    if (kind == QLatin1String("checkpoint.mixed"))
        return run(launchers.checkpoint,
                   [&] { return launchers.checkpoint(context, countOrDefault, exercise); });
    if (kind == QLatin1String("sound.drill")) {
        // Targets decide between two launchers. Without them the count is handed over unfilled: 0
        // items arrives as nullopt, not as 8.
        if (!targets.isEmpty())
            return run(launchers.soundDrill,
                       [&] { return launchers.soundDrill(context, countOrDefault, targets, exercise); });
        return run(launchers.topErrors, [&] { return launchers.topErrors(context, count, askPlan); });
    }
    if (kind == QLatin1String("word.repair")) {
        // With a plan to ask for, a missing count lets the coach ask the learner.
        const std::optional<int> coachCount = askPlan ? count : std::optional<int>(countOrDefault);
        return run(options.openWordCoach,
                   [&] { return options.openWordCoach(coachCount, exercise.itemOffset); });
    }
    if (kind == QLatin1String("read.passage"))
        return run(launchers.passage, [&] {
            return launchers.passage(context, askPlan, exercise.levelBand, options.offerTextGeneration,
                                     options.openScriptShelf, exercise);
        });
    if (kind == QLatin1String("speak.free"))
        return run(launchers.freeSpeech, [&] { return launchers.freeSpeech(context, exercise); });
    return unavailable();
}

}  // namespace tarvello::app
