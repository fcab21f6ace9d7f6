#pragma once
// How script words are compared: one normal form for heard and script words, whatever the
// case, punctuation, spelling variant or Han character form they were written in.

#include <QString>

namespace tarvello::app {

// Lower case; runs of characters that are neither letters nor digits removed; spelling variants
// and traditional Han characters folded.
QString normalizeScriptWord(const QString& word);

// Spelling variants one language writes both ways (ё/е, ș/ş, ț/ţ, œ/oe, the Arabic alef,
// teh marbuta, alef maksura and hamza seats) folded to one form; tatweel removed. Case stays.
QString foldOrthographicVariants(const QString& text);

}  // namespace tarvello::app
