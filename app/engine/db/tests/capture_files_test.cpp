#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db_test_support.hpp"
#include "engine/db/capture_files.hpp"

using namespace tarvello::app;

TEST(CaptureFiles, DeletesOnlyFilesInsideTheCapturesFolder) {
    QTemporaryDir dir{tarvello::app::testing::tempRoot()};
    const QString captures = dir.filePath("account/captures");
    QDir().mkpath(captures + "/sub");
    auto make = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    make(captures + "/take.wav");
    make(captures + "/sub/take2.wav");
    make(dir.filePath("account/quindle.sqlite"));
    make(dir.filePath("outside.wav"));
    QFile::link(dir.filePath("outside.wav"), captures + "/link.wav");

    struct Case {
        const char* name;
        QString stored;
        bool deleted;
    };
    const std::vector<Case> cases{
        {"own take", captures + "/take.wav", true},
        {"own take in a sub-folder", captures + "/sub/take2.wav", true},
        {"climbs out with ..", captures + "/../quindle.sqlite", false},
        {"file elsewhere", dir.filePath("outside.wav"), false},
        {"link out of the folder", captures + "/link.wav", false},
        {"the folder itself", captures, false},
        {"a sibling folder that shares the prefix", dir.filePath("account/captures-old/x.wav"), false},
        {"relative path", QStringLiteral("captures/take.wav"), false},
        {"empty", QString(), false},
        {"missing file", captures + "/gone.wav", false},
    };
    for (const Case& k : cases) EXPECT_EQ(deleteCaptureFile(captures, k.stored), k.deleted) << k.name;
    EXPECT_FALSE(QFileInfo::exists(captures + "/take.wav"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("account/quindle.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside.wav")));
}
