#include "util/account/active_account.hpp"

#include <QDir>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "util/core/atomic_file.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

// Keys and sub-folder names come from the server or callers: each must stay one folder name.
bool isSingleFolderName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Accounts whose data was deleted in this process, until they are made active again: a
// service still working for one must not create its folder anew (a deleted account's folder
// would stay behind, empty, when the App opened its database before leaving it).
struct DeletedAccounts {
    QMutex mutex;
    QSet<QString> keys;
};
DeletedAccounts& deletedAccounts() {
    static DeletedAccounts deleted;
    return deleted;
}

// 64-bit FNV-1a of the UTF-8 bytes: stable across runs, machines and builds.
QString shortHash(const QString& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return QString::number(h >> 16, 16).rightJustified(12, QLatin1Char('0'));
}

template <typename T>
QFuture<T> offThread(std::function<T()> work) {
    return runOffUiThread(std::move(work));
}

}  // namespace

QString ActiveAccount::sanitize(const QString& text) {
    QString out = text.toLower();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!kept) c = QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("x") : out;
}

QString ActiveAccount::accountKeyFor(const std::optional<QString>& userId) {
    const QString id = userId ? userId->trimmed() : QString();
    if (id.isEmpty()) return QString::fromLatin1(kGuest);
    const QString clean = sanitize(id);
    // "." never survives sanitising, so a suffixed key cannot equal an unchanged one.
    if (clean == id) return QStringLiteral("acct_") + clean;
    return QStringLiteral("acct_") + clean + QLatin1Char('.') + shortHash(id);
}

QString ActiveAccount::prefsPrefix() const {
    return isGuest() ? QString() : QStringLiteral("u:") + accountKey_ + QLatin1Char(':');
}

void ActiveAccount::setKey(const QString& key) {
    const QString trimmed = key.trimmed();
    setAccountKey(trimmed.isEmpty() ? QString::fromLatin1(kGuest) : trimmed);
}

QStringList ActiveAccount::rootSegmentsFor(const QString& key) {
    QStringList segments{QStringLiteral("tarvello")};
    if (key != QLatin1String(kGuest)) segments << QStringLiteral("users") << key;
    return segments;
}

QString ActiveAccount::preferencesPath() {
    return QDir(dataRoot()).filePath(QStringLiteral("preferences.json"));
}

QString ActiveAccount::folderFor(const QString& key) {
    if (!isSingleFolderName(key)) throw AccountDataDirError("Invalid account key: " + key.toStdString());
    QString dir = dataRoot();
    if (key != QLatin1String(kGuest)) dir = QDir(dir).filePath(QStringLiteral("users/") + key);
    return dir;
}

QFuture<void> ActiveAccount::deleteAccountData(const QString& key) {
    return offThread<void>([key] {
        if (key.trimmed() == QLatin1String(kGuest)) return;
        const QString dir = folderFor(key.trimmed());
        {
            QMutexLocker lock(&deletedAccounts().mutex);
            deletedAccounts().keys.insert(key.trimmed());
        }
        QDir folder(dir);
        if (folder.exists() && !folder.removeRecursively())
            throw AccountDataDirError("Cannot delete the folder " + dir.toStdString());
    });
}

void ActiveAccount::setAccountKey(const QString& key) {
    if (!isSingleFolderName(key)) throw AccountDataDirError("Invalid account key: " + key.toStdString());
    if (key != accountKey_) {
        // Made active anew (a sign-in): its folder may be created again.
        QMutexLocker lock(&deletedAccounts().mutex);
        deletedAccounts().keys.remove(key);
    }
    accountKey_ = key;
}

QString ActiveAccount::dataRoot() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) throw AccountDataDirError("No data folder is available for this user");
    return QDir(base).filePath(QStringLiteral("tarvello"));
}

QFuture<QString> ActiveAccount::dataDir(const std::optional<QString>& sub, bool create) const {
    // Folder creation touches the disk: off the caller's thread, errors handed back unchanged.
    return offThread<QString>([key = accountKey_, sub, create] { return resolveDataDir(key, sub, create); });
}

QString ActiveAccount::resolveDataDir(const QString& key, const std::optional<QString>& sub, bool create) {
    QString dir = folderFor(key);
    if (sub) {
        if (!isSingleFolderName(*sub))
            throw AccountDataDirError("Invalid folder name: " + sub->toStdString());
        dir = QDir(dir).filePath(*sub);
    }
    if (create) {
        {
            QMutexLocker lock(&deletedAccounts().mutex);
            if (deletedAccounts().keys.contains(key))
                throw AccountDataDirError("The data of this account was deleted: " + key.toStdString());
        }
        try {
            makePrivateDirs(dir);
        } catch (const AtomicFileError&) {
            throw AccountDataDirError("Cannot create the folder " + dir.toStdString());
        }
    }
    return dir;
}

}  // namespace tarvello::app
