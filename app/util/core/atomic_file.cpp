#include "util/core/atomic_file.hpp"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tarvello::app {
namespace {

// A literal, not a QString: callers may write files during static initialisation.
constexpr QLatin1StringView kTempMarker(".tmp-");

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw AtomicFileError(QStringLiteral("%1 %2: %3")
                              .arg(what, path, QString::fromLocal8Bit(std::strerror(err)))
                              .toStdString());
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Cannot write"), path, errno);
        }
        p += n;
        left -= n;
    }
}

void syncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename itself succeeded; a folder that cannot be opened cannot be synced
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QString temp = info.absolutePath() + QLatin1Char('/') + info.fileName() + kTempMarker +
                         QString::number(::getpid()) + QLatin1Char('-') +
                         QString::number(QRandomGenerator::system()->generate(), 16);
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail(QStringLiteral("Cannot create"), temp, errno);
    try {
        writeAll(fd, bytes, temp);
        if (::fsync(fd) != 0) fail(QStringLiteral("Cannot sync"), temp, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        fail(QStringLiteral("Cannot close"), temp, err);
    }
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        fail(QStringLiteral("Cannot replace"), path, err);
    }
    syncFolder(info.absolutePath());
}

void makePrivateDirs(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString at = clean;
    while (!at.isEmpty() && !QFileInfo(at).exists()) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at) break;
        at = parent;
    }
    if (!missing.isEmpty() || QFileInfo(clean).isDir()) {
        for (const QString& dir : missing) {
            if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
                fail(QStringLiteral("Cannot create the folder"), dir, errno);
        }
    }
    if (!QFileInfo(clean).isDir()) fail(QStringLiteral("Not a folder:"), clean, ENOTDIR);
}

void removeStaleTemporaries(const QString& path) {
    const QFileInfo info(path);
    QDir dir(info.absolutePath());
    const QStringList stale =
        dir.entryList({info.fileName() + kTempMarker + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : stale) dir.remove(name);
}

}  // namespace tarvello::app
