#include "core/base64_staging.hpp"

#include "common/base64.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace tarvello::asrd {
namespace fs = std::filesystem;

static std::string envValue(const std::map<std::string, std::string>& env, const char* key) {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

fs::path stagingFolder(const std::map<std::string, std::string>& environment) {
    fs::path base;
    if (auto runtime = envValue(environment, "XDG_RUNTIME_DIR");
        !runtime.empty() && fs::is_directory(runtime)) {
        base = runtime;
    } else if (auto cache = envValue(environment, "XDG_CACHE_HOME"); !cache.empty()) {
        base = cache;
    } else {
        base = fs::path(envValue(environment, "HOME")) / ".cache";
    }
    return base / "tarvello" / "asrd";
}

static void makePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec)
        throw AudioStagingError("cannot create folder " + folder.parent_path().string() + ": " +
                                ec.message());
    for (const fs::path& dir : {folder.parent_path(), folder}) {
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            throw AudioStagingError("cannot create folder " + dir.string() + ": " + std::strerror(errno));
        }
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw AudioStagingError("staging folder " + folder.string() + " is not a folder of this user");
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw AudioStagingError("cannot make " + folder.string() + " private: " + std::strerror(errno));
    }
}

std::string randomUuidUpper() {
    std::random_device device;
    std::array<unsigned char, 16> b{};
    for (size_t i = 0; i < b.size(); i += 4) {
        const unsigned r = device();
        for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}

fs::path writeAudioB64ToTemp(std::string_view base64, const std::map<std::string, std::string>& environment) {
    auto bytes = common::base64Decode(base64);
    if (!bytes) throw AudioStagingError("invalid base64");
    const fs::path folder = stagingFolder(environment);
    makePrivateFolder(folder);
    const fs::path file = folder / (randomUuidUpper() + ".wav");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw AudioStagingError("cannot create " + file.string() + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(file.c_str());
            throw AudioStagingError("cannot write " + file.string() + ": " + why);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(file.c_str());
        throw AudioStagingError("cannot write " + file.string() + ": " + why);
    }
    return file;
}

}  // namespace tarvello::asrd
