/*
 * Names, checks, installs and cleans up the WAV files of a cache folder. A render is written under
 * the hidden name from renderPath, then install renames it to its entryPath name, and
 * isCompleteEntry tells whether that name holds a finished file. The duration and the completeness
 * check share readHeader, which pairs the first 44 bytes with the size of the file. Renders that
 * never reached install are left for the sweep.
 */
#include "audio/stretch_cache_entry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "audio/atomic_file.hpp"

namespace tarvello::engine::stretch_cache {
namespace fs = std::filesystem;
namespace {

// Little-endian whatever the machine's own byte order: 80 3E 00 00 reads as 0x3E80, which is
// 16000. The caller keeps offset + 3 inside the buffer.
std::uint32_t u32At(const unsigned char* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

struct Header {
    unsigned char bytes[44];
    std::uintmax_t fileSize;
};

std::optional<Header> readHeader(const fs::path& wav) {
    Header header{};
    std::ifstream in(wav, std::ios::binary);
    if (!in) return std::nullopt;
    in.read(reinterpret_cast<char*>(header.bytes), sizeof header.bytes);
    // A file shorter than 44 bytes ends here, so callers can index the whole header.
    if (in.gcount() != static_cast<std::streamsize>(sizeof header.bytes)) return std::nullopt;
    std::error_code error;
    header.fileSize = fs::file_size(wav, error);
    if (error) return std::nullopt;
    return header;
}

}  // namespace

std::optional<std::int64_t> headerDurationMs(const fs::path& wav) {
    const auto header = readHeader(wav);
    if (!header) return std::nullopt;
    const std::uint32_t rate = u32At(header->bytes, 24);
    if (rate == 0) return std::nullopt;
    // A 32044-byte file has 32000 data bytes, so 16000 frames; at a rate of 16000 that gives 1000
    // ms.
    const std::uintmax_t frames = (header->fileSize > 44 ? header->fileSize - 44 : 0) / 2;
    return static_cast<std::int64_t>(std::llround(static_cast<double>(frames) / rate * 1000.0));
}

fs::path entryPath(const fs::path& folder, const std::string& key) {
    return folder / (key + ".wav");
}

fs::path renderPath(const fs::path& folder, const std::string& key) {
    // The leading dot and the .tmp.wav ending are what sweepOrphanedRenders looks for; the UUID
    // keeps two writers of one key apart.
    std::string name(".");
    name.append(key).append("-").append(audio_files::uuidString()).append(".tmp.wav");
    return folder / name;
}

bool isCompleteEntry(const fs::path& entry) {
    // Judged without following links and before opening: a planted symlink, a folder or a FIFO
    // is never a hit.
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    const auto header = readHeader(entry);
    if (!header) return false;
    const std::string_view text(reinterpret_cast<const char*>(header->bytes), sizeof header->bytes);
    // The stored data size is widened before 44 is added, so a value near 2^32 cannot wrap round
    // and match a small file.
    return text.substr(0, 4) == "RIFF" && text.substr(8, 8) == "WAVEfmt " && text.substr(36, 4) == "data" &&
           u32At(header->bytes, 24) != 0 &&
           static_cast<std::uintmax_t>(u32At(header->bytes, 40)) + 44 == header->fileSize;
}

void install(const fs::path& render, const fs::path& entry) {
    if (::rename(render.c_str(), entry.c_str()) != 0) {
        // Kept before isCompleteEntry runs, since its system calls may overwrite errno.
        const int error = errno;
        // Another writer may have installed the same entry first; anything else in the way (a
        // folder, say) is a failure, never a rendered entry.
        std::error_code ignored;
        if (!isCompleteEntry(entry)) {
            fs::remove(render, ignored);
            throw fs::filesystem_error("install", render, entry,
                                       std::error_code(error, std::generic_category()));
        }
    }
    std::error_code ignored;
    // After a normal rename the render's name is already gone and this does nothing; it matters
    // when another writer's entry was kept.
    fs::remove(render, ignored);
}

int sweepOrphanedRenders(const fs::path& folder, std::chrono::seconds minAge) {
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool temporary =
            name.size() > 1 && name[0] == '.' && (name.ends_with(".tmp.wav") || name.ends_with(".tmp"));
        if (!temporary) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code timeError;
        const auto modified = fs::last_write_time(it->path(), timeError);
        // A modification time in the future gives a negative age, so such a file stays.
        if (timeError || now - modified < minAge) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

void sweepOrphanedRendersOnce(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> swept;
    {
        const std::lock_guard lock(mutex);
        // The folder is marked before its sweep and the lock is released first, so a second caller
        // returns at once, perhaps while the first is still sweeping.
        if (!swept.insert(folder).second) return;
    }
    (void)sweepOrphanedRenders(folder, std::chrono::hours(1));
}

void copyIfNeeded(const std::string& from, const std::string& to) {
    if (from == to) return;
    audio_files::copyFileAtomically(from, to);
}

}  // namespace tarvello::engine::stretch_cache
