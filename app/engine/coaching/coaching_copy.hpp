#pragma once
// The learner-facing names of sound patterns, as the home screen's recommendations and the
// words tab title a recurring slip.

#include <QString>

namespace tarvello::app {

class AppLocalizations;

struct CoachingCopy {
    // The pattern a phone belongs to: equal keys name the same pattern. Symbols are matched whole
    // (a length mark or any other diacritic finds nothing), then by phoneme family.
    static int patternKey(const QString& phone);
    // That pattern's name in the interface language; never empty.
    static QString patternName(const AppLocalizations& t, const QString& phone);
};

}  // namespace tarvello::app
