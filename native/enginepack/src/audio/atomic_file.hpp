#pragma once
// Whole-file writes that never leave a half-written file at the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvello::engine::audio_files {

// A random (version 4) UUID in its standard lower-case text form.
std::string uuidString();

// A path beside `target` for a file in progress: ".<name>-<uuid>.tmp".
std::filesystem::path temporarySibling(const std::filesystem::path& target);

// Creates a file that must not exist yet and writes all bytes to it; on failure
// the partial file is removed. Throws std::filesystem::filesystem_error.
void writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// Writes bytes to a temporary file beside `target` and renames it into place;
// on failure the temporary is removed and an earlier file at `target` is intact.
// Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Copies `from` over `to` by way of a temporary file beside `to`, so `to` holds
// either its old content or the whole copy. Throws std::filesystem::filesystem_error.
void copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tarvello::engine::audio_files
