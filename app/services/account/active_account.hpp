#pragma once
// Which account's data is in use (the guest until someone signs in) and where that account's
// data folder is.

#include <QFuture>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tarvello::app {

// The folder lookup or creation of an account's data directory failed.
class AccountDataDirError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Which account's data is in use; the guest until someone signs in.
class ActiveAccount {
  public:
    static constexpr const char* kGuest = "guest";

    QString accountKey() const { return accountKey_; }
    // Throws AccountDataDirError for a key that is not one folder name.
    void setAccountKey(const QString& key);

    // The active account's folder: $XDG_DATA_HOME/tarvello, then users/<key> unless the guest,
    // then `sub`. Created with its parents when `create` is set and it is missing.
    QFuture<QString> dataDir(const std::optional<QString>& sub = std::nullopt, bool create = true) const;

    // The data folder root of this machine's user ($XDG_DATA_HOME/tarvello).
    static QString dataRoot();

  private:
    static QString resolveDataDir(const QString& key, const std::optional<QString>& sub, bool create);

    QString accountKey_ = QString::fromLatin1(kGuest);
};

}  // namespace tarvello::app
