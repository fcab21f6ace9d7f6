#pragma once
// "Where the beat goes": each round shows one word cut into its written syllables. In a listen
// round the learner hears the word and taps the syllable that carried the beat; in a say round
// the learner records the word and the engine's analysis tells which syllable was stressed.
// Inside the practice scaffold; answers go to the launcher's callbacks. UI thread only.

#include <QAbstractButton>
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
#include "services/exercises/stress_bank.hpp"
#include "util/core/notifier.hpp"
#include "widgets/practice/training_take_controller.hpp"

namespace tarvello::app {

class PerceptionAudio;
class PracticeSessionScaffold;
class SettingsStore;

// The syllable whose letters hold the stressed letter of the first scoreable, heard analysis
// word written exactly as the round's word; none when no word tells.
std::optional<int> stressSyllableFrom(const SentenceAttemptAnalysis& analysis, const StressWord& word);

// One written syllable: outlined, or in the passed colour once revealed as the stressed one, or
// in the failed colour when chosen but not stressed.
class SyllableChip final : public QAbstractButton {
  public:
    struct Config {
        QString syllable;
        bool revealed = false;
        bool chosen = false;
        QString locale;               // the target language, for its text
        std::function<void()> onTap;  // none: not tappable
    };
    explicit SyllableChip(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class StressPracticeScreen final : public QWidget {
  public:
    struct Config {
        StressSet set;
        QString language;
        std::optional<QString> micDeviceId, micDeviceName;
        std::function<QFuture<void>(const StressRound&, bool correct)> onHeard;
        std::function<QFuture<void>(const StressRound&, std::optional<bool> placed, std::optional<int> heard)>
            onSpoken;
        std::function<void(int passed, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<PerceptionAudio>()> makeAudio;  // none: nothing plays
        // The take's recorder (tests hand in their own); none: nothing records.
        std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;
        std::function<QFuture<bool>(QWidget* host)> awaitEngine;  // none: ready
    };

    explicit StressPracticeScreen(Config config, QWidget* parent = nullptr);
    ~StressPracticeScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);

    // The actions of the screen's controls.
    void pick(int syllable);
    void startTake(bool reset);
    void next();
    void play();
    // The take controller's analysis handler.
    QFuture<void> takeAnalysed(const SentenceAttemptAnalysis& analysis);

    int currentIndex() const { return index_; }
    bool finished() const { return finished_; }
    std::optional<int> picked() const { return picked_; }
    std::optional<int> heard() const { return heard_; }
    const std::map<int, bool>& results() const { return results_; }
    int passedCount() const;
    TrainingTakeController& controller();
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const StressRound& round() const { return config_.set.rounds[index_]; }
    bool isLast() const { return index_ >= config_.set.rounds.size() - 1; }
    bool recordBusy() const;
    bool answered() const;
    PerceptionAudio* audio();
    void rebuild();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* buildSummary();
    QString summaryLabel(const StressWord& word) const;
    QString partOfSpeech(const QString& pos) const;

    Config config_;
    int index_ = 0;
    std::optional<int> picked_;
    std::optional<int> heard_;  // -1: the take could not tell
    bool hasResult_ = false;
    std::map<int, bool> results_;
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
