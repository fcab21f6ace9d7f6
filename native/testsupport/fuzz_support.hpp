#pragma once
// Helpers the fuzz targets share: standard library only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "testsupport/test_support.hpp"

namespace tarvello::testing {

// Writes one fuzz input to a file in a private folder kept for the whole run, for the
// parsers that only read from a path. The same file is rewritten for every input.
inline std::filesystem::path fuzzInputFile(const std::uint8_t* data, std::size_t size,
                                           std::string_view name) {
    static const TempFolder folder("tv-fuzz");
    const std::filesystem::path path = folder / std::string(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string fuzzText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace tarvello::testing
