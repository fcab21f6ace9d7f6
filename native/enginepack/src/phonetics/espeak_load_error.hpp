#pragma once
// Why the eSpeak NG library could not be loaded, initialised or given a voice.
// what() is the error's textual form, e.g. symbolMissing(name: "espeak_SetVoiceByName").

#include <cstdint>
#include <exception>
#include <string>

namespace tarvello::engine {

class EspeakLoadError : public std::exception {
  public:
    enum class Case { dylibNotFound, symbolMissing, initializeFailed, setVoiceFailed };

    static EspeakLoadError dylibNotFound(std::string path, std::string message);
    static EspeakLoadError symbolMissing(std::string name);
    static EspeakLoadError initializeFailed(int32_t code);
    static EspeakLoadError setVoiceFailed(int32_t code, std::string voice);

    Case kind() const { return kind_; }
    const std::string& path() const { return path_; }        // dylibNotFound
    const std::string& message() const { return message_; }  // dylibNotFound
    const std::string& name() const { return name_; }        // symbolMissing
    int32_t code() const { return code_; }                   // initializeFailed, setVoiceFailed
    const std::string& voice() const { return voice_; }      // setVoiceFailed

    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    explicit EspeakLoadError(Case kind) : kind_(kind) {}
    Case kind_;
    std::string path_, message_, name_, voice_;
    int32_t code_ = 0;
    std::string text_;
};

}  // namespace tarvello::engine
