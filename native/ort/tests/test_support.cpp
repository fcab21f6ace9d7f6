#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::ort::testing {

const std::string& modelFolder() {
    // One folder for the whole run, removed at exit.
    static const tarvello::testing::TempFolder scratch("tv-ort-models");
    static const std::string folder = [] {
        const std::string pattern = scratch.path().string();
        const char* python = std::getenv("TARVELLO_PYTHON");
        const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
                                    tarvello::testing::sourcePath(TV_ORT_TEST_SCRIPT) + "' '" + pattern + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("model generation failed: " + command);
        return pattern;
    }();
    return folder;
}

std::string model(const std::string& file) {
    return modelFolder() + "/" + file;
}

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
