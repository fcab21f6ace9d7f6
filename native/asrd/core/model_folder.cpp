#include "core/model_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace tarvello::asrd {
namespace fs = std::filesystem;

const std::map<std::string, std::string>& variantToFolder() {
    static const std::map<std::string, std::string> table = {
        {"large-v3-turbo", "openai_whisper-large-v3_turbo"},
        {"large-v3", "openai_whisper-large-v3"},
        {"large-v3-v20240930-turbo", "openai_whisper-large-v3-v20240930_turbo"},
        {"large-v3-v20240930", "openai_whisper-large-v3-v20240930"},
        {"large-v3-626mb", "openai_whisper-large-v3-v20240930_626MB"},
        {"base", "openai_whisper-base"},
        {"distil-large-v3-turbo", "distil-whisper_distil-large-v3_turbo"},
        {"distil-large-v3", "distil-whisper_distil-large-v3"},
        {"small-en", "openai_whisper-small.en"},
        {"tiny-en", "openai_whisper-tiny.en"},
    };
    return table;
}

fs::path hubSnapshotsFolder(const fs::path& homeDirectory) {
    return fs::path(homeDirectory.string() + "/.cache/" + std::string(kHubFolder) + "/hub/" +
                    std::string(kHubRepositoryFolder) + "/snapshots");
}

std::optional<std::string> resolveModelFolder(std::string_view variant,
                                              const std::map<std::string, std::string>& environment,
                                              const fs::path& homeDirectory) {
    if (auto it = environment.find("QUINDLE_LISNOR_MODEL_DIR");
        it != environment.end() && !it->second.empty()) {
        return it->second;
    }
    const auto& folders = variantToFolder();
    const auto row = folders.find(std::string(variant));
    const std::string folderName = row == folders.end() ? std::string(variant) : row->second;
    const fs::path root = hubSnapshotsFolder(homeDirectory);

    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    fs::file_time_type bestTime = fs::file_time_type::min();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string candidate = root.string() + "/" + it->path().filename().string() + "/" + folderName;
        std::error_code statEc;
        if (!fs::exists(candidate, statEc)) continue;
        auto time = fs::last_write_time(candidate, statEc);
        if (statEc) time = fs::file_time_type::min();
        if (!best || time > bestTime) {
            best = candidate;
            bestTime = time;
        }
    }
    return best;
}

fs::path asrdDefaultHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

}  // namespace tarvello::asrd
