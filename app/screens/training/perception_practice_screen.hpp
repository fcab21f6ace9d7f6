#pragma once
// The listening exercise's screen: the learner hears synthesised words of one contrast and
// answers which word was heard, or whether two were the same; each answer shows its verdict and
// what was played, and the set ends on a summary. Inside the practice scaffold; no microphone.
// UI thread only.

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/records/synthesis_records.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/perception_set.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class PracticeSessionScaffold;
class SettingsStore;

// What the screen plays through: one word, several words with the player's gap, pre-renders.
class PerceptionAudio {
  public:
    virtual ~PerceptionAudio() = default;
    virtual QFuture<void> prime(const QString& text, const QString& semanticKey) = 0;
    virtual QFuture<void> playWord(const QString& text, const QString& semanticKey) = 0;
    virtual QFuture<void> playEachSound(const QStringList& texts, const QString& semanticKey) = 0;
    virtual QFuture<void> stop() = 0;
    // Each render as it arrives (the speaker avatar follows it); none without one.
    virtual Notifier<std::optional<SynthesizeResponse>>* renders() { return nullptr; }
};

// A letter badge, the word (or nothing while hidden) and a play or equaliser icon.
class ComparisonPlayButton final : public QAbstractButton {
  public:
    struct Config {
        QString letter;
        std::optional<QString> word;
        bool active = false;
        std::function<void()> onTap;
    };
    explicit ComparisonPlayButton(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class PerceptionPracticeScreen final : public QWidget {
  public:
    static constexpr int kGapMs = 500;

    struct Config {
        PerceptionSet set;
        QString language;
        std::function<QFuture<void>(const PerceptionItem&, bool correct)> onHeard;
        std::function<void(int correct, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        // Made on first use; none: nothing plays.
        std::function<std::unique_ptr<PerceptionAudio>()> makeAudio;
        // Set by the launcher: the screen is the session's last page, so leaving it leaves the session.
        bool final = true;
    };

    explicit PerceptionPracticeScreen(Config config, QWidget* parent = nullptr);
    ~PerceptionPracticeScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);

    // The actions the buttons run, for the screen's own controls and tests.
    void answer(int index);
    void next();
    void play();
    void playComparison(int index);

    int currentIndex() const { return index_; }
    std::optional<int> picked() const { return picked_; }
    int correctCount() const { return correct_; }
    bool finished() const { return finished_; }
    std::optional<int> highlighted() const { return highlight_; }
    Notifier<bool>& playing() { return playing_; }
    const std::map<int, bool>& results() const { return results_; }
    QList<bool> scoredPasses() const;
    QStringList comparisonChoices() const;
    QStringList audibleChoices() const;
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const PerceptionItem& item() const { return config_.set.items[index_]; }
    bool isLast() const { return index_ >= config_.set.items.size() - 1; }
    QString semanticKey() const;
    PerceptionAudio* audio();
    void prime();
    void playback(const QStringList& texts, std::optional<int> highlight);
    void comparisonSequence();
    void comparisonStep(int generation, int i);
    void finishPlayback(int generation);
    void rebuild();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* buildSummary();
    QWidget* comparisonPlayer(bool showWords);

    Config config_;
    int index_ = 0;
    std::optional<int> picked_;
    int correct_ = 0;
    bool finished_ = false;
    std::map<int, bool> results_;
    std::optional<int> highlight_;
    int generation_ = 0;
    Notifier<bool> playing_{false};
    Notifier<std::optional<SynthesizeResponse>> render_{std::nullopt};
    std::unique_ptr<PerceptionAudio> audio_;
    std::unique_ptr<PracticeInterjectionHost> interjections_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription rendersSub_;
};

}  // namespace tarvello::app
