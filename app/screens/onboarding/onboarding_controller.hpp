#pragma once

// The fourteen onboarding steps, which of them may be skipped, and the controller that
// holds the current step and moves through them, writing the resume point to the
// settings store.

#include <QFuture>
#include <QObject>

#include <array>

namespace tarvello::app {

class SettingsStore;

// The index is what `onboarding.step` stores.
enum class OnboardingStep {
    welcome,
    setup,
    goal,
    film,
    scoring,
    training,
    pitch,
    voices,
    sounds,
    correction,
    mic,
    reminders,
    firstTake,
    done
};

inline constexpr int kOnboardingStepCount = 14;
inline constexpr int kOnboardingLastIndex = kOnboardingStepCount - 1;

// welcome, setup, mic and done are never skipped.
bool isSkippableOnboardingStep(OnboardingStep step);
const char* toString(OnboardingStep step);

class OnboardingController final : public QObject {
    Q_OBJECT
  public:
    // Starts at the store's step, kept within the list.
    explicit OnboardingController(SettingsStore& store, QObject* parent = nullptr);

    int index() const { return index_; }
    OnboardingStep current() const { return static_cast<OnboardingStep>(index_); }
    bool isLast() const { return index_ == kOnboardingLastIndex; }
    bool currentIsSkippable() const { return isSkippableOnboardingStep(current()); }

    // One step on, then the new index is stored; nothing on the last step.
    QFuture<void> next();
    // One step back, not stored: a relaunch resumes where `next` last put the learner.
    void back();
    // `next` on a skippable step, else nothing.
    QFuture<void> skip();
    // Marks onboarding complete; the index stays.
    QFuture<void> complete();

  signals:
    void changed();

  private:
    SettingsStore* store_;
    int index_ = 0;
};

}  // namespace tarvello::app
