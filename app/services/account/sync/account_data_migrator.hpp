#pragma once
// The guest's data given to the first account that signs in on this machine (its database,
// its captures and its unprefixed preferences, once), and the factory reset that erases the
// local data of every account, the guest and the stored session.

#include <QFuture>
#include <QString>

#include <functional>

namespace tarvello::app {

class CaptureLog;
class PreferenceStore;
class SecureKvStore;

class AccountDataMigrator {
  public:
    static constexpr const char* kAdoptedKey = "account.adopted";

    // Called between the steps of the database copy with the pages copied so far; a throw
    // abandons the copy (tests stand in for a crash or a full disk with it).
    using CopyStep = std::function<void(int pagesCopied)>;

    // Copies the guest's data into `accountKey`'s data when no account has taken it yet, and
    // the guest's newer pasted texts into the account that took it. Never fails: a failure is
    // logged as "account.adopt.failed" and the adoption runs again next time.
    static QFuture<void> adoptGuestIfNeeded(PreferenceStore& prefs, const QString& accountKey,
                                            CaptureLog& log, CopyStep step = {});

    // Closes every database and erases every preference, every account's and the guest's
    // files, and the session item of the keychain (`secrets`, may be null). Each step's failure
    // is ignored and the next one runs. Never fails.
    static QFuture<void> factoryResetLocalData(PreferenceStore& prefs, SecureKvStore* secrets);

    // Audio paths under `from` that the copy points at the same files under `to`.
    struct AudioMove {
        QString from;
        QString to;
    };

    // The file `source` copied page by page through SQLite's backup into `target`: written to a
    // temporary file beside it and moved into place only when complete, with the stored audio
    // paths under `audio.from` moved to `audio.to` (none when `from` is empty). Throws on
    // failure (nothing is left at `target` then). Runs on the calling thread.
    static void copyDatabase(const QString& source, const QString& target, const CopyStep& step = {},
                             const AudioMove& audio = {});
};

}  // namespace tarvello::app
