/*
 * Checks chainFuture's four outcomes: steps that succeed in turn, a source that failed, a step
 * whose own future fails, and a cancelled source. Each case builds a chain on `owner`, pumps the
 * event loop with spin until the outer future finishes, then reads the outcome. The
 * QCoreApplication has to exist before any of that pumping.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include "util/core/future_chain.hpp"

using namespace tarvello::app;

namespace {
template <typename T>
void spin(const QFuture<T>& f) {
    // processEvents does not wait for new events, so the bound counts passes, not time; a future
    // that never finishes ends the loop and leaves the checks to fail.
    for (int i = 0; i < 1000 && !f.isFinished(); ++i) QCoreApplication::processEvents();
}
}  // namespace

TEST(FutureChain, StepsRunInTurnAndFailuresPropagate) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QObject owner;
    auto gate = std::make_shared<QPromise<int>>();
    gate->start();
    std::vector<int> order;
    // Chained twice before the first step has even started.
    QFuture<QString> chained = chainFuture(chainFuture(gate->future(), &owner,
                                                       [&](int v) {
                                                           order.push_back(v);
                                                           return QtFuture::makeReadyFuture(v * 2);
                                                       }),
                                           &owner, [&](int v) {
                                               order.push_back(v);
                                               return QtFuture::makeReadyFuture(QString::number(v));
                                           });
    EXPECT_FALSE(chained.isFinished());
    // The value travels through both steps: 21 is noted and doubled to 42, then 42 is noted and
    // turned into the string "42".
    gate->addResult(21);
    gate->finish();
    spin(chained);
    EXPECT_EQ(chained.result(), "42");
    EXPECT_EQ(order, (std::vector<int>{21, 42}));

    // Shared with the cancellation case below, which relies on it still being false by then.
    bool ran = false;
    QFuture<void> failed = chainFuture(
        QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("first failed"))), &owner,
        [&] {
            ran = true;
            return QtFuture::makeReadyFuture();
        });
    spin(failed);
    EXPECT_FALSE(ran);
    // waitForFinished rethrows the exception stored in the future, so the type thrown at the
    // source must survive the chain.
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);

    QFuture<void> innerFailed = chainFuture(QtFuture::makeReadyFuture(), &owner, [] {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("inner failed")));
    });
    spin(innerFailed);
    EXPECT_THROW(innerFailed.waitForFinished(), std::runtime_error);

    // A default-constructed QFuture is already finished and cancelled, so it serves as the
    // cancelled source.
    QFuture<void> cancelled = chainFuture(QFuture<void>(), &owner, [&] {
        ran = true;
        return QtFuture::makeReadyFuture();
    });
    spin(cancelled);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(cancelled.isCanceled()) << "cancellation passes on";
}
