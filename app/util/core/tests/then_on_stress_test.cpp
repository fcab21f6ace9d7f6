#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"

using namespace tarvello::app;

namespace {

enum class Outcome { Value, Failure, Cancel };

// One round's books: what its step saw, kept apart from the step so that a step run twice or
// late is counted, never hidden.
struct Round {
    Outcome outcome = Outcome::Value;
    bool ownerGoes = false;
    std::atomic<int> runs{0};
    std::atomic<int> ranWhileAttaching{0};
    std::atomic<int> ranAfterOwnerWent{0};
    std::atomic<bool> attaching{false};
    std::atomic<bool> ownerGone{false};
    QFuture<int> out;
    std::unique_ptr<QObject> owner;

    void stepped() {
        ++runs;
        if (attaching) ++ranWhileAttaching;
        if (ownerGone) ++ranAfterOwnerWent;
    }
};

// An entry point under test: attaches a step to `source` for `owner` and returns the future
// the caller goes on with. `runs` says for which outcomes (with a live owner) the step runs,
// `value` what the returned future holds for each (nullopt: cancelled; -1: failed).
struct EntryPoint {
    const char* name;
    bool hasOwner;
    std::function<QFuture<int>(QFuture<int> source, QObject* owner, Round& round)> attach;
    std::function<bool(Outcome)> runs;
    std::function<int(Outcome)> value;  // -2: cancelled, -1: failed
};

int outcomeOf(const QFuture<int>& f) {
    try {
        QFuture<int>(f).waitForFinished();
    } catch (const std::runtime_error&) {
        return -1;
    }
    if (f.isCanceled() || f.resultCount() == 0) return -2;
    return f.result();
}

std::vector<EntryPoint> entryPoints() {
    constexpr int kValue = 7;
    return {
        {"thenOn with the value", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             return thenOn(f, owner, [&r](int v) {
                 r.stepped();
                 return v + 1;
             });
         },
         [](Outcome o) { return o == Outcome::Value; },
         [](Outcome o) { return o == Outcome::Value     ? kValue + 1
                                : o == Outcome::Failure ? -1
                                                        : -2; }},
        {"thenOn with the future", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             return thenOn(f, owner, [&r](QFuture<int> done) {
                 r.stepped();
                 return outcomeOf(done) == -1 ? 100 : done.result();
             });
         },
         [](Outcome o) { return o != Outcome::Cancel; },
         [](Outcome o) { return o == Outcome::Value     ? kValue
                                : o == Outcome::Failure ? 100
                                                        : -2; }},
        {"onFailedOn", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             return onFailedOn(f, owner, [&r](const std::runtime_error&) {
                 r.stepped();
                 return 200;
             });
         },
         [](Outcome o) { return o == Outcome::Failure; },
         [](Outcome o) { return o == Outcome::Value     ? kValue
                                : o == Outcome::Failure ? 200
                                                        : -2; }},
        {"onCanceledOn", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             return onCanceledOn(f, owner, [&r] {
                 r.stepped();
                 return 300;
             });
         },
         [](Outcome o) { return o == Outcome::Cancel; },
         [](Outcome o) { return o == Outcome::Value     ? kValue
                                : o == Outcome::Failure ? -1
                                                        : 300; }},
        {"chainFuture", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             return chainFuture(f, owner, [&r](int v) {
                 r.stepped();
                 return QtFuture::makeReadyFuture(v * 2);
             });
         },
         [](Outcome o) { return o == Outcome::Value; },
         [](Outcome o) { return o == Outcome::Value     ? kValue * 2
                                : o == Outcome::Failure ? -1
                                                        : -2; }},
        {"onOutcomeOn", true,
         [](QFuture<int> f, QObject* owner, Round& r) {
             auto told = std::make_shared<QPromise<int>>();
             told->start();
             onOutcomeOn(f, owner, [&r, told](std::optional<int> v, QString failure) {
                 r.stepped();
                 told->addResult(v ? *v : !failure.isEmpty() ? 500 : 501);
                 told->finish();
             });
             return told->future();  // cancelled when the step goes unrun with its owner
         },
         [](Outcome) { return true; },
         [](Outcome o) { return o == Outcome::Value     ? kValue
                                : o == Outcome::Failure ? 500
                                                        : 501; }},
        {"deliverOnUiThread, then a plain step", false,
         [](QFuture<int> f, QObject*, Round& r) {
             return deliverOnUiThread(f).then([&r](QFuture<int> done) {
                 r.stepped();
                 return outcomeOf(done) == -1 ? 400 : done.result();
             });
         },
         [](Outcome o) { return o != Outcome::Cancel; },
         [](Outcome o) { return o == Outcome::Value     ? kValue
                                : o == Outcome::Failure ? 400
                                                        : -2; }},
    };
}

// Busy for about `n` steps, so that the two threads meet at varying points.
void spin(int n) {
    std::atomic<int> steps{0};
    for (int i = 0; i < n; ++i) steps.fetch_add(1, std::memory_order_relaxed);
}

// A worker's side of a future, as QPromise::finish does it in two steps: the future is marked
// finished, then its continuations run. A worker preempted between the two (as on a loaded
// machine) is what a step attached at that moment meets.
struct WorkerFuture : QFutureInterface<int> {
    using QFutureInterfaceBase::runContinuation;
};

// A pool thread that finishes `work` with `outcome` once `go` is set, after `spins` of its own
// and with `gap` between marking it finished and running its continuations, so that across
// rounds it ends the future before, while and after the UI thread attaches its step.
void finishOnWorker(QThreadPool& pool, std::shared_ptr<WorkerFuture> work, Outcome outcome,
                    std::shared_ptr<std::atomic<bool>> go, int spins, int gap) {
    pool.start([work, outcome, go, spins, gap] {
        for (int k = 0; !*go; ++k)
            if (k > 2000) QThread::yieldCurrentThread();
        spin(spins);
        switch (outcome) {
            case Outcome::Value:
                work->reportResult(7);
                break;
            case Outcome::Failure:
                work->reportException(std::make_exception_ptr(std::runtime_error("worker failed")));
                break;
            case Outcome::Cancel:
                work->cancel();
                break;
        }
        work->QFutureInterfaceBase::reportFinished();
        spin(gap);
        work->runContinuation();
    });
}

}  // namespace

// Workers finishing futures just as the UI thread attaches steps to them, through every entry
// point: each step runs exactly once for the outcomes it takes, never while its caller is still
// attaching it, never after its owner went, and every returned future ends with the outcome the
// caller is owed. Rounds, not time, bound the test.
TEST(ThenOnStress, WorkersFinishingWhileStepsAreAttachedRunEachStepOnce) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    constexpr int kRounds = 6000;
    for (const EntryPoint& entry : entryPoints()) {
        SCOPED_TRACE(entry.name);
        std::vector<std::unique_ptr<Round>> rounds;
        rounds.reserve(kRounds);
        for (int i = 0; i < kRounds; ++i) {
            auto& round = *rounds.emplace_back(std::make_unique<Round>());
            round.outcome = static_cast<Outcome>(i % 3);
            round.ownerGoes = entry.hasOwner && i % 5 == 4;
            auto work = std::make_shared<WorkerFuture>();
            work->reportStarted();
            auto go = std::make_shared<std::atomic<bool>>(false);
            finishOnWorker(pool, work, round.outcome, go, (i * 37) % 400, (i * 53) % 2000);
            round.owner = std::make_unique<QObject>();
            // Some rounds find the future finished already, most race the worker.
            if (i % 7 == 0) {
                *go = true;
                while (!work->future().isFinished()) QThread::yieldCurrentThread();
            }
            *go = true;
            spin((i * 13) % 200);
            round.attaching = true;
            round.out = entry.attach(work->future(), round.owner.get(), round);
            round.attaching = false;
            if (round.ownerGoes) {
                round.ownerGone = true;
                round.owner.reset();
            }
            if (i % 64 == 63) QCoreApplication::processEvents();
        }
        pool.waitForDone();
        for (int turn = 0; turn < 1000; ++turn) {
            bool allFinished = true;
            for (const auto& r : rounds) allFinished = allFinished && r->out.isFinished();
            if (allFinished) break;
            QCoreApplication::processEvents();
        }
        int wrong = 0;
        for (int i = 0; i < kRounds; ++i) {
            Round& r = *rounds[i];
            const int expectedRuns = !r.ownerGoes && entry.runs(r.outcome) ? 1 : 0;
            const int expectedValue = r.ownerGoes ? -2 : entry.value(r.outcome);
            const bool finished = r.out.isFinished();
            const int value = finished ? outcomeOf(r.out) : -3;
            if (r.runs == expectedRuns && r.ranWhileAttaching == 0 && r.ranAfterOwnerWent == 0 &&
                value == expectedValue)
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "round " << i << ": ran " << r.runs << " times (owed " << expectedRuns
                              << "), " << r.ranWhileAttaching << " while being attached, "
                              << r.ranAfterOwnerWent << " after its owner went; the future "
                              << (finished ? "ended with " : "never ended, ") << value << " (owed "
                              << expectedValue << ")";
        }
        EXPECT_EQ(wrong, 0) << "rounds that went wrong of " << kRounds;
    }
}

// A step attached to a future that has already finished, as a constructor does when the data it
// asks for is at hand, runs on a later turn of the loop, once.
TEST(ThenOnStress, AStepOnAFinishedFutureRunsInATurnOfItsOwn) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    for (const EntryPoint& entry : entryPoints()) {
        SCOPED_TRACE(entry.name);
        for (const Outcome outcome : {Outcome::Value, Outcome::Failure, Outcome::Cancel}) {
            if (!entry.runs(outcome)) continue;
            QPromise<int> promise;
            promise.start();
            if (outcome == Outcome::Value) promise.addResult(7);
            if (outcome == Outcome::Failure)
                promise.setException(std::make_exception_ptr(std::runtime_error("failed")));
            if (outcome == Outcome::Cancel) promise.future().cancel();
            promise.finish();
            QObject owner;
            Round round;
            round.out = entry.attach(promise.future(), &owner, round);
            EXPECT_EQ(round.runs, 0) << "the step ran inside the call that attached it";
            for (int turn = 0; turn < 10 && !round.out.isFinished(); ++turn)
                QCoreApplication::processEvents();
            EXPECT_EQ(round.runs, 1);
            EXPECT_EQ(outcomeOf(round.out), entry.value(outcome));
        }
    }
}
