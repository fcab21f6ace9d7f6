/*
 * Keeps the timeline of a reference render as JSON next to its audio, and strips an analysis down
 * to what such a timeline needs. Loading and storing build the same path from folder and key, so a
 * stored timeline is found again only with both unchanged. Loading turns its failures into a miss,
 * which lets the caller analyse again.
 */
#include "synthesis_front/reference_timeline_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/atomic_file.hpp"
#include "synthesis_front/reference_cache.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine::TargetAlignment {

namespace fs = std::filesystem;

std::string timelineCachePath(const std::string& directory, const std::string& cacheKey) {
    return (fs::path(directory) / (cacheKey + ".timeline.json")).string();
}

std::optional<ReviewTimeline> loadCachedTimeline(const std::string& directory, const std::string& cacheKey) {
    const std::string path = timelineCachePath(directory, cacheKey);
    struct stat info {};
    // The file must be a regular one of this user before it is opened; lstat makes a symbolic link
    // fail S_ISREG instead of being followed.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Text that does not decode counts as a miss, so a damaged file costs a new analysis and not
    // the whole request.
    try {
        return fromJsonText<ReviewTimeline>(bytes.str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool storeCachedTimeline(const ReviewTimeline& timeline, const std::string& directory,
                         const std::string& cacheKey) {
    try {
        ReferenceCache::preparePrivateFolder(directory);
    } catch (const std::exception&) {
        // The write below reports whether the folder is usable.
    }
    try {
        // Encoding finishes before the file is touched, so a timeline that cannot be encoded
        // leaves an earlier one in place.
        const std::string bytes = toJson(timeline).dump();
        audio_files::writeFileAtomically(timelineCachePath(directory, cacheKey), bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ReviewTimeline referenceTimeline(const ReviewTimeline& analysis) {
    // Words and phonemes are copied in order with their wordIndex, so the link between them
    // survives. Fields not assigned below keep their defaults, which is how scoring results are
    // left behind.
    ReviewTimeline out{analysis.source, analysis.durationMs, analysis.audioOffsetMs, {}, {}};
    for (const auto& w : analysis.words) {
        ReviewTimelineWord word;
        word.wordIndex = w.wordIndex;
        word.word = w.word;
        word.startMs = w.startMs;
        word.endMs = w.endMs;
        word.expectedIpa = w.expectedIpa;
        word.scoreable = true;
        out.words.push_back(std::move(word));
    }
    for (const auto& p : analysis.phonemes) {
        ReviewTimelinePhoneme phoneme;
        phoneme.wordIndex = p.wordIndex;
        phoneme.word = p.word;
        phoneme.ipa = p.ipa;
        phoneme.startMs = p.startMs;
        phoneme.endMs = p.endMs;
        phoneme.scoreable = true;
        out.phonemes.push_back(std::move(phoneme));
    }
    return out;
}

}  // namespace tarvello::engine::TargetAlignment
