/*
 * Finds the resource folder and reads files out of it. module() feeds moduleCandidates() to open()
 * and keeps the result for the life of the process; url() then maps a name to a file under that
 * root and readText() loads it. A folder or file that isn't there shows up as an empty optional,
 * so callers fall back without handling an exception for it.
 */
#include "foundation/resource_bundle.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

namespace tarvello::engine {

std::vector<std::filesystem::path> ResourceBundle::moduleCandidates() {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link can't be read this entry is left out, so the list may be empty, which open()
    // reports as "(no location)".
    if (!error) candidates.push_back(executable.parent_path() / TV_ENGINE_BUNDLE_NAME);
#ifdef TARVELLO_DEVELOPER_BUILD
    candidates.emplace_back(TV_ENGINE_RESOURCE_SOURCE_DIR);
#endif
    return candidates;
}

ResourceBundle ResourceBundle::open(const std::vector<std::filesystem::path>& candidates,
                                    std::ostream& warnings) {
    for (const auto& candidate : candidates) {
        std::error_code error;
        // The error_code overload makes a path that can't be examined count as no folder, and the
        // search goes on.
        if (std::filesystem::is_directory(candidate, error)) return ResourceBundle(candidate);
    }
    std::ostringstream line;
    line << "[resources] could not load resource bundle: from ";
    for (std::size_t i = 0; i < candidates.size(); ++i) line << (i ? " or " : "") << candidates[i].string();
    if (candidates.empty()) line << "(no location)";
    line << "; built-in defaults apply\n";
    warnings << line.str() << std::flush;
    return ResourceBundle(std::nullopt);
}

const ResourceBundle& ResourceBundle::module() {
    static std::once_flag once;
    static std::optional<ResourceBundle> bundle;
    // The lambda runs once even when several threads arrive together, so the warning is printed
    // once per process.
    std::call_once(once, [] { bundle = open(moduleCandidates(), std::cerr); });
    return *bundle;
}

std::optional<std::filesystem::path> ResourceBundle::url(std::string_view name,
                                                         std::string_view extension) const {
    if (!root_ || name.empty()) return std::nullopt;
    std::string fileName(name);
    // "languages" and "json" give "languages.json"; with an empty extension the name stands alone,
    // without a dot.
    if (!extension.empty()) fileName.append(".").append(extension);
    auto path = *root_ / fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

std::optional<std::string> ResourceBundle::readText(std::string_view name, std::string_view extension) const {
    auto path = url(name, extension);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, not nullopt.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace tarvello::engine
