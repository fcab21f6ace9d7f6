#pragma once
// The numbering of the onboarding steps and the migration of steps stored under older
// numberings.

namespace tarvello::app {

// The onboarding numbering in use.
inline constexpr int kOnboardingStepSchema = 7;

// A stored onboarding step of an older numbering in today's numbering (0..13).
int migrateOnboardingStepIndex(int step, int oldSchema);

}  // namespace tarvello::app
