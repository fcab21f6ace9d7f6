/*
 * Speaks text through the eSpeak NG library that the phonemiser also uses, collecting its audio in
 * memory. ensureLoaded must succeed before any other call, since the rest go through the function
 * pointers it fills. Voice and rate are state of the library itself and stay in force for later
 * renders. A render gathers chunks through a callback and a file-level pointer, so two must not
 * overlap.
 */
#include "synthesis_system/espeak_synthesis_binding.hpp"

#include <dlfcn.h>

#include <stdexcept>

namespace tarvello::engine {

// eSpeak NG's voice record, laid out as the library's public ABI has it.
struct EspeakSynthesisBinding::VoiceRecord {
    // The library fills these records, so the order and types of the fields must not change,
    // including the ones not read here.
    const char* name;
    const char* languages;  // (priority byte, text, NUL) repeated, ended by a 0 priority byte
    const char* identifier;
    unsigned char gender;
    unsigned char age;
    unsigned char variant;
    unsigned char xx1;
    int score;
    void* spare;
};

namespace {

constexpr int kParameterRate = 1;
constexpr int kPositionCharacter = 1;
constexpr unsigned int kCharsUtf8 = 1;
constexpr double kFallbackSampleRate = 22050;

// The render in progress; only touched from the serial queue's thread.
EspeakPcm* currentRender = nullptr;

}  // namespace

EspeakSynthesisBinding& EspeakSynthesisBinding::shared() {
    static EspeakSynthesisBinding binding(EspeakBinding::shared());
    return binding;
}

void EspeakSynthesisBinding::ensureLoaded() {
    // handle_ is set only after the required symbols are found, so a failed load starts over on
    // the next call.
    if (handle_) return;
    const std::string path = phonetics_.defaultDylibPath();
    // Already opened by the phonemiser: this hands back the same library and its state.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY);
    if (!handle) {
        // Read at once, because a later dl call can replace the message.
        const char* message = ::dlerror();
        throw EspeakLoadError::dylibNotFound(path, message ? message : "unknown");
    }
    auto find = [&](const char* name) {
        void* symbol = ::dlsym(handle, name);
        if (!symbol) {
            ::dlclose(handle);
            throw EspeakLoadError::symbolMissing(name);
        }
        return symbol;
    };
    setSynthCallback_ = reinterpret_cast<SetSynthCallbackFn>(find("espeak_SetSynthCallback"));
    synth_ = reinterpret_cast<SynthFn>(find("espeak_Synth"));
    setParameter_ = reinterpret_cast<SetParameterFn>(find("espeak_SetParameter"));
    listVoices_ = reinterpret_cast<ListVoicesFn>(find("espeak_ListVoices"));
    setVoiceByName_ = reinterpret_cast<SetVoiceByNameFn>(find("espeak_SetVoiceByName"));
    // Optional, unlike the symbols above: when it is absent the pointer stays null and render uses
    // 22050 Hz.
    sampleRate_ = reinterpret_cast<SampleRateFn>(::dlsym(handle, "espeak_ng_GetSampleRate"));
    handle_ = handle;
}

std::vector<EspeakVoiceEntry> EspeakSynthesisBinding::listVoices() {
    std::vector<EspeakVoiceEntry> voices;
    // The list ends with a null pointer and belongs to the library, so its texts are copied into
    // the entries.
    const VoiceRecord** list = listVoices_(nullptr);
    for (; list && *list; ++list) {
        const VoiceRecord& record = **list;
        EspeakVoiceEntry entry;
        entry.identifier = record.identifier ? record.identifier : "";
        entry.name = record.name ? record.name : "";
        for (const char* p = record.languages; p && *p;) {
            const std::string language(p + 1);  // skip the priority byte
            entry.languages.push_back(language);
            // Steps over the priority byte, the text and its NUL: for "en" that is 1 + 2 + 1 = 4
            // bytes.
            p += 1 + language.size() + 1;
        }
        voices.push_back(std::move(entry));
    }
    return voices;
}

void EspeakSynthesisBinding::setVoice(const std::string& identifier) {
    // Done before the call, so the phonemiser chooses its voice again even if this one fails and
    // throws.
    phonetics_.forgetVoice();  // the library's one voice is no longer the phonemiser's
    const int result = setVoiceByName_(identifier.c_str());
    if (result != 0) throw EspeakLoadError::setVoiceFailed(result, identifier);
}

void EspeakSynthesisBinding::setRateWordsPerMinute(int wordsPerMinute) {
    // The final 0 makes the value absolute rather than relative to the current rate.
    setParameter_(kParameterRate, wordsPerMinute, 0);
}

int EspeakSynthesisBinding::collect(short* wav, int count, void*) {
    // The samples are copied because the buffer is the library's. It also calls with a null wav to
    // mark the end, which adds nothing.
    if (currentRender && wav && count > 0) currentRender->chunks.emplace_back(wav, wav + count);
    return 0;  // go on
}

EspeakPcm EspeakSynthesisBinding::render(const std::string& utf8Text) {
    EspeakPcm pcm;
    const int rate = sampleRate_ ? sampleRate_() : 0;
    pcm.sampleRate = rate > 0 ? rate : kFallbackSampleRate;
    // Points at a local, so it has to be cleared before this function returns or throws. All
    // chunks must therefore arrive while synth_ is running.
    currentRender = &pcm;
    setSynthCallback_(&EspeakSynthesisBinding::collect);
    const int result =
        synth_(utf8Text.c_str(), utf8Text.size() + 1, 0, kPositionCharacter, 0, kCharsUtf8, nullptr, nullptr);
    currentRender = nullptr;
    setSynthCallback_(nullptr);
    if (result != 0)
        throw std::runtime_error("eSpeak NG synthesis failed with status " + std::to_string(result));
    return pcm;
}

}  // namespace tarvello::engine
