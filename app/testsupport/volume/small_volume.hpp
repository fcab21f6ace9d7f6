#pragma once

// A full disk made real: a folder on a tmpfs of a few kilobytes, mounted for as long as the
// object lives. Mounting needs root, which the tests run as; elsewhere `mounted()` is false and
// `whyNot()` says why, for the test's skip. Test-only code.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvello::testsupport {

class SmallVolume {
  public:
    SmallVolume(const QString& path, const char* size) : path_(path) {
        if (::geteuid() != 0) {
            whyNot_ = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = std::string("size=") + size;
        if (!QDir().mkpath(path) ||
            ::mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", 0, options.c_str()) != 0) {
            whyNot_ =
                std::string("cannot mount a tmpfs at ") + path.toStdString() + ": " + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallVolume() {
        if (mounted_) ::umount2(path_.toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const QString& path() const { return path_; }

    // Takes all the room that is left with one file: the disk is full before anything starts.
    void fill() const {
        QFile file(QDir(path_).filePath(QStringLiteral("filler")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(1024, '\0');
        while (file.write(block) == block.size()) {
        }
        const QByteArray byte(1, '\0');
        while (file.write(byte) == 1) {
        }
    }

  private:
    QString path_;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace tarvello::testsupport
