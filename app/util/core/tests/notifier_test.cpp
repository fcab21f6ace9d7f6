/*
 * Exercises Notifier and the Subscription that listen returns: set calls the listeners only when
 * the value changes, and a listener stays attached only while its Subscription lives. The last two
 * tests change the set of listeners, or destroy the notifier itself, from inside a round of calls.
 */
#include "util/core/notifier.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {
namespace {

TEST(NotifierTest, SetNotifiesOnlyOnChange) {
    Notifier<int> value(1);
    std::vector<int> seen;
    // The handle must be kept in a variable, because destroying it ends the listening.
    auto sub = value.listen([&](const int& v) { seen.push_back(v); });
    EXPECT_FALSE(value.set(1));
    EXPECT_TRUE(value.set(2));
    EXPECT_TRUE(value.set(3));
    EXPECT_FALSE(value.set(3));
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(value.value(), 3);
}

TEST(NotifierTest, SubscriptionEndsOnResetAndDestruction) {
    Notifier<std::optional<QString>> value;
    int calls = 0;
    {
        auto sub = value.listen([&](const auto&) { ++calls; });
        value.set(QStringLiteral("a"));
    }
    value.set(QStringLiteral("b"));
    auto sub = value.listen([&](const auto&) { ++calls; });
    sub.reset();
    // Going from "b" to empty is a real change, so a listener still attached would raise the count
    // above the 1 that "a" left.
    value.set(std::nullopt);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.listenerCount(), 0u);
}

TEST(NotifierTest, ListenersMayUnsubscribeOthersAndOutliveTheNotifier) {
    auto value = std::make_unique<Notifier<int>>(0);
    // Declared ahead of the first listener, which captures it by reference and resets it before
    // the second listener's turn comes.
    Subscription second;
    int firstCalls = 0, secondCalls = 0;
    auto first = value->listen([&](const int&) {
        ++firstCalls;
        second.reset();  // removed during the round: not called in it
    });
    second = value->listen([&](const int&) { ++secondCalls; });
    value->set(1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    value.reset();
    first.reset();  // the notifier is gone: nothing to touch
    SUCCEED();
}

TEST(NotifierTest, ListenerMayDestroyTheNotifier) {
    auto value = std::make_unique<Notifier<int>>(0);
    int calls = 0;
    // This destroys the notifier while its own set is still running, so set must not touch its
    // members afterwards; b is still owed its call.
    auto a = value->listen([&](const int&) { value.reset(); });
    auto b = value->listen([&](const int&) { ++calls; });
    value->set(5);
    EXPECT_EQ(calls, 1);  // the round finishes on the kept state
}

}  // namespace
}  // namespace tarvello::app
