#pragma once
// Runs the scriptable fake sidecar: each test writes a script into a private
// folder and points the fake at it through the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

class FakeSidecarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script_ = dir_ / "script";
        scriptEnv_.emplace("TV_FAKE_SIDECAR_SCRIPT", script_.string());
        teeEnv_.emplace("QUINDLE_DAEMON_STDERR_TEE", "0");
    }

    static std::string fake() {
        const char* path = std::getenv("TV_FAKE_SIDECAR");
        return path ? path : "";
    }
    // The script for every start, or for start `n` only.
    void script(const std::string& text, int n = 0) const {
        tarvello::testing::writeFile(
            n == 0 ? script_ : std::filesystem::path(script_.string() + "." + std::to_string(n)), text);
    }
    std::string log() const { return tarvello::testing::readFile(script_.string() + ".log"); }
    int starts() const {
        int n = 0;
        std::ifstream(script_.string() + ".starts") >> n;
        return n;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    tarvello::testing::TempFolder dir_{"tv-service-test"};
    std::filesystem::path script_;
    std::optional<tarvello::testing::ScopedEnv> scriptEnv_;
    std::optional<tarvello::testing::ScopedEnv> teeEnv_;
};

}  // namespace tarvello::engine::testing
