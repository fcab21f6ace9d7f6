/*
 * Runs a session store over an in-memory secret store and a preference file in a temporary folder,
 * and checks which of the two holds what. The token goes under "account.session" in the secrets,
 * while the user record and the signed-out flag go into the preferences. The tests also put raw
 * values straight into both, so reading is checked against content the store did not write.
 */
#include "services/account/signin/account_session_store.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using signin_test::await;
using signin_test::MemorySecrets;

class SessionStore : public ::testing::Test {
  protected:
    // Declaration order matters: prefs needs the path from dir, and store is built from secrets
    // and prefs.
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath("prefs.json")};
    MemorySecrets secrets;
    AccountSessionStore store{secrets, prefs};
};

TEST_F(SessionStore, TokensLiveInTheSecretStoreOnly) {
    EXPECT_EQ(await(store.readTokens()), std::nullopt);
    await(store.writeTokens(SessionTokens{"tok"}));
    EXPECT_EQ(secrets.items.value("account.session"), "tok");
    EXPECT_EQ(await(store.readTokens()), SessionTokens{"tok"});
    secrets.items.insert("account.session", "");
    EXPECT_EQ(await(store.readTokens()), std::nullopt);  // an empty value is no session
    await(store.writeTokens(std::nullopt));
    EXPECT_FALSE(secrets.items.contains("account.session"));
    EXPECT_TRUE(prefs.getKeys().isEmpty());
}

TEST_F(SessionStore, StoredUsersReadBackOnlyWhenWhole) {
    const AuthUser ann{"u1", "ann@example.org", QString("Ann"), std::nullopt};
    await(store.writeUser(ann));
    // Compared as exact text: the keys are sorted, and the field set to nullopt leaves no key.
    EXPECT_EQ(prefs.getString("account.user"), R"({"email":"ann@example.org","firstName":"Ann","id":"u1"})");
    EXPECT_EQ(store.readUser(), ann);
    // Each text fails for its own reason: no email, not JSON, an array instead of an object, a
    // last name that is a number.
    for (const char* text :
         {R"({"id":"u1"})", "not json", R"(["u1"])", R"({"id":"u1","email":"e","lastName":5})"}) {
        prefs.setString("account.user", QString::fromUtf8(text));
        EXPECT_EQ(store.readUser(), std::nullopt) << text;
    }
    prefs.setInt("account.user", 3);
    EXPECT_EQ(store.readUser(), std::nullopt);
}

TEST_F(SessionStore, ClearKeepsTheFlagsAndRaisesAKeychainFailureAfterRemovingTheUser) {
    await(store.writeTokens(SessionTokens{"tok"}));
    await(store.writeUser({"u1", "a@b.c", {}, {}}));
    await(store.writeLastAuthMethod("google"));
    await(store.markSignedInBefore());
    await(store.markExplicitlySignedOut());
    await(store.clear());
    EXPECT_EQ(await(store.readTokens()), std::nullopt);
    EXPECT_EQ(store.readUser(), std::nullopt);
    EXPECT_EQ(store.readLastAuthMethod(), "google");
    EXPECT_TRUE(store.readHasSignedInBefore());
    EXPECT_TRUE(store.readExplicitlySignedOut());
    await(store.clearExplicitSignOut());
    EXPECT_FALSE(store.readExplicitlySignedOut());
    // Lifting the flag removes its key rather than storing false.
    EXPECT_FALSE(prefs.containsKey("account.explicitlySignedOut"));

    await(store.writeUser({"u1", "a@b.c", {}, {}}));
    secrets.failWrites = true;
    EXPECT_EQ(signin_test::failureOf(store.clear()), "Keychain: locked");
    EXPECT_EQ(store.readUser(), std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
