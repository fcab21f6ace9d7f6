// The repair queue: where it opens, what it tells its listeners, and that outcomes stay with
// their words.
#include "widgets/word_repair/word_repair_queue.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using Queue = WordRepairQueueController<QString>;

// Makes n distinct words, w0 up to w(n-1); zero gives an empty list.
std::vector<QString> words(int n) {
    std::vector<QString> out;
    for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("w%1").arg(i));
    return out;
}

// Each case is start, count, expected index: 3 of 3 falls back to 2, the last word, and -1 rises
// to 0.
TEST(WordRepairQueue, TheStartIndexIsClampedIntoTheList) {
    const std::vector<std::tuple<int, int, int>> cases = {{0, 3, 0},  {2, 3, 2},  {3, 3, 2},
                                                          {99, 3, 2}, {-1, 3, 0}, {5, 1, 0}};
    for (const auto& [start, count, index] : cases) {
        Queue q(start, words(count));
        EXPECT_EQ(q.index(), index) << start << " of " << count;
        // Every word starts out pending, wherever the queue opens.
        EXPECT_EQ(q.outcomes(), std::vector<WordRepairQueueOutcome>(count, WordRepairQueueOutcome::pending));
    }
}

TEST(WordRepairQueue, TheHeaderCountsFromOne) {
    Queue q(1, words(7));
    EXPECT_EQ(q.headerTitle(), "2 / 7");
    // The default title adds one to the index, but a custom title function receives it from zero,
    // hence "0 of 2" on the first word.
    Queue titled(0, words(2), [](int i, int n) { return QStringLiteral("%1 of %2").arg(i).arg(n); });
    EXPECT_EQ(titled.headerTitle(), "0 of 2");
}

TEST(WordRepairQueue, ListenersHearChangesOnlyAndOutcomesStayWithTheirWords) {
    Queue q(0, words(3));
    int heard = 0;
    Subscription s = q.listen([&] { ++heard; });
    q.recordOutcome(WordRepairQueueOutcome::passed);
    q.recordOutcome(WordRepairQueueOutcome::passed);
    EXPECT_EQ(heard, 1) << "the same outcome twice notifies once";
    q.previous();
    EXPECT_EQ(heard, 1) << "nothing before the first word";
    // Three changes follow, the move to w1, its outcome and the move to w2, taking the count from
    // 1 to 4; the second next() in a row is already at the end and is silent.
    q.next();
    q.recordOutcome(WordRepairQueueOutcome::failed);
    q.next();
    q.next();
    EXPECT_EQ(q.index(), 2);
    EXPECT_EQ(heard, 4) << "nothing after the last word";
    q.previous();
    q.previous();
    EXPECT_EQ(q.currentOutcome(), WordRepairQueueOutcome::passed);
    EXPECT_EQ(q.outcomes(), (std::vector<WordRepairQueueOutcome>{WordRepairQueueOutcome::passed,
                                                                 WordRepairQueueOutcome::failed,
                                                                 WordRepairQueueOutcome::pending}));
    // The two steps back raised the count to 6. The index is 0 here, so the next() below is a real
    // move that only the ended subscription keeps from being heard.
    s.reset();
    q.next();
    EXPECT_EQ(heard, 6);
}

TEST(WordRepairQueue, SkippingMovesOnAndOnTheLastWordKeepsTheIndexButStillNotifies) {
    Queue q(1, words(3));
    int heard = 0;
    Subscription s = q.listen([&] { ++heard; });
    // Called without an outcome, complete() records a skip. Outcome and move together notify once,
    // so two calls give a count of 2.
    q.complete();
    EXPECT_EQ(q.index(), 2);
    q.complete();
    EXPECT_EQ(q.index(), 2);
    EXPECT_EQ(heard, 2);
    // The queue opened at index 1, so the first word was never touched and stays pending.
    EXPECT_EQ(q.outcomes(), (std::vector<WordRepairQueueOutcome>{WordRepairQueueOutcome::pending,
                                                                 WordRepairQueueOutcome::skipped,
                                                                 WordRepairQueueOutcome::skipped}));
}

TEST(WordRepairQueue, AListenerMayEndItsOwnSubscriptionWhileNotified) {
    Queue q(0, words(2));
    int first = 0, second = 0;
    // Declared before it is assigned because the listener captures it by reference and resets it
    // from inside its own call.
    Subscription a;
    a = q.listen([&] {
        ++first;
        a.reset();
    });
    Subscription b = q.listen([&] { ++second; });
    q.next();
    q.previous();
    EXPECT_EQ(first, 1);
    // Ending the first subscription in mid-notification must not cost the second listener a call:
    // it hears both moves.
    EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace tarvello::app
