#include "services/account/prefixed_prefs.hpp"

#include <QPromise>

#include "util/account/active_account.hpp"

namespace tarvello::app {

QSet<QString> PrefixedPrefs::getKeys() const {
    QSet<QString> keys = store_->getKeys();
    if (prefix_.isEmpty()) return keys;
    QSet<QString> own;
    for (const QString& key : keys)
        if (key.startsWith(prefix_)) own.insert(key.mid(prefix_.size()));
    return own;
}

QString PrefsUpgradeDismissStore::key() const {
    return account_->prefsPrefix() + QLatin1String(kKey);
}

QFuture<QSet<QString>> PrefsUpgradeDismissStore::read() const {
    const QStringList list = store_->getStringList(key()).value_or(QStringList());
    QPromise<QSet<QString>> promise;
    promise.start();
    promise.addResult(QSet<QString>(list.begin(), list.end()));
    promise.finish();
    return promise.future();
}

QFuture<void> PrefsUpgradeDismissStore::add(const QString& id) {
    QStringList list = store_->getStringList(key()).value_or(QStringList());
    if (!list.contains(id)) list.push_back(id);
    return store_->setStringList(key(), list);
}

}  // namespace tarvello::app
