#pragma once
// The error family of audio loading and preparation.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvello::engine::AudioPrep {

class AudioPrepError : public std::runtime_error {
  public:
    enum class Case { fileMissing, readFailed, emptyAudio };

    // `reason`: the file system's word for it; the text is "<path>: <reason>".
    static AudioPrepError fileMissing(const std::filesystem::path& file,
                                      const std::string& reason = "No such file or directory") {
        return AudioPrepError(Case::fileMissing, file.string(), file.string() + ": " + reason);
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
        : AudioPrepError(kind, payload, kind == Case::emptyAudio ? std::string("empty audio") : payload) {}
    AudioPrepError(Case kind, std::string payload, const std::string& text)
        : std::runtime_error(text), kind_(kind), payload_(std::move(payload)) {}
    Case kind_;
    std::string payload_;
};

}  // namespace tarvello::engine::AudioPrep
