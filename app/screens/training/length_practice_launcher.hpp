#pragma once
// Runs "Long or short": the length sets of the target language's minimal-pair catalogue and the
// learner's length progress built into today's rounds, played on the length screen inside a
// practice session; each answer updates the progress and reports one attempt, a take's with its
// duration observation. The error library is closed once on every path after it was opened.

#include <QDate>
#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "engine/scoring/sentence_practice_scorer.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/length_practice.hpp"
#include "services/exercises/practice_attempt.hpp"

namespace tarvello::app {

class ErrorLibrary;
class NativeSynthesizer;
class PerceptionAudio;
class SentenceTakeRecorder;
class SettingsStore;

struct LengthLaunchEnv {
    SettingsStore* settings = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    AssetLoader assets;            // the content assets when empty
    std::function<QDate()> today;  // the local date when empty
    std::function<std::unique_ptr<PerceptionAudio>(const QString& language)> makeAudio;  // tests
    std::function<std::shared_ptr<SentenceTakeRecorder>(
        const QString& language, const std::optional<QString>& micId, const std::optional<QString>& micName)>
        makeRecorder;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
};

PracticeAttempt lengthHeardAttempt(const LengthRound& round, bool correct);
PracticeAttempt lengthSpokenAttempt(const LengthRound& round, const SentenceScore& score,
                                    const LengthObservation& observation);

OutcomeFuture launchLengthPractice(QWidget* context, int count, const QStringList& focusPhonemes,
                                   const ExerciseSpec& spec, const LengthLaunchEnv& env);

}  // namespace tarvello::app
