#pragma once
// What survives a restart about the signed-in account: the session token in the secret
// store, and the stored user and the account flags in the machine-wide (unprefixed)
// preferences. Reads of preferences are answered from memory; writes and every secret
// store operation complete later.

#include "services/account/signin/account_api.hpp"
#include "services/account/signin/secure_kv_store.hpp"

#include <QFuture>

#include <optional>

namespace tarvello::app {

class PreferenceStore;

class AccountSessionStore {
  public:
    static constexpr const char* kSessionKey = "account.session";
    static constexpr const char* kUserKey = "account.user";
    static constexpr const char* kLastAuthMethodKey = "account.lastAuthMethod";
    static constexpr const char* kHasSignedInBeforeKey = "account.hasSignedInBefore";
    static constexpr const char* kExplicitlySignedOutKey = "account.explicitlySignedOut";

    // `prefs` is the machine's preference file itself, without an account's prefix.
    AccountSessionStore(SecureKvStore& secrets, PreferenceStore& prefs);

    // A non-empty stored token; none otherwise. Fails with the secret store's failure.
    QFuture<std::optional<SessionTokens>> readTokens();
    // Writes the token, or deletes the item for none.
    QFuture<void> writeTokens(const std::optional<SessionTokens>& tokens);

    // None when missing, not JSON, or not a user.
    std::optional<AuthUser> readUser() const;
    QFuture<void> writeUser(const AuthUser& user);
    std::optional<QString> readLastAuthMethod() const;
    QFuture<void> writeLastAuthMethod(const QString& method);
    bool readHasSignedInBefore() const;
    QFuture<void> markSignedInBefore();
    bool readExplicitlySignedOut() const;
    QFuture<void> markExplicitlySignedOut();
    QFuture<void> clearExplicitSignOut();

    // Deletes the secret, then removes the stored user; a failure of the secret store is
    // raised after the user is gone. The flags stay.
    QFuture<void> clear();

  private:
    SecureKvStore* secrets_;
    PreferenceStore* prefs_;
};

}  // namespace tarvello::app
