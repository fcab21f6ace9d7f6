#pragma once

// The sound drill: target sentences for one sound (or a short list), one prompt at a time. Each
// prompt records one take straight to a WAV in the drills folder, stops itself at the sentence's
// target length, is analysed by the engine in the drill content's language with the sentence as
// target text, scored per occurrence of the sound and opened in the result screen, which stores
// it. A take that is restarted, fails or stays unscored is deleted by the drill that made it.

#include "data/content/drill_content.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/review/drill_scoring.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "shortcuts/key_chord.hpp"
#include "util/core/subscription.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/review/feedback_display_policy.hpp"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QShortcut;

namespace tarvello::app {

class AudioRecorder;
class CaptureLog;
class DrillTts;
class ErrorLibrary;
class ExercisePlayerScaffold;
class NativeSynthesizer;
class SettingsStore;

struct DrillPrompt {
    QString phoneme;  // normalised
    DrillSentence sentence;
    bool operator==(const DrillPrompt&) const = default;
};

// The prompt queue: up to three distinct normalised sounds (only when a list was passed), the
// catalogue's first sentences of each, cut to `maxPrompts` and, where the sounds have fewer, gone
// round again up to it.
QList<DrillPrompt> buildDrillQueue(const DrillCatalog& catalog, const QString& phoneme,
                                   const std::optional<QStringList>& phonemes, std::optional<int> maxPrompts);
// 0 for an empty queue, else the start index clamped into it.
int drillInitialIndex(int startIndex, qsizetype queueLength);
// The sentence shown when the catalogue has nothing for the sound.
DrillSentence drillFallbackSentence();
// The drill content's language trimmed; the learner's target language when empty; else "en".
QString drillTargetLanguage(const QString& catalogLanguage, const SettingsStore* settings);
FeedbackDisplayPolicy drillFeedbackPolicy(const QString& language, const SettingsStore* settings);

struct DrillRunResult {
    QString language;  // the catalogue's, as stored
    QString phoneme;
    DrillSentence sentence;
    DrillScoreModel score;
    QDateTime startedAt;
    std::optional<QString> audioPath;
};

// What the drill reaches outside itself; every member has the App's own default.
struct DrillServices {
    std::function<std::unique_ptr<AudioRecorder>()> makeRecorder;
    // The engine's analysis of a take file.
    std::function<QFuture<AnalyzeResponse>(const QString& wav, const AnalyzeOptions& options)> analyze;
    // The engine warm-up gate; none passes at once.
    std::function<QFuture<bool>(QWidget* context)> warmUp;
    std::function<std::unique_ptr<DrillTts>(const QString& language)> makeTts;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::shared_ptr<NativeSynthesizer> synthesizer;  // the target waveforms
    QString takeFolder;                              // empty: practiceTakeFolder("drills")
    // Shows a screen over the drill and takes the top one away; none: the shell navigator's.
    std::function<void(QWidget* from, QWidget* screen)> push;
    std::function<void(QWidget* from)> pop;
    std::function<QDateTime()> now;
    // Where each take's recorded length is told; none: nowhere.
    CaptureLog* log = nullptr;
};

class DrillScreen final : public QWidget {
  public:
    struct Config {
        QString phoneme;
        std::optional<QStringList> phonemes;
        DrillCatalog catalog;
        int startIndex = 0;
        bool embedded = false;
        std::optional<int> maxPrompts;
        std::function<void(const DrillScoreModel&, const DrillSentence&)> onScored;
        std::function<void()> onFinished;  // present: a bounded session
        SettingsStore* settings = nullptr;
        DrillServices services;
    };
    explicit DrillScreen(Config config, QWidget* parent = nullptr);
    ~DrillScreen() override;

    // Session state, for the views and tests.
    const QList<DrillPrompt>& queue() const { return queue_; }
    int index() const { return index_; }
    DrillPrompt prompt() const;
    int total() const;
    int current() const;
    bool isLastPrompt() const;
    YourTakeState takeState() const { return state_; }
    const std::optional<DrillScoreModel>& score() const { return score_; }
    const std::optional<QString>& errorText() const { return error_; }
    const std::optional<QString>& takePath() const { return takePath_; }
    const QList<double>& amplitudes() const { return amplitudes_; }
    std::optional<QString> speakingMode() const { return speakingMode_; }
    QString targetLanguage() const;
    QString eyebrowText() const;
    QString titleText() const;
    DrillTts& tts();
    ExercisePlayerScaffold* scaffold() const { return scaffold_; }
    QShortcut* toggleShortcut() const { return toggle_; }
    QShortcut* spaceShortcut() const { return space_; }

    void startRecording();
    void stopAndAnalyze();
    void restartTake();
    void skip();
    void advance();
    void openResult();
    bool finishIfDone();
    void handleToggle();
    void speak(const QString& text, const QString& mode, double rate);
    QString targetPhonemeCue() const;
    DrillRunResult runResult() const;

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void rebuild();
    void refreshTake();
    void cancelLive();
    void fail(const QString& message);
    // The take held no speech: it is dropped and the learner is told so and may record again.
    void noSpeech(const QString& path);
    void refuseTake(const QString& path, const QString& why);  // the take is dropped, the learner told why
    void toNextPrompt();
    void dropTakeFile(const std::optional<QString>& path);
    // Stops the take being recorded, if any, and deletes its file.
    void discardRunningTake();
    QStringList audioRoots() const;
    QString takeFolder() const;
    QDateTime now() const;
    AudioRecorder& recorder();
    // The microphone the learner chose in the settings, read at every take so that a change
    // holds from the next take on; none: the system default.
    QFuture<std::optional<AudioInputDevice>> chosenMicrophone();
    void recordInto(const QString& folder, const std::optional<AudioInputDevice>& device, int generation);
    void recordAbandonedDrill();
    void armAutoStop();
    void bindToggle();

    Config config_;
    QList<DrillPrompt> queue_;
    int index_ = 0;
    YourTakeState state_ = YourTakeState::idle;
    std::optional<DrillScoreModel> score_;
    std::optional<AnalyzeResponse> response_;
    std::optional<QDateTime> takeStart_;
    std::optional<QDateTime> firstAudio_;  // when the take's first audio came: its window runs from there
    std::optional<QString> takePath_;
    std::optional<QString> error_;
    QList<double> amplitudes_;
    std::chrono::milliseconds elapsed_{0};
    bool stopping_ = false;
    bool micLost_ = false;  // the microphone went away during the running take
    bool stored_ = false;   // the current score's take was stored by its result screen
    std::optional<QString> speakingMode_;
    int takeGeneration_ = 0;
    std::unique_ptr<AudioRecorder> recorder_;
    std::unique_ptr<DrillTts> tts_;
    Subscription ttsSpeaking_;  // ends before the speech it listens to
    QTimer tick_;
    QTimer autoStop_;
    ExercisePlayerScaffold* scaffold_ = nullptr;
    YourTakeCard* takeCard_ = nullptr;
    QShortcut* toggle_ = nullptr;
    QShortcut* space_ = nullptr;  // Space, beside the toggle key (none where the toggle is Space)
    bool shown_ = false;          // built once shown, under the window's scopes
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
