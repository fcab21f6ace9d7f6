#pragma once

// One take of a script recorded and scored without the capture screen: the set-up line until
// the engine can record, the record controls, the script read karaoke-style while recording,
// then the saved take's review (or the live score) with retake and continue. Reading practice
// and the onboarding's first take embed it. It owns its own live take controller.

#include "data/display_modes/display_modes.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "screens/capture/logic/live_take_controller.hpp"
#include "services/models/first_launch_setup.hpp"
#include "state/engine_state.hpp"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace channels {
class BinaryMessenger;
}

namespace tarvello::app {

class ExampleVoiceSettings;

class ActiveAccount;
class ScriptReaderBody;
class SettingsStore;
class TvText;

// The status the controls go by: an engine whose warm-up is ready counts as set up even while
// the first-launch phase lags behind.
FirstLaunchStatus liveTakeSetupStatus(const FirstLaunchStatus& status, EngineWarmupState warmup);
// The whole view gives way to the set-up line: the take has not begun and nothing is ready yet.
bool liveTakeSetupGates(LiveTakeStage stage, FirstLaunchPhase phase, EngineWarmupState warmup);
// The onboarding's first-take sentence of the language's base language; English for any other.
QString firstTakePassage(const QString& language);
// The passage the hear button reads: the script's words joined by single spaces.
QString livePassageText(const std::optional<Script>& script);

class LiveScriptTake final : public QWidget {
  public:
    struct Config {
        SettingsStore* settings = nullptr;
        std::optional<Script> script;  // none: free speech
        std::function<void()> onContinue;
        LiveTakeController::TakeScored onTakeScored;
        std::optional<QString> continueLabel;  // "Continue" when none
        QList<ReadingViewMode> readingModes{ReadingViewMode::overlay};
        bool showAutoStop = true;
        bool showPause = true;
        bool showPassageAudio = false;
        std::optional<QString> recordLabel;  // "Record" when none
        bool fullWordCoach = true;
        std::function<void(bool recording)> onRecordingChanged;
        std::function<void(bool reviewing)> onReviewingChanged;
        // A word tapped in the saved take's review, opened in the word coach above `context`;
        // none: the review's words are not tappable.
        std::function<void(QWidget* context, const Capture& take, int wordIndex, bool compact)> openWordCoach;
    };
    // What the take reaches of the application; every hook may be absent.
    struct Env {
        // The take's controller with the default finish hook (store, then re-analyse).
        std::function<std::unique_ptr<LiveTakeController>(LiveTakeCopy copy, std::optional<Script> script,
                                                          SettingsStore* settings,
                                                          LiveTakeController::TakeScored onTakeScored)>
            makeController;
        // The first-launch set-up and the engine warm-up; none: ready.
        FirstLaunchSetup* setup = nullptr;
        Notifier<EngineWarmupState>* warmup = nullptr;
        // The engine warm-up gate before recording; none: go ahead.
        std::function<QFuture<bool>(QWidget* host, const QString& surface)> awaitWarmup;
        // The passage's reference audio: plays it (finishing when it ends) and stops it.
        std::function<QFuture<void>(const QString& text, const QString& language)> playPassage;
        std::function<void()> stopPassage;
        // The saved take's stored analysis for its review.
        DetailPayloadReader readPayload;
        // The window uses the focus layout: compact bottom actions.
        std::function<bool()> focusLayout;
    };
    LiveScriptTake(Config config, Env env, QWidget* parent = nullptr);
    ~LiveScriptTake() override;

    LiveTakeController& controller() const { return *controller_; }
    // New inputs: settings and script reach the controller only before a take (ready or failed).
    void setSettings(SettingsStore* settings);
    SettingsStore* settings() const { return config_.settings; }
    void setScript(std::optional<Script> script);
    // The reader of the take shown now, or null.
    ScriptReaderBody* reader() const { return reader_; }
    bool passagePlaying() const { return playing_; }

  protected:
    void changeEvent(QEvent* e) override;

  private:
    struct Shape {
        bool gate = false;
        LiveTakeStage stage = LiveTakeStage::ready;
        bool review = false;
        int generation = 0;
        bool micNoData = false;
        std::optional<QString> error;
        bool starting = false;
        bool canRetry = false;
        bool busy = false;
        bool autoStop = false;
        bool ready = false;
        FirstLaunchStatus status;
        bool playing = false;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeNow() const;
    void follow();
    void rebuild(const Shape& shape);
    void updateLive();
    void report();
    void startGated();
    void hearPassage();
    QWidget* buildMain(const Shape& shape);
    QWidget* buildControls(const Shape& shape);
    QWidget* buildReadyControls(const Shape& shape);
    QWidget* setupStatusLine(const FirstLaunchStatus& status);
    QString targetLanguage() const;

    Config config_;
    Env env_;
    std::unique_ptr<LiveTakeController> controller_;
    // The example voice chip's view of the settings, made with the store it reads.
    std::unique_ptr<ExampleVoiceSettings> voiceSettings_;
    SettingsStore* voiceSettingsOf_ = nullptr;
    Subscription controllerSub_, statusSub_, warmupSub_, autoStopSub_;
    std::optional<Shape> shape_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QPointer<ScriptReaderBody> reader_;
    QPointer<TvText> freeText_;
    bool lastReportedRecording_ = false, lastReportedReviewing_ = false;
    bool playing_ = false;
    int passageRun_ = 0;
    bool followQueued_ = false;
};

// The onboarding's first take: the first-take passage of the practice language as the script
// "onboarding-first-take", the overlay reading only, no auto-stop toggle, no pause button, no
// passage audio and the compact word coach; continue moves the onboarding on.
LiveScriptTake::Config onboardingFirstTakeConfig(const AppLocalizations& texts, SettingsStore* settings,
                                                 const QString& practiceLanguage,
                                                 std::function<void()> onContinue);

// A take on the host's channels: the production microphone, the engine's stream sessions and
// the account's capture writer and refiner.
LiveScriptTake* makeAppLiveScriptTake(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                                      LiveScriptTake::Config config, QWidget* parent);

// The App's first take on the host's channels: the production microphone, the engine's
// stream sessions and the account's capture writer and refiner.
QWidget* makeAppFirstTake(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                          SettingsStore* settings, const QString& practiceLanguage,
                          std::function<void()> onContinue, QWidget* parent);

}  // namespace tarvello::app
