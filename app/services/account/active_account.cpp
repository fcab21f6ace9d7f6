#include "services/account/active_account.hpp"

#include <QDir>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <memory>

namespace tarvello::app {
namespace {

// Keys and sub-folder names come from the server or callers: each must stay one folder name.
bool isSingleFolderName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace

void ActiveAccount::setAccountKey(const QString& key) {
    if (!isSingleFolderName(key)) throw AccountDataDirError("Invalid account key: " + key.toStdString());
    accountKey_ = key;
}

QString ActiveAccount::dataRoot() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) throw AccountDataDirError("No data folder is available for this user");
    return QDir(base).filePath(QStringLiteral("tarvello"));
}

QFuture<QString> ActiveAccount::dataDir(const std::optional<QString>& sub, bool create) const {
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    // Folder creation touches the disk: off the caller's thread, errors handed back unchanged.
    QThreadPool::globalInstance()->start([promise, key = accountKey_, sub, create] {
        try {
            promise->addResult(resolveDataDir(key, sub, create));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QString ActiveAccount::resolveDataDir(const QString& key, const std::optional<QString>& sub, bool create) {
    QString dir = dataRoot();
    if (key != QLatin1String(kGuest)) dir = QDir(dir).filePath(QStringLiteral("users/") + key);
    if (sub) {
        if (!isSingleFolderName(*sub))
            throw AccountDataDirError("Invalid folder name: " + sub->toStdString());
        dir = QDir(dir).filePath(*sub);
    }
    if (create && !QDir().mkpath(dir))
        throw AccountDataDirError("Cannot create the folder " + dir.toStdString());
    return dir;
}

}  // namespace tarvello::app
