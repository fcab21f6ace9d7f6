#pragma once

// A coached word's phoneme rows, phone by phone, from its expected and heard IPA and its
// alignment rows. The phoneme diff pairs the phones; trusted alignment scores override it both
// ways (a confirmed expected phone counts as said, a poorly scored match is flagged), and a
// substitution the decoder cannot name for the language is never shown as a wrong heard phone.

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "engine/word_coach/word_coach_data.hpp"

namespace tarvello::app {

struct PhonemeRowOptions {
    bool allEvidenceUntrusted = false;
    bool preserveLength = false;
    bool wordLeftOut = false;  // the take left the word out: every sound without a row of its own was missed
    std::map<QString, int> targetPhonemeScores;  // expected symbol → score
    PronunciationScoreThresholds thresholds;
};

// `alignments` are the word's own rows (language markers removed), paired with the expected
// phones by the sound each row carries (alignmentsOfExpectedPhones).
QList<WordCoachPhoneme> _phonemesFor(const QString& heardIpa, const QList<PhonemeAlignment>& alignments,
                                     const QString& expectedIpa, const QString& language,
                                     const PhonemeRowOptions& options = {});

WordCoachPhoneme _phonemeFor(const std::optional<PhonemeToken>& heard,
                             const std::optional<PhonemeAlignment>& alignment, const PhonemeToken& expected,
                             bool preserveLength, const QString& language,
                             const PronunciationScoreThresholds& thresholds);

// The verdict a trusted alignment score gives: good → match, near → extra, off → differ; none
// without a scoreable, scored alignment.
std::optional<PhonemeKind> _kindForTrustedScore(const std::optional<PhonemeAlignment>& alignment,
                                                const PronunciationScoreThresholds& thresholds);

// The alignment row of each expected phone, walked in order: a row stands for the expected phone
// whose sound it carries; a row carrying the heard sound of a substitution is that sound's, not the
// expected one's, so a substituted or missed phone without a row of its own takes none and the
// phones after it keep theirs. Rows of which none names a sound of the word pair by position.
struct AlignmentOfExpected {
    std::optional<PhonemeAlignment> row;
    bool soundMatched = false;  // paired by sound, not by position
};
std::vector<AlignmentOfExpected> alignmentsOfExpectedPhones(const PhonemeDiff& diff,
                                                            const std::map<std::size_t, std::size_t>& paired,
                                                            const QList<PhonemeAlignment>& alignments);

// An alignment row standing for a bare target phoneme score (clamped to 0..100), untimed.
PhonemeAlignment _scoreOnlyAlignment(const QString& expectedSymbol, int score);

}  // namespace tarvello::app
