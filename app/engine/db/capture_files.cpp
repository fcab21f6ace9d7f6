#include "engine/db/capture_files.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/account/active_account.hpp"

namespace tarvello::app {

bool isInsideCapturesFolder(const QString& capturesFolder, const QString& storedPath) {
    if (storedPath.isEmpty() || capturesFolder.isEmpty()) return false;
    const QString root = QFileInfo(capturesFolder).canonicalFilePath();
    const QFileInfo file(storedPath);
    if (root.isEmpty() || !file.isAbsolute() || !file.isFile()) return false;
    const QString canonical = file.canonicalFilePath();  // resolves "..", and links out of the folder
    return !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

bool deleteCaptureFile(const QString& capturesFolder, const QString& storedPath) {
    if (!isInsideCapturesFolder(capturesFolder, storedPath)) return false;
    return QFile::remove(QFileInfo(storedPath).canonicalFilePath());
}

bool deleteAudioFile(const QStringList& audioRoots, const QString& storedPath) {
    for (const QString& root : audioRoots)
        if (isInsideCapturesFolder(root, storedPath))
            return QFile::remove(QFileInfo(storedPath).canonicalFilePath());
    return false;
}

QString practiceTakeFolder(const QString& kind) {
    try {
        return QDir(ActiveAccount::dataRoot()).filePath(QStringLiteral("quindle/") + kind);
    } catch (const AccountDataDirError&) {
        return {};
    }
}

}  // namespace tarvello::app
