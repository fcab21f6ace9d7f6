#pragma once

// The capture screen's state apart from its views: the stage derived from the count-in
// and the live take controller, the count-in, the keyboard actions, the 45 s analysis
// ceiling, the banners, the navigation suppression, the completion that stores, reports
// and routes a finished take, and dropped or uploaded WAV files.

#include "engine/db/db_row_types.hpp"
#include "screens/capture/logic/live_take_controller.hpp"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class ErrorLibrary;

enum class CaptureScreenMode { freeSpeech, script };
enum class CaptureStage { ready, countIn, recording, paused, analyzing };
QString captureStageName(CaptureStage stage);

// The three-step countdown before a take; it starts and stops nothing itself.
class CountIn {
  public:
    CountIn(Clock& clock, std::int64_t stepMs, std::function<void()> onComplete);
    int remaining() const { return remaining_; }
    // "Recording starts in 3s · Esc to cancel"
    QString bottomLine(const QString& cancelHint = QStringLiteral("Esc")) const;

  private:
    int remaining_ = 3;
    Subscription timer_;
    std::function<void()> onComplete_;
};

// What the completion reports once per stored take.
struct CaptureCompletionReport {
    std::optional<std::int64_t> captureId;
    QDateTime startedAt;
    LauncherWorkspace workspace;
    double secondsInCapture = 0;  // fractional
    int wholeSeconds = 0;
    int spokenMs = 0;
    int words = 0;
    int itemsPassed = 0;  // the score is 70 or more
    int itemsScored = 0;
    std::optional<int> averageScore;
};

// One take as a practice session of kind "capture": completed with its one attempt, or
// abandoned with none.
struct CaptureExerciseRecord {
    QDateTime startedAt;
    ExerciseSessionStatus status = ExerciseSessionStatus::completed;
    LauncherWorkspace workspace;
    std::optional<int> score;
    std::optional<int> wordCount;
    std::optional<std::int64_t> sourceCaptureId;
};

// Writes the record through a library `open` hands out (closed afterwards, also on failure);
// fire and forget, a failure leaves no row behind and nothing else changes.
void recordCaptureExercise(std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> open,
                           const CaptureExerciseRecord& record);

// The capture screen's store: a take through the capture writer, which must outlive it.
std::function<QFuture<std::optional<Capture>>(const QList<QByteArray>&, const PersistedCaptureContext&,
                                              std::int64_t, const StitchedResult&, const QDateTime&,
                                              const QString&)>
capturePersistWith(const CaptureWriter& writer);

CaptureCompletionReport completionReportFor(const StitchedResult& result, std::int64_t durationMs);

// The peers of the capture screen's completion and uploads.
struct CaptureServices {
    Clock* clock = &Clock::system();
    CaptureLog* log = &CaptureLog::instance();
    SettingsStore* settings = nullptr;
    // Stores a take; none when there is nothing to store.
    std::function<QFuture<std::optional<Capture>>(
        const QList<QByteArray>& chunks, const PersistedCaptureContext& context, std::int64_t durationMs,
        const StitchedResult& result, const QDateTime& startedAt, const QString& title)>
        persist;
    // The title of a take without a script; none: "Free speech".
    std::function<QFuture<QString>(const QString& languageCode, const QString& transcript, double seconds)>
        summarise;
    std::function<void(const CaptureCompletionReport&)> reportCompletion;
    // A stored take's completed session, or an abandoned one for a take given up or left.
    std::function<void(const CaptureExerciseRecord&)> recordExercise;
    // Starts the background re-analysis of a stored take; it waits while `deferWhile` holds
    // (the learner is busy with the next take).
    std::function<void(const Capture&, std::optional<int> denoiseLevel, std::function<bool()> deferWhile)>
        refine;
    // Opens the take detail of a stored take (not awaited).
    std::function<void(const Capture&)> openTakeDetail;
    // A diagnostic take: opens the diagnostic result when it can be built; false otherwise.
    std::function<QFuture<bool>(const QString& languageCode, const StitchedResult& result)> openDiagnostic;
    // The paused take's preview WAV (written from its chunks; its path) and its removal.
    std::function<QFuture<QString>(const QList<QByteArray>& chunks)> writePreviewWav;
    std::function<void(const QString& path)> deletePreviewWav;
    // Whether the engine has warmed (the count-in then opens the take's session quietly);
    // none: the process's warm-up state.
    std::function<bool()> engineReady;
    // The warm-up gate a take waits behind while the engine is cold: true once it may record,
    // false when the learner backed out. None: the take counts in at once.
    std::function<QFuture<bool>()> awaitWarmup;
    // The whole-file analysis of an uploaded WAV.
    std::function<QFuture<AnalyzeResponse>(const QString& wavPath, const AnalyzeOptions& options)> analyze;
};

// Gives the services the refiner's background re-analysis; the refiner must outlive them.
void useRefinerOf(const CaptureRefiner& refiner,
                  std::function<QFuture<AnalyzeResponse>(const QString&, const AnalyzeOptions&)> analyze,
                  CaptureServices& services);

// Gives the services the writer's preview files; the writer must outlive them.
void usePreviewsOf(const CaptureWriter& writer, CaptureServices& services);

class CaptureSession : public QObject {
  public:
    static constexpr std::int64_t kAnalysisTickMs = 60;
    static constexpr int kCeilingSeconds = 45;
    using ControllerFactory = std::function<std::unique_ptr<LiveTakeController>(
        LiveTakeController::FinishHook finish, LiveTakeController::EngineFailure onEngineFailure)>;

    struct DroppedItem {
        QString path;
        QString name;
    };

    CaptureSession(CaptureScreenMode mode, std::optional<Script> script, CaptureServices services,
                   ControllerFactory makeController);
    ~CaptureSession() override;

    // Stage changes and keyboard actions.
    void beginCountIn();
    void completeCountIn();
    void cancelCountIn();
    QFuture<void> startTake();
    QFuture<void> pauseRecording();
    QFuture<void> resumeRecording();
    QFuture<void> stopAndAnalyze();
    void stopAndAnalyzeIfRecording();
    // Another screen is about to cover this one (a drill of the caught errors, any page pushed
    // over it): a count-in is cancelled, and a take that records is stopped and stored, staying
    // here instead of opening its review, so that nothing records under the other screen.
    void stopForCoveringScreen();
    void backToReady();
    void cancelAnalyzing();
    void retakeShortcut();
    QFuture<void> abandonTake();
    void takeShortcut();    // Enter
    void toggleSpace();     // ⌘R
    void escapeShortcut();  // Escape
    void retryFinish();

    // Dropped and uploaded WAV files.
    QFuture<void> handleWavDropped(const QList<DroppedItem>& items);
    QFuture<void> loadWavAsSource(const QString& path, const QString& displayName);
    void clearDroppedWav();

    // The finish hook the controller calls.
    QFuture<std::optional<Capture>> finishTake(const FinishedTake& take);
    void dispose();

    [[nodiscard]] Subscription listen(std::function<void()> listener);
    CaptureStage stage() const;
    bool canRecord() const;
    bool isStopping() const;
    // A record press waits behind the warm-up gate.
    bool awaitingWarmup() const { return awaitingWarmup_; }
    LiveTakeController* controller() const { return controller_.get(); }
    const CountIn* countIn() const { return countIn_.get(); }
    const std::optional<QString>& errorText() const { return errorText_; }
    const std::optional<QString>& engineBannerText() const { return engineBannerText_; }
    // The microphone's warning in the catalogue's language, while one stands.
    std::optional<QString> micBannerText(const AppLocalizations& texts) const;
    bool navigationSuppressed() const { return navSuppressed_.value(); }
    Notifier<bool>& navigationSuppression() { return navSuppressed_; }
    std::int64_t analysisElapsedMs() const { return analysisElapsedMs_; }
    const std::optional<StitchedResult>& uploadResult() const { return uploadResult_; }
    StitchedResult stitched() const;
    const std::optional<QString>& droppedWavName() const { return droppedWavName_; }
    const std::optional<QString>& dropError() const { return dropError_; }
    const std::optional<Capture>& savedCapture() const { return savedCapture_; }
    const std::optional<QString>& previewWavPath() const { return previewWavPath_; }

    static QString bannerForEngineError(const LiveTakeCopy& copy, const QString& error);

  private:
    // The take's texts in the interface language; English before the controller exists.
    const LiveTakeCopy& copy() const;
    QFuture<void> analyzeUploadedWav(const QString& path, QByteArray pcm, std::int64_t durationMs);
    QFuture<void> persistAndRoute(QList<QByteArray> chunks, std::int64_t durationMs, int epoch,
                                  StitchedResult result, QDateTime startedAt,
                                  std::optional<FinishedTake> finished, bool refineAfterPersist);
    bool canCompletePersist(int epoch) const;
    bool canStore(int epoch) const;
    void startAnalysisTimer(int epoch, bool upload);
    void syncNavigation();
    void beginCountInImmediate();
    void recordAbandonedTake();
    void changed();
    bool scriptMode() const { return mode_ == CaptureScreenMode::script; }
    bool isDiagnosticScript() const;

    CaptureScreenMode mode_;
    std::optional<Script> script_;
    CaptureServices services_;
    Clock& clock_;
    CaptureLog& log_;
    std::unique_ptr<LiveTakeController> controller_;
    mutable LiveTakeCopy publishedCopy_;  // what `copy` answers before there is a controller
    Subscription controllerListening_;
    std::unique_ptr<CountIn> countIn_;
    Subscription analysisTimer_;
    std::int64_t analysisElapsedMs_ = 0;
    std::optional<QString> errorText_;
    std::optional<QString> engineBannerText_;
    std::optional<StitchedResult> uploadResult_;
    QList<QByteArray> uploadPcm_;
    std::optional<int> uploadEpoch_;
    int wavLoads_ = 0;  // dropped or uploaded files so far: only the latest one's reading counts
    // A take whose analysis outlived the ceiling: it is still stored, never routed.
    std::optional<int> detachedEpoch_;
    std::optional<Capture> savedCapture_;
    std::optional<int> savedCaptureEpoch_;
    bool completionReported_ = false;
    std::optional<QString> previewWavPath_;
    void deletePreview();
    std::optional<QString> droppedWavName_, dropError_;
    Notifier<bool> navSuppressed_{false};
    std::shared_ptr<void> navToken_;
    Notifier<int> changes_{0};
    bool disposed_ = false;
    bool awaitingWarmup_ = false;
    bool stayAfterStore_ = false;  // the stopped take is stored without opening its review
};

}  // namespace tarvello::app
