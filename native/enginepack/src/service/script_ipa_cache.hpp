#pragma once
// Per stream session, the word IPAs of the script it follows: every chunk of a
// scripted stream carries the whole script, and phonemising it again for each
// chunk made a chunk's cost grow with the script. Holds the last script only;
// locked, since chunks of one session may overlap.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::engine {

class ScriptIpaCache {
  public:
    using WordIpas = std::vector<std::string>;

    // The word IPAs of `text` in `languageCode` (from `pronunciations` when
    // given), from `phonemise` the first time; a throw is passed on and nothing
    // is kept.
    WordIpas wordIpas(const std::string& text, const std::string& languageCode,
                      const std::optional<std::vector<std::string>>& pronunciations,
                      const std::function<WordIpas()>& phonemise);
    void reset();

  private:
    struct Key {
        std::string text, languageCode;
        std::optional<std::vector<std::string>> pronunciations;
        bool operator==(const Key&) const = default;
    };
    std::mutex lock_;
    std::optional<Key> key_;
    WordIpas ipas_;
};

}  // namespace tarvello::engine
