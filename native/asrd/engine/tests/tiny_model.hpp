#pragma once
// Writes a random-weight ggml Whisper model with the generator script beside the tests.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testsupport/build_tree.hpp"

namespace tarvello::asrd::testing {

// extraArgs: generator options such as "--state 24 --heads 6 --text-layers 4".
inline std::filesystem::path writeTinyModel(const std::filesystem::path& folder,
                                            const std::string& extraArgs = "") {
    std::filesystem::create_directories(folder);
    const char* python = std::getenv("TARVELLO_PYTHON");
    const std::string interpreter = python != nullptr && *python != '\0' ? python : "/usr/bin/python3";
    const auto file = folder / "ggml-model.bin";
    const std::string command = "'" + interpreter + "' '" +
                                tarvello::testing::sourcePath(TV_TINY_MODEL_SCRIPT) + "' '" + file.string() +
                                "' " + extraArgs;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("model generator failed: " + command);
    return file;
}

}  // namespace tarvello::asrd::testing
