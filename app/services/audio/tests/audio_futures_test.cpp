#include "services/audio/audio_futures.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace tarvello::app {
namespace {

// What follows a future updates widgets: it must run on the application's thread even when
// the future finishes on a worker (the database thread, a pool).
TEST(WhenDone, ContinuesOnTheApplicationThreadWhateverThreadFinishesTheFuture) {
    std::atomic<bool> ran{false};
    QThread* ranOn = nullptr;
    int value = 0;
    QFuture<int> work = QtConcurrent::run([] {
        QThread::msleep(20);
        return 7;
    });
    audio_detail::whenDone(work, [&](QFuture<int> done) {
        ranOn = QThread::currentThread();
        value = done.result();
        ran = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!ran && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace tarvello::app
