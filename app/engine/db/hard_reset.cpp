/*
 * Deletes a database of the older layout once, together with its side files and captures, and then
 * leaves a marker that makes later calls return at once. Deletion needs positive evidence of the
 * old layout; a file that cannot be read is kept.
 */
#include "engine/db/hard_reset.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "engine/db/private_files.hpp"
#include "engine/db/schema.hpp"
#include "engine/db/sqlite_database.hpp"

namespace tarvello::app {
namespace {

void removeFileIfPresent(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (!info.exists() && !info.isSymLink()) return;
    if (!QFile::remove(path)) throw std::runtime_error("Cannot delete " + path.toStdString());
}

}  // namespace

bool isPreVersionedDatabase(const QString& path) {
    try {
        Database db(path.toStdString(), /*readOnly=*/true);
        if (db.userVersion() != 0) return false;
        // Of this App's earlier layout: its tables. Another program's file holds none of them and
        // is never deleted; the open refuses it.
        return holdsATableOfTheApp(db);
    } catch (const std::exception&) {
        // A failed open or read proves nothing about the layout, so the file counts as not old.
        return false;
    }
}

void hardResetIfPreLayout(const QString& databasePath) {
    const QString marker = databasePath + QLatin1String(kResetMarkerSuffix);
    if (QFileInfo::exists(marker)) return;

    const QString folder = QFileInfo(databasePath).absolutePath();
    createPrivateFolders(folder);
    const QString legacy = QDir(folder).filePath(QStringLiteral("error_library.sqlite"));

    // The legacy file alone is enough; the database is opened only when that file is absent.
    const bool oldLayout = QFileInfo::exists(legacy) ||
                           (QFileInfo::exists(databasePath) && isPreVersionedDatabase(databasePath));
    if (oldLayout) {
        // Two base names with three endings make six paths, and those not present are skipped.
        for (const QString& base : {databasePath, legacy})
            for (const char* ending : {"", "-wal", "-shm"}) removeFileIfPresent(base + QLatin1String(ending));
        QDir captures(QDir(folder).filePath(QStringLiteral("captures")));
        if (captures.exists() && !captures.removeRecursively())
            throw std::runtime_error("Cannot delete " + captures.path().toStdString());
    }

    // Written last, and also when nothing was deleted. A failed deletion throws before this point,
    // so the next call checks again.
    createPrivateFile(marker);
}

}  // namespace tarvello::app
