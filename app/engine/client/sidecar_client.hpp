#pragma once

// The one way App's features reach the engine for their own work: whole-file analyses
// (as one-shot requests on the shared transport), target phonemisation, denoise
// previews, and live sessions whose chunks wait with a stall limit and a deadline.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

#include "channels/binary_messenger.hpp"
#include "data/prosody/japanese/japanese_readings.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/client/stream_transport.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/records/analyze_response.hpp"
#include "state/engine_state.hpp"
#include "util/core/clock.hpp"
#include "util/core/host_channels.hpp"

namespace tarvello::app {

inline constexpr qint64 kChunkStallLimitMs = 90'000;
inline constexpr qint64 kChunkDeadlineMs = 300'000;

struct AnalyzeOptions {
    int denoiseLevel = 0;
    std::optional<double> highPassHz;
    QString languageCode = QStringLiteral("en-US");
    bool preferRecognized = false;
    bool skipAsr = false;
    std::optional<JapaneseAnalysisText> targetJapaneseAnalysis;
    std::optional<QString> targetScriptId;
    std::optional<QString> targetText;
};

// The per-take handle of a live analysis on a transport its caller holds.
class SidecarStreamSession {
  public:
    SidecarStreamSession(std::shared_ptr<StreamTransport> transport, EngineState& engineState, Clock& clock);

    // The reply for the request's chunk id; a stall without progress for 90 s or 300 s in
    // all fail it with a TimeoutException. Throws ArgumentError for an op other than "analyze".
    QFuture<StreamResponse> analyzeChunk(const StreamRequest& request);
    [[nodiscard]] Subscription listenResponses(ResponseListener listener) {
        return transport_->listenResponses(std::move(listener));
    }
    const std::shared_ptr<StreamTransport>& transport() const { return transport_; }

  private:
    std::shared_ptr<StreamTransport> transport_;
    EngineState* engineState_;
    Clock* clock_;
};

// Makes the Japanese analysis the engine is given for a target text.
using JapanesePreparer = std::function<QFuture<std::optional<JapaneseAnalysisText>>(
    const QString& text, const QString& languageCode, const std::optional<QString>& scriptId)>;

class SidecarClient {
  public:
    SidecarClient(channels::BinaryMessenger& messenger, TransportCache& cache = TransportCache::instance(),
                  EngineState& engineState = EngineState::instance(), Clock& clock = Clock::system());

    QFuture<AnalyzeResponse> analyze(const QString& wavPath, const AnalyzeOptions& options = {});
    QFuture<QStringList> phonemizeTarget(const QString& languageCode, const QString& targetText);
    // The same on the host's channels alone: target phonemisation needs no engine transport.
    static QFuture<QStringList> phonemizeTarget(channels::BinaryMessenger& messenger,
                                                const QString& languageCode, const QString& targetText);
    QFuture<std::optional<QString>> previewDenoise(const QString& audioPath, int denoiseLevel);
    QFuture<std::shared_ptr<SidecarStreamSession>> openStream(
        const std::shared_ptr<StreamTransport>& transport);

    // Tests replace the Japanese preparation (the default loads the reading tables).
    JapanesePreparer japanesePreparer;
    // The environment of previews; the default reads the active model composition.
    std::function<EnvironmentEntries()> environment;

  private:
    channels::BinaryMessenger* messenger_;
    TransportCacheRef cache_;
    EngineState* engineState_;
    Clock* clock_;
};

// The process-wide one-shot number behind "__oneshot_<n>__".
int nextOneShotNumber();

}  // namespace tarvello::app
