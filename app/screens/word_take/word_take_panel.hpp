#pragma once

// One word said on its own: the word at the largest size that fits, the microphone in
// use, the record controls by phase, and, once the take has ended by itself on silence
// (or by Stop), the word's heard IPA, its score and its phoneme scores, with the take to
// hear again. Every answer that arrives after a newer take began, or after the panel
// went, is dropped.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_recording/silence_auto_stop.hpp"
#include "engine/word_recording/word_repair_recorder.hpp"
#include "screens/context/mic_picker.hpp"
#include "widgets/practice/practice_record_controls.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class StagePlayer;

struct WordTakePanelEnv {
    SettingsStore* settings = nullptr;
    // A recorder for the word's language on the chosen microphone.
    std::function<std::unique_ptr<EngineWordRepairRecorder>()> makeRecorder;
    // Answers true when the engine may be used now (the warm-up gate); true when none.
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    MicDevicesEnv devices;
    std::function<void()> onBack;
    Clock* clock = nullptr;
    // Plays a take's WAV bytes; a player on the audio stage when none.
    std::function<QFuture<bool>(const QByteArray& wav)> play;
};

class WordTakePanel final : public QWidget {
  public:
    WordTakePanel(QString word, WordTakePanelEnv env, QWidget* parent = nullptr);
    ~WordTakePanel() override;

    PracticeRecordPhase phase() const { return phase_; }
    const std::optional<WordAttemptAnalysis>& analysis() const { return analysis_; }
    void record();
    void stopTake();

  private:
    void setPhase(PracticeRecordPhase phase);
    void showResult();
    void fail();
    QFuture<void> playTake();
    void clearCoach();
    void showCoach(const std::string& language, const FeedbackDisplayProfile& profile);

    QString word_;
    WordTakePanelEnv env_;
    Clock* clock_;
    std::unique_ptr<EngineWordRepairRecorder> recorder_;
    std::unique_ptr<StagePlayer> player_;
    PracticeRecordPhase phase_ = PracticeRecordPhase::prompt;
    std::optional<WordAttemptAnalysis> analysis_;
    int generation_ = 0;
    std::function<void()> disarm_;
    Subscription playingSub_;
    PracticeRecordControls* controls_;
    QLabel* verdict_;
    QLabel* ipa_;
    QLabel* phonemes_;
    QWidget* resultRow_;
    QWidget* coachSlot_ = nullptr;
    QVBoxLayout* coachColumn_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
