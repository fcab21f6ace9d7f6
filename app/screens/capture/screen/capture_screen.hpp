#pragma once

// The capture screen: the header of each stage, the engine and microphone banners, the
// stage body (ready, count-in, recording or script reader, analysing under its overlay),
// the bottom actions and footer while a take records, and the rail beside it. It draws the
// session's state and hands the learner's actions back to it.

#include "data/display_modes/display_modes.hpp"
#include "engine/live/language_mismatch.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "screens/capture/screen/capture_views.hpp"
#include "screens/capture/screen/drill_routing.hpp"
#include "screens/capture/screen/script_picker.hpp"
#include "shortcuts/app_shortcuts.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace channels {
class BinaryMessenger;
}

namespace tarvello::app {

class ActiveAccount;
class AppHealthNotifier;
class AppShortcutController;
class CaptureCompactInsightsButton;
class ContextSheet;
class CaptureRail;
class CollapsibleRightRail;
class DesktopHeader;
class EngineState;
class SettingsStore;

// A word of the paused take for the word coach: its data and the take's other words, read
// from the live result, with the take's languages and the transcript's notation.
struct LiveCoachedWord {
    WordCoachDataPtr data;
    QList<WordCoachDataPtr> reviewItems;
    QString learnerLanguage;  // base code of the native language, "en" without settings
    QString targetLocale;     // the practice language, "en-US" without settings
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
};

class CaptureScreen final : public QWidget {
  public:
    struct Config {
        CaptureScreenMode mode = CaptureScreenMode::freeSpeech;
        std::optional<Script> script;
        SettingsStore* settings = nullptr;
        EngineState* engine = nullptr;        // the process's one when null
        AppHealthNotifier* health = nullptr;  // the process's one when null
        Clock* clock = nullptr;               // the system clock when null; the session's clock
        std::function<void()> onPickScript;   // "Practice your script" in free speech
        std::function<void()> back;           // the back button in script mode
        // Picks a WAV to analyse (a file dialog by default); empty: cancelled.
        std::function<QString()> pickWav;
        // Drill content and the drill screen for the caught errors.
        DrillRouting drill;
        // The shell's window-wide shortcuts: the screen's keys are installed there while it
        // shows. None (a pushed screen): the screen holds its keys itself. Held weakly: the shell
        // deletes its controller before the screens below it when the window closes.
        QPointer<AppShortcutController> shortcuts;
        // Makes the microphone pill of the record row, shown in a compact window (narrower
        // than 600) with settings; none: no pill.
        std::function<QWidget*(QWidget* parent)> micPill;
        // A word tapped in the paused take's review; none: the review's words are not tappable.
        std::function<void(const LiveCoachedWord&)> openLiveWord;
    };
    CaptureScreen(Config config, std::unique_ptr<CaptureSession> session, QWidget* parent = nullptr);
    ~CaptureScreen() override;

    CaptureSession& session() const { return *session_; }
    CaptureStage stage() const { return session_->stage(); }
    DesktopHeader* header() const { return header_; }
    QString eyebrowText() const;
    QString titleText() const;
    CaptureLayout layoutNow() const;
    bool hasRail() const;
    QWidget* body() const { return body_; }
    CaptureFooter* footer() const { return footer_; }
    QWidget* mismatchToast() const { return toast_; }
    // The drop overlay (shown while a file is dragged over the ready screen) and the badge of
    // the dropped file or its refusal.
    DropHoverOverlay* dropOverlay() const { return dropOverlay_; }
    DroppedWavBadge* droppedWavBadge() const { return dropBadge_; }
    // What "Practice your script" does (read when pressed).
    void setPickScript(std::function<void()> pick) { config_.onPickScript = std::move(pick); }
    const DrillRouting& drillRouting() const { return config_.drill; }
    // Drills the errors caught in the take so far, in the take's practice language.
    QFuture<void> drillCaughtErrors();
    // Rebuilds to the session's state now (it follows the session by itself).
    void refresh();
    // The screen lays itself out again for any width: the wide header and rail never hold a
    // narrowing window at their own width.
    QSize minimumSizeHint() const override { return {320, 320}; }

    // The screen's keys for the learner's scheme, in table order (unbound actions left out).
    ShortcutBindings shortcutBindings() const;
    // "Recording started" or "Recording stopped", after the toggle key.
    void toggleRecordShortcut();
    // Drops the paused take and starts a fresh one.
    void redoTake();
    // The word coach on a word of the paused take; nothing for a word the live result does not
    // have, or in any other stage.
    void openLiveWord(int wordIndex);
    // The word coach on a caught error's word; a take still recording is stopped and kept first.
    void openCaughtWord(const AccentMarker& marker);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    struct Shape {
        CaptureStage stage;
        bool starting;
        bool focus;
        bool railShown;
        int headerStackedBelow;
        std::optional<QString> error;
        bool canRetry;
        std::optional<QString> engineBanner, micBanner;
        bool warmupSlow;  // the engine still warms after 15 s of the take
        bool stopping;
        bool compactActions;
        bool inlineViewControls;  // 2200 wide or wider: a script take's view switches in place
        bool operator==(const Shape&) const = default;
    };
    Shape shapeNow() const;
    void rebuild(const Shape& shape);
    void updateLive();
    QWidget* buildHeader(const Shape& shape);
    QWidget* buildBody(const Shape& shape);
    QWidget* buildRecordingBody(bool paused);
    bool autoStopOnSilence() const;

    Config config_;
    std::unique_ptr<CaptureSession> session_;
    Subscription sessionSub_, healthSub_, countInTick_;
    std::optional<Shape> shape_;
    QWidget* center_;
    QVBoxLayout* centerLayout_;
    QWidget* rail_ = nullptr;
    DesktopHeader* header_ = nullptr;
    QWidget* banners_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* bottom_ = nullptr;
    CaptureFooter* footer_ = nullptr;
    QPointer<RecordingBody> recording_;
    QPointer<ScriptReaderBody> reader_;
    QPointer<CountInOverlay> countIn_;
    void showMismatch();
    void dismissMismatch();
    Notifier<double> silentLevel_{0.0};
    Subscription mismatchSub_;
    std::optional<LanguageMismatchVerdict> mismatch_;
    bool mismatchDismissed_ = false;
    QWidget* toast_ = nullptr;
    bool refreshQueued_ = false;
    // The rail's live numbers and the focus layout's insights button.
    void updateRail();
    void openInsights();
    QPointer<CaptureRail> railContent_;
    QPointer<CaptureCompactInsightsButton> insights_;
    QPointer<ContextSheet> insightsSheet_;  // open over the focus layout
    std::vector<Subscription> railSettingsSubs_;
    // Installs the keys where they belong (the shell's controller, or the screen's own).
    void installShortcuts();
    Subscription schemeSub_;
    std::vector<QObject*> ownShortcuts_;
    // The dropped-file views float over the content, outside the layout.
    void placeDropViews();
    void setDropHovering(bool hovering);
    DropHoverOverlay* dropOverlay_ = nullptr;
    DroppedWavBadge* dropBadge_ = nullptr;
};

// The record row's microphone pill over the shell's device listing: a tap or the route notice's
// "Change" opens the microphone sheet, whose settings row calls `openAudioSettings`; a vanished
// or newly connected microphone is told in a snack bar.
std::function<QWidget*(QWidget* parent)> captureMicPillFactory(SettingsStore& settings, MicDevicesEnv devices,
                                                               std::function<void()> openAudioSettings,
                                                               int pollIntervalMs = 5000);

// The capture screen of the App on the host's channels: the production microphone, the
// engine's stream sessions, the account's capture writer.
// "Practice your script" opens the script picker; a chosen text goes to `startScriptTake`.
// A stored take goes to `openTakeDetail` with the screen it was recorded on. Given a
// script, the screen reads that text instead, and its back button calls `back`. A caught
// error's word goes to `openCaughtWord` with the screen; none: caught errors are not tappable.
// A word tapped in a paused take's review goes to `openLiveWord` with the screen.
QWidget* makeAppCaptureScreen(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                              SettingsStore* settings, QWidget* parent,
                              std::function<void(const BundledScript&)> startScriptTake = {},
                              std::function<void(QWidget* screen, const Capture&)> openTakeDetail = {},
                              std::optional<Script> script = std::nullopt, std::function<void()> back = {},
                              std::function<void(QWidget* screen, const AccentMarker&)> openCaughtWord = {},
                              std::function<void(QWidget* screen, const LiveCoachedWord&)> openLiveWord = {});

}  // namespace tarvello::app
