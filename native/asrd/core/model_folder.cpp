#include "core/model_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace tarvello::asrd {
namespace fs = std::filesystem;

namespace {

std::string valueOf(const Environment& environment, const char* name) {
    const auto it = environment.find(name);
    if (it == environment.end()) return {};
    const std::string& v = it->second;
    const auto first = v.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isGgmlName(const std::string& name) {
    return name.size() > 9 && name.rfind("ggml-", 0) == 0 && name.compare(name.size() - 4, 4, ".bin") == 0;
}

}  // namespace

const std::map<std::string, WhisperVariant>& whisperVariants() {
    // The v20240930 release is large-v3-turbo; its 626 MB form is the quantised turbo.
    static const std::map<std::string, WhisperVariant> table = {
        {"large-v3-turbo", {"openai_whisper-large-v3_turbo", "ggml-large-v3-turbo.bin"}},
        {"large-v3", {"openai_whisper-large-v3", "ggml-large-v3.bin"}},
        {"large-v3-v20240930-turbo", {"openai_whisper-large-v3-v20240930_turbo", "ggml-large-v3-turbo.bin"}},
        {"large-v3-v20240930", {"openai_whisper-large-v3-v20240930", "ggml-large-v3-turbo.bin"}},
        {"large-v3-626mb", {"openai_whisper-large-v3-v20240930_626MB", "ggml-large-v3-turbo-q5_0.bin"}},
        {"base", {"openai_whisper-base", "ggml-base.bin"}},
        {"small", {"openai_whisper-small", "ggml-small.bin"}},
        {"distil-large-v3-turbo", {"distil-whisper_distil-large-v3_turbo", ""}},
        {"distil-large-v3", {"distil-whisper_distil-large-v3", ""}},
        {"small-en", {"openai_whisper-small.en", "ggml-small.en.bin"}},
        {"tiny-en", {"openai_whisper-tiny.en", "ggml-tiny.en.bin"}},
        {"tiny", {"openai_whisper-tiny", "ggml-tiny.bin"}},
    };
    return table;
}

fs::path hubCacheRoot(const Environment& environment, const fs::path& homeDirectory) {
    if (std::string v = valueOf(environment, "HF_HUB_CACHE"); !v.empty()) return v;
    if (std::string v = valueOf(environment, "HF_HOME"); !v.empty()) return fs::path(v) / "hub";
    return homeDirectory / ".cache" / "huggingface" / "hub";
}

fs::path hubSnapshotsFolder(const Environment& environment, const fs::path& homeDirectory) {
    return hubCacheRoot(environment, homeDirectory) / std::string(kHubRepositoryFolder) / "snapshots";
}

std::optional<fs::path> modelFileInFolder(const fs::path& folder, std::string_view variant) {
    if (const fs::path plain = folder / std::string(kModelFileName); isFile(plain)) return plain;
    const auto& variants = whisperVariants();
    if (const auto row = variants.find(std::string(variant));
        row != variants.end() && !row->second.ggmlFile.empty())
        if (const fs::path named = folder / row->second.ggmlFile; isFile(named)) return named;
    std::optional<fs::path> only;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!isGgmlName(it->path().filename().string()) || !isFile(it->path())) continue;
        if (only) return std::nullopt;  // several models and none named for the variant: no guess
        only = it->path();
    }
    return only;
}

std::optional<std::string> resolveModelFolder(std::string_view variant, const Environment& environment,
                                              const fs::path& homeDirectory) {
    if (const std::string explicitDir = valueOf(environment, "QUINDLE_LISNOR_MODEL_DIR");
        !explicitDir.empty()) {
        std::error_code ec;
        if (fs::is_directory(explicitDir, ec)) {
            const auto file = modelFileInFolder(explicitDir, variant);
            if (file && file->filename() != kModelFileName) return file->string();
        }
        return explicitDir;
    }
    const auto& variants = whisperVariants();
    const auto row = variants.find(std::string(variant));
    const std::string folderName = row == variants.end() ? std::string(variant) : row->second.folder;
    const std::string sourceFile = row == variants.end() ? std::string() : row->second.ggmlFile;
    const fs::path root = hubSnapshotsFolder(environment, homeDirectory);

    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    fs::file_time_type bestTime = fs::file_time_type::min();
    const auto consider = [&](const fs::path& candidate, const std::string& found) {
        std::error_code statEc;
        auto time = fs::last_write_time(candidate, statEc);
        if (statEc) time = fs::file_time_type::min();
        if (!best || time > bestTime) {
            best = found;
            bestTime = time;
        }
    };
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path snapshot = root / it->path().filename();
        const fs::path folder = snapshot / folderName;
        std::error_code statEc;
        if (fs::is_directory(folder, statEc)) {
            // A folder named for the variant: itself when it holds ggml-model.bin (or
            // nothing yet), else the source's file inside it.
            const auto file = modelFileInFolder(folder, variant);
            consider(folder, file && file->filename() != kModelFileName ? file->string() : folder.string());
        } else if (fs::exists(folder, statEc)) {
            consider(folder, folder.string());
        } else if (!sourceFile.empty() && isFile(snapshot / sourceFile)) {
            consider(snapshot / sourceFile, (snapshot / sourceFile).string());
        }
    }
    return best;
}

fs::path asrdDefaultHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

}  // namespace tarvello::asrd
