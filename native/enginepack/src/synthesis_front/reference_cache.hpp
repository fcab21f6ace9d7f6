#pragma once
// The reference-audio cache: the key over everything that shapes a render, and
// the per-user folder whose entries are trusted only when they are ours.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "wire/synthesis_records.hpp"

namespace tarvello::engine::ReferenceCache {

struct KeyParts {
    std::string text{};
    PronunciationTarget target{};
    std::string modelId{};
    std::optional<std::string> artifactId{}, voiceId{};
    std::optional<float> rate{}, paceScale{};
    std::optional<std::string> authoredPhonemes{}, routeId{}, routeVersion{}, certificationVersion{},
        backendRevision{}, styleSha256{};
};

// The 18 fields joined with "|" and hashed: 64 lower-case hexadecimal digits.
std::string joinedKeyText(const KeyParts& parts);
std::string cacheKey(const KeyParts& parts);

// $XDG_CACHE_HOME/tarvello/reference-tts (else ~/.cache/...), not created here.
std::filesystem::path defaultFolder();

// Creates the folder (new folders 0700) and checks that it is a real folder of
// this user, not a link another user planted. Throws filesystem_error.
void preparePrivateFolder(const std::filesystem::path& folder);

// A cache hit: a regular file (not a symbolic link) owned by this user that is
// a complete WAV. Anything else is rendered again and replaced.
bool isTrustedEntry(const std::filesystem::path& entry);

// From the file size of a 44-byte-header 16 kHz 16-bit mono WAV; none when unreadable.
std::optional<int64_t> durationMsForWav16k(const std::filesystem::path& path);

}  // namespace tarvello::engine::ReferenceCache
