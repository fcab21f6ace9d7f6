#include "phonetics/engine_resources.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <vector>

namespace tarvello::engine {
namespace {

std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::optional<std::string> readEngineResource(std::string_view name, std::string_view extension) {
    const std::string file = std::string(name) + "." + std::string(extension);
    std::vector<std::filesystem::path> folders{executableFolder() / "enginepack_QuindleEngine.bundle"};
#ifdef TARVELLO_DEVELOPER_BUILD
    folders.emplace_back(std::filesystem::path(TARVELLO_SOURCE_ROOT) / "native/enginepack/resources");
#endif
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        std::ifstream in(folder / file, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    return std::nullopt;
}

}  // namespace tarvello::engine
