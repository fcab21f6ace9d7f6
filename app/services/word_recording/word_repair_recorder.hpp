#pragma once

// One attempt at a single word (or a short carrier phrase holding it): recorded through
// the recorder core, analysed by the engine, and reduced to the target word: its heard
// and expected IPA, score, phoneme scores, aligned phonemes, stress finding and the
// recording quality. A silent take never reaches the engine.

#include "engine/client/sidecar_client.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/scoring/word_repair_scorer.hpp"
#include "services/word_recording/engine_recorder_core.hpp"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

using WordRepairAnalyze = std::function<QFuture<AnalyzeResponse>(
    const QString& audio, const QString& languageCode, const QString& targetText)>;

// The request of one word take: the language, the target text, and recognition skipped
// exactly when the target holds more than white space.
AnalyzeOptions wordRepairAnalyzeOptions(const QString& languageCode, const QString& targetText);
// Analyses with a client `makeClient` gives for each take (kept until its answer came).
WordRepairAnalyze wordRepairAnalyzeWith(std::function<std::shared_ptr<SidecarClient>()> makeClient);

struct WordRepairRecorderEnvironment {
    channels::BinaryMessenger* host = nullptr;        // the host's channels (microphone and engine)
    WordRepairAnalyze analyze;                        // a new SidecarClient on `host` per take when none
    std::function<QFuture<QString>()> takeDirectory;  // "quindle/word-repair" when none
    std::function<QFuture<bool>(const QString&)> hasAudibleWav;  // EngineRecorderCore's when none
    std::function<std::unique_ptr<AudioRecorder>()> recorders;   // the platform recorder when none
    Clock* clock = nullptr;
    CaptureLog* log = nullptr;
    std::function<std::int64_t()> nowUs;
};

class EngineWordRepairRecorder {
  public:
    EngineWordRepairRecorder(QString languageCode, std::optional<QString> deviceId,
                             std::optional<QString> deviceLabel,
                             WordRepairRecorderEnvironment environment = {});

    // An isolated prompt makes its text the target word; a carrier phrase keeps the
    // earlier one (its own text when there is none yet).
    QFuture<void> start(const WordRepairPrompt& prompt);
    // The take's analysis; a recorder state failure arrives as a SidecarException.
    QFuture<WordAttemptAnalysis> stop();
    QFuture<void> cancel() { return core_->cancel(); }
    QFuture<void> prewarm() { return core_->prewarm(); }
    QFuture<void> dispose() { return core_->dispose(); }
    LevelStream amplitude() { return core_->amplitude(); }

    const std::optional<QString>& targetWord() const { return targetWord_; }
    const QString& languageCode() const { return languageCode_; }
    EngineRecorderCore& core() { return *core_; }

    // The folder "quindle/word-repair" of the application's data folder.
    static QFuture<QString> defaultTakeDirectory();

  private:
    QFuture<WordAttemptAnalysis> analyzeStoppedTake(const EngineRecorderStop& stop);

    std::unique_ptr<EngineRecorderCore> core_;
    QString languageCode_;
    std::optional<QString> deviceId_, deviceLabel_;
    WordRepairAnalyze analyze_;
    std::function<QFuture<bool>(const QString&)> hasAudibleWav_;
    std::optional<QString> targetWord_;
    QObject context_;
};

// Whether an engine-backed recorder may be made in this process: always, in the App.
bool wordRepairEngineAvailable();

// The engine's answer for a take reduced to `targetWord`.
WordAttemptAnalysis wordAttemptAnalysisFromAnalyzeResponse(const QString& audioPath,
                                                           const QString& languageCode,
                                                           RecordingQuality quality,
                                                           const AnalyzeResponse& response,
                                                           const QString& targetWord);

// Lower-case Latin letters with a diacritic of the fold table replaced by their base
// letters ("é" → "e", "æ" → "ae"); every other code point stays, the sharp s included.
QString foldLatinDiacritics(const QString& text);

}  // namespace tarvello::app
