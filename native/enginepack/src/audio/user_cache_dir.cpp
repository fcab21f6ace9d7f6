#include "audio/user_cache_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tarvello::engine::audio_files {
namespace fs = std::filesystem;

fs::path userCacheFolder(const fs::path& name) {
    // The XDG rules ignore a relative XDG_CACHE_HOME.
    if (const char* cache = std::getenv("XDG_CACHE_HOME");
        cache != nullptr && fs::path(cache).is_absolute()) {
        return fs::path(cache) / "tarvello" / name;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".cache" / "tarvello" / name;
    }
    throw std::runtime_error("no cache folder: neither XDG_CACHE_HOME nor HOME is set");
}

void createPrivateDirectories(const fs::path& folder) {
    fs::path current;
    for (const fs::path& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
            throw fs::filesystem_error("create directory", current,
                                       std::error_code(errno, std::generic_category()));
        }
    }
    // Judged without following links: a planted symlink or someone else's folder is refused.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throw fs::filesystem_error("create directory", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw fs::filesystem_error("create directory", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
    if (info.st_uid != ::geteuid()) {
        throw fs::filesystem_error("not a private folder", folder,
                                   std::make_error_code(std::errc::permission_denied));
    }
}

}  // namespace tarvello::engine::audio_files
