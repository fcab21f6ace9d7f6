#include "test_support.hpp"

#include <QDeadlineTimer>
#include <QFile>

#include "testsupport/wait/event_wait.hpp"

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

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    return app::test_wait::waitUntil(done, timeoutMs);
}

void spinFor(int ms) {
    const QDeadlineTimer deadline(ms);
    app::test_wait::waitUntil([&] { return deadline.hasExpired(); }, ms + 1000);
}

}  // namespace tarvello::host::testing
