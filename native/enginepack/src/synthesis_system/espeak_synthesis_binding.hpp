#pragma once
// The speaking half of eSpeak NG: voice list, rate, and rendering through the
// library's synchronous sound callback. eSpeak NG keeps one global voice and
// rate, so every call here runs inside a job of the phonemiser's serial queue
// (EspeakBinding::sync), on the library the phonemiser has opened and
// initialised; each render sets its own voice and rate.
#include <cstdint>
#include <string>
#include <vector>

#include "phonetics/espeak_binding.hpp"

namespace tarvello::engine {

// One installed eSpeak NG voice.
struct EspeakVoiceEntry {
    std::string identifier;              // its file under voices/, e.g. "gmw/en-US"
    std::string name;                    // e.g. "English_(America)"
    std::vector<std::string> languages;  // in eSpeak's priority order; the first is the voice's own
    bool operator==(const EspeakVoiceEntry&) const = default;
};

// 16-bit mono samples as eSpeak NG delivers them, at its own rate.
struct EspeakPcm {
    std::vector<std::vector<int16_t>> chunks;  // one per callback with samples, in order
    double sampleRate = 0;
};

class EspeakSynthesisBinding {
  public:
    explicit EspeakSynthesisBinding(EspeakBinding& phonetics) : phonetics_(phonetics) {}
    EspeakSynthesisBinding(const EspeakSynthesisBinding&) = delete;
    EspeakSynthesisBinding& operator=(const EspeakSynthesisBinding&) = delete;

    // Over EspeakBinding::shared().
    static EspeakSynthesisBinding& shared();

    // Runs `job(*this)` on the phonemiser's queue after the library is opened,
    // initialised and its speaking functions found. Throws EspeakLoadError.
    template <typename F>
    auto sync(F&& job) {
        return phonetics_.sync([&] {
            phonetics_.ensureInitialized();
            ensureLoaded();
            return job(*this);
        });
    }

    // Inside jobs only.
    std::vector<EspeakVoiceEntry> listVoices();
    // Throws EspeakLoadError (setVoiceFailed) for a voice eSpeak NG cannot load.
    void setVoice(const std::string& identifier);
    void setRateWordsPerMinute(int wordsPerMinute);
    // Renders one utterance; returns when eSpeak NG signals the end of output.
    // Throws std::runtime_error when eSpeak NG reports an error.
    EspeakPcm render(const std::string& utf8Text);

  private:
    void ensureLoaded();

    struct VoiceRecord;
    using SynthCallback = int (*)(short*, int, void*);
    using SetSynthCallbackFn = void (*)(SynthCallback);
    using SynthFn = int (*)(const void*, size_t, unsigned int, int, unsigned int, unsigned int, unsigned int*,
                            void*);
    using SetParameterFn = int (*)(int, int, int);
    using ListVoicesFn = const VoiceRecord** (*)(void*);
    using SetVoiceByNameFn = int (*)(const char*);
    using SampleRateFn = int (*)();

    static int collect(short* wav, int count, void* events);

    EspeakBinding& phonetics_;
    void* handle_ = nullptr;
    SetSynthCallbackFn setSynthCallback_ = nullptr;
    SynthFn synth_ = nullptr;
    SetParameterFn setParameter_ = nullptr;
    ListVoicesFn listVoices_ = nullptr;
    SetVoiceByNameFn setVoiceByName_ = nullptr;
    SampleRateFn sampleRate_ = nullptr;  // optional in older libraries
};

}  // namespace tarvello::engine
