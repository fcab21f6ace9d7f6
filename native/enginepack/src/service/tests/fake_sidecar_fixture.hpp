#pragma once
// Runs the scriptable fake sidecar: each test writes a script into a private
// folder and points the fake at it through the environment.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvello::engine::testing {

class FakeSidecarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv-service-test-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        script_ = dir_ / "script";
        ::setenv("TV_FAKE_SIDECAR_SCRIPT", script_.c_str(), 1);
        ::setenv("QUINDLE_DAEMON_STDERR_TEE", "0", 1);
    }
    void TearDown() override {
        ::unsetenv("TV_FAKE_SIDECAR_SCRIPT");
        std::filesystem::remove_all(dir_);
    }

    static std::string fake() {
        const char* path = std::getenv("TV_FAKE_SIDECAR");
        return path ? path : "";
    }
    // The script for every start, or for start `n` only.
    void script(const std::string& text, int n = 0) const {
        std::ofstream(n == 0 ? script_ : std::filesystem::path(script_.string() + "." + std::to_string(n))) << text;
    }
    std::string log() const {
        std::ifstream in(script_.string() + ".log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int starts() const {
        int n = 0;
        std::ifstream(script_.string() + ".starts") >> n;
        return n;
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path script_;
};

}  // namespace tarvello::engine::testing
