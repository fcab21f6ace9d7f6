#include "cli/staged_audio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "audio/user_cache_dir.hpp"

namespace tarvello::engine {

namespace fs = std::filesystem;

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
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(path_.c_str());
            throw std::runtime_error(std::strerror(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(path_.c_str());
        throw std::runtime_error(std::strerror(saved));
    }
}

StagedAudio::~StagedAudio() {
    ::unlink(path_.c_str());
}

}  // namespace tarvello::engine
