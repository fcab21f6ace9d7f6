/*
 * Reduces the inputs of a render to one cache key and decides whether a file stored under that key
 * may be reused. The parts are flattened into a single string and hashed, so equal strings share
 * an entry. The folder has to pass preparePrivateFolder before isTrustedEntry judges a file in it,
 * which is the order Synthesizer::systemVoice follows.
 */
#include "synthesis_front/reference_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/sha256.hpp"
#include "audio/stretch_cache_entry.hpp"
#include "audio/user_cache_dir.hpp"
#include "phonetics/unicode_text.hpp"
#include "synthesis/model_registry.hpp"

namespace tarvello::engine::ReferenceCache {

namespace fs = std::filesystem;

namespace {

// "%.3f" in the C locale, whatever the user's locale says.
std::string threeDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text(buffer);
    for (auto& c : text) {
        if (c == ',') c = '.';
    }
    return text;
}

}  // namespace

std::string joinedKeyText(const KeyParts& p) {
    // Order and empty slots are part of the key: an absent optional still leaves its separator,
    // and moving or adding a field makes existing entries miss. A paceScale blanks the rate, so
    // rate 0.9 alone gives "0.900" and an empty slot, while adding paceScale 0.75 gives an empty
    // slot and "0.750".
    const std::vector<std::string> fields = {
        ModelRegistry::ttsModelVersion,
        p.text,
        p.target.locale,
        p.target.accent.value_or(""),
        p.target.g2pProfileId,
        p.modelId,
        p.artifactId.value_or(""),
        p.voiceId.value_or(""),
        p.rate && !p.paceScale ? threeDecimals(*p.rate) : "",
        p.paceScale ? threeDecimals(*p.paceScale) : "",
        p.authoredPhonemes ? unicode::trimWhiteSpace(*p.authoredPhonemes) : "",
        p.routeId.value_or(""),
        p.routeVersion.value_or(""),
        p.certificationVersion.value_or(""),
        p.backendRevision.value_or(""),
        p.styleSha256.value_or(""),
        threeDecimals(ModelRegistry::ttsReferencePace),
        threeDecimals(ModelRegistry::ttsTeachingPaceFactor),
    };
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) joined += '|';
        joined += fields[i];
    }
    return joined;
}

std::string cacheKey(const KeyParts& parts) {
    audio_files::Sha256 digest;
    digest.update(joinedKeyText(parts));
    return digest.hexDigest();
}

fs::path defaultFolder() {
    return audio_files::userCacheFolder("reference-tts");
}

void preparePrivateFolder(const fs::path& folder) {
    audio_files::createPrivateDirectories(folder);
    // lstat reports on a link itself, so a link to a directory fails S_ISDIR below; stat would
    // follow it.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throw fs::filesystem_error("reference cache", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw fs::filesystem_error("reference cache is not a private folder", folder,
                                   std::make_error_code(std::errc::permission_denied));
    }
    // The sweep comes last so that it runs only in a folder that passed the ownership check.
    stretch_cache::sweepOrphanedRendersOnce(folder);
}

bool isTrustedEntry(const fs::path& entry) {
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    return stretch_cache::isCompleteEntry(entry);
}

std::optional<int64_t> durationMsForWav16k(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return std::nullopt;
    // The size is unsigned, so the comparison stops a file shorter than the header from wrapping
    // round; it counts as 0 ms. Example: 32044 bytes leave 32000, which is 16000 samples or 1000
    // ms.
    const auto samples = (size > 44 ? size - 44 : 0) / 2;
    return static_cast<int64_t>(std::round(static_cast<double>(samples) / 16000.0 * 1000.0));
}

}  // namespace tarvello::engine::ReferenceCache
