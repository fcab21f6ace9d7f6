#pragma once
// Runs "Where the beat goes": the target language's stress corpus and the learner's stress
// progress built into today's rounds, played on the stress screen inside a practice session;
// each answer updates the progress and reports one attempt. The error library is held open
// for the session and closed once on every path after it was opened.

#include <QDate>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "services/exercises/stress_bank.hpp"

namespace tarvello::app {

class ErrorLibrary;
class NativeSynthesizer;
class PerceptionAudio;
class SentenceTakeRecorder;
class SettingsStore;

struct StressLaunchEnv {
    SettingsStore* settings = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    AssetLoader assets;            // the content assets when empty
    std::function<QDate()> today;  // the local date when empty
    std::function<std::unique_ptr<PerceptionAudio>(const QString& language)> makeAudio;  // tests
    // The take recorder for a language and microphone; none: the engine's phrase-take recorder.
    std::function<std::shared_ptr<SentenceTakeRecorder>(
        const QString& language, const std::optional<QString>& micId, const std::optional<QString>& micName)>
        makeRecorder;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
};

// The attempt of a listen answer; of a take (placed none: the stress was not measured).
PracticeAttempt stressHeardAttempt(const StressRound& round, bool correct);
PracticeAttempt stressSpokenAttempt(const StressRound& round, std::optional<bool> placed,
                                    std::optional<int> heard);

// The word as the session's history names it: a homograph with its context, else its part of speech.
QString stressHistoryLabel(const StressWord& word);

OutcomeFuture launchStressPractice(QWidget* context, int count, const ExerciseSpec& spec,
                                   const StressLaunchEnv& env);

}  // namespace tarvello::app
