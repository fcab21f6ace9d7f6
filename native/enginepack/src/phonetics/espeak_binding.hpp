#pragma once
// The eSpeak NG library, opened at run time with dlopen and used only for
// text-to-phoneme conversion. All calls into the library run as jobs on one
// serial queue: a job initialises (once), selects its voice and phonemises
// without another job's voice change in between. The library is opened and
// initialised once per process; a failed attempt is retried by the next job.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/serial_queue.hpp"
#include "phonetics/espeak_load_error.hpp"

namespace tarvello::engine {

// eSpeak NG's phoneme modes used by the engine.
inline constexpr int32_t kPhonemeModeIpaSpaced = 0x2002;  // IPA, phonemes separated by spaces
inline constexpr int32_t kPhonemeModeIpa = 0x02;          // IPA, no separator

class EspeakBinding {
  public:
    EspeakBinding() = default;
    EspeakBinding(const EspeakBinding&) = delete;
    EspeakBinding& operator=(const EspeakBinding&) = delete;

    // The process-wide binding that the phonemisation operations use.
    static EspeakBinding& shared();

    // Paths that win over the environment; meant to be set before the first job.
    std::optional<std::string> overrideDylibPath;
    std::optional<std::string> overrideDataPath;

    // Override, else PHONEMIZER_ESPEAK_LIBRARY, else Debian's libespeak-ng.so.1.
    std::string defaultDylibPath() const;
    // Override or PHONEMIZER_ESPEAK_DATA_PATH when not empty; none (eSpeak NG's
    // own default) when that variable is set but empty; else Debian's
    // espeak-ng-data folder when it exists.
    std::optional<std::string> defaultDataPath() const;

    // Runs `job` on the serial queue and waits for it; exceptions reach the caller.
    // A job must never start another job.
    template <typename F>
    auto sync(F&& job) {
        return queue().sync(std::forward<F>(job));
    }

    // Inside jobs only.
    void ensureInitialized();
    // Selects `voice` unless it is the one the last call selected: eSpeak NG
    // reloads a voice's tables on every selection.
    void setVoice(const std::string& voice);
    // To be called by any other code that selects an eSpeak NG voice, so the
    // next setVoice selects its own again.
    void forgetVoice() {
        currentVoice_.reset();
        forgetPhonemizedTexts();
    }
    // The text's phonemes on one line, joined across the library's pieces. A
    // text already phonemised under the selected voice and mode is answered
    // from memory: the target words of a script and of most speech repeat, and
    // the library gives a short text the same phonemes every time.
    std::string phonemizeOne(std::string_view text, int32_t phonemeMode);
    // Drops what phonemizeOne remembers, so the next calls ask the library.
    void forgetPhonemizedTexts() { phonemized_.clear(); }
    // The raw pieces that successive conversion calls return for a text;
    // none when the conversion function is not loaded.
    std::optional<std::vector<std::string>> rawPhonemeChunks(std::string_view text, int32_t phonemeMode);
    bool isInitialized() const { return initialized_; }
    // The data folder the last initialisation attempt handed to eSpeak NG.
    const std::optional<std::string>& lastDataPathUsed() const { return lastDataPath_; }

  private:
    using InitializeFn = int32_t (*)(int32_t, int32_t, const char*, int32_t);
    using SetVoiceFn = int32_t (*)(const char*);
    using TextToPhonemesFn = const char* (*)(const void**, int32_t, int32_t);

    SerialQueue& queue();
    std::string phonemizeUncached(std::string_view text, int32_t phonemeMode);

    std::once_flag queueOnce_;
    std::unique_ptr<SerialQueue> queue_;
    void* libHandle_ = nullptr;
    InitializeFn initializeFn_ = nullptr;
    SetVoiceFn setVoiceFn_ = nullptr;
    TextToPhonemesFn textToPhonemesFn_ = nullptr;
    bool initialized_ = false;
    std::optional<std::string> lastDataPath_;
    std::optional<std::string> currentVoice_;
    // Keyed by voice, mode and text; bounded so that a long session stays small.
    std::unordered_map<std::string, std::string> phonemized_;
};

}  // namespace tarvello::engine
