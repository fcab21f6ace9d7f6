#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"

using namespace tarvello::app;
using tarvello::testsupport::ScopedDataHome;

namespace {

QString wait(QFuture<QString> f) {
    f.waitForFinished();
    return f.result();
}

}  // namespace

TEST(ActiveAccount, DataDirFollowsTheAccount) {
    const ScopedDataHome dir;
    ActiveAccount account;
    EXPECT_EQ(account.accountKey(), "guest");
    EXPECT_EQ(wait(account.dataDir()), dir.filePath("tarvello"));
    EXPECT_TRUE(QFileInfo(dir.filePath("tarvello")).isDir());

    account.setAccountKey("abc");
    EXPECT_EQ(wait(account.dataDir(QStringLiteral("captures"), false)),
              dir.filePath("tarvello/users/abc/captures"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tarvello/users/abc/captures")))
        << "not created without create";
    EXPECT_EQ(wait(account.dataDir(QStringLiteral("captures"))), dir.filePath("tarvello/users/abc/captures"));
    EXPECT_TRUE(QFileInfo(dir.filePath("tarvello/users/abc/captures")).isDir());
}

TEST(ActiveAccount, NamesThatLeaveTheFolderAreRefused) {
    ActiveAccount account;
    for (const char* bad : {"", "..", "a/b", "../x"})
        EXPECT_THROW(account.setAccountKey(bad), AccountDataDirError) << bad;
    EXPECT_EQ(account.accountKey(), "guest");
    EXPECT_THROW(wait(account.dataDir(QStringLiteral("../other"))), AccountDataDirError);
}

TEST(ActiveAccount, FolderCreationErrorsReachTheCaller) {
    const ScopedDataHome dir;
    QFile blocker(dir.filePath("tarvello"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    EXPECT_THROW(wait(ActiveAccount().dataDir()), AccountDataDirError);
}

TEST(ActiveAccount, KeysAndPrefixes) {
    struct Case {
        std::optional<QString> id;
        QString key;
    };
    const QString jo = ActiveAccount::accountKeyFor(QStringLiteral("Jo.Ann-Lee_K"));
    const Case cases[] = {
        {std::nullopt, "guest"},
        {QString(), "guest"},
        {QStringLiteral("   \t"), "guest"},
        {QStringLiteral("abc-12_x"), "acct_abc-12_x"},  // unchanged by sanitising: no suffix
        {QStringLiteral("  abc-12_x "), "acct_abc-12_x"},
        {QStringLiteral(" Jo.Ann-Lee_K "), jo},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActiveAccount::accountKeyFor(c.id), c.key) << c.id.value_or("<null>").toStdString();
    EXPECT_TRUE(jo.startsWith("acct_jo_ann-lee_k.")) << jo.toStdString();
    EXPECT_EQ(jo.size(), QString("acct_jo_ann-lee_k.").size() + 12);
    EXPECT_EQ(ActiveAccount::accountKeyFor(QStringLiteral("Jo.Ann-Lee_K")), jo) << "stable";

    ActiveAccount account;
    EXPECT_EQ(account.prefsPrefix(), "");
    EXPECT_TRUE(account.isGuest());
    account.setKey("  acct_abc ");
    EXPECT_EQ(account.key(), "acct_abc");
    EXPECT_EQ(account.prefsPrefix(), "u:acct_abc:");
    EXPECT_EQ(account.rootSegments(), QStringList({"tarvello", "users", "acct_abc"}));
    account.setKey("   ");
    EXPECT_TRUE(account.isGuest());
    EXPECT_EQ(account.rootSegments(), QStringList({"tarvello"}));
    EXPECT_THROW(account.setKey(" ../x "), AccountDataDirError);
    EXPECT_TRUE(account.isGuest());
}

TEST(ActiveAccount, IdsThatSanitiseAlikeGetTheirOwnKeys) {
    const QStringList ids{"A.B", "a_b", "a.b", "A_B", "a b", "é", "è", "ab", "AB", "a%b"};
    QSet<QString> keys;
    for (const QString& id : ids) {
        const QString key = ActiveAccount::accountKeyFor(id);
        EXPECT_FALSE(keys.contains(key)) << id.toStdString() << " -> " << key.toStdString();
        keys.insert(key);
        ActiveAccount account;
        EXPECT_NO_THROW(account.setKey(key)) << "every key is one folder name";
    }
}

TEST(ActiveAccount, Sanitize) {
    EXPECT_EQ(ActiveAccount::sanitize("Jo.Ann-Lee_K"), "jo_ann-lee_k");
    EXPECT_EQ(ActiveAccount::sanitize(QString::fromUtf8("zoë😀")), "zo___") << "one _ per UTF-16 unit";
    EXPECT_EQ(ActiveAccount::sanitize(""), "x");
    EXPECT_EQ(ActiveAccount::sanitize("../"), "___");
}

TEST(ActiveAccount, DeletingAccountData) {
    const ScopedDataHome dir;
    ActiveAccount account;
    account.setKey("acct_a");
    const QString a = wait(account.dataDir(QStringLiteral("logs")));
    account.setKey("acct_b");
    const QString b = wait(account.dataDir());
    EXPECT_FALSE(QFileInfo(b).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeGroup))
        << "private folders";

    ActiveAccount::deleteAccountData("guest").waitForFinished();
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_TRUE(QFileInfo(b).isDir());
    ActiveAccount::deleteAccountData("acct_a").waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tarvello/users/acct_a")));
    EXPECT_TRUE(QFileInfo(b).isDir());
    // Still the active one: nothing of it is created again until it is made active anew.
    account.setKey("acct_a");
    ActiveAccount::deleteAccountData("acct_a").waitForFinished();
    EXPECT_THROW(wait(account.dataDir(QStringLiteral("captures"))), AccountDataDirError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tarvello/users/acct_a")));
    EXPECT_EQ(wait(account.dataDir(QStringLiteral("x"), false)), dir.filePath("tarvello/users/acct_a/x"));
    account.setKey("guest");
    account.setKey("acct_a");
    EXPECT_TRUE(QFileInfo(wait(account.dataDir())).isDir());
    ActiveAccount::deleteAccountData("acct_never").waitForFinished();  // absent: nothing to do
    EXPECT_THROW(ActiveAccount::deleteAccountData("..").waitForFinished(), AccountDataDirError);
    EXPECT_TRUE(QFileInfo(dir.filePath("tarvello")).isDir());
}
