#include <gtest/gtest.h>
#include <QCoreApplication>

#include "state/app_health.hpp"

namespace tarvello::app {
namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct Bound {
    EngineState engine;
    AppHealthNotifier health;
    std::vector<AppHealthState> heard;
    Subscription listening = health.listen([this](const AppHealthValue& v) { heard.push_back(*v); });
    Subscription binding = bindEngineStateToAppHealth(engine, health);

    void phase(EngineStatePhase p, const QString& detail = {}) {
        engine.applyEngineStateEvent(EngineStateEvent{p, detail, std::nullopt, std::nullopt});
    }
};

TEST(AppHealthBinding, MapsEnginePhases) {
    struct Case {
        EngineStatePhase phase;
        QString detail;
        AppHealth health;
        QString text;
    };
    const Case cases[] = {
        {EngineStatePhase::warming, "", AppHealth::warming, "Preparing model"},
        {EngineStatePhase::warming, "loading asr", AppHealth::warming, "loading asr"},
        {EngineStatePhase::analyzing, "chunk c", AppHealth::ready, "Ready"},
        {EngineStatePhase::error, "", AppHealth::error, "Engine reported an error"},
        {EngineStatePhase::error, "sidecar died", AppHealth::error, "sidecar died"},
    };
    for (const Case& c : cases) {
        Bound b;
        b.phase(c.phase, c.detail);
        settle();
        EXPECT_EQ(b.health.value().health, c.health) << toString(c.phase).toStdString();
        EXPECT_EQ(b.health.value().detail, c.text);
    }
}

TEST(AppHealthBinding, DeferredAndDeduplicatedByIdentity) {
    Bound b;
    settle();
    b.heard.clear();

    b.phase(EngineStatePhase::ready);
    EXPECT_TRUE(b.heard.empty());  // applied one turn later, never inside the caller's work
    b.phase(EngineStatePhase::analyzing);
    settle();
    EXPECT_EQ(b.heard.size(), 1u);  // two ready states in a row: one notification
    EXPECT_EQ(b.health.current(), readyAppHealth());

    b.phase(EngineStatePhase::stopping);
    settle();
    EXPECT_EQ(b.heard.size(), 1u);  // stopping changes nothing

    b.phase(EngineStatePhase::starting, "x");
    settle();
    b.heard.clear();
    b.phase(EngineStatePhase::warming, "x");
    settle();
    ASSERT_EQ(b.heard.size(), 1u);  // the same warming text again is a new value
    EXPECT_EQ(b.heard[0].detail, "x");
}

TEST(AppHealthNotifierLife, APendingChangeOutlivedByItsNotifierIsDropped) {
    {
        AppHealthNotifier health;
        health.setAppHealth(readyAppHealth());
    }
    settle();  // must not touch the destroyed notifier
    SUCCEED();
}

}  // namespace
}  // namespace tarvello::app
