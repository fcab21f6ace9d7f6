#pragma once

// The arithmetic behind a word's row of phoneme chips and the short card under it: how wide the
// chips are and whether the row must scroll, what the heard line says and why, which chip is
// selected first, when a rebuilt row keeps its selection, and where the card's pointer aims.
// Kept apart from the widgets so the rules are the same wherever a word's sounds are drawn.

#include <QList>
#include <QString>

#include "engine/word_coach/word_coach_data.hpp"
#include "l10n/app_localizations.hpp"

namespace tarvello::app {

struct PhonemeChipLayout {
    double chipWidth = 84;
    double gap = 8;
    double utilityWidth = 0;  // the reserved width of the help button and caller controls
    bool overflows = false;
    bool operator==(const PhonemeChipLayout&) const = default;
};

inline constexpr double kPhonemeChipMinWidth = 44;
// Below this width a non-compact chip is dense (smaller padding and label).
inline constexpr double kPhonemeChipDenseBelow = 56;

// `available` < 0 stands for an unbounded width (the chips take their largest width, no scroll).
PhonemeChipLayout phonemeChipLayout(int count, double available, bool compact, bool hasUtility);

bool phonemeChipIsDense(double chipWidth, bool compact);

// What follows the arrow of a chip's heard line: "?" or "—" when nothing was heard, the heard
// sound (or its native-language spelling) otherwise; never empty.
QString phonemeChipHeardSign(const WordCoachPhoneme& phoneme, PhonemeEvidence evidence, bool useTranscript,
                             const QString& nativeLanguage, const QString& languageCode,
                             const QString& displayLanguage);

// The heard line's tooltip, which says what the evidence means for the score.
QString phonemeEvidenceTooltip(const AppLocalizations& t, PhonemeEvidence evidence);

// Index of the first phoneme that is not a match; 0 when all match or there are none.
int firstFlaggedPhoneme(const QList<WordCoachPhoneme>& phonemes);

// Same length and, position by position, the same expected sound (heard sounds and kinds aside).
bool _sameTargets(const QList<WordCoachPhoneme>& a, const QList<WordCoachPhoneme>& b);

// Horizontal place of the card's pointer, -1 (left) … 1 (right), for the selected chip of
// `count` chips laid out in 84-wide columns with 8 gaps across `width`.
double anchorAlignmentFor(int count, int selected, double width);

}  // namespace tarvello::app
