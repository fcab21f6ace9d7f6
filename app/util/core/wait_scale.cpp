#include "util/core/wait_scale.hpp"

#include <QByteArray>
#include <QtGlobal>

namespace tarvello::app {

namespace {

double readWaitScale() {
    bool ok = false;
    const double scale = qEnvironmentVariable("TARVELLO_WAIT_SCALE").trimmed().toDouble(&ok);
    return ok && scale > 0.0 && scale <= 1.0 ? scale : 1.0;
}

double appWaitScale() {
    static const double scale = readWaitScale();
    return scale;
}

}  // namespace

std::chrono::microseconds scaledWait(std::chrono::microseconds wait) {
    return std::chrono::microseconds(
        static_cast<std::chrono::microseconds::rep>(wait.count() * appWaitScale()));
}

}  // namespace tarvello::app
