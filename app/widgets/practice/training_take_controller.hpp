#pragma once

// Drives one short take of a training screen from the prompt to the result: opens the
// microphone through the screen's sentence recorder, arms the silence auto-stop, stops on
// Stop or silence and hands the recorder's analysis to the screen. A failed take returns
// to the prompt with the failure flag set. Every operation that starts, supersedes or
// abandons a take raises the generation; a continuation of an older one drops its result.

#include "services/word_recording/engine_sentence_recorder.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/take_listeners.hpp"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class AppLocalizations;

struct TrainingTakeHooks {
    std::function<QFuture<void>()> onBeforeStart;  // awaited before the microphone opens
    std::function<void()> onBeforeAnalysis;        // called, not awaited, when a take stops
    Clock* clock = nullptr;                        // the auto-stop's; the system clock when none
};

class TrainingTakeController {
  public:
    using AnalysisHandler = std::function<QFuture<void>(const SentenceAttemptAnalysis&)>;
    using Hooks = TrainingTakeHooks;

    TrainingTakeController(AnalysisHandler onAnalysis, std::shared_ptr<SentenceTakeRecorder> recorder,
                           Hooks hooks = {});
    ~TrainingTakeController();
    TrainingTakeController(const TrainingTakeController&) = delete;
    TrainingTakeController& operator=(const TrainingTakeController&) = delete;

    // Only from the prompt; `analysisTargets` replaces the recorder's targets (empty: none).
    QFuture<void> start(const QString& text, std::optional<QStringList> analysisTargets = std::nullopt);
    QFuture<void> stopAndHandle();
    void reset();
    void showResult();
    QFuture<void> cancel();
    void dispose();

    PracticeRecordPhase phase() const { return phase_; }
    bool failed() const { return failed_; }
    // The failed take's microphone went away during it (the take ended on its silence).
    bool micLost() const { return failed_ && micLost_; }
    // The failed take could not be stored: its disk is full.
    bool diskFull() const { return failed_ && diskFull_; }
    int generation() const { return generation_; }
    bool disposed() const { return disposed_; }
    SentenceTakeRecorder& recorder() { return *recorder_; }
    [[nodiscard]] Subscription listen(std::function<void()> onChange) {
        return listeners_.listen(std::move(onChange));
    }

  private:
    void notify();
    void disarm();
    bool current(int g) const { return !disposed_ && generation_ == g; }
    // Ends the take as failed; `failure`, when there is one, says why.
    void failTake(int g, std::exception_ptr failure = nullptr);

    AnalysisHandler onAnalysis_;
    std::shared_ptr<SentenceTakeRecorder> recorder_;
    Hooks hooks_;
    PracticeRecordPhase phase_ = PracticeRecordPhase::prompt;
    bool failed_ = false;
    bool micLost_ = false;
    bool diskFull_ = false;
    int generation_ = 0;
    std::function<void()> disarmAutoStop_;
    bool disposed_ = false;
    TakeChangeListeners listeners_;
    QObject context_;
};

// What the learner reads of a failed take: the microphone went away, the disk is full, or the
// microphone could not be reached.
QString trainingTakeFailureText(const TrainingTakeController& controller, const AppLocalizations& texts);

// What a practice screen wires into its take controller. Each hook runs only while the
// screen lives (`alive`); what `quiet` stops before the microphone opens may fail or throw
// without holding the take back.
struct PracticeTakeWiring {
    std::weak_ptr<bool> alive;
    std::shared_ptr<SentenceTakeRecorder> recorder;
    TrainingTakeController::AnalysisHandler analysed;
    std::function<QFuture<void>()> quiet;  // none: nothing plays over a take
    std::function<void()> onStop;          // none: nothing to note when a take stops
};
std::unique_ptr<TrainingTakeController> makePracticeTakeController(PracticeTakeWiring wiring);

// Runs `step`, turning a throw into a failed future.
template <typename T>
QFuture<T> guardedTakeStep(const std::function<QFuture<T>()>& step) {
    try {
        return step();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

}  // namespace tarvello::app
