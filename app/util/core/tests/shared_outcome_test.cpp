/*
 * Checks that one SharedOutcome can answer many waiters, whether they ask before or after it
 * settles. Each waiter takes its own future from the outcome and attaches a step with thenOn, and
 * the test pumps the event loop until those steps have run. The int test covers values and
 * failures, the void test only completion.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <stdexcept>
#include <string>
#include <vector>

#include "util/core/shared_outcome.hpp"
#include "util/core/then_on.hpp"

using namespace tarvello::app;

namespace {

template <typename T>
void runUntilFinished(const QFuture<T>& f) {
    for (int i = 0; i < 100000 && !f.isFinished(); ++i) QCoreApplication::processEvents();
}

// Waiters that meet before the outcome, and one that comes after, each continue their own
// future: every one hears the value or the failure, in the order they asked.
TEST(SharedOutcome, EveryWaiterBeforeAndAfterTheOutcomeIsAnswered) {
    struct Case {
        const char* name;
        bool fails;
    };
    // Both rounds run the same steps and differ only in how the outcome settles.
    for (const Case& c : {Case{"value", false}, Case{"failure", true}}) {
        SCOPED_TRACE(c.name);
        SharedOutcome<int> outcome;
        QObject owner;
        std::vector<std::string> heard;
        std::vector<QFuture<void>> waits;
        auto wait = [&](int waiter) {
            // Taking the future instead of the int lets the step run after a failure too, where
            // result() rethrows and the text is noted. The waiter number is captured by value
            // because the argument is gone by the time the step runs.
            waits.push_back(thenOn(outcome.future(), &owner, [&heard, waiter](QFuture<int> done) {
                try {
                    heard.push_back(std::to_string(waiter) + ":" + std::to_string(done.result()));
                } catch (const std::exception& e) {
                    heard.push_back(std::to_string(waiter) + ":" + e.what());
                }
            }));
        };
        for (int waiter = 0; waiter < 3; ++waiter) wait(waiter);
        EXPECT_FALSE(outcome.isSettled());
        if (c.fails)
            outcome.fail(std::make_exception_ptr(std::runtime_error("boom")));
        else
            outcome.complete(7);
        // In the failure round this also shows that a late value cannot replace a failure.
        outcome.complete(8);  // settled once: later outcomes are ignored
        wait(3);
        // The steps write to `heard` by reference, so they are all run before it goes out of scope
        // at the end of the round.
        for (const auto& w : waits) runUntilFinished(w);
        const std::string v = c.fails ? "boom" : "7";
        // With the value, the list is "0:7", "1:7", "2:7", "3:7"; the last entry comes from the
        // waiter that asked after settling.
        EXPECT_EQ(heard, (std::vector<std::string>{"0:" + v, "1:" + v, "2:" + v, "3:" + v}));
    }
}

TEST(SharedOutcome, AVoidOutcomeAnswersEachWaiter) {
    SharedOutcome<void> outcome;
    QObject owner;
    int answered = 0;
    const QFuture<void> first = thenOn(outcome.future(), &owner, [&answered] { ++answered; });
    // A second call to future() must give a future that takes a continuation of its own, or one of
    // the two steps would be lost.
    const QFuture<void> second = thenOn(outcome.future(), &owner, [&answered] { ++answered; });
    outcome.complete();
    runUntilFinished(first);
    runUntilFinished(second);
    EXPECT_EQ(answered, 2);
}

}  // namespace
