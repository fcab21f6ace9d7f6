#include "testsupport/e2e/build_tree.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace tarvello::app::e2e {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr,
                 "%s: run this test through ctest, or set TARVELLO_SOURCE_ROOT and TARVELLO_BUILD_ROOT\n",
                 what);
    std::abort();
}

// Read once: the tests ask for these paths from many places.
QString cacheFolder() {
    static const QString folder = [] {
        QDir dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absoluteDir();
        do {
            if (dir.exists(QStringLiteral("CMakeCache.txt"))) return dir.absolutePath();
        } while (dir.cdUp());
        return QString();
    }();
    return folder;
}

}  // namespace

QString buildRoot() {
    const QString set = qEnvironmentVariable("TARVELLO_BUILD_ROOT");
    if (!set.isEmpty()) return set;
    const QString found = cacheFolder();
    if (found.isEmpty()) fail("no build folder above this program");
    return found;
}

QString sourceRoot() {
    const QString set = qEnvironmentVariable("TARVELLO_SOURCE_ROOT");
    if (!set.isEmpty()) return set;
    static const QString named = [] {
        QFile cache(QDir(buildRoot()).filePath(QStringLiteral("CMakeCache.txt")));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
        static const QRegularExpression line(QStringLiteral("^CMAKE_HOME_DIRECTORY:INTERNAL=(.+)$"),
                                             QRegularExpression::MultilineOption);
        return line.match(QString::fromUtf8(cache.readAll())).captured(1).trimmed();
    }();
    if (named.isEmpty()) fail("the build's CMakeCache.txt names no source folder");
    return named;
}

QString sourcePath(const QString& relative) {
    return sourceRoot() + relative;
}

}  // namespace tarvello::app::e2e
