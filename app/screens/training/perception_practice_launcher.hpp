#pragma once
// Runs the listening exercise: the target language's minimal-pair catalogue (and, for Japanese
// without focus sounds, its pitch-accent groups) built into today's questions, played on the
// perception screen inside a practice session; one attempt per answer.

#include <QDate>
#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/perception_set.hpp"
#include "services/exercises/practice_attempt.hpp"

namespace tarvello::app {

class NativeSynthesizer;
class PerceptionAudio;
class SettingsStore;

struct PerceptionLaunchEnv {
    SettingsStore* settings = nullptr;
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    AssetLoader assets;            // the content assets when empty
    std::function<QDate()> today;  // the local date when empty
    // Replaces the engine's playback (tests).
    std::function<std::unique_ptr<PerceptionAudio>(const QString& language)> makeAudio;
};

// Year × 10000 + month × 100 + day: the same questions all day.
std::int64_t perceptionSeedFor(const QDate& day);

// The attempt of one answer.
PracticeAttempt perceptionAttempt(const PerceptionItem& item, bool correct);

// The catalogue and today's set for the language; the empty set when the catalogue fails.
QFuture<PerceptionSet> loadPerceptionSet(const QString& language, int count, const QStringList& focusSounds,
                                         std::int64_t seed, const AssetLoader& assets = {});

// Synthesised playback through a sequential reference player with a 500 ms gap.
std::unique_ptr<PerceptionAudio> enginePerceptionAudio(const QString& language,
                                                       std::shared_ptr<NativeSynthesizer> synthesizer,
                                                       const SettingsStore* settings);

// The launcher the exercise dispatch calls for "sound.perception".
OutcomeFuture launchPerceptionPractice(QWidget* context, int count, const QStringList& focusSounds,
                                       const ExerciseSpec& spec, const PerceptionLaunchEnv& env);

// The preview's answer choices of each question.
QFuture<QList<QStringList>> perceptionPreviewChoices(const ExerciseSpec& spec, const QString& language);

}  // namespace tarvello::app
