#include "testsupport/e2e/spin.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tarvello::app::e2e {

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

}  // namespace tarvello::app::e2e
