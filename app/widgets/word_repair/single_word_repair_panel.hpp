#pragma once

// The practice page of the word coach: the learner hears the target word, records it again and
// again, and sees each take scored against the target and beside the take the slip came from.
// A short word that keeps failing is asked inside its sentence for one take. Takes are saved
// through the host's callback; skip and done report the result of the session. Every awaited
// step checks that the panel still exists; a take in flight is cancelled when it goes.

#include "engine/scoring/word_repair_scorer.hpp"
#include "engine/takes/practice_records.hpp"
#include "engine/takes/word_repair.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "services/word_recording/level_stream.hpp"
#include "services/word_recording/silence_auto_stop.hpp"
#include "util/core/subscription.hpp"
#include "widgets/word_repair/word_repair_rules.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;
class QScrollArea;

namespace tarvello::app {

class Clock;
class ComparisonRows;
class EngineWordRepairRecorder;
class HistoryAudioPlayer;
class NativeSynthesizer;
class PracticeRecordControls;
class SettingsStore;
class TvText;
class WordExampleAudio;

// What the panel needs of a recorder of word takes.
class WordRepairTakeRecorder {
  public:
    virtual ~WordRepairTakeRecorder() = default;
    virtual QFuture<void> start(const WordRepairPrompt& prompt) = 0;
    virtual QFuture<WordAttemptAnalysis> stop() = 0;
    virtual QFuture<void> cancel() = 0;
    virtual LevelStream amplitude() = 0;
};

// The engine's recorder behind the panel's seam; disposed (and then deleted) with the adapter.
std::shared_ptr<WordRepairTakeRecorder> engineWordRepairTakeRecorder(
    std::unique_ptr<EngineWordRepairRecorder> recorder);

enum class WordRepairLayout { page };

struct SingleWordRepairPanelConfig {
    WordRepairSeed seed;
    std::shared_ptr<WordRepairTakeRecorder> recorder;  // none: recording is unavailable
    WordRepairScorer scorer;
    std::optional<std::string> carrierText;
    std::optional<int> originalScore;
    std::function<std::shared_ptr<HistoryAudioPlayer>()> playerFactory;  // none: no players
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::function<QFuture<WordRepairAttempt>(const WordRepairAttempt&)> persistAttempt;
    std::function<void(const WordRepairAttempt&)> onAttemptPersisted;
    std::function<QFuture<std::vector<WordRepairAttempt>>()> loadSessionAttempts;
    std::function<void(const WordRepairResult&)> onResult;
    std::function<void()> onDone;
    std::function<void(bool)> onPassed;
    std::function<QFuture<void>()> stopExternalPlayback;
    QWidget* historyDisclosure = nullptr;  // taken over; under the comparison
    QList<WordCoachPhoneme> originalPhonemes;
    std::function<void(int)> onPlayPhoneme;
    std::function<bool(int)> canPlayPhoneme;
    QString sessionId;
    WordRepairLayout layout = WordRepairLayout::page;
    QString skipLabel;
    bool skipAsClose = false;
    bool autoPlayTarget = false;
    SilenceAutoStop autoStop = kOneWordAutoStop;
    // The engine's warm-up gate before every take; none: the engine is ready.
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    // Opens the engine section of the settings (the example voice).
    std::function<void()> onOpenVoiceSettings;
    SettingsStore* settings = nullptr;
    Clock* clock = nullptr;  // the stop's 10 s limit and the auto-stop's clock; the system's when none
};

class SingleWordRepairPanel final : public QWidget {
  public:
    static constexpr std::int64_t kStopLimitMs = 10'000;

    explicit SingleWordRepairPanel(SingleWordRepairPanelConfig config, QWidget* parent = nullptr);
    ~SingleWordRepairPanel() override;

    RepairStage stage() const { return stage_; }
    const WordRepairPrompt& prompt() const { return prompt_; }
    const std::vector<WordRepairAttempt>& attempts() const { return attempts_; }
    const std::vector<std::optional<WordAttemptAnalysis>>& analyses() const { return analyses_; }
    int selectedIndex() const { return selectedIndex_; }
    const std::optional<QString>& error() const { return error_; }
    // A saved take that failed to save waits here for the retry.
    bool holdsUnsavedTake() const { return pendingSave_.has_value(); }
    ComparisonRows* comparison() const { return comparison_; }
    const QString& sessionId() const { return sessionId_; }

    // The record button, the stop button (and the auto-stop), the error row's retry.
    void startRecording();
    void stopAndScore();
    void retry();
    void selectAttempt(int step);
    void skip();
    void done();
    QFuture<void> playTarget(bool slow);
    QFuture<void> playCorrection();
    QFuture<void> playSlip();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct PendingSave {
        WordRepairScore score;
        WordAttemptAnalysis analysis;
        WordRepairAttempt record;
    };
    void reloadSessionAttempts();
    void setStage(RepairStage stage, std::optional<QString> error = std::nullopt);
    QFuture<void> stopPlaybackBeforeRecording();
    QFuture<void> stopOtherPlayers(const HistoryAudioPlayer* keep);
    void maybeArmAutoStop();
    void disarmAutoStop();
    void persistAndAppend(PendingSave save);
    void append(const WordRepairAttempt& stored, const WordRepairScore& score,
                const WordAttemptAnalysis& analysis);
    void maybeAutoplayTake(const WordRepairAttempt& attempt);
    WordRepairResult skippedResult() const;
    void rebuild();
    QWidget* readyPrompt();
    void rebuildRecordControl();
    bool alive() const { return *alive_; }

    SingleWordRepairPanelConfig config_;
    Clock* clock_;
    QString sessionId_;
    WordRepairPrompt prompt_;
    std::shared_ptr<HistoryAudioPlayer> targetPlayer_, slipPlayer_, correctionPlayer_, referencePlayer_;
    std::vector<WordRepairAttempt> attempts_;
    std::vector<std::optional<WordAttemptAnalysis>> analyses_;
    int selectedIndex_ = 0;
    RepairStage stage_ = RepairStage::inspect;
    std::optional<QString> error_;
    std::optional<PendingSave> pendingSave_;
    std::optional<WordRepairAttempt> lastAutoplayed_;
    std::unique_ptr<WordExampleAudio> example_;
    std::function<void()> disarm_;
    Subscription autoplayTimer_;
    bool autoplayedTarget_ = false;
    std::optional<EffectiveVoice> shownVoice_;
    QWidget* analyzingRow_ = nullptr;
    TvText* errorText_ = nullptr;
    QWidget* exampleControls_ = nullptr;
    int takeGeneration_ = 0;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    ComparisonRows* comparison_ = nullptr;
    QWidget* controlsBox_ = nullptr;
    QVBoxLayout* controlsColumn_ = nullptr;
    PracticeRecordControls* record_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
