#pragma once
// The files of the stretch cache: entries "<key>.wav" and renders in progress
// ".<key>-<uuid>.tmp.wav", both in the layout of writePcm16Wav.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvello::engine::stretch_cache {

std::filesystem::path entryPath(const std::filesystem::path& folder, const std::string& key);
std::filesystem::path renderPath(const std::filesystem::path& folder, const std::string& key);

// Duration from the header's rate field and the file size (44-byte header,
// 16-bit mono); absent when the header cannot be read or its rate is 0.
std::optional<std::int64_t> headerDurationMs(const std::filesystem::path& wav);

// A finished entry: a readable 44-byte RIFF/WAVE header with a rate and a data
// size that matches the file. Anything else is a miss and gets rendered again.
bool isCompleteEntry(const std::filesystem::path& entry);

// Moves the render into place in one rename (the entry is always either absent,
// old or new, never partial). When the rename fails but an entry now exists,
// another process finished first and its entry stands. A render left behind is
// removed. Throws filesystem_error otherwise.
void install(const std::filesystem::path& render, const std::filesystem::path& entry);

// Removes what writers killed between writing and renaming left in a cache folder: files of this
// user named ".<key>-<uuid>.tmp.wav" or ".<name>-<uuid>.tmp" and older than `minAge` (younger
// ones may be renders still running in another process). Returns how many were removed; errors
// are ignored, a sweep never fails its caller.
int sweepOrphanedRenders(const std::filesystem::path& folder, std::chrono::seconds minAge);
// The same, the first time this process uses `folder`, with an age of one hour.
void sweepOrphanedRendersOnce(const std::filesystem::path& folder);

// Nothing when the two are the same path text; otherwise `to` is replaced by a
// whole copy of `from`. Throws filesystem_error.
void copyIfNeeded(const std::string& from, const std::string& to);

}  // namespace tarvello::engine::stretch_cache
