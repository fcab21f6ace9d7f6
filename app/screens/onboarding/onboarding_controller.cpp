/*
 * Walks through the onboarding steps by a single index. Going forward announces the new step and
 * then saves it, while going back changes the index in memory alone.
 */
#include "screens/onboarding/onboarding_controller.hpp"

#include "services/settings/settings_store.hpp"

#include <algorithm>

namespace tarvello::app {

bool isSkippableOnboardingStep(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::welcome:
        case OnboardingStep::setup:
        case OnboardingStep::mic:
        case OnboardingStep::done:
            return false;
        default:
            return true;
    }
}

// The names are looked up by enum value, so their order must match the enum: index 2 gives "goal".
const char* toString(OnboardingStep step) {
    static constexpr std::array<const char*, kOnboardingStepCount> names{
        "welcome", "setup",  "goal",       "film", "scoring",   "training",  "pitch",
        "voices",  "sounds", "correction", "mic",  "reminders", "firstTake", "done"};
    return names[static_cast<std::size_t>(step)];
}

// A stored step outside the range is pulled to the nearest end, so -3 opens step 0.
OnboardingController::OnboardingController(SettingsStore& store, QObject* parent)
    : QObject(parent), store_(&store), index_(std::clamp(store.step.value(), 0, kOnboardingLastIndex)) {}

QFuture<void> OnboardingController::next() {
    if (isLast()) return QtFuture::makeReadyFuture();
    ++index_;
    // Listeners hear of the step before saving has begun.
    emit changed();
    return store_->setOnboardingStep(index_);
}

void OnboardingController::back() {
    if (index_ == 0) return;
    --index_;
    emit changed();
}

QFuture<void> OnboardingController::skip() {
    if (!currentIsSkippable()) return QtFuture::makeReadyFuture();
    return next();
}

QFuture<void> OnboardingController::complete() {
    return store_->setOnboardingComplete(true);
}

}  // namespace tarvello::app
