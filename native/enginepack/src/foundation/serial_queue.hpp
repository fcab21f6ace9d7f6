#pragma once
// A serial work queue: jobs run one at a time, in the order submitted, on the
// queue's own thread. Used where a library must only be entered from one thread.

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
    // True on the queue's own thread, i.e. inside one of its jobs.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

    // Queues `work`; its result or exception arrives through the future.
    template <class F>
    auto submit(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
        auto result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }

    // Runs `work` on the queue and waits for it; from inside a job of this queue
    // it runs at once, where waiting would never end.
    template <class F>
    auto sync(F&& work) -> std::invoke_result_t<std::decay_t<F>> {
        if (isCurrent()) return std::forward<F>(work)();
        return submit(std::forward<F>(work)).get();
    }

  private:
    void enqueue(std::function<void()> job);
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tarvello::engine
