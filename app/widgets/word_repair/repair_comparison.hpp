#pragma once

// The selected take of the repair panel against the target and the source take: one framed
// correction row with the take's number, its arrows and the best badge, the practised word's
// result card over the take's waveform (aligned under the target when it was heard), the score
// change from the source take and the phoneme score chips; and the panel's continue bar.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/word_repair_scorer.hpp"
#include "engine/takes/practice_records.hpp"
#include "engine/takes/word_repair.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tarvello::app {

class Clock;
class HistoryAudioPlayer;
class NativeSynthesizer;
class PracticeTakeWaveform;
class PracticeWordResult;
class SettingsStore;
class WindowWidthWatcher;

// The word coach's data of one repair take; none when the builder makes nothing of it.
WordCoachDataPtr repairTakeCoachData(const WordRepairSeed& seed, const WordAttemptAnalysis& analysis);

// "Best" on the good background.
class BestBadge final : public QWidget {
  public:
    explicit BestBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
};

// The earlier score, an arrow and the new score in its band's colour ("—" for a missing one).
class ScoreDelta final : public QWidget {
  public:
    struct Config {
        std::optional<int> originalScore;
        std::optional<int> newScore;
        FeedbackDisplayProfile profile;
        QString explanation;
    };
    explicit ScoreDelta(Config config, QWidget* parent = nullptr);
    QString earlierText() const;
    QString newText() const;
    QRgb newColor() const { return newColor_; }

  private:
    Config config_;
    QRgb newColor_ = 0;
};

// One chip per phoneme score: "symbol · value" in the value's band colours.
class PhonemeDeltaChips final : public QWidget {
  public:
    struct Config {
        std::vector<std::pair<std::string, std::int64_t>> scores;
        FeedbackDisplayProfile profile;
        int correctionOffset = 0;
    };
    explicit PhonemeDeltaChips(Config config, QWidget* parent = nullptr);
    QStringList chipTexts() const;
    QList<int> values() const { return values_; }

  private:
    QList<QLabel*> chips_;
    QList<int> values_;
};

// Previous and next take; a side without its action is disabled.
class AttemptArrows final : public QWidget {
  public:
    struct Config {
        QString semanticPrefix;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
    };
    explicit AttemptArrows(Config config, QWidget* parent = nullptr);
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }

  private:
    QAbstractButton* previous_;
    QAbstractButton* next_;
};

// Skip (or close) on the left, Done on the right.
class ContinueBar final : public QWidget {
  public:
    struct Config {
        QString skipLabel;
        bool skipAsClose = false;
        std::function<void()> onDone;
        std::function<void()> onSkip;
    };
    explicit ContinueBar(Config config, QWidget* parent = nullptr);
};

// The take alone as one compact lane labelled "Correction".
class CorrectionWaveform final : public QWidget {
  public:
    struct Config {
        WordRepairAttempt attempt;
        WordRepairSeed seed;
        HistoryAudioPlayer* player = nullptr;  // none: no playback
        SettingsStore* settings = nullptr;
    };
    explicit CorrectionWaveform(Config config, QWidget* parent = nullptr);
    PracticeTakeWaveform* lane() const { return lane_; }

  private:
    PracticeTakeWaveform* lane_;
};

// The take's word and IPA pair above its aligned lane.
class CorrectionTargetHeader final : public QWidget {
  public:
    explicit CorrectionTargetHeader(WordCoachDataPtr data, QWidget* parent = nullptr);
};

// The take's lane cut into phoneme segments under the target's word and IPA.
class AlignedCorrection final : public QWidget {
  public:
    struct Config {
        WordRepairSeed seed;
        WordAttemptAnalysis analysis;
        std::shared_ptr<HistoryAudioPlayer> correctionPlayer;
        std::shared_ptr<HistoryAudioPlayer> referencePlayer;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        SettingsStore* settings = nullptr;
        Clock* clock = nullptr;
    };
    explicit AlignedCorrection(Config config, QWidget* parent = nullptr);
    ~AlignedCorrection() override;

  private:
    void rebuild();
    Config config_;
    QVBoxLayout* column_;
    Subscription padding_;
};

class ComparisonRows final : public QWidget {
  public:
    using Action = std::function<QFuture<void>()>;
    struct Config {
        WordRepairSeed seed;
        WordRepairAttempt attempt;
        std::optional<WordAttemptAnalysis> analysis;  // none for a take read back from storage
        std::optional<WordRepairAttempt> best;
        std::optional<int> originalScore;
        int attemptCount = 1;
        bool canPlayTarget = false;
        std::optional<EffectiveVoice> voice;
        Action onPlayTarget;
        Action onPlayTargetSlowly;
        Action onPlayCorrection;
        std::function<void()> onPrevious;  // none at the first take
        std::function<void()> onNext;      // none at the last take
        QList<WordCoachPhoneme> originalPhonemes;
        std::function<void(int)> onPlayPhoneme;
        std::function<bool(int)> canPlayPhoneme;
        std::shared_ptr<HistoryAudioPlayer> correctionPlayer;
        std::shared_ptr<HistoryAudioPlayer> referencePlayer;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        Notifier<bool>* examplePreparing = nullptr;
        Notifier<bool>* targetPlaying = nullptr;
        std::function<void()> onOpenVoiceSettings;
        SettingsStore* settings = nullptr;
        Clock* clock = nullptr;
    };
    explicit ComparisonRows(Config config, QWidget* parent = nullptr);
    ~ComparisonRows() override;

    const Config& config() const { return config_; }
    bool isBest() const;
    // The row's frame as drawn: no border below 840 of window width.
    int borderWidth() const { return border_; }
    QRgb borderColor() const { return borderColor_; }
    QWidget* row() const { return row_; }
    PracticeWordResult* resultCard() const { return card_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyFrame();
    Config config_;
    QWidget* row_ = nullptr;
    QVBoxLayout* rowColumn_ = nullptr;
    PracticeWordResult* card_ = nullptr;
    WindowWidthWatcher* watcher_ = nullptr;
    int border_ = 0;
    QRgb borderColor_ = 0;
    QRgb goodColor_ = 0xFF16D488;
};

}  // namespace tarvello::app
