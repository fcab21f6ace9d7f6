#pragma once

// Drives a take of the loaded sentence of a phrase screen: records it, follows the learner's
// word position while they speak, scores the closed take with the screen's scorer of that
// moment and hands the score on. Failures show as the error phase with their reason; a new
// take may start straight from the result, keeping the old score until the new one is in.

#include "services/exercises/sentence_drill_item.hpp"
#include "services/word_recording/engine_sentence_recorder.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/take_listeners.hpp"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

enum class PhraseTakeError { recorder, analyze, micLost };
class AppLocalizations;
// The sentence a take's error shows.
QString phraseTakeErrorText(PhraseTakeError error, const AppLocalizations& texts);

struct PhraseTakeOptions {
    std::function<QFuture<void>()> onBeforeStart;  // started with the recorder; its failure is ignored
    std::function<QFuture<void>(const SentenceDrillItem&, const SentenceScore&)> onTakeScored;
    Clock* clock = nullptr;  // the auto-stop's; the system clock when none
    // Where the recorder comes from on first use; createPhraseTakeSentenceRecorder with
    // `recorderEnvironment` when none.
    std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;
    SentenceRecorderEnvironment recorderEnvironment;
};

class PhraseTakeController {
  public:
    using ScorerFactory = std::function<SentencePracticeScorer()>;
    using TakeScored = std::function<QFuture<void>(const SentenceDrillItem&, const SentenceScore&)>;
    using Options = PhraseTakeOptions;

    PhraseTakeController(QString languageCode, std::optional<QString> micDeviceId,
                         std::optional<QString> micDeviceLabel, ScorerFactory scorerFactory,
                         Options options = {});
    ~PhraseTakeController();
    PhraseTakeController(const PhraseTakeController&) = delete;
    PhraseTakeController& operator=(const PhraseTakeController&) = delete;

    void load(const SentenceDrillItem& item);
    QFuture<void> start();
    QFuture<std::optional<SentenceScore>> stopAndScore();
    void retry();
    void showResult(const SentenceDrillItem& item, const SentenceScore& score);
    QFuture<void> cancel();
    void dispose();

    PracticeRecordPhase phase() const { return phase_; }
    const std::optional<SentenceScore>& score() const { return score_; }
    std::optional<PhraseTakeError> error() const { return error_; }
    const std::optional<SentenceDrillItem>& item() const { return item_; }
    int liveWordIndex() const { return liveWordIndex_; }
    bool disposed() const { return disposed_; }
    SentenceTakeRecorder& recorder();
    [[nodiscard]] Subscription listen(std::function<void()> onChange) {
        return listeners_.listen(std::move(onChange));
    }

  private:
    void notify();
    void disarm();
    bool current(int g) const { return !disposed_ && generation_ == g; }

    QString languageCode_;
    std::optional<QString> micDeviceId_, micDeviceLabel_;
    ScorerFactory scorerFactory_;
    Options options_;
    std::shared_ptr<SentenceTakeRecorder> recorder_;
    std::optional<SentenceDrillItem> item_;
    PracticeRecordPhase phase_ = PracticeRecordPhase::prompt;
    std::optional<SentenceScore> score_;
    int liveWordIndex_ = 0;
    Subscription cursorSubscription_;
    std::optional<PhraseTakeError> error_;
    int generation_ = 0;
    std::function<void()> disarmAutoStop_;
    bool disposed_ = false;
    TakeChangeListeners listeners_;
    QObject context_;
};

}  // namespace tarvello::app
