#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "services/account/active_account.hpp"

using namespace tarvello::app;

namespace {

QString wait(QFuture<QString> f) {
    f.waitForFinished();
    return f.result();
}

}  // namespace

TEST(ActiveAccount, DataDirFollowsTheAccount) {
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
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
    QTemporaryDir dir;
    QFile blocker(dir.filePath("tarvello"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_THROW(wait(ActiveAccount().dataDir()), AccountDataDirError);
}
