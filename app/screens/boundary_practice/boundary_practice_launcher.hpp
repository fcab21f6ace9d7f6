#pragma once

// Runs one session of junction practice: the boundary bank of the learner's target language,
// listen trials only where the reference voice can speak the readings, items at the learner's
// practice level, played on the boundary screen inside a practice session whose answers
// become one attempt each.

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "data/language_registry.hpp"
#include "screens/home/shell_env.hpp"
#include "services/exercises/boundary_bank.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "widgets/practice/phrase_take_controller.hpp"

namespace tarvello::app {

class NativeSynthesizer;
class SettingsStore;

// The attempt of an answered choose or listen trial.
PracticeAttempt boundaryNoticeAttempt(const BoundarySession& session, const BoundaryTrial& trial,
                                      bool correct);
// The attempt of a scored say take, judged at its junction.
PracticeAttempt boundarySaidAttempt(const BoundarySession& session, const BoundaryItem& item,
                                    const SentenceScore& score, const BoundaryPairEvaluation& evaluation);

// Resolves the effective reading voice of a route; a new RuntimeSpeechModelManager's when none.
using ReadingVoiceResolver = std::function<EffectiveReadingVoiceRoute(const ReadingVoiceProfileRoute&)>;

// Whether the reference voice of the language can speak written readings: only the neural
// voices "piper" and "kokoro" read them as written; any failure answers no.
bool boundaryReadingsPlayable(const SettingsStore* settings, const QString& language,
                              const ReadingVoiceResolver& resolve = {});

struct BoundaryLaunchEnv {
    SettingsStore* settings = nullptr;
    AssetLoader assets;  // the content assets when none
    std::function<PhraseTakeOptions()> takeOptions;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    ReadingVoiceResolver resolveReadingVoice;
    std::function<qint64()> randomSeed;  // fresh seeds for launches without one
};

// What one launch runs: the session, the workspace and what the session host is told.
struct BoundaryLaunchPlan {
    LauncherWorkspace workspace;
    QString level;
    bool canPlayReadings = false;
    BoundarySession session;
    QStringList labels;  // the chosen items' sentences
    int itemCount = 0;   // the number of trials
};

QFuture<BoundaryLaunchPlan> planBoundaryLaunch(int count, Seed seed, const BoundaryLaunchEnv& env);

// The launcher the exercise dispatch calls for "link.boundary".
OutcomeFuture launchBoundaryPractice(QWidget* context, int count, Seed seed, const ExerciseSpec& spec,
                                     const BoundaryLaunchEnv& env);

}  // namespace tarvello::app
