#include "onboarding_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

std::function<void(PreferenceStore&, const QString&)> storedStep(std::optional<std::int64_t> step,
                                                                 std::optional<std::int64_t> schema) {
    return [=](PreferenceStore& prefs, const QString& prefix) {
        if (step) await(prefs.setInt(prefix + "onboarding.step", *step));
        if (schema) await(prefs.setInt(prefix + "onboarding.stepSchema", *schema));
    };
}

TEST(OnboardingProgress, StoredStepsOfOlderListsResumeOnTheCurrentStep) {
    // (stored step, stored schema or absent) -> step the controller starts on.
    const struct {
        std::optional<std::int64_t> step, schema;
        OnboardingStep expected;
    } cases[] = {
        {3, std::nullopt, OnboardingStep::mic},  // no schema reads as the first list
        {3, 1, OnboardingStep::mic},
        {5, 2, OnboardingStep::mic},
        {4, 5, OnboardingStep::mic},
        {6, 6, OnboardingStep::sounds},
        {9, 6, OnboardingStep::firstTake},
        {5, 6, OnboardingStep::voices},
        {2, 3, OnboardingStep::goal},
        {20, 7, OnboardingStep::done},
        {-4, 7, OnboardingStep::welcome},
        {8, 7, OnboardingStep::sounds},
    };
    for (const auto& c : cases) {
        StoreAccount a(storedStep(c.step, c.schema));
        OnboardingController controller(*a.store);
        EXPECT_EQ(controller.current(), c.expected) << *c.step << " at " << c.schema.value_or(0);
        // The migrated step is stored back with the current schema.
        EXPECT_EQ(a.prefs->getInt(a.account.prefsPrefix() + "onboarding.stepSchema"),
                  std::optional<std::int64_t>(7));
    }
}

TEST(OnboardingProgress, NextIsStoredBackIsNotAndARelaunchResumesAtTheStoredStep) {
    StoreAccount a;
    {
        OnboardingController controller(*a.store);
        int notified = 0;
        QObject::connect(&controller, &OnboardingController::changed, [&] { ++notified; });
        controller.back();  // nothing before welcome
        EXPECT_EQ(notified, 0);
        await(controller.next());
        await(controller.next());
        controller.back();
        EXPECT_EQ(notified, 3);
        EXPECT_EQ(controller.current(), OnboardingStep::setup);
        EXPECT_EQ(a.store->step.value(), 2);
    }
    a.load();
    OnboardingController relaunched(*a.store);
    EXPECT_EQ(relaunched.current(), OnboardingStep::goal);
}

TEST(OnboardingProgress, SkipMovesOnlyFromSkippableStepsAndNextStopsAtDone) {
    StoreAccount a;
    for (int index = 0; index < kOnboardingStepCount; ++index) {
        await(a.store->setOnboardingStep(index));
        OnboardingController controller(*a.store);
        int notified = 0;
        QObject::connect(&controller, &OnboardingController::changed, [&] { ++notified; });
        await(controller.skip());
        const auto step = static_cast<OnboardingStep>(index);
        const bool fixed = step == OnboardingStep::welcome || step == OnboardingStep::setup ||
                           step == OnboardingStep::mic || step == OnboardingStep::done;
        EXPECT_EQ(controller.index(), fixed ? index : index + 1) << toString(step);
        EXPECT_EQ(a.store->step.value(), fixed ? index : index + 1) << toString(step);
        EXPECT_EQ(notified, fixed ? 0 : 1) << toString(step);
    }
    await(a.store->setOnboardingStep(13));
    OnboardingController atDone(*a.store);
    int notified = 0;
    QObject::connect(&atDone, &OnboardingController::changed, [&] { ++notified; });
    await(atDone.next());
    EXPECT_EQ(atDone.index(), 13);
    EXPECT_TRUE(atDone.isLast());
    EXPECT_EQ(notified, 0);
}

TEST(OnboardingGate, FollowsTheCompletionFlagBothWays) {
    StoreAccount a;
    OnboardingWindow window({1200, 800});
    int children = 0;
    auto* gate = window.hold(new OnboardingGate(
        a.store.get(),
        [&](QWidget* p) {
            ++children;
            auto* w = new QWidget(p);
            w->setObjectName("next-gate");
            return w;
        },
        std::make_shared<OnboardingEnv>(), &window));
    ASSERT_NE(gate->flow(), nullptr);
    EXPECT_EQ(gate->child(), nullptr);
    await(gate->flow()->controller().next());
    settle();

    // The finish writes the flag; the gate lets the learner through at once.
    await(a.store->setOnboardingComplete(true));
    settle();
    EXPECT_EQ(gate->flow(), nullptr);
    ASSERT_NE(gate->child(), nullptr);
    EXPECT_EQ(children, 1);
    EXPECT_FALSE(a.store->onboardingRestartInProgress());

    // Restarting from the settings puts the flow back, from the first step.
    await(a.store->setOnboardingComplete(false));
    settle();
    ASSERT_NE(gate->flow(), nullptr);
    EXPECT_EQ(gate->child(), nullptr);
    EXPECT_EQ(gate->flow()->controller().current(), OnboardingStep::welcome);
    EXPECT_TRUE(a.store->onboardingRestartInProgress());
}

TEST(OnboardingGate, WithoutASettingsStoreShowsTheNextGate) {
    OnboardingWindow window({800, 600});
    auto* gate = window.hold(new OnboardingGate(
        nullptr, [](QWidget* p) { return new QWidget(p); }, nullptr, &window));
    EXPECT_NE(gate->child(), nullptr);
    EXPECT_EQ(gate->flow(), nullptr);
}

}  // namespace
}  // namespace tarvello::app
