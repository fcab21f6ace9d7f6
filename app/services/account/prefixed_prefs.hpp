#pragma once
// Views of the preference store under an account's key prefix, so services use plain keys.

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "services/prefs/preference_store.hpp"

namespace tarvello::app {

class ActiveAccount;

// A view of the preference store that puts a fixed prefix (the account's, taken when the
// view is made) before every key, so services use plain keys such as "settings.accent".
class PrefixedPrefs {
  public:
    PrefixedPrefs(PreferenceStore& store, QString prefix) : store_(&store), prefix_(std::move(prefix)) {}

    const QString& prefix() const { return prefix_; }
    PreferenceStore& store() const { return *store_; }

    std::optional<QString> getString(const QString& key) const { return store_->getString(prefix_ + key); }
    std::optional<bool> getBool(const QString& key) const { return store_->getBool(prefix_ + key); }
    std::optional<std::int64_t> getInt(const QString& key) const { return store_->getInt(prefix_ + key); }
    std::optional<double> getDouble(const QString& key) const { return store_->getDouble(prefix_ + key); }
    std::optional<QStringList> getStringList(const QString& key) const {
        return store_->getStringList(prefix_ + key);
    }

    QFuture<void> setString(const QString& key, const QString& v) {
        return store_->setString(prefix_ + key, v);
    }
    QFuture<void> setBool(const QString& key, bool v) { return store_->setBool(prefix_ + key, v); }
    QFuture<void> setInt(const QString& key, std::int64_t v) { return store_->setInt(prefix_ + key, v); }
    QFuture<void> setDouble(const QString& key, double v) { return store_->setDouble(prefix_ + key, v); }
    QFuture<void> setStringList(const QString& key, const QStringList& v) {
        return store_->setStringList(prefix_ + key, v);
    }
    QFuture<void> remove(const QString& key) { return store_->remove(prefix_ + key); }
    bool containsKey(const QString& key) const { return store_->containsKey(prefix_ + key); }

    // With no prefix (the guest): every key of the store, other accounts' "u:" keys too;
    // otherwise only this prefix's keys, with the prefix cut off.
    QSet<QString> getKeys() const;

  private:
    PreferenceStore* store_;
    QString prefix_;
};

// Like PrefixedPrefs, but the prefix is asked for on every access, so the view follows an
// account switch without being rebuilt.
class LivePrefixedPrefs {
  public:
    LivePrefixedPrefs(PreferenceStore& store, std::function<QString()> prefix)
        : store_(&store), prefix_(std::move(prefix)) {}

    std::optional<QString> getString(const QString& key) const { return store_->getString(prefix_() + key); }
    QFuture<void> setString(const QString& key, const QString& v) {
        return store_->setString(prefix_() + key, v);
    }

  private:
    PreferenceStore* store_;
    std::function<QString()> prefix_;
};

// The ids of dismissed model-upgrade recommendations of the active account, without
// repeats, in the order first dismissed.
class PrefsUpgradeDismissStore {
  public:
    static constexpr const char* kKey = "settings.modelUpgradeDismissed";

    PrefsUpgradeDismissStore(PreferenceStore& store, const ActiveAccount& account)
        : store_(&store), account_(&account) {}

    QFuture<QSet<QString>> read() const;
    QFuture<void> add(const QString& id);

  private:
    QString key() const;
    PreferenceStore* store_;
    const ActiveAccount* account_;
};

}  // namespace tarvello::app
