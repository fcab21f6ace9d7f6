#pragma once

// One spoken sentence (or word, syllable, phrase) of a practice screen: the recorder core
// writes the take ("sentence-practice", files "sentence-<µs>.wav"), a text of more than one
// reading unit is followed live by an engine stream session that only drives the live word
// cursor, and the closed take is analysed as a whole once per alternative target text, the
// best analysis being the result. Everything runs on the UI thread.

#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/live/event_stream.hpp"
#include "engine/live/stream_session.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "services/word_recording/engine_recorder_core.hpp"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {

class AudioStage;

// What the take controllers drive; the screens' recorder is an EngineSentenceRecorder.
class SentenceTakeRecorder {
  public:
    virtual ~SentenceTakeRecorder() = default;
    // Trimmed, empty ones dropped; in force from the next start.
    virtual void setAnalysisTargets(const QStringList& targets) = 0;
    virtual const QStringList& analysisTargets() const = 0;
    virtual QFuture<void> prewarm() = 0;
    // Completes once the microphone runs; fails when it cannot be opened.
    virtual QFuture<void> start(const QString& text) = 0;
    virtual QFuture<SentenceAttemptAnalysis> stop() = 0;
    virtual QFuture<void> cancel() = 0;
    // Levels in 0..1, one every 80 ms while listened to.
    virtual LevelStream amplitude() = 0;
    // How many words of the text the learner has reached.
    virtual EventStream<int>& liveWordCursor() = 0;
};

// The texts as the recorder keeps them: each trimmed, empty ones dropped, order kept.
QStringList cleanedAnalysisTargets(const QStringList& targets);

// How far what was heard lies from what was expected: the edit distance between the
// words' expected and heard IPA tokens (stress and length marks removed); 2^30 when
// either side has no token.
inline constexpr int kNoIpaDistance = 1 << 30;
int sentenceAnalysisDistance(const SentenceAttemptAnalysis& analysis);

// The smallest distance wins; on equal distance the higher overall score of the plain
// sentence scorer (unscored counts -1); a full tie keeps the earlier. Empty: an empty analysis.
SentenceAttemptAnalysis bestSentenceAnalysis(const std::vector<SentenceAttemptAnalysis>& analyses);

// The analysis with the display text's words at the same positions (a word beyond them
// keeps its own); the heard stress position and the recognised word are not carried over.
SentenceAttemptAnalysis withDisplayWords(const SentenceAttemptAnalysis& analysis, const QString& displayText);

struct SentenceRecorderEnvironment {
    channels::BinaryMessenger* host = nullptr;                  // the host's channels (microphone and engine)
    std::function<std::unique_ptr<AudioRecorder>()> recorders;  // the platform recorder when none
    std::function<QFuture<QString>()> takeDirectory;            // "quindle/sentence-practice" when none
    // One whole-take request; a fresh SidecarClient on `host` for each when none.
    std::function<QFuture<AnalyzeResponse>(const QString& wavPath, const AnalyzeOptions& options)> analyze;
    // Opens the engine stream session on the acquired transport and gives its chunk
    // analyser; the recorder's SidecarClient when none.
    std::function<QFuture<ChunkAnalyzer>(const std::shared_ptr<StreamTransport>& transport)> openLive;
    TransportCache* transports = nullptr;                        // the process's cache when none
    AudioStage* stage = nullptr;                                 // the process's stage when none
    std::function<QFuture<bool>(const QString&)> hasAudibleWav;  // the core's when none
    std::function<QFuture<RecordingQuality>(const QString&)> readRecordingQuality;  // the core's when none
    // The eSpeak voice of a language; the language registry's when none.
    std::function<std::optional<QString>(const QString& languageCode)> espeakVoice;
    Clock* clock = nullptr;
    CaptureLog* log = nullptr;
    std::function<std::int64_t()> nowUs;
};

class EngineSentenceRecorder final : public SentenceTakeRecorder {
  public:
    EngineSentenceRecorder(QString languageCode, std::optional<QString> micDeviceId,
                           std::optional<QString> micDeviceLabel,
                           SentenceRecorderEnvironment environment = {});
    ~EngineSentenceRecorder() override;
    EngineSentenceRecorder(const EngineSentenceRecorder&) = delete;
    EngineSentenceRecorder& operator=(const EngineSentenceRecorder&) = delete;

    void setAnalysisTargets(const QStringList& targets) override;
    const QStringList& analysisTargets() const override { return analysisTargets_; }
    QFuture<void> prewarm() override { return core_->prewarm(); }
    QFuture<void> start(const QString& text) override;
    // A recorder state failure ("No active recording to stop.") arrives as a SidecarException.
    QFuture<SentenceAttemptAnalysis> stop() override;
    QFuture<void> cancel() override;
    LevelStream amplitude() override { return core_->amplitude(); }
    EventStream<int>& liveWordCursor() override { return cursor_; }

    const QString& languageCode() const { return languageCode_; }
    EngineRecorderCore& core() { return *core_; }
    // The running take's live session is open; its opening failed.
    bool liveSessionOpen() const;
    bool liveUnavailable() const;
    const QStringList& activeTargets() const { return activeTargets_; }
    // Frames handed to live sessions since the recorder was made.
    std::int64_t fedFrames() const { return fedFrames_; }

    // The folder "quindle/sentence-practice" of the application's data folder.
    static QFuture<QString> defaultTakeDirectory();

  private:
    struct LiveHold;  // one acquired reference to the shared transport
    // The live following of one take: its PCM feed, session, transport reference and clock.
    struct LiveTake {
        Subscription pcm, results;
        std::shared_ptr<StreamSession> session;
        std::shared_ptr<LiveHold> hold;
        QByteArray frameBuffer;  // PCM not yet cut into 960-byte frames
        QByteArray pending;      // PCM that came before the session was open
        std::int64_t startedMs = 0;
        std::optional<std::int64_t> stoppedMs;
        int words = 0;
        bool unavailable = false;  // the opening failed: further PCM is ignored
        bool closed = false;
    };

    void openLive(const std::shared_ptr<LiveTake>& take, const QString& text, int g);
    void liveFailed(const std::shared_ptr<LiveTake>& take, int g, const QString& error);
    // Buffered while the session opens, else cut into 960-byte frames for the session.
    void onPcm(LiveTake& take, const QByteArray& chunk);
    void feed(LiveTake& take, const QByteArray& chunk);
    QFuture<void> closeLive(const std::shared_ptr<LiveTake>& take, bool flush, int g);
    QFuture<SentenceAttemptAnalysis> analyzeStopped(const EngineRecorderStop& stop,
                                                    const std::shared_ptr<LiveTake>& take);
    QFuture<SentenceAttemptAnalysis> analyzeClosedTake(const QString& path, const QString& text, int g,
                                                       const std::shared_ptr<LiveTake>& take);
    void analyzeTargets(const QString& path, const QString& text, RecordingQuality quality,
                        std::shared_ptr<std::vector<QString>> targets, std::size_t next,
                        std::shared_ptr<std::vector<SentenceAttemptAnalysis>> collected,
                        Completer<SentenceAttemptAnalysis> out);
    void release(const std::shared_ptr<LiveHold>& hold);

    QString languageCode_;
    std::optional<QString> micDeviceId_, micDeviceLabel_;
    SentenceRecorderEnvironment env_;
    Clock* clock_;
    CaptureLog* log_;
    TransportCacheRef transports_;
    AudioStage* stage_;
    std::unique_ptr<SidecarClient> client_;
    std::unique_ptr<EngineRecorderCore> core_;
    QStringList analysisTargets_;
    QStringList activeTargets_;
    EventStream<int> cursor_;
    std::shared_ptr<LiveTake> live_;                   // the latest take's; none for one reading unit
    std::vector<std::shared_ptr<LiveTake>> unclosed_;  // takes whose live state is still open
    int generation_ = 0;
    std::int64_t fedFrames_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QObject context_;
};

// The recorder every practice screen records with.
std::unique_ptr<EngineSentenceRecorder> createPhraseTakeSentenceRecorder(
    const QString& languageCode, const std::optional<QString>& micDeviceId,
    const std::optional<QString>& micDeviceLabel, SentenceRecorderEnvironment environment = {});

}  // namespace tarvello::app
