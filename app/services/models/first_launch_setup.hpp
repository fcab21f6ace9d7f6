#pragma once

// Brings the two recognition models (phoneme and speech) onto the machine and the engine to
// readiness, on every launch: present models are only warmed; otherwise the default
// composition is downloaded, each recogniser is warmed as soon as its model arrives, then
// the whole engine. One status notifier tells the start-up gates where it stands.

#include <QFuture>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "services/models/runtime_speech_models.hpp"
#include "state/engine_state.hpp"
#include "state/setup_history.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

enum class FirstLaunchPhase { idle, downloading, warming, ready, failed, offline };
QString firstLaunchPhaseName(FirstLaunchPhase phase);

struct ModelDownloadProgress {
    RuntimeModelKind kind = RuntimeModelKind::phoneme;
    std::optional<double> fraction;
    bool downloaded = false;
    bool ready = false;
    bool warming = false;
    bool starting = false;
    bool failed = false;
    qint64 totalBytes = 0;
    qint64 receivedBytes = 0;
    std::optional<WarmupModelStage> stage;
    bool operator==(const ModelDownloadProgress&) const = default;
};

struct FirstLaunchStatus {
    FirstLaunchPhase phase = FirstLaunchPhase::idle;
    std::optional<double> fraction;
    std::optional<RuntimeModelKind> kind;
    qint64 bytesReceived = 0;
    qint64 bytesTotal = 0;
    bool modelsPresent = false;
    std::exception_ptr error;
    QList<ModelDownloadProgress> models;

    static FirstLaunchStatus idle() { return {}; }
    static FirstLaunchStatus readyStatus() {
        FirstLaunchStatus s;
        s.phase = FirstLaunchPhase::ready;
        s.modelsPresent = true;
        return s;
    }
    // "FirstLaunchStatus(<phase>, fraction: <f>, kind: <kind or null>)"
    QString toString() const;
    // The error's message, "" without one.
    QString errorText() const;
    bool operator==(const FirstLaunchStatus&) const = default;
};

// A failure of the bring-up, with whether both models were on disk by then.
class BringUpFailure : public std::runtime_error {
  public:
    BringUpFailure(std::exception_ptr error, bool modelsPresent);
    std::exception_ptr error() const { return error_; }
    bool modelsPresent() const { return modelsPresent_; }

  private:
    std::exception_ptr error_;
    bool modelsPresent_;
};

// The text of any error the set-up meets.
QString errorTextOf(std::exception_ptr error);
// Offline means a download could not reach its servers; a warm-up failure (however it
// reads) and a cancelled download never are.
bool isOfflineDownloadFailure(std::exception_ptr error);
// A download whose server answered and whose connection broke before the file was whole:
// not offline, and Retry continues it from the bytes that arrived.
bool isInterruptedDownloadFailure(std::exception_ptr error);

class FirstLaunchSetup {
  public:
    // The collaborators; FirstLaunchSetup::defaultCollaborators() gives the real ones.
    struct Collaborators {
        std::function<bool()> hasAllModels;
        std::function<QFuture<void>()> warmupAtBoot;
        // After a failed warm-up of models on disk: deletes the active files whose digest does
        // not match and answers their paths (none: the files are sound).
        std::function<QFuture<QStringList>()> discardDamagedModels;
        std::function<RuntimeSpeechModelDownloadController&()> controller;
        std::function<FirstLaunchStatus()> sampleProgress;
        std::function<bool(std::exception_ptr)> isOffline = isOfflineDownloadFailure;
        std::function<QFuture<void>(RuntimeModelKind)> downloadOne;
        std::function<QFuture<void>(const QString& target)> warmupDaemon;
        std::function<bool()> activeIsDefault;
        std::function<QFuture<void>()> resetSelectionToDefault;
        Notifier<QMap<QString, WarmupModelStage>>* warmupStages = nullptr;
        std::function<void()> loadHistory;
        std::function<void()> markHistoryCompleted;
        std::function<void(const QString& event, const CaptureLogData& data)> log;
    };

    explicit FirstLaunchSetup(Collaborators collaborators);
    ~FirstLaunchSetup();
    FirstLaunchSetup(const FirstLaunchSetup&) = delete;
    FirstLaunchSetup& operator=(const FirstLaunchSetup&) = delete;

    // Built on first use from the default collaborators.
    static FirstLaunchSetup& instance();
    static void setInstance(std::unique_ptr<FirstLaunchSetup> setup);
    // The real collaborators, over the transport cache, the download controller, the
    // engine state and the capture log; `history` may be none.
    static Collaborators defaultCollaborators(SetupHistory* history);

    // Called after a reset to the default composition with (phoneme precision, variant).
    static std::function<QFuture<void>(const QString&, const QString&)>& persistComposition();

    Notifier<FirstLaunchStatus> status{FirstLaunchStatus::idle()};

    // Never fails: the outcome is in `status`.
    QFuture<void> start();
    QFuture<void> retry();
    bool isRunning() const { return running_.has_value(); }

    // The active composition uses the platform's default precision and variant.
    static bool defaultCompositionIsActive();
    // The kinds whose active artefacts the last presence check found ready.
    static QSet<RuntimeModelKind>& readyKinds();

    // The real presence check, per-kind download and progress sample over a controller.
    static bool hasAllModelsWith(RuntimeSpeechModelDownloadController& controller);
    static QFuture<void> downloadOneWith(RuntimeSpeechModelDownloadController& controller,
                                         RuntimeModelKind kind);
    static FirstLaunchStatus sampleProgressWith(RuntimeSpeechModelDownloadController& controller);
    static QFuture<QStringList> discardDamagedModelsWith(RuntimeSpeechModelDownloadController& controller);
    // The artefacts of the platform's default composition, phoneme first.
    static QList<RuntimeModelArtifact> defaultCompositionArtifacts();

  private:
    struct Pipeline;
    QFuture<void> run();
    QFuture<void> warmPresentComposition(qint64 startedMs);
    // Models missing or discarded: the default composition when another is active, then the
    // downloads and warm-ups.
    QFuture<void> bringUpMissing(qint64 startedMs);
    // A warm-up of present models failed: damaged files are fetched again, else `error` is
    // the run's failure.
    void afterWarmFailure(std::exception_ptr error, qint64 startedMs, Completer<void> done);
    QFuture<void> runOverlappedPipeline(qint64 startedMs);
    void emitFailure(std::exception_ptr error);
    void reportReady(std::optional<qint64> downloadMs, bool fresh, qint64 totalMs, qint64 warmupMs);
    void log(const QString& event, const CaptureLogData& data = {});

    Collaborators c_;
    std::optional<SharedOutcome<void>> running_;
    // Since when the set-up and its first download have been under way, over retries.
    std::optional<qint64> setupStartedMs_;
    std::optional<qint64> downloadStartedMs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
