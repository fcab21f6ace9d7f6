#include "engine/scoring/target_notation_stamp.hpp"

#include <QString>

#include "data/language_registry.hpp"

namespace tarvello::app {

std::string targetNotationStamp(const std::string& voice) {
    return voice + "|learner-notation.v" + std::to_string(kLearnerNotationVersion);
}

std::optional<std::string> currentTargetNotationStamp(const std::optional<std::string>& languageCode) {
    const QString code = QString::fromStdString(languageCode.value_or("")).trimmed();
    if (code.isEmpty() || !LanguageRegistry::isLoaded()) return std::nullopt;
    const auto entry = LanguageRegistry::instance().lookup(code);
    if (!entry) return std::nullopt;
    const QString voice = entry->espeak.trimmed();
    if (voice.isEmpty()) return std::nullopt;
    return targetNotationStamp(voice.toStdString());
}

std::optional<std::string> targetNotationStampFromPhonemeDebug(const nlohmann::json& phonemeDebug) {
    if (!phonemeDebug.is_object()) return std::nullopt;
    const auto it = phonemeDebug.find("espeak_voice");
    if (it == phonemeDebug.end() || it->is_null()) return std::nullopt;
    // Any JSON value counts by its text form, as the stored debug block may hold a number.
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    const QString voice = QString::fromStdString(text).trimmed();
    if (voice.isEmpty()) return std::nullopt;
    return targetNotationStamp(voice.toStdString());
}

}  // namespace tarvello::app
