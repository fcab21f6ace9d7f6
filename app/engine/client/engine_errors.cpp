#include "engine/client/engine_errors.hpp"

#include <QCoreApplication>

#include "engine/client/async.hpp"

namespace tarvello::app {

namespace {
bool& loopEnded() {
    static bool ended = false;
    return ended;
}
}  // namespace

QObject* processContext() {
    static QObject* context = [] {
        auto* object = new QObject();  // lives for the process, on the UI thread
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, object, [] { loopEnded() = true; });
        return object;
    }();
    return context;
}

void onNextTurn(std::function<void()> release) {
    if (!release) return;
    QObject* context = processContext();
    if (loopEnded() || QCoreApplication::closingDown()) {
        release();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(release), Qt::QueuedConnection);
}

QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const EngineBridgeError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isTimeout(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const TimeoutException&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace tarvello::app
