#include "foundation/serial_queue.hpp"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

TEST(SerialQueue, RunsJobsInOrderOnOneThread) {
    SerialQueue queue("test.order");
    std::vector<int> order;  // touched only on the queue's thread
    std::vector<std::future<std::thread::id>> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back(queue.submit([&order, i] {
            order.push_back(i);
            return std::this_thread::get_id();
        }));
    auto first = ids.front().get();
    EXPECT_NE(first, std::this_thread::get_id());
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i].get(), first);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    EXPECT_EQ(queue.sync([&order] { return order; }), expected);
}

TEST(SerialQueue, DeliversResultsAndExceptionsThroughTheFuture) {
    SerialQueue queue("test.results");
    EXPECT_EQ(queue.submit([] { return 42; }).get(), 42);
    auto failing = queue.submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(queue.sync([] { return std::string("still running"); }), "still running");
}

TEST(SerialQueue, SyncFromInsideAJobRunsAtOnce) {
    SerialQueue queue("test.reentrant");
    int value = queue.sync([&queue] {
        EXPECT_TRUE(queue.isCurrent());
        return queue.sync([] { return 7; });
    });
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DestructionFinishesQueuedJobs) {
    std::atomic<int> done{0};
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 20; ++i) queue.submit([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 20);
}

}  // namespace
}  // namespace tarvello::engine
