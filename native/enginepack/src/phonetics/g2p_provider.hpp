#pragma once
// Per-word IPA for speech synthesis behind one interface: eSpeak NG's output,
// optionally with the dictionary's overrides in place of listed words.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "phonetics/pronunciation_dictionary.hpp"
#include "wire/synthesis_records.hpp"

namespace tarvello::engine {

class G2pProvider {
  public:
    virtual ~G2pProvider() = default;
    virtual std::string id() const = 0;
    // One IPA per word of Espeak::wordSplit(text); empty when nothing could be produced.
    virtual std::vector<std::string> ipaWords(std::string_view text,
                                              const PronunciationTarget& target) const = 0;
};

class EspeakG2pProvider : public G2pProvider {
  public:
    explicit EspeakG2pProvider(std::string id = "espeak") : id_(std::move(id)) {}
    std::string id() const override { return id_; }
    std::vector<std::string> ipaWords(std::string_view text,
                                      const PronunciationTarget& target) const override;

  private:
    std::string id_;
};

class OverridingG2pProvider : public G2pProvider {
  public:
    OverridingG2pProvider(std::shared_ptr<const G2pProvider> base, PronunciationDictionary dictionary)
        : base_(std::move(base)), dictionary_(std::move(dictionary)) {}
    std::string id() const override { return base_->id() + "+dict"; }
    std::vector<std::string> ipaWords(std::string_view text,
                                      const PronunciationTarget& target) const override;

  private:
    std::shared_ptr<const G2pProvider> base_;
    PronunciationDictionary dictionary_;
};

class G2p {
  public:
    // Every target gets eSpeak NG with the dictionary's overrides.
    static std::unique_ptr<G2pProvider> provider(const PronunciationTarget& target,
                                                 const PronunciationDictionary& dictionary);
};

}  // namespace tarvello::engine
