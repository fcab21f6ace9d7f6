/*
 * Tests the promises of SerialQueue: submission order, results and exceptions through futures,
 * nested calls, mutual exclusion and draining on destruction. `submit` goes to the worker thread,
 * while `sync` may run on the test's own thread when the queue is idle, so several tests depend on
 * which of the two paths is taken.
 */
#include "foundation/serial_queue.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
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
    // One thread id for all fifty jobs shows that a single worker ran them.
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i].get(), first);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    // The copy is made inside a job, so it can't overlap a push_back.
    EXPECT_EQ(queue.sync([&order] { return order; }), expected);
}

TEST(SerialQueue, DeliversResultsAndExceptionsThroughTheFuture) {
    SerialQueue queue("test.results");
    EXPECT_EQ(queue.submit([] { return 42; }).get(), 42);
    auto failing = queue.submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    // The earlier exception went into its future, so the worker is still there to serve this call.
    EXPECT_EQ(queue.sync([] { return std::string("still running"); }), "still running");
}

TEST(SerialQueue, SyncFromInsideAJobRunsAtOnce) {
    SerialQueue queue("test.reentrant");
    int value = queue.sync([&queue] {
        EXPECT_TRUE(queue.isCurrent());
        // The outer call holds the queue on this thread. If the inner one were queued, the worker
        // would wait for the outer call to finish and the outer call for the worker.
        return queue.sync([] { return 7; });
    });
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(queue.isCurrent());
}

// Short calls from many threads run where they are made when the queue is idle, but
// never two at once and never ahead of a job submitted before them.
TEST(SerialQueue, SyncFromManyThreadsRunsOneJobAtATime) {
    SerialQueue queue("test.exclusive");
    std::atomic<int> inside{0}, most{0}, ran{0};
    auto job = [&] {
        const int now = ++inside;
        int seen = most.load();
        // Raises `most` to `now` unless it is already as high; a failed exchange reloads `seen`,
        // so the loop compares against the newest value.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Gives other threads a chance to enter while this job counts as inside, which makes an
        // overlap more likely to be seen.
        std::this_thread::yield();
        --inside;
        ++ran;
    };
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread submits 60 of its 300 calls and syncs the other 240, so both paths
                // compete.
                if ((i + t) % 5 == 0)
                    queue.submit(job);
                else
                    queue.sync(job);
            }
        });
    for (auto& c : callers) c.join();
    // Nobody kept the futures of the submitted jobs. This empty job runs behind them, so when it
    // returns they have been counted, and none can touch the counters after those go out of scope.
    queue.sync([] {});
    EXPECT_EQ(ran.load(), 6 * 300);
    EXPECT_EQ(most.load(), 1);
}

TEST(SerialQueue, SyncWaitsBehindEarlierJobsAndSurvivesAThrowingCall) {
    SerialQueue queue("test.behind");
    std::promise<void> release;
    std::vector<std::string> order;  // written only by jobs, which never overlap
    // Blocks the queue until release. Whether this job is still queued or already running, `sync`
    // can't claim the queue for its own thread.
    auto blocked = queue.submit([&, gate = release.get_future().share()] {
        gate.wait();
        order.push_back("submitted");
    });
    std::thread caller([&] { queue.sync([&] { order.push_back("sync"); }); });
    // Gives the caller time to line up behind the blocked job; the expected order doesn't depend
    // on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
    caller.join();
    blocked.get();
    EXPECT_EQ(order, (std::vector<std::string>{"submitted", "sync"}));
    // A call that throws on the caller's thread leaves the queue free for the next.
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // The claim was given back while the exception unwound, so this thread no longer counts as
    // being inside a job.
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.submit([] { return 5; }).get(), 5);
    EXPECT_EQ(queue.sync([] { return 6; }), 6);
}

TEST(SerialQueue, DestructionFinishesQueuedJobs) {
    std::atomic<int> done{0};
    {
        SerialQueue queue("test.drain");
        // The block may end with jobs still queued; the destructor runs them before it joins the
        // thread.
        for (int i = 0; i < 20; ++i) queue.submit([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 20);
}

}  // namespace
}  // namespace tarvello::engine
