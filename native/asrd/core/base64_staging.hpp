#pragma once
// Base64 audio of a request, staged as a private temporary WAV file because the
// recogniser reads audio by path.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd {

struct AudioStagingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The per-user folder for staged audio: "asrd" in a 0700 "tarvello" folder under
// $XDG_RUNTIME_DIR, else under $XDG_CACHE_HOME (or ~/.cache). Never the shared /tmp.
std::filesystem::path stagingFolder(const std::map<std::string, std::string>& environment);

// Decodes and writes the bytes to a fresh "<UUID>.wav" in the staging folder
// (created 0700 when missing). The base64 is read strictly (common/base64.hpp).
// Throws AudioStagingError: "invalid base64", or the
// file system's failure.
std::filesystem::path writeAudioB64ToTemp(std::string_view base64,
                                          const std::map<std::string, std::string>& environment);

// A random UUID in canonical upper-case form (8-4-4-4-12).
std::string randomUuidUpper();

}  // namespace tarvello::asrd
