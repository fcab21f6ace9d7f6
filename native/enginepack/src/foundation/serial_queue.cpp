/*
 * Runs queued jobs on one worker thread, or lends an idle queue to a calling thread. Both ways
 * take their turn under mutex_, so a job in one keeps the other waiting.
 */
#include "foundation/serial_queue.hpp"

namespace tarvello::engine {

// worker_ is declared last, so the members run() uses exist before the thread starts.
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialQueue::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // A job running on a caller's thread holds back the queued ones.
            wake_.wait(lock, [this] {
                const bool inlineIdle = inlineThread_.load() == std::thread::id();
                return (stopping_ && jobs_.empty()) || (!jobs_.empty() && inlineIdle);
            });
            if (jobs_.empty()) return;  // stopping and drained
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        // The mutex is free here, so a job may submit further jobs.
        job();  // packaged_task keeps exceptions in the future
        std::lock_guard lock(mutex_);
        running_ = false;
    }
}

bool SerialQueue::enterInline() {
    std::lock_guard lock(mutex_);
    // A queued job also refuses the claim, or the caller would overtake it.
    if (stopping_ || running_ || !jobs_.empty() || inlineThread_.load() != std::thread::id()) return false;
    inlineThread_.store(std::this_thread::get_id());
    return true;
}

void SerialQueue::leaveInline() {
    {
        std::lock_guard lock(mutex_);
        inlineThread_.store(std::thread::id());
    }
    // Jobs queued during the inline call are still waiting for this wake-up.
    wake_.notify_one();
}

}  // namespace tarvello::engine
