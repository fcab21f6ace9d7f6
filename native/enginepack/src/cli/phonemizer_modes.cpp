// --espeak, --espeak-json, --espeak-jsonl: phonemisation through eSpeak NG.
#include <nlohmann/json.hpp>

#include "cli/mode_context.hpp"
#include "foundation/json_writers.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/espeak_jsonl.hpp"

namespace tarvello::engine {

namespace {
constexpr const char* kDefaultLanguage = "en-US";

void writeWordIpas(EngineIO& io, const std::vector<std::string>& ipas) {
    io.write(writePrettySortedJson(nlohmann::json(ipas)) + "\n");
}
}  // namespace

int runEspeak(ModeContext& context) {
    const auto& args = context.commandLine.args();
    std::string text;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (i > 2) text.push_back(' ');
        text += args[i];
    }
    writeWordIpas(context.io, Espeak::textToWordIpas(text, kDefaultLanguage));
    return 0;
}

int runEspeakJson(ModeContext& context) {
    nlohmann::json request = nlohmann::json::parse(context.io.readAll(), nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("text") ||
        !request["text"].is_string()) {
        context.io.writeError(
            "engined --espeak-json: expected stdin JSON {\"text\":...,\"language_code\":...}\n");
        return 2;
    }
    std::string language = kDefaultLanguage;
    if (auto it = request.find("language_code"); it != request.end() && it->is_string())
        language = it->get<std::string>();
    writeWordIpas(context.io, Espeak::textToWordIpas(request["text"].get<std::string>(), language));
    return 0;
}

int runEspeakJsonl(ModeContext& context) {
    std::string replies;
    try {
        replies = EspeakJsonl::respond(context.io.readAll());
    } catch (const EspeakJsonlProtocolError& error) {
        context.io.writeError(std::string("engined --espeak-jsonl: ") + error.what() + "\n");
        return 2;
    }
    if (!replies.empty()) context.io.write(replies);
    return 0;
}

}  // namespace tarvello::engine
