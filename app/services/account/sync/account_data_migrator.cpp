#include "services/account/sync/account_data_migrator.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/db/app_database.hpp"
#include "services/account/signin/account_session_store.hpp"
#include "services/account/signin/secure_kv_store.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

constexpr int kPagesPerStep = 64;

QFuture<void> offThread(std::function<void()> work) {
    return runOffUiThread(std::move(work));
}

// Waits for `future` on the UI loop's terms; its failure is swallowed.
template <class T>
QFuture<void> ignoringFailure(QFuture<T> future) {
    return thenOn(future, QCoreApplication::instance(), [](QFuture<T> done) {
        try {
            done.waitForFinished();
        } catch (...) {
        }
    });
}

struct SqliteHandle {
    sqlite3* db = nullptr;
    ~SqliteHandle() {
        if (db) sqlite3_close_v2(db);
    }
};

void check(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE) return;
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Copies the files lying directly in `from` into `to` under the same names, replacing what an
// earlier, interrupted copy left.
void copyCaptures(const QString& from, const QString& to) {
    QDir source(from);
    if (!source.exists()) return;
    if (!QDir().mkpath(to)) throw std::runtime_error("Cannot create " + to.toStdString());
    for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(file.fileName());
        if (QFileInfo::exists(target)) QFile::remove(target);
        if (!QFile::copy(file.absoluteFilePath(), target))
            throw std::runtime_error("Cannot copy " + file.fileName().toStdString());
    }
}

// Points every stored audio path under `move.from` at the same name under `move.to`, in each
// table that keeps audio paths. The folders are bound as parameters, never written into SQL.
void moveAudioPaths(sqlite3* db, const AccountDataMigrator::AudioMove& move) {
    if (move.from.isEmpty()) return;
    const QByteArray from = (QDir::cleanPath(move.from) + QLatin1Char('/')).toUtf8();
    const QByteArray to = (QDir::cleanPath(move.to) + QLatin1Char('/')).toUtf8();
    for (const char* table : {"captures", "error_entries", "drill_attempts", "word_repair_attempts"}) {
        if (sqlite3_table_column_metadata(db, "main", table, "audio_path", nullptr, nullptr, nullptr, nullptr,
                                          nullptr) != SQLITE_OK)
            continue;
        const std::string sql = std::string("UPDATE \"") + table +
                                "\" SET audio_path = ?2 || substr(audio_path, length(?1) + 1)"
                                " WHERE substr(audio_path, 1, length(?1)) = ?1";
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db,
              "Cannot move the audio paths");
        sqlite3_bind_text(statement, 1, from.constData(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, to.constData(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        check(rc, db, "Cannot move the audio paths");
    }
}

bool copyPreference(PreferenceStore& prefs, const QString& from, const QString& to, bool textsOnly) {
    if (prefs.containsKey(to)) return false;
    const std::optional<PrefValue> value = prefs.get(from);
    if (!value || (textsOnly && !std::holds_alternative<QString>(*value))) return false;
    (void)prefs.set(to, *value);
    return true;
}

}  // namespace

void AccountDataMigrator::copyDatabase(const QString& source, const QString& target, const CopyStep& step,
                                       const AudioMove& audio) {
    const QString partial = target + QStringLiteral(".adopting");
    QFile::remove(partial);
    try {
        SqliteHandle from;
        SqliteHandle to;
        check(sqlite3_open_v2(source.toUtf8().constData(), &from.db, SQLITE_OPEN_READONLY, nullptr), from.db,
              "Cannot open the guest database");
        check(sqlite3_open_v2(partial.toUtf8().constData(), &to.db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              to.db, "Cannot create the account database");
        sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
        if (backup == nullptr) check(sqlite3_errcode(to.db), to.db, "Cannot start the copy");
        int rc = SQLITE_OK;
        try {
            // A writer of the guest database (the open App) may hold a lock for a moment.
            while ((rc = sqlite3_backup_step(backup, kPagesPerStep)) == SQLITE_OK || rc == SQLITE_BUSY ||
                   rc == SQLITE_LOCKED) {
                if (rc != SQLITE_OK) sqlite3_sleep(5);
                if (step) step(sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup));
            }
        } catch (...) {
            sqlite3_backup_finish(backup);
            throw;
        }
        const int finished = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) check(rc, to.db, "The copy failed");
        check(finished, to.db, "The copy failed");
        // The copy's takes play from the copied audio, so removing the source's leaves them whole.
        moveAudioPaths(to.db, audio);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw std::runtime_error("Cannot move the copied database into place");
    }
}

QFuture<void> AccountDataMigrator::adoptGuestIfNeeded(PreferenceStore& prefs, const QString& accountKey,
                                                      CaptureLog& log, CopyStep step) {
    if (accountKey == QLatin1String(ActiveAccount::kGuest)) return QtFuture::makeReadyFuture();
    QString prefix;
    try {
        ActiveAccount account;
        account.setAccountKey(accountKey);
        prefix = account.prefsPrefix();
    } catch (const std::exception& e) {
        log.log(QStringLiteral("account.adopt.failed"), {{"err", QString::fromUtf8(e.what())}});
        return QtFuture::makeReadyFuture();
    }
    const std::optional<QString> adopted = prefs.getString(QString::fromLatin1(kAdoptedKey));
    if (adopted == accountKey) {
        // Texts pasted as a guest after the adoption still reach the adopting account.
        for (const char* key : {PastedPassageStore::kPassagesKey, PastedPassageStore::kFoldersKey})
            copyPreference(prefs, QString::fromLatin1(key), prefix + QString::fromLatin1(key), true);
        return QtFuture::makeReadyFuture();
    }
    if (adopted) return QtFuture::makeReadyFuture();

    QString guestDir;
    QString accountDir;
    try {
        guestDir = ActiveAccount::dataRoot();
        accountDir = ActiveAccount::folderFor(accountKey);
    } catch (const std::exception& e) {
        log.log(QStringLiteral("account.adopt.failed"), {{"err", QString::fromUtf8(e.what())}});
        return QtFuture::makeReadyFuture();
    }
    PreferenceStore* store = &prefs;
    CaptureLog* logTo = &log;
    QFuture<void> files = offThread([guestDir, accountDir, step] {
        const QString target = QDir(accountDir).filePath(AppDatabase::fileName());
        if (QFileInfo::exists(target)) return;
        if (!QDir().mkpath(accountDir)) throw std::runtime_error("Cannot create the account folder");
        // The captures first and the database last, moved into place whole: as long as the
        // account has no database, a retry copies everything again.
        const QString guestCaptures = QDir(guestDir).filePath(QStringLiteral("captures"));
        const QString accountCaptures = QDir(accountDir).filePath(QStringLiteral("captures"));
        copyCaptures(guestCaptures, accountCaptures);
        const QString source = QDir(guestDir).filePath(AppDatabase::fileName());
        if (QFileInfo::exists(source)) copyDatabase(source, target, step, {guestCaptures, accountCaptures});
    });
    return thenOn(files, QCoreApplication::instance(),
                  [store, logTo, accountKey, prefix](QFuture<void> done) {
                      try {
                          done.waitForFinished();
                          const QString accountPrefix = QStringLiteral("u:");
                          const QString machinePrefix = QStringLiteral("account.");
                          for (const QString& key : store->getKeys()) {
                              if (key.startsWith(accountPrefix) || key.startsWith(machinePrefix)) continue;
                              copyPreference(*store, key, prefix + key, false);
                          }
                          (void)store->setString(QString::fromLatin1(kAdoptedKey), accountKey);
                          logTo->log(QStringLiteral("account.adopt.done"), {{"key", accountKey}});
                      } catch (...) {
                          logTo->log(QStringLiteral("account.adopt.failed"),
                                     {{"err", exceptionText(std::current_exception())}});
                      }
                  });
}

QFuture<void> AccountDataMigrator::factoryResetLocalData(PreferenceStore& prefs, SecureKvStore* secrets) {
    QObject* loop = QCoreApplication::instance();
    PreferenceStore* store = &prefs;
    QFuture<void> closed = ignoringFailure(UsageMetrics::disposeShared());
    closed = thenOn(closed, loop, [](QFuture<void>) {
                 return ignoringFailure(AppDatabase::closeAllShared());
             }).unwrap();
    // Closed as it is cleared: a writer still running (a settings write, the voice queue) changes
    // no file after this.
    QFuture<void> cleared = thenOn(closed, loop, [store](QFuture<void>) {
                                return ignoringFailure(store->clearAndClose());
                            }).unwrap();
    QFuture<void> erased = thenOn(cleared, loop, [](QFuture<void>) {
                               return ignoringFailure(offThread([] {
                                   QDir root(ActiveAccount::dataRoot());
                                   if (root.exists()) root.removeRecursively();
                               }));
                           }).unwrap();
    // The session item goes too: a sign-out whose delete failed must not sign the learner back
    // in at the next start.
    return thenOn(erased, loop,
                  [secrets](QFuture<void>) {
                      if (secrets == nullptr) return QtFuture::makeReadyFuture();
                      return ignoringFailure(secrets->write(
                          QString::fromLatin1(AccountSessionStore::kSessionKey), std::nullopt));
                  })
        .unwrap();
}

}  // namespace tarvello::app
