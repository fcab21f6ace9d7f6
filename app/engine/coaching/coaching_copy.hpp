#pragma once
// The learner-facing names of sound patterns, as the home screen's recommendations and the
// words tab title a recurring slip.

#include <QString>

namespace tarvello::app {

struct CoachingCopy {
    // The name of the pattern a phone belongs to; never empty. Symbols are matched whole (a
    // length mark or any other diacritic finds nothing), then by phoneme family.
    static QString patternName(const QString& phone);
};

}  // namespace tarvello::app
