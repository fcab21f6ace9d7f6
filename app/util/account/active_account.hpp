#pragma once
// Which account's data is in use (the guest until someone signs in) and where that account's
// data folder is.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tarvello::app {

// The folder lookup or creation of an account's data directory failed.
class AccountDataDirError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Which account's data is in use; the guest until someone signs in. The key decides the
// account's data folder and the prefix of its preference keys. One instance is shared by
// the App (made by the start-up sequence and handed to every service).
class ActiveAccount {
  public:
    static constexpr const char* kGuest = "guest";

    // "guest" for a missing or blank id, else "acct_" + the sanitised trimmed id. When
    // sanitising changed the id, "." and a stable hash of the id follow, so that ids that
    // sanitise alike ("A.B", "a_b") never share a folder, database or preferences.
    static QString accountKeyFor(const std::optional<QString>& userId);
    // Lower-cased; every UTF-16 unit outside a-z, 0-9, "_" and "-" becomes "_"; empty: "x".
    static QString sanitize(const QString& text);

    QString key() const { return accountKey_; }
    QString accountKey() const { return accountKey_; }
    bool isGuest() const { return accountKey_ == QLatin1String(kGuest); }
    // "" for the guest, else "u:" + key + ":".
    QString prefsPrefix() const;

    // Trimmed; blank: the guest. Throws AccountDataDirError for a key that is not one folder name.
    void setKey(const QString& key);
    // The exact key; throws AccountDataDirError for a key that is not one folder name.
    void setAccountKey(const QString& key);

    // The folder segments below the user's data location: "tarvello", then "users" and the
    // key unless the guest.
    static QStringList rootSegmentsFor(const QString& key);
    QStringList rootSegments() const { return rootSegmentsFor(accountKey_); }

    // The active account's folder: $XDG_DATA_HOME/tarvello, then users/<key> unless the guest,
    // then `sub`. Created (0700) with its parents when `create` is set and it is missing.
    QFuture<QString> dataDir(const std::optional<QString>& sub = std::nullopt, bool create = true) const;
    // Deletes a signed-in account's folder with everything in it; nothing for the guest,
    // whose folder holds every other account's.
    static QFuture<void> deleteAccountData(const QString& key);

    // The data folder root of this machine's user ($XDG_DATA_HOME/tarvello).
    static QString dataRoot();
    // The preferences file of this machine's user, shared by every account (keys are prefixed).
    static QString preferencesPath();
    // The folder of `key`, not created.
    static QString folderFor(const QString& key);

  private:
    static QString resolveDataDir(const QString& key, const std::optional<QString>& sub, bool create);

    QString accountKey_ = QString::fromLatin1(kGuest);
};

}  // namespace tarvello::app
