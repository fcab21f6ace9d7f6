#include "phonetics/espeak_binding.hpp"

#include <cstdlib>
#include <filesystem>

#include <dlfcn.h>

#include "phonetics/language_registry.hpp"
#include "phonetics/unicode_text.hpp"

#ifndef TV_ESPEAK_DEFAULT_LIBRARY
#define TV_ESPEAK_DEFAULT_LIBRARY "/usr/lib/x86_64-linux-gnu/libespeak-ng.so.1"
#endif
#ifndef TV_ESPEAK_DEFAULT_DATA
#define TV_ESPEAK_DEFAULT_DATA "/usr/lib/x86_64-linux-gnu/espeak-ng-data"
#endif

namespace tarvello::engine {
namespace fs = std::filesystem;
namespace {

constexpr int32_t kOutputSynchronous = 2;
constexpr int32_t kInitializeDontExit = 0x8000;
constexpr int32_t kTextModeUtf8 = 1;
// Words and short phrases; a sentence seldom comes twice.
constexpr size_t kMaxRememberedTextBytes = 128;
constexpr size_t kMaxRememberedTexts = 50000;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

EspeakBinding& EspeakBinding::shared() {
    static EspeakBinding binding;
    return binding;
}

SerialQueue& EspeakBinding::queue() {
    std::call_once(queueOnce_, [this] { queue_ = std::make_unique<SerialQueue>("quindle.espeak.serial"); });
    return *queue_;
}

std::string EspeakBinding::defaultDylibPath() const {
    if (overrideDylibPath) return *overrideDylibPath;
    if (auto env = environment("PHONEMIZER_ESPEAK_LIBRARY")) return *env;
    return TV_ESPEAK_DEFAULT_LIBRARY;
}

std::optional<std::string> EspeakBinding::defaultDataPath() const {
    if (overrideDataPath && !overrideDataPath->empty()) return *overrideDataPath;
    const auto env = environment("PHONEMIZER_ESPEAK_DATA_PATH");
    if (env && !env->empty()) return *env;
    if (env) return std::nullopt;
    std::error_code ec;
    if (fs::is_directory(TV_ESPEAK_DEFAULT_DATA, ec)) return std::string(TV_ESPEAK_DEFAULT_DATA);
    return std::nullopt;
}

void EspeakBinding::ensureInitialized() {
    if (initialized_) return;
    const std::string path = defaultDylibPath();
    // dlopen of an empty name would hand back the running program itself.
    if (path.empty()) throw EspeakLoadError::dylibNotFound(path, "empty library path");
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY);
    if (!handle) {
        const char* message = ::dlerror();
        throw EspeakLoadError::dylibNotFound(path, message ? message : "unknown");
    }
    libHandle_ = handle;  // kept open for the life of the process, even if a later step fails
    auto find = [&](const char* name) {
        void* symbol = ::dlsym(libHandle_, name);
        if (!symbol) throw EspeakLoadError::symbolMissing(name);
        return symbol;
    };
    auto* initialize = reinterpret_cast<InitializeFn>(find("espeak_Initialize"));
    auto* setVoice = reinterpret_cast<SetVoiceFn>(find("espeak_SetVoiceByName"));
    auto* textToPhonemes = reinterpret_cast<TextToPhonemesFn>(find("espeak_TextToPhonemes"));
    initializeFn_ = initialize;
    setVoiceFn_ = setVoice;
    textToPhonemesFn_ = textToPhonemes;

    lastDataPath_ = defaultDataPath();
    const int32_t result = initializeFn_(
        kOutputSynchronous, 0, lastDataPath_ ? lastDataPath_->c_str() : nullptr, kInitializeDontExit);
    if (result < 0) throw EspeakLoadError::initializeFailed(result);
    this->setVoice(LanguageRegistry::espeakVoice("en-US"));
    initialized_ = true;
}

void EspeakBinding::setVoice(const std::string& voice) {
    if (!setVoiceFn_) return;
    if (currentVoice_ == voice) return;
    currentVoice_.reset();  // unknown until the library says yes
    const int32_t result = setVoiceFn_(voice.c_str());
    if (result != 0) throw EspeakLoadError::setVoiceFailed(result, voice);
    currentVoice_ = voice;
}

std::optional<std::vector<std::string>> EspeakBinding::rawPhonemeChunks(std::string_view text,
                                                                        int32_t phonemeMode) {
    if (!textToPhonemesFn_) return std::nullopt;
    const std::string bytes(text);  // zero-terminated copy the library reads through the cursor
    const void* cursor = bytes.c_str();
    std::vector<std::string> chunks;
    while (cursor) {
        const char* out = textToPhonemesFn_(&cursor, kTextModeUtf8, phonemeMode);
        if (!out) break;
        chunks.emplace_back(out);
    }
    return chunks;
}

std::string EspeakBinding::phonemizeOne(std::string_view text, int32_t phonemeMode) {
    // Without a known voice (none selected yet, or another caller changed it)
    // the answer is not tied to a voice, so it is neither looked up nor kept.
    const bool memorable = currentVoice_ && textToPhonemesFn_ && text.size() <= kMaxRememberedTextBytes;
    std::string key;
    if (memorable) {
        key.reserve(currentVoice_->size() + text.size() + 8);
        key.append(*currentVoice_).push_back('\0');
        key.append(std::to_string(phonemeMode)).push_back('\0');
        key.append(text);
        if (const auto found = phonemized_.find(key); found != phonemized_.end()) return found->second;
    }
    std::string phonemes = phonemizeUncached(text, phonemeMode);
    if (memorable) {
        if (phonemized_.size() >= kMaxRememberedTexts) phonemized_.clear();
        phonemized_.emplace(std::move(key), phonemes);
    }
    return phonemes;
}

std::string EspeakBinding::phonemizeUncached(std::string_view text, int32_t phonemeMode) {
    const auto chunks = rawPhonemeChunks(text, phonemeMode);
    if (!chunks) return "";
    std::string joined;
    for (const auto& chunk : *chunks) {
        std::string collapsed;
        for (const auto& piece : unicode::splitWhiteSpace(chunk)) {
            if (!collapsed.empty()) collapsed += ' ';
            collapsed += piece;
        }
        if (collapsed.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += collapsed;
    }
    return unicode::trimWhiteSpace(joined);
}

}  // namespace tarvello::engine
