/*
 * Carries a render failure as a kind to branch on, a bare detail and a full message for `what()`.
 * The constructor is private, so the static functions below are the only way to build one, and
 * they keep kind and message in step.
 */
#pragma once
// Failures of a reference render through the system voice.
#include <stdexcept>
#include <string>

namespace tarvello::engine {

class SynthesizerError : public std::runtime_error {
  public:
    enum class Case { noVoiceForLocale, writeFailed, emptyAudio };

    static SynthesizerError noVoiceForLocale(const std::string& locale) {
        return {Case::noVoiceForLocale, locale, "no system voice for locale " + locale};
    }
    static SynthesizerError writeFailed(const std::string& message) {
        return {Case::writeFailed, message, "failed to write synthesized audio: " + message};
    }
    static SynthesizerError emptyAudio() { return {Case::emptyAudio, "", "synthesizer produced no audio"}; }

    Case kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

  private:
    // Must stay non-explicit: the factories return braced lists, which an explicit constructor
    // would reject.
    SynthesizerError(Case kind, std::string detail, const std::string& what)
        : std::runtime_error(what), kind_(kind), detail_(std::move(detail)) {}
    Case kind_;
    std::string detail_;
};

}  // namespace tarvello::engine
