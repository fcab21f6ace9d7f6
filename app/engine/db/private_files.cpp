#include "engine/db/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarvello::app {
namespace {

std::runtime_error failure(const char* what, const std::string& path, int error) {
    return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

// Narrows a real folder or file of this user; a link or someone else's entry is left alone.
void narrow(const std::string& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid()) return;
    if ((info.st_mode & 07777) != mode) ::chmod(path.c_str(), mode);
}

}  // namespace

void createPrivateFolders(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString current;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        const std::string path = QFile::encodeName(current).toStdString();
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw failure("Cannot create the folder", path, errno);
    }
    const std::string path = QFile::encodeName(absolute).toStdString();
    if (!QFileInfo(absolute).isDir()) throw failure("Cannot create the folder", path, ENOTDIR);
    narrow(path, 0700);
}

void createPrivateFile(const QString& file) {
    const std::string path = QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        // A link at the path is SQLite's to judge; only a real failure to create is ours.
        if (errno == ELOOP) return;
        throw failure("Cannot create", path, errno);
    }
    ::close(fd);
    narrow(path, 0600);
}

}  // namespace tarvello::app
