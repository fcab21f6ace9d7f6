#pragma once
// The error family of audio loading and preparation.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvello::engine::AudioPrep {

class AudioPrepError : public std::runtime_error {
  public:
    enum class Case { fileMissing, readFailed, emptyAudio };

    static AudioPrepError fileMissing(const std::filesystem::path& file) {
        return AudioPrepError(Case::fileMissing, file.string());
    }
    static AudioPrepError readFailed(std::string message) {
        return AudioPrepError(Case::readFailed, std::move(message));
    }
    static AudioPrepError emptyAudio() { return AudioPrepError(Case::emptyAudio, ""); }

    Case kind() const { return kind_; }
    // The missing file's path, or the read failure's message; empty for emptyAudio.
    const std::string& payload() const { return payload_; }

  private:
    AudioPrepError(Case kind, std::string payload)
        : std::runtime_error(kind == Case::emptyAudio ? std::string("empty audio") : payload),
          kind_(kind),
          payload_(std::move(payload)) {}
    Case kind_;
    std::string payload_;
};

}  // namespace tarvello::engine::AudioPrep
