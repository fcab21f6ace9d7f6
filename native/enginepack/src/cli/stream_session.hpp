#pragma once
// The --stream session: JSON request lines ("ping", "warmup", "analyze"), each
// answered by its own output lines (compact JSON, keys sorted, every line echoing
// the request's chunk_id). Warm-ups and analyses are answered one at a time in the
// order read; a ping is answered at once, also while an analysis runs.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/audio_limits.hpp"
#include "cli/analysis_engine.hpp"
#include "cli/engine_io.hpp"
#include "wire/model_bundle.hpp"

namespace tarvello::engine {

// The bundle's own JSON as an object; an empty object when it cannot be encoded.
nlohmann::json encodeModelBundleAsDict(const ModelBundleInfo& bundle);

class SessionProgressEmitter {
  public:
    SessionProgressEmitter(std::string chunkId, std::function<void(const nlohmann::json&)> emitLine)
        : chunkId_(std::move(chunkId)), emitLine_(std::move(emitLine)) {}
    // One progress line with the next ordinal (0, 1, 2, ...); thread-safe.
    void emit(const std::string& stage);

  private:
    std::mutex lock_;
    std::string chunkId_;
    std::function<void(const nlohmann::json&)> emitLine_;
    std::int64_t ordinal_ = 0;
};

class EngineStreamSession {
  public:
    using EmitLine = std::function<void(const nlohmann::json&)>;
    using Log = std::function<void(const std::string&)>;

    // `stagingFolder` is where chunk WAVs are written (the private temporary
    // folder unless a test gives one).
    EngineStreamSession(AnalysisEngine& service, bool includeGrammar, EmitLine emit, Log log,
                        std::optional<std::filesystem::path> stagingFolder = std::nullopt);
    ~EngineStreamSession();
    EngineStreamSession(const EngineStreamSession&) = delete;
    EngineStreamSession& operator=(const EngineStreamSession&) = delete;

    // One trimmed request line; returns when every line of the request is written.
    // A ping may be handled while another request is.
    void handle(const std::string& line);
    // The answer to a request line too long to be read.
    void refuseOverlongLine(std::size_t maxBytes);

    void emitEngineState(const std::string& phase, const std::optional<std::string>& detail = std::nullopt,
                         const std::optional<std::string>& model = std::nullopt,
                         const std::optional<std::string>& stage = std::nullopt);

  private:
    void emitError(const std::string& chunkId, const std::string& code, const std::string& message);
    void handleWarmup(const std::string& chunkId, const std::optional<std::string>& target);
    void handleAnalyze(const std::string& chunkId, const nlohmann::json& obj);
    void emitResult(const std::string& chunkId, const AnalyzeResult& result);

    AnalysisEngine& service_;
    bool includeGrammar_;
    EmitLine emitLine_;
    Log log_;
    std::optional<std::filesystem::path> stagingFolder_;
    // Cleared on destruction so a late warm-up stage is dropped, not written.
    struct Relay {
        std::mutex lock;
        EngineStreamSession* session = nullptr;
    };
    std::shared_ptr<Relay> relay_;
};

// The longest request line: an analyze request whose audio is the longest the
// engine takes (kMaxAudioSeconds of 48 kHz stereo 16-bit WAV) in base64, with
// room for the other keys.
inline constexpr std::size_t kMaxStreamRequestBytes =
    (std::size_t{kMaxAudioSeconds} * 48000 * 2 * 2 + 1024 + 2) / 3 * 4 + (std::size_t{1} << 20);

// The most target text a chunk of `seconds` can be read against: any practice
// text whole (a reading take sends its whole passage), plus far more than the
// fastest reader says in that time. Longer targets are refused before analysis,
// whose memory grows with the target's length.
inline std::size_t maxTargetCharacters(double seconds) {
    return std::size_t{32768} + static_cast<std::size_t>(std::max(0.0, seconds) * 64.0);
}
inline std::size_t maxTargetWords(double seconds) {
    return std::size_t{8192} + static_cast<std::size_t>(std::max(0.0, seconds) * 16.0);
}

class StreamRunner {
  public:
    StreamRunner(AnalysisEngine& service, bool includeGrammar, EngineIO& io,
                 std::optional<std::filesystem::path> stagingFolder = std::nullopt,
                 std::size_t maxRequestBytes = kMaxStreamRequestBytes);
    EngineStreamSession& session() { return session_; }
    // Serves stdin until it ends and every request read is answered; returns 0.
    int run();

    // Requests read ahead of the one running before the reader waits.
    static constexpr std::size_t kMaxQueuedRequests = 4;
    static constexpr std::size_t kMaxPingBytes = 4096;

  private:
    static bool isPing(const std::string& line);

    EngineIO& io_;
    EngineStreamSession session_;
    std::size_t maxRequestBytes_;
};

}  // namespace tarvello::engine
