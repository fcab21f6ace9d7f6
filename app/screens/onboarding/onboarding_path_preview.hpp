#pragma once

// The guided path's preview on its onboarding step: the learner's first unit, what comes up
// next in it and the word pairs it opens with, then the units after it.

#include "screens/onboarding/onboarding_content.hpp"

#include <QStringList>
#include <QWidget>

namespace tarvello::app {

struct GuidedPathPreview {
    // Unit ids in path order ("en-th", "fr-nasals", ...); the first is the one shown open.
    QStringList units;
    // The pairs the first unit starts with.
    QList<MinimalPairItem> pairs;
};

// The card of the preview; the unit titles are the catalogue's curriculum unit texts.
QWidget* guidedPathPreviewCard(const GuidedPathPreview& preview, QWidget* parent);

}  // namespace tarvello::app
