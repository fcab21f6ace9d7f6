#include "host/system/host_log.hpp"

#include <unistd.h>
#include <QByteArray>
#include <mutex>

namespace tarvello::host {
namespace {

std::mutex sinkMutex;
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}

}  // namespace

void setHostLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex);
    sinkSlot() = std::move(sink);
}

void hostLog(const QString& text) {
    const QString line = QStringLiteral("[QuindleEnginePlugin] ") + text;
    {
        std::lock_guard lock(sinkMutex);
        if (sinkSlot()) {
            sinkSlot()(line);
            return;
        }
    }
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
}

void logTtsFallback(const QString& message) {
    hostLog(QStringLiteral("tts.fallback ") + message);
}

}  // namespace tarvello::host
