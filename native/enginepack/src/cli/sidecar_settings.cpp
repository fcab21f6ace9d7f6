#include "cli/sidecar_settings.hpp"

#include "cli/text_and_time.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvello::engine {

namespace fs = std::filesystem;

namespace {
bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<fs::path> selfAndAncestors(const fs::path& start) {
    std::vector<fs::path> folders;
    if (start.empty()) return folders;
    fs::path folder = start;
    while (true) {
        folders.push_back(folder);
        fs::path parent = folder.parent_path();
        if (parent == folder || parent.empty()) break;
        folder = parent;
    }
    return folders;
}
}  // namespace

EnvironmentReader processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> trimmedSetting(std::optional<std::string> value) {
    if (!value) return std::nullopt;
    std::string trimmed = trimmedText(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

SidecarLocator::SidecarLocator(EnvironmentReader env, fs::path workingDirectory, std::string programPath,
                               bool developerSearch)
    : env_(std::move(env)),
      workingDirectory_(std::move(workingDirectory)),
      programPath_(std::move(programPath)),
      developerSearch_(developerSearch) {}

fs::path SidecarLocator::programFolder() const {
    fs::path program = programPath_;
    if (!program.is_absolute()) program = workingDirectory_ / program;
    return program.lexically_normal().parent_path();
}

std::string SidecarLocator::configuredBinary(const SidecarProgram& program) const {
    if (auto configured = trimmedSetting(env_(program.envKey))) return *configured;
    fs::path sibling = programFolder() / program.name;
    if (!developerSearch_ || isExecutableFile(sibling)) return sibling.string();
    return defaultBinary(program.relative);
}

std::string SidecarLocator::defaultBinary(std::string_view relative) const {
    const fs::path rel(relative);
    for (const fs::path& start : {workingDirectory_.lexically_normal(), programFolder()}) {
        for (const fs::path& folder : selfAndAncestors(start)) {
            for (const fs::path& candidate : {folder / ".." / rel, folder / "native" / rel, folder / rel}) {
                fs::path normal = candidate.lexically_normal();
                if (isExecutableFile(normal)) return normal.string();
            }
        }
    }
    fs::path base = programFolder();
    for (int i = 0; i < 3; ++i) base = base.parent_path();
    return (base / rel).lexically_normal().string();
}

std::string SidecarLocator::configuredAsrVariant(const CommandLine& commandLine) const {
    if (auto option = trimmedSetting(commandLine.optionValue("--asr-variant"))) return *option;
    if (auto env = trimmedSetting(env_("QUINDLE_ASR_VARIANT"))) return *env;
    return kDefaultAsrVariant;
}

std::string SidecarLocator::configuredCalibrationModelKey() const {
    if (auto env = trimmedSetting(env_("QUINDLE_PHONEME_CALIBRATION_KEY"))) return *env;
    return kDefaultCalibrationModelKey;
}

SidecarSettings SidecarLocator::settings(const CommandLine& commandLine, bool grammar) const {
    return SidecarSettings{
        .asrdBinaryPath = configuredBinary(kAsrdProgram),
        .phonemedBinaryPath = configuredBinary(kPhonemedProgram),
        .asrVariant = configuredAsrVariant(commandLine),
        .calibrationModelKey = configuredCalibrationModelKey(),
        .grammarProvider = grammar ? "python-fallback" : "none",
    };
}

bool developerSearchAllowed(const fs::path& programPath, const std::optional<fs::path>& buildRoot) {
    if (!buildRoot || buildRoot->empty() || programPath.empty()) return false;
    std::error_code error;
    const fs::path program = fs::weakly_canonical(fs::absolute(programPath, error), error);
    if (error) return false;
    const fs::path root = fs::weakly_canonical(*buildRoot, error);
    if (error || root.empty()) return false;
    const fs::path inside = program.lexically_relative(root);
    return !inside.empty() && *inside.begin() != ".." && !inside.is_absolute();
}

SidecarLocator processSidecarLocator(const std::string& programPath) {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
#if defined(TARVELLO_DEVELOPER_BUILD) && defined(TARVELLO_BUILD_ROOT)
    const bool developer = developerSearchAllowed(programPath, fs::path(TARVELLO_BUILD_ROOT));
#else
    const bool developer = false;
#endif
    return SidecarLocator(processEnvironment(), cwd, programPath, developer);
}

}  // namespace tarvello::engine
