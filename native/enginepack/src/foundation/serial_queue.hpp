#pragma once
// A serial work queue: jobs run one at a time, in the order submitted. Used where a
// library must only be entered by one thread at a time. Submitted jobs run on the
// queue's own thread; a `sync` call that finds the queue idle runs on the caller's
// thread instead, still alone, which spares two thread hand-offs per short call.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace tarvello::engine {

class SerialQueue {
  public:
    explicit SerialQueue(std::string label);
    // Runs every job already submitted, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    // True inside one of its jobs: on the queue's own thread, or on the thread running a
    // `sync` job in its place.
    bool isCurrent() const {
        const auto me = std::this_thread::get_id();
        return me == worker_.get_id() || me == inlineThread_.load();
    }

    // Queues `work`; its result or exception arrives through the future.
    template <class F>
    auto submit(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
        auto result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }

    // Runs `work` as a job of the queue and waits for it. With nothing queued or running
    // it runs at once on this thread while the queue holds back later jobs; from inside
    // a job of this queue it runs at once, where waiting would never end.
    template <class F>
    auto sync(F&& work) -> std::invoke_result_t<std::decay_t<F>> {
        if (isCurrent()) return std::forward<F>(work)();
        if (enterInline()) {
            struct Leave {
                SerialQueue& queue;
                ~Leave() { queue.leaveInline(); }
            } leave{*this};
            return std::forward<F>(work)();
        }
        return submit(std::forward<F>(work)).get();
    }

  private:
    void enqueue(std::function<void()> job);
    void run();
    // Claims the queue for a job on the calling thread when nothing is queued or running.
    bool enterInline();
    void leaveInline();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool running_ = false;  // a job on the queue's thread
    std::atomic<std::thread::id> inlineThread_{};
    std::thread worker_;
};

}  // namespace tarvello::engine
