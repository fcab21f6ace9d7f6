#pragma once
// "Learn pinyin": tonight's units on the chart, then listening rounds (hear one of two chart
// cells, pick which) and speaking rounds (say the unit's example word, scored like any
// practised word), then the summary with the chart as the answers left it. The screen keeps
// its own copy of the unit progress up to date with the same reviews the launcher stores.
// Inside the practice scaffold; answers go to the launcher's callbacks. UI thread only.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/content/sound_bank.hpp"
#include "engine/records/synthesis_records.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "screens/pinyin_practice/pinyin_set.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "util/core/notifier.hpp"
#include "widgets/practice/training_take_controller.hpp"

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class HistoryAudioPlayer;
class PracticeSessionScaffold;
class SettingsStore;

// The demo reader: the example word rendered by the engine, cached under its semantic key.
class PinyinDemoReader {
  public:
    virtual ~PinyinDemoReader() = default;
    virtual QFuture<void> prime(const QString& text, const QString& key, const QString& ipa) = 0;
    virtual QFuture<void> play(const QString& text, const QString& key, const QString& ipa) = 0;
    virtual QFuture<void> stop() = 0;
    virtual Notifier<bool>* playing() { return nullptr; }
    virtual Notifier<std::optional<SynthesizeResponse>>* renders() { return nullptr; }
};

// The heard IPA a score shows: none when unscored, else the first told word's heard IPA.
std::optional<QString> pinyinHeardIpa(const SentenceScore& score);
// The line under a unit chip: its pinyin, the category and the learner's IPA.
QString pinyinUnitDescription(const AppLocalizations& texts, const PinyinChartCell& cell);

class PinyinPracticeScreen final : public QWidget {
  public:
    struct Config {
        PinyinSet set;
        QString language;
        SoundBank soundBank;
        std::shared_ptr<PinyinProgressMap> progress;  // shared with the launcher; written here
        std::optional<QString> micDeviceId, micDeviceName;
        std::function<QFuture<void>(const PinyinRound&, bool correct)> onHeard;
        std::function<QFuture<void>(const PinyinRound&, const SentenceScore&)> onSpoken;
        std::function<void(int passed, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<PinyinDemoReader>()> makeDemo;      // none: no demo
        std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;  // none: the tape deck
        std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;
        std::function<QFuture<bool>(QWidget* host)> awaitEngine;  // none: ready
        std::function<SentencePracticeScorer()> scorer;           // none: the learner's tolerance
        std::function<FsrsTime()> now;                            // none: the system clock
    };

    explicit PinyinPracticeScreen(Config config, QWidget* parent = nullptr);
    ~PinyinPracticeScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);

    // The actions of the screen's controls.
    void beginRounds();
    void answer(int choice);
    void startTake(bool reset = false);
    void next();
    void playCell(const PinyinChartCell& cell);
    void playDemo(const PinyinChartCell& cell);
    QFuture<void> onAnalysis(const SentenceAttemptAnalysis& analysis);

    bool introShowing() const { return intro_; }
    bool summaryShowing() const { return summary_; }
    int currentIndex() const { return index_; }
    std::optional<int> chosen() const { return chosen_; }
    const std::optional<SentenceScore>& lastScore() const { return lastScore_; }
    const std::map<int, bool>& results() const { return results_; }
    const PinyinProgressMap& progress() const { return *config_.progress; }
    int passedCount() const;
    TrainingTakeController& controller();
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const PinyinRound& round() const { return config_.set.rounds[index_]; }
    bool isLast() const { return index_ >= config_.set.rounds.size() - 1; }
    bool answered() const;
    bool recordBusy() const;
    PinyinDemoReader* demo();
    HistoryAudioPlayer* player();
    FsrsTime now() const;
    void playPrompt();
    void primeNext();
    void playFile(const QString& path);
    void bumpHeard(const QString& unit, bool correct);
    void bumpSpoken(const QString& unit, std::optional<int> overall);
    void scheduleAutoplay(const SentenceScore& score);
    void rebuild();
    QWidget* buildChart(QWidget* parent);
    QWidget* buildIntro();
    QWidget* buildListen();
    QWidget* buildSay();
    QWidget* buildFooter();
    QWidget* buildSummary();

    Config config_;
    int index_ = 0;
    std::optional<int> chosen_;
    std::optional<SentenceScore> lastScore_;
    std::map<int, bool> results_;
    bool built_ = false;
    bool intro_ = true;
    bool summary_ = false;
    std::optional<SentencePracticeScorer> captured_;
    std::unique_ptr<TrainingTakeController> controller_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    std::unique_ptr<PinyinDemoReader> demo_;
    Notifier<bool> demoPlaying_{false};
    Notifier<std::optional<SynthesizeResponse>> render_{std::nullopt};
    Subscription rendersSub_, takeSub_;
    int demoGeneration_ = 0;
    PracticeSessionScaffold* scaffold_ = nullptr;
    QVBoxLayout* chartSlot_ = nullptr;  // where the chart goes in the body being built
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
