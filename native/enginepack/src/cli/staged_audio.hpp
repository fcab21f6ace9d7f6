#pragma once
// Request audio staged as a file for the recognizers: a private per-user folder
// ($XDG_RUNTIME_DIR/tarvello, else the user cache's "tmp"), created 0700, and a
// new file "qd-stream-<UUID>.wav" (0600, never an existing one) that is removed
// when the owner goes.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvello::engine {

// A new random UUID in its upper-case text form.
std::string newUuidUpperCase();

// The private temporary folder, created when missing; throws std::runtime_error.
std::filesystem::path privateTemporaryFolder();

// Removes staged files ("<prefix>*.wav") in `folder` last changed more than
// `olderThan` ago: those of an engine that was killed. Errors are ignored.
void sweepStaleStagedAudio(const std::filesystem::path& folder, std::string_view prefix,
                           std::chrono::seconds olderThan);

// Removes every staged file that is still held. Async-signal-safe: for the
// termination handler.
void removeHeldStagedAudio() noexcept;

// SIGTERM, SIGHUP and SIGINT remove the held staged files, then end the program
// as the signal would have.
void removeStagedAudioOnTermination();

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
    int slot_ = -1;  // in the table of held files
};

}  // namespace tarvello::engine
