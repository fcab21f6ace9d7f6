#pragma once

// The live analysis of one take: frames go through the chunker, every chunk becomes an
// "analyze" request on the engine stream with a limit on the requests in flight, and the
// answers settle strictly in chunk order into one growing result that is published after
// every settled answer.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/prosody/records/live_result.hpp"
#include "data/prosody/scripts/script.hpp"
#include "engine/live/chunker.hpp"
#include "engine/live/event_stream.hpp"
#include "engine/live/language_mismatch.hpp"
#include "engine/live/live_metrics.hpp"
#include "engine/records/stream_records.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

class CaptureLog;
class SidecarStreamSession;

enum class ChunkOutcome { stitched, error, dropped, skipped };
QString chunkOutcomeName(ChunkOutcome outcome);  // "stitched", ...
QString toString(ChunkOutcome outcome);          // "ChunkOutcome.stitched", ...

struct StreamTargetWindow {
    QString text;                // the window's script words joined by single spaces
    QStringList pronunciations;  // one per window word, or empty
    int start = 0;
    int end = 0;  // exclusive
    bool operator==(const StreamTargetWindow&) const = default;
};

struct ChunkDispatch {
    QString id;
    int audioMs = 0;
    int sequence = 0;
    bool isFinal = false;
    int pending = 0;
    bool skippedBeforeDispatch = false;
    std::optional<int> targetStart;
    std::optional<int> targetEnd;
    std::optional<int> targetWords;
    bool operator==(const ChunkDispatch&) const = default;
};

struct ChunkTiming {
    QString id;
    int audioMs = 0;
    std::int64_t latencyMs = 0;
    ChunkOutcome outcome = ChunkOutcome::stitched;
    bool operator==(const ChunkTiming&) const = default;
};

// Sends one request and completes with the answer for its chunk id.
using ChunkAnalyzer = std::function<QFuture<StreamResponse>(const StreamRequest&)>;
ChunkAnalyzer analyzerOf(std::shared_ptr<SidecarStreamSession> sidecar);

// How chunk answers merge into the take's result; tests put their own in.
struct LiveStitcher {
    std::function<StitchedResult(StitchedResult, const StreamResponse&, int audioMs,
                                 const QString& languageCode, bool scriptMode)>
        stitchChunk;
    std::function<StitchedResult(const StitchedResult&, const StreamResponse&, int audioMs,
                                 const QString& languageCode, int cursorOffset, int startWord)>
        stitchScriptChunk;
    // The reader's position in the script judged from the words heard so far (by default
    // the rolling alignment's cursor).
    std::function<int(const QStringList& recognized, const QStringList& scriptWords)> rollingCursor;

    // Free-speech seams and script-position stitching.
    static LiveStitcher standard();
};

struct StreamSessionConfig {
    ChunkAnalyzer sidecar;
    std::shared_ptr<StreamingChunker> chunker;
    int maxInFlight = 8;
    QString languageCode;
    int denoiseLevel = 0;
    bool scriptMode = false;
    bool dropWhenBacklogged = false;
    bool deferLatestWhenBacklogged = false;
    std::optional<std::int64_t> staleAfterMs;
    std::function<std::optional<StreamTargetWindow>(const StitchedResult&)> targetWindowFor;
    std::function<void(const ChunkDispatch&)> onDispatch;
    std::function<void(const ChunkTiming&)> onTiming;
    QString expectedAsrLanguage;
    std::optional<StitchedResult> seedStitched;
    int seedScriptCursor = 0;
    bool seedScriptTrackingLost = false;
    LiveStitcher stitcher = LiveStitcher::standard();
    std::function<std::int64_t()> residentMemory = currentResidentMemoryBytes;
};

class StreamSession {
  public:
    StreamSession(StreamSessionConfig config, Clock& clock, CaptureLog& log);
    ~StreamSession();
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    // One 960-byte frame; ignored once stopped. Throws ArgumentError for another size.
    void feedFrame(const QByteArray& frame);

    EventStream<StitchedResult>& results() { return results_; }
    EventStream<QString>& audioDrops() { return audioDrops_; }
    EventStream<LanguageMismatchVerdict>& languageMismatch() { return languageMismatch_; }

    // Flushes the last chunk and waits for the outstanding answers (at most `abandonAfterMs`
    // when given); completes with the final result, its metrics snapshot attached.
    QFuture<StitchedResult> stop(std::optional<std::int64_t> abandonAfterMs = std::nullopt);
    // Ends the event streams; nothing is sent from then on.
    QFuture<void> close();

    const StitchedResult& stitched() const { return stitched_; }
    const LiveAnalysisMetrics& metrics() const { return metrics_; }
    const QString& idPrefix() const { return prefix_; }
    int scriptCursor() const { return cursor_; }
    double scriptConfidence() const { return confidence_; }
    bool scriptTrackingLost() const { return trackingLost_; }
    int inFlightCount() const { return static_cast<int>(inFlight_.size()); }
    int queuedCount() const { return static_cast<int>(queue_.size()); }
    bool hasDeferred() const { return deferred_.has_value(); }
    bool isStopped() const { return stopped_; }

  private:
    struct Pending;
    struct Settled {
        std::optional<StreamResponse> answer;
        int audioMs = 0;
    };
    struct Deferred {
        AudioChunk chunk;
        int sequence = 0;
        int audioOffsetMs = 0;
    };
    struct Window {
        int start = 0;
        int scoredStart = 0;
    };

    void handleChunkerResult(const ChunkerResult& result);
    void dispatchChunk(const AudioChunk& chunk);
    void queueChunk(const AudioChunk& chunk);
    void deferLatestBackloggedChunk(const AudioChunk& chunk);
    void dispatchChunkNow(const AudioChunk& chunk, std::optional<int> sequence = std::nullopt,
                          std::optional<int> audioOffsetMs = std::nullopt);
    void onResponse(const std::shared_ptr<Pending>& pending, const StreamResponse& response);
    void onResponseError(const std::shared_ptr<Pending>& pending);
    void dispatchWaitingChunks();
    void dispatchQueuedChunks();
    void dispatchDeferredLatestChunk();
    void expireStalePendingChunks();
    void recordSkippedAudio(int ms);
    void recordDispatch(const ChunkDispatch& dispatch);
    void recordTiming(const ChunkTiming& timing);
    void settle(int sequence, std::optional<StreamResponse> answer, int audioMs);
    void drainSettledChunks();
    void updateScriptCursor(const StreamResponse& answer, int audioMs);
    bool shouldDetectLanguage(const AudioChunk& chunk, bool isNewAudio);
    void ingestDetectedLanguage(const StreamResponse& answer);
    void post(const QString& notice);
    void removeInFlight(const std::shared_ptr<Pending>& pending);
    int nextAudioOffset();
    void abandonFlush();
    void continueStop();
    void finishStop();

    StreamSessionConfig config_;
    Clock& clock_;
    CaptureLog& log_;
    std::unique_ptr<QObject> context_;  // continuations end with the session
    LiveAnalysisMetrics metrics_;
    EventStream<StitchedResult> results_;
    EventStream<QString> audioDrops_;
    EventStream<LanguageMismatchVerdict> languageMismatch_;
    std::optional<LanguageMismatchDetector> detector_;
    std::int64_t detectedAudioMs_ = 0;
    std::optional<std::int64_t> lastDetectAskMs_;

    std::vector<std::shared_ptr<Pending>> pendingList_;  // dispatch order, stale ones removed
    std::vector<std::shared_ptr<Pending>> inFlight_;     // awaiting an answer or failure
    bool engineAnswered_ = false;
    std::map<int, Settled> settled_;
    std::optional<Deferred> deferred_;
    std::vector<Deferred> queue_;
    StitchedResult stitched_;
    int cursor_ = 0;
    double confidence_ = 0.0;
    int lowConfidenceStreak_ = 0;
    bool trackingLost_ = false;
    std::map<QString, Window> windows_;
    QString prefix_;
    int nextSequence_ = 0;
    int nextToSettle_ = 0;
    std::optional<int> nextAudioOffsetMs_;
    bool stopped_ = false;

    struct StopState;
    std::shared_ptr<StopState> stop_;
};

// The script words the learner is expected to read next: 6 before the cursor to 10 after
// it. Without a cursor it is judged from the recognised words.
std::optional<StreamTargetWindow> scriptTargetWindow(
    std::optional<int> cursor, const QStringList& recognizedWords, const QStringList& pronunciationWords,
    const QStringList& scriptWords,
    const std::function<int(const QStringList&, const QStringList&)>& rollingCursor =
        LiveStitcher::standard().rollingCursor);

struct TakeStreamOptions {
    QString targetAsrCode;
    std::optional<StitchedResult> seedStitched;
    int seedScriptCursor = 0;
    bool seedScriptTrackingLost = false;
};

// The session of one take with the policy of free speech (8 in flight, queue) or script
// mode (1 in flight, keep only the newest backlogged chunk, 5 s stale limit) and the
// diagnostic log of every dispatch and outcome.
std::unique_ptr<StreamSession> buildTakeStreamSession(int denoiseLevel,
                                                      std::function<std::int64_t()> elapsedMs,
                                                      const QString& languageCode,
                                                      const std::optional<Script>& script,
                                                      ChunkAnalyzer sidecar, const TakeStreamOptions& options,
                                                      Clock& clock, CaptureLog& log);

}  // namespace tarvello::app
