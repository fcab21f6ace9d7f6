#pragma once
// "Syllable grid": the learner reads syllables of the target language aloud one at a time, with
// the language's whole syllable table under the prompt. Each syllable's recorded clip plays when
// it comes up and on demand, any cell of the table plays its own clip, and every take is scored.
// A summary lists the scored syllables; one can be reopened to look at it again or retake it.
// Inside the practice scaffold; takes go to the launcher's callback. UI thread only.

#include <QAbstractButton>
#include <QFont>
#include <QFuture>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scoring/sentence_practice_scorer.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/syllable_sets.hpp"
#include "util/core/notifier.hpp"
#include "widgets/practice/training_take_controller.hpp"

namespace tarvello::app {

class HistoryAudioPlayer;
class PracticeSessionScaffold;
class SettingsStore;

// The grid drawn as a table: rows, then extra rows, by columns; a blank placeholder where a row
// and column have no syllable. Stateless: the screen builds a new one on every change.
class SyllableTable final : public QWidget {
  public:
    struct Config {
        SyllableGrid grid;
        std::function<void(const SyllableEntry&)> onTap;
        QString currentId;
        std::optional<QString> peekedId;
        QSet<QString> sessionIds;
        QSet<QString> scoredIds;
    };
    static constexpr int kCellHeight = 40;
    static constexpr int kLabelWidth = 40;

    explicit SyllableTable(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    // The cell of an entry id; null when the table shows no such entry.
    QAbstractButton* cellFor(const QString& id) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The cells' faces at the current cell width, made once per layout rather than per cell.
    const QFont& cellFont(bool bold) const { return bold ? bold_ : regular_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QStringList lines() const;
    void place();
    Config config_;
    QList<QAbstractButton*> cells_;  // row-major, null for a blank cell
    QFont regular_, bold_;
    QHash<QString, QAbstractButton*> byId_;
};

class SyllableGridScreen final : public QWidget {
  public:
    struct Config {
        SyllableSet set;
        QString language;
        std::optional<QString> micDeviceId, micDeviceName;
        std::function<QFuture<void>(const SyllableEntry&, const SentenceScore&)> onSpoken;
        std::function<void(int passed, int total)> onFinished;
        std::vector<PracticeReward> rewards;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;      // none: the App's clip player
        std::function<std::shared_ptr<SentenceTakeRecorder>()> makeRecorder;  // none: nothing records
        std::function<QFuture<bool>(QWidget* host)> awaitEngine;              // none: ready
        std::function<SentencePracticeScorer()> scorer;                       // none: the measured scorer
    };

    explicit SyllableGridScreen(Config config, QWidget* parent = nullptr);
    ~SyllableGridScreen() override;

    void setRewards(std::vector<PracticeReward> rewards);

    void tapCell(const SyllableEntry& entry);
    void startTake(bool reset);
    void next();
    void backToSummary();
    void reopen(int index);
    QFuture<void> takeAnalysed(const SentenceAttemptAnalysis& analysis);

    int currentIndex() const { return index_; }
    bool summaryShowing() const { return summary_; }
    bool reviewing() const { return reviewing_; }
    const std::optional<QString>& peekedId() const { return peeked_; }
    const std::map<int, SentenceScore>& scores() const { return scores_; }
    int passedCount() const;
    TrainingTakeController& controller();
    PracticeSessionScaffold* scaffold() const { return scaffold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const SyllableEntry& entry() const { return config_.set.entries[index_]; }
    bool isLast() const { return index_ >= config_.set.entries.size() - 1; }
    bool recordBusy() const;
    bool hasResult() const;
    HistoryAudioPlayer& player();
    void playEntry(const SyllableEntry& entry);
    void rebuild();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* buildSummary();

    Config config_;
    int index_ = 0;
    std::optional<SentenceScore> lastScore_;
    std::map<int, SentenceScore> scores_;
    bool summary_ = false;
    bool reviewing_ = false;
    std::optional<QString> peeked_;
    bool started_ = false;
    std::optional<SentencePracticeScorer> captured_;
    std::unique_ptr<TrainingTakeController> controller_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    Subscription takeSub_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
