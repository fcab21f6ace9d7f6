/*
 * Keeps the sign-in state in two backends: the token goes to the secret store, the user (as
 * compact JSON) and the flags go to the preferences. Token calls and preference writes hand back
 * futures, while preference reads return at once. A missing preference or a stored user that does
 * not parse comes out as none or false, so callers need no error path for it. Both backends are
 * held as plain pointers and must outlive this object.
 */
#include "services/account/signin/account_session_store.hpp"

#include "services/prefs/preference_store.hpp"
#include "util/core/then_on.hpp"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPromise>

#include <memory>

namespace tarvello::app {

namespace {
QString key(const char* name) {
    return QString::fromLatin1(name);
}
}  // namespace

AccountSessionStore::AccountSessionStore(SecureKvStore& secrets, PreferenceStore& prefs)
    : secrets_(&secrets), prefs_(&prefs) {}

QFuture<std::optional<SessionTokens>> AccountSessionStore::readTokens() {
    // An empty string counts as no token, so a SessionTokens handed out here is never empty. A
    // failed read skips this continuation and reaches the caller as that failure.
    return secrets_->read(key(kSessionKey)).then([](const std::optional<QString>& value) {
        if (!value || value->isEmpty()) return std::optional<SessionTokens>();
        return std::optional<SessionTokens>(SessionTokens{*value});
    });
}

QFuture<void> AccountSessionStore::writeTokens(const std::optional<SessionTokens>& tokens) {
    return secrets_->write(key(kSessionKey), tokens ? std::optional<QString>(tokens->token) : std::nullopt);
}

std::optional<AuthUser> AccountSessionStore::readUser() const {
    const auto text = prefs_->getString(key(kUserKey));
    if (!text) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    try {
        return AuthUser::tryParse(doc.object());
    } catch (const std::exception&) {
        return std::nullopt;  // a stored user that cannot be read is no stored user
    }
}

QFuture<void> AccountSessionStore::writeUser(const AuthUser& user) {
    return prefs_->setString(key(kUserKey),
                             QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
}

std::optional<QString> AccountSessionStore::readLastAuthMethod() const {
    return prefs_->getString(key(kLastAuthMethodKey));
}

QFuture<void> AccountSessionStore::writeLastAuthMethod(const QString& method) {
    return prefs_->setString(key(kLastAuthMethodKey), method);
}

bool AccountSessionStore::readHasSignedInBefore() const {
    return prefs_->getBool(key(kHasSignedInBeforeKey)).value_or(false);
}

QFuture<void> AccountSessionStore::markSignedInBefore() {
    return prefs_->setBool(key(kHasSignedInBeforeKey), true);
}

bool AccountSessionStore::readExplicitlySignedOut() const {
    return prefs_->getBool(key(kExplicitlySignedOutKey)).value_or(false);
}

QFuture<void> AccountSessionStore::markExplicitlySignedOut() {
    return prefs_->setBool(key(kExplicitlySignedOutKey), true);
}

QFuture<void> AccountSessionStore::clearExplicitSignOut() {
    return prefs_->remove(key(kExplicitlySignedOutKey));
}

QFuture<void> AccountSessionStore::clear() {
    // Copied to a local so that the continuation does not touch this object, which may be gone by
    // then; the preferences themselves must still exist.
    PreferenceStore* prefs = prefs_;
    return thenOn(writeTokens(std::nullopt), QCoreApplication::instance(), [prefs](QFuture<void> deleted) {
        std::exception_ptr failure;
        try {
            // Rethrows a failed delete. The failure is held back until the user is removed,
            // otherwise a broken secret store would leave the old user to be read at the next
            // start.
            deleted.waitForFinished();
        } catch (...) {
            failure = std::current_exception();
        }
        (void)prefs->remove(key(kUserKey));
        if (failure) std::rethrow_exception(failure);
    });
}

}  // namespace tarvello::app
