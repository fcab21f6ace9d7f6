#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tarvello::ort::testing {

const std::string& modelFolder() {
  // Kept alive past static destruction: the exit handler below still needs it.
  static const std::string& folder = *new std::string([] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tv-ort-models-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const char* python = std::getenv("TARVELLO_PYTHON");
    const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
                                TV_ORT_TEST_SCRIPT + "' '" + pattern + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("model generation failed: " + command);
    std::atexit([] { std::filesystem::remove_all(modelFolder()); });
    return pattern;
  }());
  return folder;
}

std::string model(const std::string& file) { return modelFolder() + "/" + file; }

TvOrt* realRuntime() {
  static TvOrt* runtime = [] {
    char message[512] = {};
    TvOrt* r = tv_ort_create(nullptr, message, sizeof(message));
    if (r == nullptr) ADD_FAILURE() << "runtime did not load: " << message;
    return r;
  }();
  return runtime;
}

}  // namespace tarvello::ort::testing
