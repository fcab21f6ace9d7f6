#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "util/core/then_on.hpp"

using namespace tarvello::app;

namespace {

template <typename T>
void settleOf(const QFuture<T>& f) {
    for (int i = 0; i < 100000 && !f.isFinished(); ++i) QCoreApplication::processEvents();
}

QFuture<int> failedInt() {
    return QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("boom")));
}

QFuture<int> cancelledInt() {
    QPromise<int> p;
    p.start();
    p.future().cancel();
    p.finish();
    return p.future();
}

// A promise finished on a pool thread once `go` is set.
struct WorkerPromise {
    std::shared_ptr<QPromise<int>> promise = std::make_shared<QPromise<int>>();
    std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
    WorkerPromise() {
        promise->start();
        QThreadPool::globalInstance()->start([p = promise, g = go] {
            while (!*g) QThread::yieldCurrentThread();
            p->addResult(7);
            p->finish();
        });
    }
};

}  // namespace

// A worker finishing the future while the owner is being destroyed on its own thread:
// Qt's own hop delivers to the freed owner here; ours never runs the step and cancels.
TEST(ThenOn, AnOwnerDestroyedWhileAWorkerFinishesIsNeverCalled) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::atomic<int> ranAfterDeath{0};
    int cancelled = 0;
    std::vector<QFuture<int>> outs;
    for (int i = 0; i < 10000; ++i) {
        auto owner = std::make_unique<QObject>();
        auto alive = std::make_shared<bool>(true);
        WorkerPromise work;
        outs.push_back(thenOn(work.promise->future(), owner.get(), [alive, &ranAfterDeath](int v) {
            if (!*alive) ++ranAfterDeath;
            return v;
        }));
        *work.go = true;
        *alive = false;
        owner.reset();
        QCoreApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone();
    for (const auto& f : outs) {
        settleOf(f);
        ASSERT_TRUE(f.isFinished());
        if (f.isCanceled()) ++cancelled;
    }
    EXPECT_EQ(ranAfterDeath, 0);
    EXPECT_EQ(cancelled, 10000) << "every owner died before its step could run";
}

// A worker between finishing the future and running its continuations while the step is
// attached: Qt 6.4 runs a continuation attached then at once and keeps it, so the worker runs
// it a second time, with its promise moved out. Each step runs once, with the value.
TEST(ThenOn, AStepAttachedWhileTheWorkerIsFinishingRunsOnce) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QObject owner;
    struct Finishing : QFutureInterface<int> {
        using QFutureInterfaceBase::runContinuation;
    };
    for (const bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "deliverOnUiThread" : "thenOn");
        Finishing worker;
        worker.reportStarted();
        worker.reportResult(7);
        worker.QFutureInterfaceBase::reportFinished();  // finished; its continuations not yet run
        int stepped = 0;
        QFuture<int> out = delivered ? deliverOnUiThread(worker.future())
                                     : thenOn(worker.future(), &owner, [&stepped](int v) {
                                           ++stepped;
                                           return v;
                                       });
        worker.runContinuation();  // the worker goes on
        settleOf(out);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(out.isFinished());
        ASSERT_EQ(out.resultCount(), 1);
        EXPECT_EQ(out.result(), 7);
        EXPECT_EQ(stepped, delivered ? 0 : 1);
    }
}

TEST(ThenOn, RunsOnTheOwnersThreadAndPassesOutcomesOnAsQtDoes) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QObject owner;

    WorkerPromise work;
    QThread* ranOn = nullptr;
    QFuture<int> doubled = thenOn(work.promise->future(), &owner, [&](int v) {
        ranOn = QThread::currentThread();
        return v * 2;
    });
    *work.go = true;
    settleOf(doubled);
    EXPECT_EQ(doubled.result(), 14);
    EXPECT_EQ(ranOn, app.thread());

    // The value form skips failures and cancellations and passes them on; the future form
    // sees them.
    bool ran = false;
    QFuture<int> failed = thenOn(failedInt(), &owner, [&](int v) {
        ran = true;
        return v;
    });
    settleOf(failed);
    EXPECT_FALSE(ran);
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);

    QFuture<void> cancelled = thenOn(cancelledInt(), &owner, [&](int) { ran = true; });
    settleOf(cancelled);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(cancelled.isCanceled());

    QFuture<bool> seen = thenOn(failedInt(), &owner, [](QFuture<int> f) {
        try {
            f.waitForFinished();
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    });
    settleOf(seen);
    EXPECT_TRUE(seen.result());

    // A step that throws fails its future.
    QFuture<void> threw = thenOn(QtFuture::makeReadyFuture(), &owner, [] { throw std::logic_error("step"); });
    settleOf(threw);
    EXPECT_THROW(threw.waitForFinished(), std::logic_error);
}

TEST(ThenOn, FailureAndCancellationHandlers) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QObject owner;
    const struct {
        const char* what;
        QFuture<int> (*source)();
        int expected;  // -1: the outcome passes on unhandled
    } cases[] = {
        {"failure, untyped handler", failedInt, 1},
        {"success passes", [] { return QtFuture::makeReadyFuture(5); }, 5},
        {"cancellation passes", cancelledInt, -1},
    };
    for (const auto& c : cases) {
        QFuture<int> f = onFailedOn(c.source(), &owner, [] { return 1; });
        settleOf(f);
        if (c.expected < 0)
            EXPECT_TRUE(f.isCanceled()) << c.what;
        else
            EXPECT_EQ(f.result(), c.expected) << c.what;
    }

    // A typed handler takes its own type only.
    QFuture<int> typed = onFailedOn(failedInt(), &owner, [](const std::runtime_error& e) {
        return QString::fromUtf8(e.what()) == u"boom" ? 2 : 0;
    });
    settleOf(typed);
    EXPECT_EQ(typed.result(), 2);
    QFuture<int> other = onFailedOn(failedInt(), &owner, [](const std::logic_error&) { return 3; });
    settleOf(other);
    EXPECT_THROW(other.waitForFinished(), std::runtime_error);

    QFuture<int> revived = onCanceledOn(cancelledInt(), &owner, [] { return 4; });
    settleOf(revived);
    EXPECT_EQ(revived.result(), 4);
    QFuture<int> stillFailed = onCanceledOn(failedInt(), &owner, [] { return 4; });
    settleOf(stillFailed);
    EXPECT_THROW(stillFailed.waitForFinished(), std::runtime_error);
}

// A future a worker finishes reaches its callers finished on the UI thread: a plain `then(f)`
// (which runs where the future finished) runs there, with the value, failure or cancellation
// the worker left.
TEST(DeliverOnUiThread, PlainContinuationsOfWorkerFuturesRunOnTheUiThread) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    struct Case {
        const char* name;
        std::function<int()> work;  // on the pool
        bool cancel;
        int value;  // when it succeeds
        bool fails;
    };
    const std::vector<Case> cases = {
        {"value", [] { return 7; }, false, 7, false},
        {"failure", []() -> int { throw std::runtime_error("disk"); }, false, 0, true},
        {"cancellation", [] { return 1; }, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<std::atomic<bool>>(false);
        QFuture<int> delivered;
        if (c.cancel) {
            auto promise = std::make_shared<QPromise<int>>();
            promise->start();
            delivered = deliverOnUiThread(promise->future());
            QThreadPool::globalInstance()->start([promise, gate] {
                while (!*gate) QThread::yieldCurrentThread();
                promise->future().cancel();
                promise->finish();
            });
        } else {
            delivered = runOffUiThread([gate, work = c.work] {
                while (!*gate) QThread::yieldCurrentThread();
                return work();
            });
        }
        std::atomic<QThread*> ranOn{nullptr};
        QFuture<int> next = delivered.then([&ranOn](QFuture<int> f) {
            ranOn = QThread::currentThread();
            return f.result();
        });
        *gate = true;
        settleOf(next);
        settleOf(delivered);
        ASSERT_TRUE(delivered.isFinished());
        if (c.cancel) {
            EXPECT_TRUE(delivered.isCanceled());
            EXPECT_EQ(ranOn.load(), nullptr) << "no step runs after a cancellation, as in Qt";
            continue;
        }
        EXPECT_EQ(ranOn.load(), app.thread());
        if (c.fails)
            EXPECT_THROW(next.waitForFinished(), std::runtime_error);
        else
            EXPECT_EQ(next.result(), c.value);
    }
    QThreadPool::globalInstance()->waitForDone();
}

// A step for every outcome, as a hand-made QFutureWatcher gave: it runs after a value, a failure
// (told its text) and a cancellation alike, also for a promise that went away unfinished, on the
// owner's thread and never inside the call that attached it; a gone owner runs nothing.
TEST(OnFinishedOn, EveryOutcomeReachesTheStepWithItsValueOrFailureText) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    struct Case {
        const char* name;
        std::function<QFuture<int>()> source;
        std::optional<int> value;
        QString failure;
    };
    const std::vector<Case> cases = {
        {"value", [] { return QtFuture::makeReadyFuture(5); }, 5, {}},
        {"standard failure", failedInt, std::nullopt, "boom"},
        {"other failure", [] { return QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(42)); },
         std::nullopt, "unknown error"},
        {"cancellation", cancelledInt, std::nullopt, {}},
        {"promise gone unfinished",
         [] {
             QPromise<int> p;
             p.start();
             return p.future();
         },
         std::nullopt,
         {}},
        {"worker's value", [] { return runOffUiThread([] { return 9; }); }, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        int runs = 0;
        std::optional<int> seen;
        QString failure = "untouched";
        QThread* ranOn = nullptr;
        onOutcomeOn(c.source(), &owner, [&](std::optional<int> v, QString f) {
            ++runs;
            seen = v;
            failure = f;
            ranOn = QThread::currentThread();
        });
        EXPECT_EQ(runs, 0) << "ran inside the call that attached it";
        for (int i = 0; i < 100000 && runs == 0; ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(seen, c.value);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(ranOn, app.thread());
    }

    // The void form is told the failure's text only.
    QObject owner;
    QStringList told;
    for (QFuture<void> f :
         {QtFuture::makeReadyFuture(), QFuture<void>(failedInt()), QFuture<void>(cancelledInt())})
        onOutcomeOn(f, &owner, [&told](QString failure) { told << failure; });
    settleOf(onFinishedOn(QtFuture::makeReadyFuture(), &owner, [](QFuture<void>) {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(told, QStringList({"", "boom", ""}));

    // A gone owner: the step never runs and its future is cancelled. A step that throws fails it.
    auto gone = std::make_unique<QObject>();
    bool ran = false;
    QFuture<int> unanswered = onFinishedOn(cancelledInt(), gone.get(), [&ran](QFuture<int>) {
        ran = true;
        return 1;
    });
    gone.reset();
    settleOf(unanswered);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(unanswered.isCanceled());
    QFuture<void> threw =
        onFinishedOn(cancelledInt(), &owner, [](QFuture<int>) { throw std::logic_error("step"); });
    settleOf(threw);
    EXPECT_THROW(threw.waitForFinished(), std::logic_error);
    QThreadPool::globalInstance()->waitForDone();
}
