#pragma once
// What every analysing mode settles before it builds the analysis service: the
// two sidecar programs, the speech model variant, the calibration key and the
// grammar provider.
//
// A sidecar is the path in its environment variable, else the program of that
// name beside engined (the installed layout keeps engined, asrd and phonemed in
// one folder). Only developer builds search the trees around the working
// directory and the program for a built sidecar: an installed engine never runs
// a program it merely finds lying about.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"

namespace tarvello::engine {

using EnvironmentReader = std::function<std::optional<std::string>(const std::string&)>;
EnvironmentReader processEnvironment();

struct SidecarProgram {
    const char* envKey;
    const char* name;      // the program's file name in the installed folder
    const char* relative;  // where a build tree holds it, from its root
};
inline constexpr SidecarProgram kAsrdProgram{"QUINDLE_LISNOR_BINARY", "asrd", "native/asrd/main/asrd"};
inline constexpr SidecarProgram kPhonemedProgram{"QUINDLE_PHONEMED_BINARY", "phonemed",
                                                 "native/phonemed/phonemed"};

inline constexpr const char* kDefaultAsrVariant = "large-v3-626mb";
inline constexpr const char* kDefaultCalibrationModelKey = "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-int8";

struct SidecarSettings {
    std::string asrdBinaryPath;
    std::string phonemedBinaryPath;
    std::string asrVariant;
    std::string calibrationModelKey;
    std::string grammarProvider;  // "none" or "python-fallback"
    bool operator==(const SidecarSettings&) const = default;
};

// White space and line breaks trimmed at both ends; empty counts as absent.
std::optional<std::string> trimmedSetting(std::optional<std::string> value);

class SidecarLocator {
  public:
    // `programPath` is element 0 of the arguments; `developerSearch` allows the
    // build-tree search (on in developer builds).
    SidecarLocator(EnvironmentReader env, std::filesystem::path workingDirectory, std::string programPath,
                   bool developerSearch);

    std::string configuredBinary(const SidecarProgram& program) const;
    // The build-tree search: from the working directory and then the program's
    // folder up to the root, "../", "native/" and "" + relative in each folder;
    // else three folders above the program's folder + relative.
    std::string defaultBinary(std::string_view relative) const;

    std::string configuredAsrVariant(const CommandLine& commandLine) const;
    std::string configuredCalibrationModelKey() const;

    SidecarSettings settings(const CommandLine& commandLine, bool grammar) const;

  private:
    std::filesystem::path programFolder() const;
    EnvironmentReader env_;
    std::filesystem::path workingDirectory_;
    std::string programPath_;
    bool developerSearch_;
};

// Whether a developer build's program may search for sidecars: only while it runs
// from inside the build tree it was built in (`buildRoot`), never once copied or
// installed elsewhere, where the working folder or an ancestor could hold a
// planted program. False without a build root (release builds).
bool developerSearchAllowed(const std::filesystem::path& programPath,
                            const std::optional<std::filesystem::path>& buildRoot);

// The locator of this process (environment, working directory, developer flag).
SidecarLocator processSidecarLocator(const std::string& programPath);

}  // namespace tarvello::engine
