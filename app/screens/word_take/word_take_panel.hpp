#pragma once

// One word said on its own: the word at the largest size that fits, the microphone in
// use, the record controls by phase, and, once the take has ended by itself on silence
// (or by Stop), the word's heard IPA, its score and its phoneme scores, with the take to
// hear again. Every answer that arrives after a newer take began, or after the panel
// went, is dropped.

#include "channels/binary_messenger.hpp"
#include "engine/coaching/records/coaching_records.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "engine/word_recording/silence_auto_stop.hpp"
#include "engine/word_recording/word_repair_recorder.hpp"
#include "screens/context/mic_picker.hpp"
#include "services/exercises/content_helpers.hpp"
#include "widgets/practice/practice_record_controls.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvello::app {

class AudioStretcher;
class AuthController;
class DualWordWaveform;
class ErrorLibrary;
class PreferenceStore;
class WordHistorySection;
class HistoryAudioPlayer;
class NativeSynthesizer;
class OccurrenceMiniWaveform;
class PersonalTrainingToggle;
class SequentialReferencePlayer;
class SettingsStore;
class StagePlayer;
class WordExampleAudio;
struct WordExampleRequest;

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
    // Speaks the word's target: the example buttons and the target lane; none: neither shows.
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::shared_ptr<AudioStretcher> stretcher;  // slow play; none: a half-pace render
    // The word as the take the panel was opened from has it: its lanes show until a new take.
    WordCoachDataPtr source;
    // The players of the example and of the word lanes; none: players on the platform output.
    std::function<std::shared_ptr<HistoryAudioPlayer>()> makePlayer;
    // The learner's database: the word's earlier takes and practice takes, the coaching cache and
    // the learner's "My words" of the workspace; none: no history, no cache and no toggle.
    ErrorLibraryOpener openLibrary;
    QString workspaceId;
    // The host's channels, for the on-device coaching model; none: templated coaching only.
    channels::BinaryMessenger* messenger = nullptr;
    // Where a scoring-issue report is queued (the machine-wide preferences) and who uploads it.
    PreferenceStore* feedbackPrefs = nullptr;
    AuthController* auth = nullptr;
    // Opens the word's repair page (takes recorded and scored until one passes); none: no button.
    std::function<void()> onPracticeWord;
};

class WordTakePanel final : public QWidget {
  public:
    WordTakePanel(QString word, WordTakePanelEnv env, QWidget* parent = nullptr);
    ~WordTakePanel() override;

    PracticeRecordPhase phase() const { return phase_; }
    const std::optional<WordAttemptAnalysis>& analysis() const { return analysis_; }
    void record();
    void stopTake();
    // The word's target, at normal pace or slowly.
    QFuture<void> playExample(bool slow);
    DualWordWaveform* wordWave() const { return wave_; }
    WordExampleAudio* example() const { return example_.get(); }
    // Speaks one expected sound of the word, cut from an aligned render of the word.
    SequentialReferencePlayer* soundPlayer() const { return sounds_.get(); }
    // What the panel says about the word: its earlier takes, the coaching of its slipped
    // sounds and the scoring-issue flag (none before they show).
    WordHistorySection* history() const { return history_; }
    QWidget* explanation() const { return explainBox_; }
    // The My words toggle, once the word's target IPA is known.
    PersonalTrainingToggle* myWordsToggle() const { return myWords_; }

  private:
    void setPhase(PracticeRecordPhase phase);
    void showResult();
    void fail();
    QFuture<void> playTake();
    void clearCoach();
    void showCoach(const std::string& language, const FeedbackDisplayProfile& profile);
    void showWordWave(const WordCoachDataPtr& data);
    // The coach view (with its card when on-device coaching is on) and the report flag.
    void showExplanation(const WordCoachDataPtr& data);
    void loadHistory();
    std::shared_ptr<HistoryAudioPlayer> newPlayer() const;
    WordExampleRequest exampleRequest() const;
    QString wordLocale() const;
    void showEvent(QShowEvent* event) override;
    void showMyWords(const QString& expectedIpa);
    void showQuality(RecordingQuality quality);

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
    OccurrenceMiniWaveform* takeBars_ = nullptr;
    QWidget* coachSlot_ = nullptr;
    std::shared_ptr<HistoryAudioPlayer> targetPlayer_;
    std::shared_ptr<HistoryAudioPlayer> userPlayer_;
    std::unique_ptr<WordExampleAudio> example_;
    std::unique_ptr<SequentialReferencePlayer> sounds_;
    QWidget* exampleRow_ = nullptr;
    DualWordWaveform* wave_ = nullptr;
    QVBoxLayout* waveColumn_ = nullptr;
    bool exampleAutoplayed_ = false;
    QVBoxLayout* coachColumn_ = nullptr;
    QWidget* explainBox_ = nullptr;
    WordHistorySection* history_ = nullptr;
    std::shared_ptr<HistoryAudioPlayer> historyPlayer_;
    // The coaching upgrade of this opening of the word (asks the model at most once).
    std::function<QFuture<std::optional<CoachingContent>>(const WordCoachData&)> upgrade_;
    QWidget* myWordsSlot_ = nullptr;
    PersonalTrainingToggle* myWords_ = nullptr;
    QString myWordsIpa_;
    std::shared_ptr<std::set<std::string>> myWordKeys_ = std::make_shared<std::set<std::string>>();
    QWidget* qualitySlot_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
