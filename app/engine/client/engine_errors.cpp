#include "engine/client/engine_errors.hpp"

#include <QCoreApplication>

#include "engine/client/async.hpp"

namespace tarvello::app {

QObject* processContext() {
    static QObject* context = [] {
        auto* object = new QObject();  // lives for the process, on the UI thread
        return object;
    }();
    return context;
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

}  // namespace tarvello::app
