#pragma once
// Finds the Whisper model folder of a variant: an explicit folder from the
// environment, else the newest copy in the model hub cache that the app's
// model provisioning fills.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello::asrd {

// The variant names and their model folder names.
const std::map<std::string, std::string>& variantToFolder();

inline constexpr std::string_view kDefaultVariant = "large-v3-626mb";
// The ggml file inside every model folder.
inline constexpr std::string_view kModelFileName = "ggml-model.bin";
// Hub cache: <home>/.cache/<kHubFolder>/hub/models--<owner>--<repository>/snapshots.
inline constexpr std::string_view kHubFolder = "huggingface";
inline constexpr std::string_view kHubRepositoryFolder = "models--tarvello--whisper-ggml";

std::filesystem::path hubSnapshotsFolder(const std::filesystem::path& homeDirectory);

std::optional<std::string> resolveModelFolder(std::string_view variant,
                                              const std::map<std::string, std::string>& environment,
                                              const std::filesystem::path& homeDirectory);

std::filesystem::path asrdDefaultHomeDirectory();

// The process environment as a map.
std::map<std::string, std::string> processEnvironment();

}  // namespace tarvello::asrd
