#pragma once
// The per-user cache folder: $XDG_CACHE_HOME/tarvello, else ~/.cache/tarvello.
#include <filesystem>

namespace tarvello::engine::audio_files {

// $XDG_CACHE_HOME (when absolute) or $HOME/.cache, then "tarvello" and `name`.
// Throws std::runtime_error when neither variable gives a folder.
std::filesystem::path userCacheFolder(const std::filesystem::path& name);

// Creates the folder and any missing parents, each new one with mode 0700, so
// no other local user can list or plant entries. The folder itself must then be a real
// folder (not a symlink) owned by this user. Throws filesystem_error.
void createPrivateDirectories(const std::filesystem::path& folder);

}  // namespace tarvello::engine::audio_files
