#pragma once

// The Mandarin pinyin-to-IPA line of a target word, from a take's stored tone analysis or
// from the lexicon, the learner IPA presentation built on it, and stress marks on a
// phoneme diff. Pure functions.

#include <QString>
#include <optional>

#include "data/prosody/stress/stress_display.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tone/tone_analysis.hpp"
#include "util/ipa/learner_ipa_presentation.hpp"

namespace tarvello::app {

// Broad IPA of a syllable from the Mandarin readings package, for the notation helpers.
QString mandarinBroadSyllableIpa(const QString& pinyin, int tone);

// None without an analysis, with an unavailable reason or with no syllables.
std::optional<MandarinTargetNotation> mandarinNotationFromToneAnalysis(
    const std::optional<ToneAnalysis>& analysis);

// The word's line from the lexicon; none unless every Han character has a reading with a
// tone, and none for a single character whose reading is uncertain or a polyphone.
std::optional<MandarinTargetNotation> resolveMandarinNotation(const QString& word,
                                                              const MandarinLexicon& lexicon);

// Expected and heard IPA in the learner notation of the language; Mandarin words also get
// their line, from the persisted analysis first, else from the lexicon when given.
LearnerIpaPresentation learnerIpaPresentationForWord(
    const QString& languageCode, const MandarinLexicon* lexicon, const QString& expectedIpa,
    const QString& heardIpa, const QString& word, const std::optional<ToneAnalysis>& persistedToneAnalysis);

// A copy of the diff with stress marked only where the display puts it: the expected
// stressed token, and the heard tokens paired with the spoken and the unmeasured ones.
PhonemeDiff learnerIpaDiffForDisplay(const PhonemeDiff& diff, const StressDisplay& display);

}  // namespace tarvello::app
