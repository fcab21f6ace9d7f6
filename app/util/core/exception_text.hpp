#pragma once
// The text of a caught failure, for a log line: what() of a standard exception, else a fixed text.

#include <QString>

#include <exception>

namespace tarvello::app {

inline QString exceptionText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

}  // namespace tarvello::app
