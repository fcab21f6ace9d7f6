#include "service/asrd_daemon.hpp"

#include <algorithm>

#include "phonetics/language_registry.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

AsrdDaemon::AsrdDaemon(Config config)
    : config_(config),
      process_(SidecarProcess::Options{
          .binaryPath = config.binaryPath,
          .arguments = {"--daemon", config.variant},
          .environmentDefaults = {},
          .stderrLabel = "asrd",
          .readyTimeoutS = config.readyTimeoutS,
          .requestTimeoutS = config.requestTimeoutS,
          .shutdownGraceS = 5.0,
          .onReadyBanner = {},
          .onKill = {},
      }) {}

AsrdDaemon::~AsrdDaemon() {
    shutdown();
}

bool AsrdDaemon::isReady() {
    auto guard = process_.lock();
    return process_.isRunning();
}

void AsrdDaemon::ensureReady() {
    auto guard = process_.lock();
    process_.ensureAlive();
}

void AsrdDaemon::shutdown() noexcept {
    process_.shutdown();
}

void AsrdDaemon::setOnWarmupStage(WarmupStageHandler handler) {
    process_.setOnWarmupStage(std::move(handler));
}

nlohmann::json AsrdDaemon::transcribeRequest(const std::filesystem::path& audioPath,
                                             const std::string& languageCode, bool detectLanguage) {
    nlohmann::json request = {{"audio_path", audioPath.string()},
                              {"language_code", LanguageRegistry::asrCode(languageCode)}};
    if (detectLanguage) request["detect_language"] = true;
    return request;
}

Transcription AsrdDaemon::transcriptionFromReply(const nlohmann::json& reply) {
    Transcription result;
    if (auto it = reply.find("text"); it != reply.end() && it->is_string())
        result.text = unicode::trimWhiteSpace(it->get<std::string>());
    if (auto it = reply.find("words"); it != reply.end() && it->is_array()) {
        const bool allObjects =
            std::all_of(it->begin(), it->end(), [](const auto& w) { return w.is_object(); });
        if (allObjects) {
            for (const auto& element : *it) {
                auto word = element.find("word");
                if (word == element.end() || !word->is_string() || word->template get<std::string>().empty())
                    continue;
                TranscriptWord out;
                out.word = word->template get<std::string>();
                if (auto s = element.find("start_s"); s != element.end() && s->is_number())
                    out.startSec = s->template get<double>();
                if (auto e = element.find("end_s"); e != element.end() && e->is_number())
                    out.endSec = e->template get<double>();
                result.words.push_back(std::move(out));
            }
        }
    }
    if (auto it = reply.find("detected_language"); it != reply.end() && it->is_string())
        result.detectedLanguage = it->get<std::string>();
    if (auto it = reply.find("detected_language_prob"); it != reply.end() && it->is_number())
        result.detectedLanguageProb = it->get<double>();
    return result;
}

Transcription AsrdDaemon::transcribe(const std::filesystem::path& audioPath, const std::string& languageCode,
                                     bool detectLanguage) {
    auto guard = process_.lock();
    process_.ensureAlive();
    return transcriptionFromReply(
        process_.exchange(transcribeRequest(audioPath, languageCode, detectLanguage)));
}

}  // namespace tarvello::engine
