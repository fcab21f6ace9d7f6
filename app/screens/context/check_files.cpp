#include "screens/context/check_files.hpp"

#include "util/core/atomic_file.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvello::app {

namespace {
[[noreturn]] void fail(const QString& what, int error) {
    throw ScratchFileError(
        (what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}
}  // namespace

void ensurePrivateFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    try {
        makePrivateDirs(clean);
    } catch (const AtomicFileError& e) {
        throw ScratchFileError(e.what());
    }
    struct stat st {};
    const QByteArray path = QFile::encodeName(clean);
    if (::lstat(path.constData(), &st) != 0) fail(QStringLiteral("Cannot inspect ") + clean, errno);
    if (!S_ISDIR(st.st_mode))
        throw ScratchFileError((clean + QStringLiteral(" is not a folder")).toStdString());
    if (st.st_uid != ::geteuid())
        throw ScratchFileError((clean + QStringLiteral(" belongs to another user")).toStdString());
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        fail(QStringLiteral("Cannot make private ") + clean, errno);
}

QString privateScratchFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        folder = QDir(runtime).filePath(QStringLiteral("tarvello"));
    } else {
        QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
            cache = QDir::homePath() + QStringLiteral("/.cache");
        folder = QDir(cache).filePath(QStringLiteral("tarvello/scratch"));
    }
    ensurePrivateFolder(folder);
    return folder;
}

QString writeScratchFile(const QString& folder, const QString& prefix, const QString& suffix,
                         const QByteArray& bytes) {
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX") + suffix));
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600: an existing name or link is never used.
    const int fd = ::mkstemps(pattern.data(), int(QFile::encodeName(suffix).size()));
    if (fd < 0) fail(QStringLiteral("Cannot create a file in ") + folder, errno);
    const QString path = QFile::decodeName(pattern);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(pattern.constData());
            fail(QStringLiteral("Cannot write ") + path, error);
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(pattern.constData());
        fail(QStringLiteral("Cannot write ") + path, error);
    }
    return path;
}

}  // namespace tarvello::app
