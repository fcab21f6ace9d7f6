#pragma once
// "Hiragana chart": after an intro with the compact kana chart, each round shows one hiragana
// character. A recognise round asks which of two or three sounds it makes, a listen round plays
// a sound and asks which character it was, a say round records the character and scores the
// take. Every sound is a recorded syllable clip of the syllable bank. Inside the practice
// scaffold; answers go to the launcher's callbacks. UI thread only.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "data/content/syllable_bank.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/kana_set.hpp"
#include "util/core/notifier.hpp"
#include "widgets/practice/training_take_controller.hpp"

namespace tarvello::app {

class HistoryAudioPlayer;
class PracticeSessionScaffold;
class SettingsStore;

class KanaPracticeScreen final : public QWidget {
  public:
    struct Config {
        KanaSet set;
        QString language;
        std::optional<QString> micDeviceId, micDeviceName;
        SyllableGrid grid;
        KanaProgressMap progress;  // the screen raises stages in it as the learner taps
        std::function<QFuture<void>(const KanaRound&, bool correct)> onTap;
        std::function<QFuture<void>(const KanaRound&, const SentenceScore&)> onSpoken;
        std::function<void(int passed, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;      // none: the App's clip player
        std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;  // none: nothing records
        std::function<QFuture<bool>(QWidget* host)> awaitEngine;              // none: ready
        std::function<SentencePracticeScorer()> scorer;                       // none: the measured scorer
    };

    explicit KanaPracticeScreen(Config config, QWidget* parent = nullptr);
    ~KanaPracticeScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);

    // The actions of the screen's controls.
    void beginRounds();
    void audition(int choice);
    void answer(int choice);
    void startTake(bool reset);
    void next();
    void play(const KanaChartCell& cell);
    QFuture<void> takeAnalysed(const SentenceAttemptAnalysis& analysis);

    bool introShowing() const { return intro_; }
    bool summaryShowing() const { return summary_; }
    int currentIndex() const { return index_; }
    std::optional<int> chosen() const { return chosen_; }
    const std::map<int, SentenceScore>& scores() const { return scores_; }
    const KanaProgressMap& progress() const { return config_.progress; }
    int passedCount() const;
    bool showsCrib(const KanaChartCell& cell) const;
    TrainingTakeController& controller();
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  private:
    const KanaRound& round() const { return config_.set.rounds[index_]; }
    bool isLast() const { return index_ >= config_.set.rounds.size() - 1; }
    bool answered() const;
    bool recordBusy() const;
    HistoryAudioPlayer& player();
    void openRound();
    void rebuild();
    QWidget* buildIntro();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* buildSummary();

    Config config_;
    bool intro_ = true;
    bool summary_ = false;
    int index_ = 0;
    std::optional<int> chosen_;
    std::optional<int> auditioned_;
    std::set<int> correctTaps_;
    std::map<int, SentenceScore> scores_;
    std::optional<SentencePracticeScorer> captured_;
    std::unique_ptr<TrainingTakeController> controller_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    Notifier<bool> auditionPlaying_{false};
    Subscription takeSub_, playingSub_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
