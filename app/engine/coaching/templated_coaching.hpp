#pragma once
// Coaching built without a language model: the explanation from the templates and sound texts
// of the interface language, the evidence's minimal pairs, and practice words that
// carry the target sound. Also the plain explanation of one slipped sound in the word coach.

#include <string>

#include "engine/coaching/phoneme_coaching_content.hpp"
#include "engine/coaching/records/coaching_records.hpp"

namespace tarvello::app {

// The asset must outlive the generator and any coaching still being built with it (the
// process-wide one, by default, lives for the whole process).
class TemplatedCoachingGenerator {
  public:
    static constexpr std::size_t kDrillWordLimit = 5;

    explicit TemplatedCoachingGenerator(bool filterDrillWordsToTargetSound = true,
                                        const PhonemeCoachingAsset& asset = loadedPhonemeCoaching())
        : filter_(filterDrillWordsToTargetSound), asset_(asset) {}

    CoachingContent generate(const CoachingEvidence& evidence) const;
    const PhonemeCoachingAsset& asset() const { return asset_; }

  private:
    std::vector<std::string> drillWords(const CoachingEvidence& evidence) const;

    bool filter_;
    const PhonemeCoachingAsset& asset_;
};

struct SoundExplanation {
    std::string ipa;
    std::string plainName;
    std::string hint;
    bool operator==(const SoundExplanation&) const = default;
};

// The sound as the card for a speaker of the native language shows it, with its plain name and
// one articulation hint written in the language the learner reads (the interface's).
SoundExplanation explainSlippedSound(const std::string& phone, const std::string& nativeLanguage,
                                     const std::string& targetLanguage, const std::string& readerLanguage,
                                     const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());

}  // namespace tarvello::app
