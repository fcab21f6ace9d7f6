/*
 * Lays out database folders on disk, lets the one-time reset look at them and checks which files
 * survive. The write helpers each make one kind of file: at the current schema, with an App table
 * at version 0, or with a stranger's table at version 0. The first two tests call
 * hardResetIfPreLayout directly, while the last two reach it through openDb, as part of an
 * ordinary open. Those two end by awaiting closeAllShared, so the shared databases are closed
 * before the temporary folder is removed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db_test_support.hpp"
#include "engine/db/hard_reset.hpp"
#include "engine/db/schema.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing;

namespace {

// Makes the parent folders first, because QFile::open does not create them. A failed open ends
// only this helper and not the calling test, since ASSERT_TRUE returns from the function it stands
// in.
void touch(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void writeCurrentDatabase(const QString& path) {
    // The open sequence gives the file both the tables and the version number, so the reset has no
    // ground to call it old.
    Database db(path.toStdString());
    runOpenSequence(db);
}

// The App's layout before versions: its tables, version 0.
void writeUnversionedDatabase(const QString& path) {
    Database db(path.toStdString());
    // The version is not set and stays at SQLite's default of 0, so only the table tells this file
    // from the foreign one below.
    db.execute("CREATE TABLE error_entries (id INTEGER PRIMARY KEY, token TEXT)");
}

// Another program's SQLite file: tables of its own, version 0.
void writeForeignDatabase(const QString& path) {
    Database db(path.toStdString());
    db.execute("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT)");
}

}  // namespace

TEST(HardReset, WipesOnlyProvablyOldLayouts) {
    enum class Db { None, Current, Unversioned, Foreign, NotSqlite, EmptyFile };
    struct Case {
        const char* name;
        bool marker;
        Db db;
        bool legacy;
        bool journals;
        // A wipe is all or nothing: the database, its journals, the legacy library and the
        // captures go together, even when the database itself is current.
        bool expectWiped;
    };
    const std::vector<Case> cases{
        {"marker present: nothing touched", true, Db::Unversioned, true, true, false},
        {"current file without marker is kept", false, Db::Current, false, true, false},
        {"legacy library beside a current file", false, Db::Current, true, true, true},
        {"legacy library alone", false, Db::None, true, false, true},
        {"unversioned database with tables", false, Db::Unversioned, false, true, true},
        {"another program's file is not the App's to delete", false, Db::Foreign, false, true, false},
        {"unreadable file is not provably old", false, Db::NotSqlite, false, false, false},
        {"empty file is a new database", false, Db::EmptyFile, false, false, false},
        {"captures folder only stays", false, Db::None, false, false, false},
    };
    for (const Case& k : cases) {
        // A new folder for each case, so a marker written in one case cannot decide the next.
        QTemporaryDir dir{tempRoot()};
        const QString db = dir.filePath("users/u1/quindle.sqlite");
        const QString legacy = dir.filePath("users/u1/error_library.sqlite");
        const QString take = dir.filePath("users/u1/captures/take.wav");
        touch(take);
        switch (k.db) {
            case Db::None:
                break;
            case Db::Current:
                writeCurrentDatabase(db);
                break;
            case Db::Unversioned:
                writeUnversionedDatabase(db);
                break;
            case Db::Foreign:
                writeForeignDatabase(db);
                break;
            case Db::NotSqlite:
                // These bytes lack the header of a SQLite file, so neither a version nor a table
                // name can be read from it.
                touch(db, QByteArray(2048, 'z'));
                break;
            case Db::EmptyFile:
                touch(db, "");
                break;
        }
        if (k.journals && k.db != Db::None) {
            touch(db + "-wal", "");
            touch(db + "-shm", "");
        }
        if (k.legacy) {
            touch(legacy);
            touch(legacy + "-wal");
            touch(legacy + "-shm");
        }
        if (k.marker) touch(db + kResetMarkerSuffix, "");

        hardResetIfPreLayout(db);

        const bool hadDb = k.db != Db::None;
        EXPECT_EQ(QFileInfo::exists(take), !k.expectWiped) << k.name;
        EXPECT_EQ(QFileInfo::exists(db), hadDb && !k.expectWiped) << k.name;
        for (const char* ending : {"-wal", "-shm"}) {
            // Where the case laid out no journals, this also requires that looking into the
            // database left none behind.
            EXPECT_EQ(QFileInfo::exists(db + ending), k.journals && hadDb && !k.expectWiped)
                << k.name << ending;
            EXPECT_EQ(QFileInfo::exists(legacy + ending), k.legacy && !k.expectWiped) << k.name << ending;
        }
        EXPECT_EQ(QFileInfo::exists(legacy), k.legacy && !k.expectWiped) << k.name;
        // The marker is expected after a kept file as well as after a wipe, so the question is
        // settled once for each path.
        EXPECT_TRUE(QFileInfo::exists(db + kResetMarkerSuffix)) << k.name;
        if (k.db == Db::Current && !k.expectWiped) {
            Database kept(db.toStdString());
            EXPECT_EQ(kept.userVersion(), schemaVersion) << k.name;
        }
    }
}

TEST(HardReset, MarkerMeansNothingIsCreated) {
    QTemporaryDir dir{tempRoot()};
    const QString db = dir.filePath("missing/quindle.sqlite");
    hardResetIfPreLayout(db);
    EXPECT_TRUE(QFileInfo::exists(db + kResetMarkerSuffix)) << "the folder is created for the marker";
    hardResetIfPreLayout(db);  // a second run finds the marker and stops
    // Neither run may leave a database file, not even an empty one from looking for a version.
    EXPECT_FALSE(QFileInfo::exists(db));
}

TEST(HardReset, AFailedResetFailsEveryOpenOfThePathInThisRun) {
    QTemporaryDir dir{tempRoot()};
    const QString folder = dir.filePath("blocked");
    touch(folder);  // a file where the database folder should be: the reset cannot create it
    const QString db = folder + "/quindle.sqlite";
    EXPECT_THROW(openDb(db), std::runtime_error);
    // The obstacle is cleared first, so the second failure can come only from the remembered
    // result and not from the disk.
    QFile::remove(folder);
    QDir().mkpath(folder);
    EXPECT_THROW(openDb(db), std::runtime_error) << "the failed reset is remembered for the run";
    // A missing marker shows that the second open did not run the reset again, which would now
    // have succeeded.
    EXPECT_FALSE(QFileInfo::exists(db + kResetMarkerSuffix));
    EXPECT_NO_THROW(openDb(folder + "/./quindle.sqlite")) << "another path text is another cache entry";
    await(AppDatabase::closeAllShared());
}

TEST(HardReset, OpenAfterWipeFindsANewDatabase) {
    QTemporaryDir dir{tempRoot()};
    const QString db = dir.filePath("quindle.sqlite");
    writeUnversionedDatabase(db);
    auto opened = openDb(db);
    auto tables = await(opened->run<std::int64_t>([](Connection& c) {
        return std::get<std::int64_t>(
            c.select("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'errors'")[0]
                .values()[0]);
    }));
    EXPECT_EQ(tables, 0);
    await(AppDatabase::closeAllShared());
}
