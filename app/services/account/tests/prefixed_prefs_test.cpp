#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/account/prefixed_prefs.hpp"
#include "util/account/active_account.hpp"

using namespace tarvello::app;

TEST(PrefixedPrefs, EachAccountSeesItsOwnKeys) {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath("p.json"));
    PrefixedPrefs guest(store, "");
    PrefixedPrefs ann(store, "u:acct_ann:");
    PrefixedPrefs bob(store, "u:acct_bob:");
    guest.setString("settings.accent", "ga");
    ann.setString("settings.accent", "rp");
    ann.setInt("settings.keepCapturesDays", 30);
    bob.setBool("onboarding.complete", true);

    EXPECT_EQ(guest.getString("settings.accent"), "ga");
    EXPECT_EQ(ann.getString("settings.accent"), "rp");
    EXPECT_FALSE(bob.getString("settings.accent").has_value());
    EXPECT_EQ(store.getString("u:acct_ann:settings.accent"), "rp") << "nothing between prefix and key";
    EXPECT_EQ(ann.getKeys(), QSet<QString>({"settings.accent", "settings.keepCapturesDays"}));
    EXPECT_EQ(guest.getKeys(),
              QSet<QString>({"settings.accent", "u:acct_ann:settings.accent",
                             "u:acct_ann:settings.keepCapturesDays", "u:acct_bob:onboarding.complete"}));
    ann.remove("settings.accent");
    EXPECT_FALSE(ann.containsKey("settings.accent"));
    EXPECT_TRUE(guest.containsKey("settings.accent"));
    store.flush().waitForFinished();
}

TEST(PrefixedPrefs, LiveViewsAndTheDismissListFollowTheAccount) {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath("p.json"));
    ActiveAccount account;
    LivePrefixedPrefs live(store, [&account] { return account.prefsPrefix(); });
    PrefsUpgradeDismissStore dismissed(store, account);

    live.setString("social.cache", "guest data");
    dismissed.add("upgrade.a");
    account.setKey("acct_x");
    EXPECT_FALSE(live.getString("social.cache").has_value());
    EXPECT_TRUE(dismissed.read().result().isEmpty());
    live.setString("social.cache", "x data");
    dismissed.add("upgrade.b");
    dismissed.add("upgrade.c");
    dismissed.add("upgrade.b");
    EXPECT_EQ(store.getStringList("u:acct_x:settings.modelUpgradeDismissed"),
              QStringList({"upgrade.b", "upgrade.c"}));
    account.setKey("guest");
    EXPECT_EQ(live.getString("social.cache"), "guest data");
    EXPECT_EQ(dismissed.read().result(), QSet<QString>({"upgrade.a"}));
    store.flush().waitForFinished();
}
