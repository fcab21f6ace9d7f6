// What one step through the App's delivery mechanism costs: a step on a finished future, on a
// future a pool thread finishes, and a future handed back finished on the UI thread, each
// measured from attaching the step until it has run (the loop turns included). A queued call
// posted to the owner is the floor any posted delivery pays. Steps are attached in batches of
// `range(0)` before the loop runs, as a screen that starts several reads at once does.
//
// "step" is the wall time per step; "new" the C++ allocations per step (operator new, on every
// thread: the worker's side included; Qt's malloc'd data, such as strings, is not counted).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "util/core/then_on.hpp"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace tarvello::app;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "then_on_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs `round(batch, done)` once per iteration: it attaches `batch` steps, each of which adds
// one to `done`; the loop then runs until every step has.
template <typename Round>
void measure(benchmark::State& state, Round round) {
    application();
    const int batch = static_cast<int>(state.range(0));
    int done = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        done = 0;
        round(batch, done);
        while (done < batch) QCoreApplication::processEvents();
    }
    const double steps = static_cast<double>(state.iterations()) * batch;
    state.counters["step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["new"] = static_cast<double>(allocations.load() - before) / steps;
    QThreadPool::globalInstance()->waitForDone();
}

// A promise a pool thread finishes with a value, at once.
QFuture<int> workerFuture() {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(7);
        promise->finish();
    });
    return future;
}

void BM_QueuedCallFloor(benchmark::State& state) {
    QObject owner;
    measure(state, [&owner](int batch, int& done) {
        for (int i = 0; i < batch; ++i)
            QMetaObject::invokeMethod(
                &owner, [&done] { ++done; }, Qt::QueuedConnection);
    });
}
BENCHMARK(BM_QueuedCallFloor)->Arg(1)->Arg(64)->UseRealTime();

void BM_ThenOnFinishedFuture(benchmark::State& state) {
    QObject owner;
    const QFuture<int> ready = QtFuture::makeReadyFuture(7);
    std::vector<QFuture<int>> outs;
    measure(state, [&](int batch, int& done) {
        outs.clear();
        for (int i = 0; i < batch; ++i)
            outs.push_back(thenOn(ready, &owner, [&done](int v) {
                ++done;
                return v + 1;
            }));
    });
}
BENCHMARK(BM_ThenOnFinishedFuture)->Arg(1)->Arg(64)->UseRealTime();

void BM_OnOutcomeOnFinishedFuture(benchmark::State& state) {
    QObject owner;
    const QFuture<int> ready = QtFuture::makeReadyFuture(7);
    measure(state, [&](int batch, int& done) {
        for (int i = 0; i < batch; ++i)
            onOutcomeOn(ready, &owner, [&done](std::optional<int>, const QString&) { ++done; });
    });
}
BENCHMARK(BM_OnOutcomeOnFinishedFuture)->Arg(1)->Arg(64)->UseRealTime();

// The floor for a worker's answer: the pool job posts its value to the owner itself.
void BM_WorkerPostsToTheOwnerFloor(benchmark::State& state) {
    QObject owner;
    measure(state, [&owner](int batch, int& done) {
        for (int i = 0; i < batch; ++i)
            QThreadPool::globalInstance()->start([&owner, &done] {
                QMetaObject::invokeMethod(
                    &owner, [&done] { ++done; }, Qt::QueuedConnection);
            });
    });
}
BENCHMARK(BM_WorkerPostsToTheOwnerFloor)->Arg(1)->Arg(64)->UseRealTime();

void BM_ThenOnWorkerFuture(benchmark::State& state) {
    QObject owner;
    std::vector<QFuture<int>> outs;
    measure(state, [&](int batch, int& done) {
        outs.clear();
        for (int i = 0; i < batch; ++i)
            outs.push_back(thenOn(workerFuture(), &owner, [&done](int v) {
                ++done;
                return v + 1;
            }));
    });
}
BENCHMARK(BM_ThenOnWorkerFuture)->Arg(1)->Arg(64)->UseRealTime();

// A worker's future handed back finished on the UI thread, then continued with a plain step
// there (what every database answer goes through).
void BM_DeliverOnUiThreadWorkerFuture(benchmark::State& state) {
    std::vector<QFuture<void>> outs;
    measure(state, [&](int batch, int& done) {
        outs.clear();
        for (int i = 0; i < batch; ++i)
            outs.push_back(deliverOnUiThread(workerFuture()).then([&done](int) { ++done; }));
    });
}
BENCHMARK(BM_DeliverOnUiThreadWorkerFuture)->Arg(1)->Arg(64)->UseRealTime();

void BM_DeliverOnUiThreadFinishedFuture(benchmark::State& state) {
    const QFuture<int> ready = QtFuture::makeReadyFuture(7);
    std::vector<QFuture<void>> outs;
    measure(state, [&](int batch, int& done) {
        outs.clear();
        for (int i = 0; i < batch; ++i)
            outs.push_back(deliverOnUiThread(ready).then([&done](int) { ++done; }));
    });
}
BENCHMARK(BM_DeliverOnUiThreadFinishedFuture)->Arg(1)->Arg(64)->UseRealTime();

}  // namespace
