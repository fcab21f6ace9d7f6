#pragma once

// The onboarding's content from what the App ships: the minimal pairs of the confusion
// catalogue for the listening steps and the guided path's first unit, and a word read aloud
// by the engine's speech synthesis. No phrase bank ships yet (the drill sentences are word
// strings, not phrases), so the training preview shows the practice script alone.

#include "screens/onboarding/onboarding_env.hpp"
#include "screens/onboarding/onboarding_path_preview.hpp"

#include <optional>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class SettingsStore;

// The confusions of the learner's native language in the practice language (those of the
// first native language the catalogue has for it when the learner's own has none), one
// production set of pairs per confused sound.
MinimalPairCatalog onboardingMinimalPairs(const QString& nativeLanguage, const QString& practiceLanguage);

// The guided path of a practice language with a path (English, French): its units, the ones
// the learner's confusions reach first leading, and the pairs the first one opens with.
std::optional<GuidedPathPreview> onboardingPathPreview(const QString& nativeLanguage,
                                                       const QString& practiceLanguage);

// Fills the listening, guided-path and word-reading hooks of `env` for `store`'s learner.
void connectOnboardingContent(OnboardingEnv& env, channels::BinaryMessenger& messenger, SettingsStore* store);

}  // namespace tarvello::app
