/*
 * Builds an exception from a case and a payload, and maps the case to two sets of words: its own
 * name for the what() text and a reason word for reporting. The named factories are the way to
 * create one, as the constructor is private. After that a handler reads kind(), message() or
 * fallbackReason(), and nothing changes the stored values.
 */
#pragma once
// The one error family of neural speech synthesis. Each case carries the text that
// says what went wrong (empty for the cases without one); the front door turns the
// case into a fallback reason.
#include <stdexcept>
#include <string>

namespace tarvello::engine {

// Deriving from std::runtime_error lets general handlers catch it and log what(), while code that
// needs the case catches this type.
class NeuralTtsError : public std::runtime_error {
  public:
    // A new case needs a factory and an entry in both caseName and fallbackReason; without the
    // entries it would read as "unknown" and "model_load_failed".
    enum class Case {
        runtimeUnavailable,
        modelFileMissing,
        phonemeCoverageIncomplete,
        styleUnavailable,
        personaStyleMismatch,
        invalidPace,
        inferenceFailed,
        phonemizationEmpty,
        emptyAudio,
    };

    static NeuralTtsError runtimeUnavailable(std::string text) {
        return {Case::runtimeUnavailable, std::move(text)};
    }
    static NeuralTtsError modelFileMissing(std::string text) {
        return {Case::modelFileMissing, std::move(text)};
    }
    static NeuralTtsError phonemeCoverageIncomplete(std::string text) {
        return {Case::phonemeCoverageIncomplete, std::move(text)};
    }
    static NeuralTtsError styleUnavailable(std::string text) {
        return {Case::styleUnavailable, std::move(text)};
    }
    static NeuralTtsError personaStyleMismatch(std::string text) {
        return {Case::personaStyleMismatch, std::move(text)};
    }
    // The payload is fixed here, so a caller cannot pass the rejected value along.
    static NeuralTtsError invalidPace() { return {Case::invalidPace, "pace_scale must be 0.25...2.0"}; }
    static NeuralTtsError inferenceFailed(std::string text) {
        return {Case::inferenceFailed, std::move(text)};
    }
    // With an empty payload, what() is just "phonemizationEmpty", with no colon after it.
    static NeuralTtsError phonemizationEmpty() { return {Case::phonemizationEmpty, {}}; }
    static NeuralTtsError emptyAudio() { return {Case::emptyAudio, {}}; }

    Case kind() const { return kind_; }
    // The case's payload ("" for phonemizationEmpty and emptyAudio).
    const std::string& message() const { return message_; }

    // These names are spelled like the enumerators and start the what() text, so renaming one
    // changes the logged text.
    static const char* caseName(Case kind) {
        switch (kind) {
            case Case::runtimeUnavailable:
                return "runtimeUnavailable";
            case Case::modelFileMissing:
                return "modelFileMissing";
            case Case::phonemeCoverageIncomplete:
                return "phonemeCoverageIncomplete";
            case Case::styleUnavailable:
                return "styleUnavailable";
            case Case::personaStyleMismatch:
                return "personaStyleMismatch";
            case Case::invalidPace:
                return "invalidPace";
            case Case::inferenceFailed:
                return "inferenceFailed";
            case Case::phonemizationEmpty:
                return "phonemizationEmpty";
            case Case::emptyAudio:
                return "emptyAudio";
        }
        // Reached for a value outside the enumerators, for example one made by a cast.
        return "unknown";
    }

    // The reason word the front door reports for this error.
    static const char* fallbackReason(Case kind) {
        // These words differ from the case names: invalidPace becomes "pace_out_of_range" and
        // phonemizationEmpty becomes "phonemization_unavailable".
        switch (kind) {
            case Case::runtimeUnavailable:
                return "onnxruntime_unavailable";
            case Case::modelFileMissing:
                return "model_files_missing";
            case Case::phonemeCoverageIncomplete:
                return "phoneme_coverage_incomplete";
            case Case::styleUnavailable:
                return "style_unavailable";
            case Case::personaStyleMismatch:
                return "persona_style_mismatch";
            case Case::invalidPace:
                return "pace_out_of_range";
            case Case::inferenceFailed:
                return "model_inference_failed";
            case Case::phonemizationEmpty:
                return "phonemization_unavailable";
            case Case::emptyAudio:
                // A run without audio shares its word with the final return, so
                // "model_load_failed" cannot be traced back to a single case.
                return "model_load_failed";
        }
        return "model_load_failed";
    }
    const char* fallbackReason() const { return fallbackReason(kind_); }

  private:
    // The base class is initialised first and copies from message, and message_ then moves it
    // away, so what() gets the full text. For inferenceFailed with "bad shape", what() is
    // "inferenceFailed: bad shape" and message() is "bad shape".
    NeuralTtsError(Case kind, std::string message)
        : std::runtime_error(message.empty() ? std::string(caseName(kind))
                                             : std::string(caseName(kind)) + ": " + message),
          kind_(kind),
          message_(std::move(message)) {}
    Case kind_;
    std::string message_;
};

}  // namespace tarvello::engine
