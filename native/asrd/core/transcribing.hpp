#pragma once
// What asrd's entry code needs of a loaded recogniser; the whisper.cpp
// transcriber implements it, protocol tests use a fake.

#include "core/records.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvello::asrd {

struct TranscriberOutput {
    std::string text;  // cleaned transcript
    std::vector<WordOut> words;
    bool operator==(const TranscriberOutput&) const = default;
};

// A failed load: code 2 means the model is missing (exit 2), anything else exit 4.
struct TranscriberLoadError : std::runtime_error {
    TranscriberLoadError(int code, const std::string& description)
        : std::runtime_error(description), code(code) {}
    int code;
};

// A failed transcription; its text is the full description.
struct TranscriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Transcribing {
  public:
    virtual ~Transcribing() = default;
    // Throws TranscriptionError (or any std::exception) on failure.
    virtual TranscriberOutput transcribe(const std::filesystem::path& audioPath,
                                         const std::string& languageCode) = 0;
    // Never throws: nothing when detection fails (after a line on standard error).
    virtual std::optional<std::pair<std::string, double>> detectLanguage(
        const std::filesystem::path& audioPath) = 0;
};

}  // namespace tarvello::asrd
