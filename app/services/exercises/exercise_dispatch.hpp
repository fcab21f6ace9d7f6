#pragma once
// The one entry through which a planned or standalone exercise session runs: whether the
// learner is first asked for a plan, each kind's default item count, and the launcher of the
// exercise's kind with the arguments it takes. Launchers are handed in as a table, filled by the
// composition root as each kind's launcher exists; a kind without one is unavailable.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/exercises/exercise_plan.hpp"

namespace tarvello::app {

class CaptureLog;

// The result of every launcher and of the dispatch; the dispatch itself never gives
// `unreported` (a caller's fallback flow that reports nothing).
enum class ExerciseOutcome { unavailable, abandoned, completed, unreported };

QString exerciseOutcomeName(ExerciseOutcome outcome);

using OutcomeFuture = QFuture<ExerciseOutcome>;
using Seed = std::optional<qint64>;
// Opens the learner's script shelf, optionally with the text finder or generator open.
using OpenScriptShelf = std::function<QFuture<void>(bool finder, bool generator)>;
// Runs a word-repair session: `count` none lets the coach ask; `offset` skips that many words.
using OpenWordCoach = std::function<OutcomeFuture(std::optional<int> count, int offset)>;

// One launcher per kind, with the arguments of that kind's launcher in its order.
struct ExerciseLaunchers {
    std::function<OutcomeFuture(QWidget*, bool askPlan, int count, const QStringList& targets, Seed,
                                const ExerciseSpec&)>
        phrase;
    std::function<OutcomeFuture(QWidget*, int count, Seed, const ExerciseSpec&)> boundary;
    std::function<OutcomeFuture(QWidget*, int count, const QStringList& targets, const ExerciseSpec&)>
        perception;
    std::function<OutcomeFuture(QWidget*, int count, const QStringList& targets, const ExerciseSpec&)>
        syllable;
    std::function<OutcomeFuture(QWidget*, const ExerciseSpec&, int count)> kana;
    std::function<OutcomeFuture(QWidget*, const ExerciseSpec&, const QStringList& focusPhonemes, int count)>
        pinyin;
    std::function<OutcomeFuture(QWidget*, int count, const ExerciseSpec&)> stress;
    std::function<OutcomeFuture(QWidget*, int count, const QStringList& targets, const ExerciseSpec&)> length;
    std::function<OutcomeFuture(QWidget*, const QStringList& targets, const ExerciseSpec&, int count, Seed)>
        starter;
    std::function<OutcomeFuture(QWidget*, bool askPlan, int count, bool offerTextGeneration,
                                const OpenScriptShelf&, const ExerciseSpec&)>
        warmup;
    std::function<OutcomeFuture(QWidget*, int count, const ExerciseSpec&)> checkpoint;
    // A sound drill aimed at the exercise's target phonemes; never shows a plan dialog here.
    std::function<OutcomeFuture(QWidget*, int count, const QStringList& targets, const ExerciseSpec&)>
        soundDrill;
    // A sound drill of the learner's top error sounds; none: the top-errors path's own default.
    std::function<OutcomeFuture(QWidget*, std::optional<int> count, bool askPlan)> topErrors;
    std::function<OutcomeFuture(QWidget*, bool askPlan, const std::optional<QString>& levelBand,
                                bool offerTextGeneration, const OpenScriptShelf&, const ExerciseSpec&)>
        passage;
    std::function<OutcomeFuture(QWidget*, const ExerciseSpec&)> freeSpeech;
};

struct ExerciseLaunchOptions {
    // None: `askForExerciseConfiguration` decides.
    std::optional<bool> askForConfiguration;
    bool offerTextGeneration = false;
    OpenScriptShelf openScriptShelf;
    OpenWordCoach openWordCoach;  // "word.repair" runs only through it
};

// The given flag, else whether the exercise is standalone.
bool askForExerciseConfiguration(const ExerciseSpec& exercise, std::optional<bool> askForConfiguration);

// The kind's count when the exercise gives none.
int defaultExerciseItemCount(const QString& kindId);

// Runs the exercise through its kind's launcher. The kind id is compared exactly (a legacy id is
// unavailable). Never fails: a launcher that throws or whose future fails is logged with the
// kind id ("exercise.launch_failed", to `log` or the App's capture log) and gives
// `unavailable`, since an exception reaching a button's slot would end the program.
OutcomeFuture launchExerciseSpec(QWidget* context, const ExerciseSpec& exercise,
                                 const ExerciseLaunchers& launchers,
                                 const ExerciseLaunchOptions& options = {}, CaptureLog* log = nullptr);

}  // namespace tarvello::app
