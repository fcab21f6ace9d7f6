#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "util/core/atomic_file.hpp"

using namespace tarvello::app;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(AtomicFile, ReplacesWholeAndPrivately) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second, longer");
    EXPECT_EQ(readAll(path), "second, longer");
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    writeFileAtomically(path, "kept");
    EXPECT_THROW(writeFileAtomically(dir.filePath("missing/prefs.json"), "x"), AtomicFileError);
    // A folder in the target's place cannot be replaced by a file.
    QDir(dir.path()).mkdir("taken");
    EXPECT_THROW(writeFileAtomically(dir.filePath("taken"), "x"), AtomicFileError);
    EXPECT_EQ(readAll(path), "kept");
    EXPECT_EQ(QDir(dir.path()).entryList({"taken.tmp-*"}, QDir::Files).size(), 0);
}

TEST(AtomicFile, PrivateDirsAndStaleTemporaries) {
    QTemporaryDir dir;
    const QString deep = dir.filePath("a/b/c");
    makePrivateDirs(deep);
    for (const QString& p : {dir.filePath("a"), dir.filePath("a/b"), deep})
        EXPECT_FALSE(QFileInfo(p).permissions() & (QFileDevice::ReadGroup | QFileDevice::ExeOther))
            << p.toStdString();
    makePrivateDirs(deep);  // existing folders are fine

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(makePrivateDirs(dir.filePath("file/sub")), AtomicFileError);
    EXPECT_THROW(makePrivateDirs(dir.filePath("file")), AtomicFileError);

    QFile stale(dir.filePath("prefs.json.tmp-1-abc"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QFile other(dir.filePath("other.json.tmp-1-abc"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    removeStaleTemporaries(dir.filePath("prefs.json"));
    EXPECT_FALSE(QFileInfo::exists(stale.fileName()));
    EXPECT_TRUE(QFileInfo::exists(other.fileName()));
}
