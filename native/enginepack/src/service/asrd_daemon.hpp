#pragma once
// The speech recogniser: one asrd child kept running, one transcription at a time.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "service/daemon_error.hpp"
#include "service/recognizers.hpp"
#include "service/sidecar_process.hpp"

namespace tarvello::engine {

class AsrdDaemon final : public AsrRecognizing, public WarmupStageReporting {
  public:
    using DaemonError = engine::DaemonError;

    struct Config {
        std::string binaryPath;
        std::string variant;  // model variant on asrd's command line
        double readyTimeoutS = 0;
        double requestTimeoutS = 0;
    };

    explicit AsrdDaemon(Config config);
    ~AsrdDaemon() override;

    const Config& config() const { return config_; }

    bool isReady() override;
    void ensureReady() override;
    Transcription transcribe(const std::filesystem::path& audioPath, const std::string& languageCode,
                             bool detectLanguage) override;
    void shutdown() noexcept override;
    void setOnWarmupStage(WarmupStageHandler handler) override;

    // The request without its req_id.
    static nlohmann::json transcribeRequest(const std::filesystem::path& audioPath,
                                            const std::string& languageCode, bool detectLanguage);
    static Transcription transcriptionFromReply(const nlohmann::json& reply);

  private:
    Config config_;
    SidecarProcess process_;
};

}  // namespace tarvello::engine
