#pragma once
// "Long or short": pairs of words that differ only in the length of one sound. A listen round
// plays one word of the pair and asks which it was; a say round records the short or the long
// word, scores it like any practised word and draws the measured duration of the sound beside
// the last measured take of the other word. The duration is drawn, never graded. UI thread only.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/records/synthesis_records.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/length_practice.hpp"
#include "util/core/notifier.hpp"
#include "widgets/practice/training_take_controller.hpp"

namespace tarvello::app {

class PerceptionAudio;
class PracticeSessionScaffold;
class SettingsStore;

// The quality word of a take's recording: ok "good", too quiet "fair", otherwise "poor".
QString lengthQualityLabel(RecordingQuality quality);

class LengthPracticeScreen final : public QWidget {
  public:
    struct Config {
        LengthSet set;
        QString language;
        std::optional<QString> micDeviceId, micDeviceName;
        std::function<QFuture<void>(const LengthRound&, bool correct)> onHeard;
        std::function<QFuture<void>(const LengthRound&, const SentenceScore&, const LengthObservation&)>
            onSpoken;
        std::function<void(int landed, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<PerceptionAudio>()> makeAudio;
        std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;
        std::function<QFuture<bool>(QWidget* host)> awaitEngine;  // none: ready
        // The scorer of a take; none: the measured scorer for the learner's tolerance.
        std::function<SentencePracticeScorer()> scorer;
    };

    explicit LengthPracticeScreen(Config config, QWidget* parent = nullptr);
    ~LengthPracticeScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);
    void choose(int choice);
    void startTake(bool reset);
    void next();
    void play(const QString& word);
    QFuture<void> takeAnalysed(const SentenceAttemptAnalysis& analysis);

    int currentIndex() const { return index_; }
    bool finished() const { return finished_; }
    const std::map<int, bool>& results() const { return results_; }
    const std::map<QString, LengthObservation>& measured() const { return measured_; }
    int landedCount() const;
    TrainingTakeController& controller();
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const LengthRound& round() const { return config_.set.rounds[index_]; }
    bool isLast() const { return index_ >= config_.set.rounds.size() - 1; }
    bool recordBusy() const;
    bool answered() const;
    PerceptionAudio* audio();
    void playRoundStart();
    void rebuild();
    QWidget* buildBody();
    QWidget* buildMeasurement(QWidget* parent);
    QWidget* buildFooter();
    QWidget* buildSummary();

    Config config_;
    int index_ = 0;
    std::optional<int> picked_;
    std::optional<SentenceScore> lastScore_;
    std::optional<LengthObservation> lastObservation_;
    std::map<QString, LengthObservation> measured_;
    std::map<int, bool> results_;
    std::optional<SentencePracticeScorer> captured_;
    bool finished_ = false;
    bool started_ = false;
    std::unique_ptr<TrainingTakeController> controller_;
    std::unique_ptr<PerceptionAudio> audio_;
    Notifier<bool> playing_{false};
    Notifier<std::optional<SynthesizeResponse>> render_{std::nullopt};
    Subscription rendersSub_, takeSub_;
    int playGeneration_ = 0;
    PracticeSessionScaffold* scaffold_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
