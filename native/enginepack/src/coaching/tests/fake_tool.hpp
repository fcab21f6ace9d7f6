#pragma once
// Small shell scripts standing in for outside programs, in a private scratch
// folder, plus the helpers to point the environment at them.

#include <filesystem>
#include <optional>
#include <string>

namespace tarvello::engine::testing {

// A fresh 0700 folder, removed with everything in it at the end of the test.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes "#!/bin/sh" and `body` to `folder`/`name`, executable; returns its path.
std::filesystem::path writeScript(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& body);

std::string readFile(const std::filesystem::path& path);

// Sets (or with nullopt unsets) one environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Whether a process of that id still runs (a zombie counts as ended); waits up
// to two seconds for it to go.
bool processEnds(int pid);

}  // namespace tarvello::engine::testing
