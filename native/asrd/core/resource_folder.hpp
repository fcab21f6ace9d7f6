#pragma once
// Where asrd's resource folder is: beside the executable, and in developer builds
// the source copy when the installed one is missing.

#include <filesystem>
#include <optional>

namespace tarvello::asrd {

std::optional<std::filesystem::path> executableFolder();

// The first of: <executable folder>/asrd_AsrdCore.bundle, then (developer builds
// only) the resource folder in the source tree. Nothing when neither exists.
std::optional<std::filesystem::path> asrdResourceFolder();

}  // namespace tarvello::asrd
