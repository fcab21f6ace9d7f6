#pragma once

// The shared pipe to the one long-running engine process, as its users hold it.

#include <QFuture>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/client/response_stream.hpp"
#include "engine/records/stream_records.hpp"

namespace tarvello::app {

inline constexpr qint64 kReadyPingLimitMs = 90'000;
inline constexpr qint64 kWarmupLimitMs = 720'000;
inline constexpr qint64 kOneShotLimitMs = 720'000;
inline constexpr qint64 kStopLimitMs = 3'000;
inline const QString kReadyChunkId = QStringLiteral("__transport_ready__");
inline const QString kWarmupChunkId = QStringLiteral("__warmup__");

class StreamTransport {
  public:
    virtual ~StreamTransport() = default;

    // Concurrent calls share one start; a running transport completes at once.
    virtual QFuture<void> start() = 0;
    virtual bool isRunning() const = 0;
    // Every routed reply and every transport error, from now on.
    [[nodiscard]] virtual Subscription listenResponses(ResponseListener listener) = 0;
    // Does not wait; failures arrive on the responses.
    virtual void send(const StreamRequest& request) = 0;
    virtual QFuture<StreamResponse> ping() = 0;
    virtual QFuture<StreamResponse> warmup(const QString& chunkId = kWarmupChunkId,
                                           const std::optional<QString>& target = std::nullopt) = 0;
    // The engine's raw result object of a whole-file analysis.
    virtual QFuture<nlohmann::json> analyzeOneShot(const StreamRequest& request) = 0;
    virtual QFuture<int> stop() = 0;

    // Called once when the engine process ended while the transport was running or
    // starting; the transport is then idle and must be replaced.
    std::function<void()> onEngineLost;
};

}  // namespace tarvello::app
