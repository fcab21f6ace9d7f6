#include "test_support.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

namespace tarvello::host::testing {

FakeEngined::FakeEngined(const QString& body) {
    path_ = dir_.filePath(QStringLiteral("engined"));
    QFile f(path_);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nDIR='%1'\n").arg(dir_.path()).toUtf8());
    f.write(body.toUtf8());
    f.write("\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QUINDLE_ENGINED", path_.toUtf8());
}

FakeEngined::~FakeEngined() {
    qunsetenv("QUINDLE_ENGINED");
}

QByteArray FakeEngined::readFile(const QString& name) const {
    QFile f(dir_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MissingEngined::MissingEngined() {
    qputenv("QUINDLE_ENGINED", path().toUtf8());
}
MissingEngined::~MissingEngined() {
    qunsetenv("QUINDLE_ENGINED");
}

LogCapture::LogCapture() {
    setHostLogSink([this](const QString& line) {
        std::lock_guard lock(mutex_);
        lines_.append(line);
    });
}

LogCapture::~LogCapture() {
    setHostLogSink({});
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

int LogCapture::count(const QString& prefix) const {
    int n = 0;
    for (const QString& l : lines())
        n += l.startsWith(QStringLiteral("[QuindleEnginePlugin] ") + prefix) ? 1 : 0;
    return n;
}

// The event loop sleeps between events; a timer wakes it to look again, since the
// condition may turn true off the loop (a future finished on a pool thread, a file written
// by a peer) without an event of its own.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(5);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace tarvello::host::testing
