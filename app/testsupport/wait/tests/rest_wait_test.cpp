// The wait for rest every widget test shares: what repeats for ever is no change, what is still
// under way is waited for.
#include "testsupport/wait/rest_wait.hpp"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace tarvello::app::test_wait {
namespace {

// A shown widget repainted by a spinner that turns for ever and by a timer that ticks on every
// turn of the loop (one tick in each round of the wait, as a 16 ms animation on a loaded machine).
struct ForeverTicking {
    QWidget window;
    QVariantAnimation spinner;
    QTimer ticker;
    ForeverTicking() {
        window.resize(80, 80);
        window.show();
        spinner.setStartValue(0.0);
        spinner.setEndValue(360.0);
        spinner.setDuration(900);
        spinner.setLoopCount(-1);
        QObject::connect(&spinner, &QVariantAnimation::valueChanged, &window, qOverload<>(&QWidget::update));
        spinner.start();
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
        ticker.start();
    }
};

TEST(WaitForRest, WhatRepeatsForEverKeepsNoOneFromRest) {
    ForeverTicking ticking;
    EXPECT_TRUE(waitForRest(2'000));
}

// `left` steps, each queued by the one before, the last one setting `done`.
void queuedSteps(QObject* context, bool* done, int left) {
    if (left == 0) return void(*done = true);
    QMetaObject::invokeMethod(
        context, [context, done, left] { queuedSteps(context, done, left - 1); }, Qt::QueuedConnection);
}

// Each kind of work still under way when the wait begins, beside the ticking: the wait ends only
// after it did.
TEST(WaitForRest, WorkUnderWayIsWaitedOutBesideTheTicking) {
    const std::pair<const char*, std::function<void(QObject*, bool*)>> kinds[] = {
        {"a chain of queued steps", [](QObject* context, bool* done) { queuedSteps(context, done, 200); }},
        {"a single-shot timer of a shown window's",
         [](QObject* context, bool* done) {
             auto* timer = new QTimer(context);
             timer->setSingleShot(true);
             QObject::connect(timer, &QTimer::timeout, [done] { *done = true; });
             timer->start(300);
         }},
        {"a pool job that answers back",
         [](QObject* context, bool* done) {
             QThreadPool::globalInstance()->start([context, done] {
                 QThread::msleep(300);
                 QMetaObject::invokeMethod(
                     context, [done] { *done = true; }, Qt::QueuedConnection);
             });
         }},
    };
    for (const auto& [kind, start] : kinds) {
        ForeverTicking ticking;
        bool done = false;
        start(&ticking.window, &done);
        EXPECT_TRUE(waitForRest(5'000)) << kind;
        EXPECT_TRUE(done) << kind;
    }
}

}  // namespace
}  // namespace tarvello::app::test_wait

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
