#include "cli/staged_audio.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "audio/user_cache_dir.hpp"

namespace tarvello::engine {

namespace fs = std::filesystem;

namespace {

// The held staged files, readable from a signal handler: fixed slots, each
// claimed, written, then published.
struct HeldFile {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 published
    char path[PATH_MAX];
};
constexpr int kHeldSlots = 32;
HeldFile heldFiles[kHeldSlots];

int holdPath(const fs::path& path) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kHeldSlots; ++i) {
        int expected = 0;
        if (!heldFiles[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(heldFiles[i].path, text.c_str(), text.size() + 1);
        heldFiles[i].state.store(2);
        return i;
    }
    return -1;
}

void releasePath(int slot) {
    if (slot >= 0) heldFiles[slot].state.store(0);
}

extern "C" void removeStagedAndEnd(int signal) {
    removeHeldStagedAudio();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void removeHeldStagedAudio() noexcept {
    for (auto& held : heldFiles)
        if (held.state.load() == 2) ::unlink(held.path);
}

void removeStagedAudioOnTermination() {
    struct sigaction action {};
    action.sa_handler = removeStagedAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

void sweepStaleStagedAudio(const fs::path& folder, std::string_view prefix, std::chrono::seconds olderThan) {
    std::error_code error;
    const auto cutoff = fs::file_time_type::clock::now() - olderThan;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 4 ||
            name.compare(name.size() - 4, 4, ".wav") != 0)
            continue;
        std::error_code entryError;
        // Only the engine's own regular files: never through a link, never a folder.
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
        const auto changed = it->last_write_time(entryError);
        if (!entryError && changed < cutoff) fs::remove(it->path(), entryError);
    }
}

std::string newUuidUpperCase() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        std::uint64_t word = generator();
        std::memcpy(bytes + i, &word, 8);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

fs::path privateTemporaryFolder() {
    fs::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && fs::path(runtime).is_absolute()) {
        folder = fs::path(runtime) / "tarvello";
    } else {
        folder = audio_files::userCacheFolder("tmp");
    }
    try {
        audio_files::createPrivateDirectories(folder);
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error(error.what());
    }
    return folder;
}

StagedAudio::StagedAudio(const fs::path& folder, std::string_view prefix, std::string_view bytes) {
    path_ = folder / (std::string(prefix) + newUuidUpperCase() + ".wav");
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    // Held from its creation, so a termination signal mid-write removes it too.
    slot_ = holdPath(path_);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(path_.c_str());
            releasePath(slot_);
            throw std::runtime_error(std::strerror(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(path_.c_str());
        releasePath(slot_);
        throw std::runtime_error(std::strerror(saved));
    }
}

StagedAudio::~StagedAudio() {
    ::unlink(path_.c_str());
    releasePath(slot_);
}

}  // namespace tarvello::engine
