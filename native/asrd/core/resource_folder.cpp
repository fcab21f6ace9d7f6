#include "core/resource_folder.hpp"

#include <system_error>

namespace tarvello::asrd {
namespace fs = std::filesystem;

std::optional<fs::path> executableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

std::optional<fs::path> asrdResourceFolder() {
    std::error_code ec;
    if (auto folder = executableFolder()) {
        fs::path bundle = *folder / TV_ASRD_BUNDLE_NAME;
        if (fs::is_directory(bundle, ec)) return bundle;
    }
#ifdef TARVELLO_DEVELOPER_BUILD
    fs::path source = TV_ASRD_RESOURCE_SOURCE_DIR;
    if (fs::is_directory(source, ec)) return source;
#endif
    return std::nullopt;
}

}  // namespace tarvello::asrd
