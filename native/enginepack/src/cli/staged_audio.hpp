#pragma once
// Request audio staged as a file for the recognizers: a private per-user folder
// ($XDG_RUNTIME_DIR/tarvello, else the user cache's "tmp"), created 0700, and a
// new file "qd-stream-<UUID>.wav" (0600, never an existing one) that is removed
// when the owner goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvello::engine {

// A new random UUID in its upper-case text form.
std::string newUuidUpperCase();

// The private temporary folder, created when missing; throws std::runtime_error.
std::filesystem::path privateTemporaryFolder();

class StagedAudio {
  public:
    // Writes `bytes` to a new file in `folder`; throws std::runtime_error with the
    // write error's text.
    StagedAudio(const std::filesystem::path& folder, std::string_view prefix, std::string_view bytes);
    ~StagedAudio();  // removes the file; errors are ignored
    StagedAudio(const StagedAudio&) = delete;
    StagedAudio& operator=(const StagedAudio&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tarvello::engine
