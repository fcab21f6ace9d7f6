/*
 * Finds files in a model folder, checks the persona and style of a request, and releases cached
 * sessions. Both finders work on the sorted list from enumerate and take the first match, so their
 * result does not depend on the order in which the file system lists entries.
 */
#include "synthesis/neural_tts.hpp"

#include <algorithm>
#include <filesystem>

#include "synthesis/neural_session.hpp"

namespace tarvello::engine {

namespace fs = std::filesystem;

// Subfolders are listed along with files. Failure to open the folder gives an empty list, while an
// error during the walk ends it and keeps the paths found so far.
std::vector<std::string> NeuralTts::enumerate(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return {};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // The entry is made relative and joined to the folder again, so the result starts with the
        // folder as the caller wrote it.
        paths.push_back((fs::path(folder) / it->path().lexically_relative(folder)).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::optional<std::string> NeuralTts::findFile(const std::string& folder, const std::string& name) {
    for (const std::string& path : enumerate(folder))
        if (fs::path(path).filename() == name) return path;
    return std::nullopt;
}

std::optional<std::string> NeuralTts::findModelFile(const std::string& folder) {
    const auto endsWith = [](const std::string& text, std::string_view suffix) {
        // The length test must come first: for a text shorter than the suffix the subtraction
        // would wrap around and compare would throw.
        return text.size() >= suffix.size() &&
               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    for (const std::string& path : enumerate(folder))
        if (endsWith(path, ".onnx") && !endsWith(path, ".onnx.json")) return path;
    return std::nullopt;
}

void NeuralTts::validatePersonaStyle(NeuralTtsModel model, const std::optional<std::string>& personaId,
                                     const std::optional<std::string>& styleId) {
    if (model != NeuralTtsModel::supertonic) return;
    // Style is checked before persona, so a request lacking both reports styleUnavailable. An
    // absent persona carries "missing", an empty one an empty payload.
    if (!styleId || styleId->empty()) throw NeuralTtsError::styleUnavailable("missing");
    if (!personaId) throw NeuralTtsError::personaStyleMismatch("missing");
    if (personaId->empty()) throw NeuralTtsError::personaStyleMismatch("");
}

// The environment must name the same runtime the renders used, since the sessions released are
// those of that runtime.
NeuralTts::EvictionResult NeuralTts::evictCachedModels(const Environment& environment) {
    return {runtimeOf(environment).evictSessions()};
}

}  // namespace tarvello::engine
