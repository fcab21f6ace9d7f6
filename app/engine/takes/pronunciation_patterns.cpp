/*
 * Finds a pattern's phoneme family from its phone at each call, storing nothing.
 */
#include "engine/takes/pronunciation_patterns.hpp"

namespace tarvello::app {

PhonemeFamily PronunciationPattern::family() const {
    return PhonemeFamilies::familyFor(QString::fromStdString(phone));
}

}  // namespace tarvello::app
