/*
 * Drives the preference store against real files in a temporary folder that each test makes for
 * itself. A typical test sets values, waits on a future or `flush()`, lets the store go out of
 * scope, then opens another store on the same path, because the first would answer from memory and
 * prove nothing about the disk. Damaged, older or blocked files are put in place before the store
 * under test opens, since the opening is what examines them. The raw helpers go round the store to
 * plant bytes and see what it left; `Reports` gathers its diagnostics so they can be counted.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "services/prefs/preference_store.hpp"

using namespace tarvello::app;

namespace {

// The sink captures `this`, so a `Reports` has to outlive the stores given its sink and stay at
// the same address. The tests declare it before the store for that reason.
struct Reports {
    QStringList events;
    PreferenceStore::Diagnostics sink() {
        return [this](const QString& event, const QString& detail) { events << event + ": " + detail; };
    }
};

// Returns void because a fatal gtest assertion needs it. A failed open ends this helper but not
// the calling test, which runs on without the planted file. The bytes reach the disk when `f`
// closes at the end of the scope.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that is missing or cannot be opened gives empty bytes, the same as an empty file, so
// comparisons are made with non-empty content.
QByteArray readRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(PreferenceStore, TypesSurviveTheFile) {
    QTemporaryDir dir;
    // The folder `deep` does not exist yet: the store has to create it, and its permissions are
    // checked at the end.
    const QString path = dir.filePath("deep/prefs.json");
    {
        PreferenceStore store(path);
        store.setBool("b", false);
        store.setInt("i", 1);
        store.setDouble("d", 1.0);  // a double that happens to be integral stays a double
        // The sum is 0.30000000000000004 as a double, so the exact comparison after reopening
        // fails if the file's text is rounded to 0.3.
        store.setDouble("pi", 0.1 + 0.2);
        store.setString("s", QString::fromUtf8("ünï \"quoted\""));
        store.setStringList("l", {"a", "", "b"});
        store.setString("gone", "x");
        store.remove("gone");
        EXPECT_EQ(store.getInt("i"), 1) << "visible before it is on disk";
        // The setters' futures were dropped, so this one wait stands for all the writes above.
        store.flush().waitForFinished();
    }
    PreferenceStore back(path);
    EXPECT_EQ(back.getBool("b"), false);
    EXPECT_EQ(back.getInt("i"), 1);
    EXPECT_EQ(back.getDouble("d"), 1.0);
    EXPECT_FALSE(back.getInt("d").has_value()) << "a double never reads as an integer";
    EXPECT_EQ(back.getDouble("pi"), 0.1 + 0.2);
    EXPECT_EQ(back.getString("s"), QString::fromUtf8("ünï \"quoted\""));
    EXPECT_EQ(back.getStringList("l"), QStringList({"a", "", "b"}));
    EXPECT_FALSE(back.containsKey("gone"));
    EXPECT_EQ(back.getKeys(), QSet<QString>({"b", "i", "d", "pi", "s", "l"}));
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // Without the execute bit on the folder, group and others cannot reach the files inside it.
    EXPECT_FALSE(QFileInfo(dir.filePath("deep")).permissions() &
                 (QFileDevice::ExeOther | QFileDevice::ExeGroup));
}

TEST(PreferenceStore, MistypedReadsAreAbsentAndReportedOnce) {
    QTemporaryDir dir;
    Reports reports;
    PreferenceStore store(dir.filePath("p.json"), reports.sink());
    store.setString("settings.denoiseLevel", "2");
    store.setInt("n", 3);
    EXPECT_FALSE(store.getInt("settings.denoiseLevel").has_value());
    EXPECT_FALSE(store.getBool("settings.denoiseLevel").has_value());
    EXPECT_EQ(store.getDouble("n"), 3.0) << "an integer reads as a double";
    EXPECT_FALSE(store.getString("missing").has_value());
    // Two mistyped reads of one key make one report; the integer read as a double and the missing
    // key add none.
    EXPECT_EQ(reports.events.size(), 1) << reports.events.join('\n').toStdString();
    store.flush().waitForFinished();
}

TEST(PreferenceStore, DamagedFilesReadAsDefaultsAndAreKept) {
    struct Case {
        const char* name;
        QByteArray content;
        // Sound entries survive beside a wrong one: with `a` an int holding the text "7" and `b` a
        // proper bool, `b` is left.
        QSet<QString> keysLeft;
    };
    const Case cases[] = {
        {"truncated", R"({"version":1,"entries":{"a":{"type":"int","val)", {}},
        {"not an object", "[1,2,3]", {}},
        {"binary", QByteArray("\x00\xff\xfe", 3), {}},
        {"one wrong value",
         R"({"version":1,"entries":{"a":{"type":"int","value":"7"},"b":{"type":"bool","value":true}}})",
         {"b"}},
        {"unknown type",
         R"({"version":1,"entries":{"a":{"type":"blob","value":1},"b":{"type":"string","value":"x"}}})",
         {"b"}},
        {"list of mixed", R"({"version":1,"entries":{"a":{"type":"stringList","value":["x",1]}}})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        writeRaw(path, c.content);
        Reports reports;
        {
            PreferenceStore store(path, reports.sink());
            EXPECT_EQ(store.getKeys(), c.keysLeft);
            EXPECT_EQ(reports.events.size(), 1);
            // Checked before the first write, because that write replaces the damaged file and the
            // copy is then all that remains of it.
            EXPECT_EQ(readRaw(path + ".bad"), c.content) << "the damaged file is kept beside";
            store.setInt("fresh", 1).waitForFinished();
        }
        EXPECT_EQ(readRaw(path + ".bad"), c.content) << "and never overwritten";
        PreferenceStore again(path, reports.sink());
        EXPECT_EQ(again.getInt("fresh"), 1);
        // Both stores share `reports`, so a count still at 1 means the second opening added
        // nothing.
        EXPECT_EQ(reports.events.size(), 1) << "the rewritten file is sound";
    }
}

TEST(PreferenceStore, AnOlderBadFileIsNotReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    writeRaw(path + ".bad", "older");
    writeRaw(path, "{broken");
    PreferenceStore store(path);
    EXPECT_EQ(readRaw(path + ".bad"), "older");
    // The newly damaged file gets a suffixed name of its own, made by the opening alone: no value
    // is set here.
    EXPECT_EQ(QDir(dir.path()).entryList({"p.json.bad-*"}).size(), 1);
}

TEST(PreferenceStore, FailedWritesReachTheCaller) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("sub");
    PreferenceStore store(folder + "/p.json");
    // The constructor made the folder, so it has to be removed after the opening for the write to
    // fail.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFuture<void> write = store.setInt("a", 1);
    // Waiting on a failed future rethrows the writer's exception in the calling thread.
    EXPECT_THROW(write.waitForFinished(), std::exception);
    EXPECT_EQ(store.getInt("a"), 1) << "memory keeps the value";
    ASSERT_TRUE(QDir().mkpath(folder));
    store.setInt("b", 2).waitForFinished();
    // Only `b` was set after the failure, yet `a` is on disk too, since a write carries the whole
    // set of values.
    EXPECT_EQ(PreferenceStore(folder + "/p.json").getInt("a"), 1) << "the next write carries it";
}

TEST(PreferenceStore, OwnTextsLiveInFilesOfTheirOwnAndOldFilesMoveThemOutWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    const QString guest = "library.pastedPassages.v1";
    const QString account = "u:7:library.pastedPassages.v1";
    const QString big = QString(50'000, QLatin1Char('a'));
    // A file of an earlier version: the texts inside the settings.
    writeRaw(path, PreferenceStore::encode({{guest, PrefValue{big}}, {"ui", PrefValue{QString("en")}}}));
    {
        PreferenceStore store(path);
        EXPECT_EQ(store.getString(guest), big) << "readable at once, before the move is on disk";
        store.setString(account, "[1]");
        store.flush().waitForFinished();
        // The text alone takes 50,000 bytes, so a size under 1024 is possible only once it has
        // left the settings.
        EXPECT_LT(QFileInfo(path).size(), 1024) << "the settings file dropped the text";
        EXPECT_TRUE(QFileInfo::exists(store.bulkyFilePath(guest)));
    }
    {
        PreferenceStore store(path);
        // Asked before any value is read, so the two long texts must be known from their files
        // alone.
        EXPECT_EQ(store.getKeys(), QSet<QString>({guest, account, "ui"})) << "listed without reading";
        EXPECT_EQ(store.getString(guest), big);
        EXPECT_EQ(store.getString(account), "[1]");
        store.remove(account);
        store.setString("ui", "de");
        store.flush().waitForFinished();
    }
    PreferenceStore back(path);
    EXPECT_FALSE(back.containsKey(account));
    // The path is worked out from the key, so it can be asked for after the key is gone.
    EXPECT_FALSE(QFileInfo::exists(back.bulkyFilePath(account)));
    EXPECT_EQ(back.getString(guest), big) << "a write of other keys leaves an unread text alone";
    EXPECT_EQ(back.getString("ui"), "de");

    // Both copies (a run of an earlier version after the move): the own file is kept.
    writeRaw(path, PreferenceStore::encode({{guest, PrefValue{QString("older")}}}));
    PreferenceStore both(path);
    EXPECT_EQ(both.getString(guest), big);
}

TEST(PreferenceStore, AnOwnTextThatCannotBeWrittenStaysInTheSettingsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    // A plain file with the folder's name keeps the folder from being created, so the text's own
    // file cannot be written.
    writeRaw(path + ".d", "a file where the folder belongs");
    const QString key = "library.pastedPassages.v1";
    {
        PreferenceStore store(path);
        QFuture<void> written = store.setString(key, "[\"kept\"]");
        EXPECT_THROW(written.waitForFinished(), std::exception) << "the failure reaches the caller";
    }
    // The future failed, yet the value outlives the store: it was written among the settings
    // instead.
    EXPECT_EQ(PreferenceStore(path).getString(key), "[\"kept\"]");
}

// The file of an own text that cannot be read (made with a folder in its place: the tests run as
// root, who reads any file) may hold all the learner's texts: it is found at the open and left as
// it is, its value reads as absent, a write of it stays in memory and fails, and nothing of it
// goes to the settings file, whose other keys are written as before.
TEST(PreferenceStore, AnOwnTextsFileThatCannotBeReadIsNeverWrittenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    const QString key = "u:7:library.pastedPassages.v1";
    PreferenceStore(path).setString("ui", "de").waitForFinished();
    const QString file = PreferenceStore(path).bulkyFilePath(key);
    // The inner folder `held` makes the obstacle a non-empty directory, which a plain remove
    // cannot delete, and serves as the witness checked at the end.
    ASSERT_TRUE(QDir().mkpath(file + "/held"));
    Reports reports;
    {
        PreferenceStore store(path, reports.sink());
        // Asserted before any read of the key, so the file must have been found unreadable during
        // the opening.
        EXPECT_EQ(store.unreadableValueFiles(), QStringList{file});
        EXPECT_EQ(reports.events.filter("prefs.file.unreadable").size(), 1)
            << reports.events.join("\n").toStdString();
        EXPECT_FALSE(store.containsKey(key));
        QFuture<void> written = store.setString(key, "[\"new\"]");
        EXPECT_THROW(written.waitForFinished(), std::exception) << "the failure reaches the caller";
        EXPECT_EQ(store.getString(key), "[\"new\"]") << "memory keeps the value";
        // This wait would throw if the refused text still in memory made writes of other keys fail
        // as well.
        store.setString("ui", "fr").waitForFinished();
    }
    EXPECT_TRUE(QFileInfo(file + "/held").exists()) << "left in place";
    EXPECT_FALSE(readRaw(path).contains("new"));
    PreferenceStore after(path);
    EXPECT_EQ(after.getString("ui"), "fr");
    EXPECT_FALSE(after.containsKey(key));
}

TEST(PreferenceStore, AnOwnTextWrittenWhileAnotherWriteDrainsReachesItsFile) {
    // The texts' own file is written by the writer thread from the change it takes up: a text set
    // as that thread starts on the write before it must still reach the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    const QString texts = "library.pastedPassages.v1";
    PreferenceStore store(path);
    int lost = 0;
    // The overlap depends on thread timing, so many rounds are run to meet it; the first loss ends
    // the loop.
    for (int i = 0; i < 2000 && lost == 0; ++i) {
        // A different text per round exposes a stale file: in round 5 a leftover "[4]" does not
        // match "[5]" and counts as lost.
        const QString value = QStringLiteral("[%1]").arg(i);
        (void)store.setString("ui", QString::number(i));
        (void)store.setString(texts, value);
        store.flush().waitForFinished();
        // A fresh store reads the text from disk, where `store` would return it from memory even
        // if it had never been written.
        if (PreferenceStore(path).getString(texts) != value) ++lost;
    }
    EXPECT_EQ(lost, 0);
}
