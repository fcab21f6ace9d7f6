#include "service/script_ipa_cache.hpp"

namespace tarvello::engine {

ScriptIpaCache::WordIpas ScriptIpaCache::wordIpas(
    const std::string& text, const std::string& languageCode,
    const std::optional<std::vector<std::string>>& pronunciations,
    const std::function<WordIpas()>& phonemise) {
    Key key{text, languageCode, pronunciations};
    {
        std::lock_guard guard(lock_);
        if (key_ == key) return ipas_;
    }
    // Phonemised outside the lock: eSpeak NG runs its own queue.
    WordIpas ipas = phonemise();
    std::lock_guard guard(lock_);
    key_ = std::move(key);
    ipas_ = ipas;
    return ipas;
}

void ScriptIpaCache::reset() {
    std::lock_guard guard(lock_);
    key_.reset();
    ipas_.clear();
}

}  // namespace tarvello::engine
