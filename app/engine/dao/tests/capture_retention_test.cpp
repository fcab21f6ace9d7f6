#include <QFile>
#include <QTemporaryDir>

#include "dao_fixture.hpp"
#include "engine/dao/captures_dao.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/capture_files.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

namespace tarvello::app::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDayMs = 86'400'000;

class CaptureRetentionTest : public DaoTest {
  protected:
    CapturesDao& dao() { return db_->capturesDao(); }
    void execute(const std::string& sql, std::vector<SqlValue> args = {}) {
        await(db_->run<void>([sql, args](Connection& c) { c.execute(sql, args); }));
    }
    SqlValue path(const QString& p) { return p.isNull() ? SqlValue() : SqlValue(p.toStdString()); }
    std::int64_t take(std::int64_t startedAt, const QString& audio,
                      std::optional<std::int64_t> deletedAt = {}) {
        execute(
            "INSERT INTO captures (sync_id, title, started_at, duration_s, transcript_json, audio_path, "
            "created_at,"
            " updated_at, deleted_at) VALUES (?, 't', ?, 1, '{}', ?, 0, 0, ?)",
            {nextId('c'), SqlValue(startedAt), path(audio), deletedAt ? SqlValue(*deletedAt) : SqlValue()});
        return scalar("SELECT MAX(id) FROM captures");
    }
    void drill(std::int64_t startedAt, const QString& audio) {
        execute(
            "INSERT INTO drill_attempts (sync_id, phoneme, started_at, sentence_text, audio_path, created_at,"
            " updated_at) VALUES (?, 'θ', ?, 's', ?, 0, 0)",
            {nextId('d'), SqlValue(startedAt), path(audio)});
    }
    void repair(std::int64_t createdAt, const QString& audio) {
        execute(
            "INSERT INTO word_repair_attempts (sync_id, session_id, l2_code, token, expected_ipa, "
            "entry_point,"
            " attempt_number, status, audio_path, created_at, updated_at)"
            " VALUES (?, 's', 'en-US', 'w', 'w', 'word_coach', 1, 'passed', ?, ?, 0)",
            {nextId('r'), path(audio), SqlValue(createdAt)});
    }
    void errorEntry(std::int64_t captureId, const QString& audio, const std::string& workspace = {}) {
        execute(
            "INSERT INTO error_entries (sync_id, kind, token, severity, summary, details, time_bucket, "
            "created_at,"
            " updated_at, capture_id, audio_path, workspace_id) VALUES (?, 'accent', 't', 'low', ?, '{}', 0, "
            "0, 0,"
            " ?, ?, ?)",
            {nextId('e'), SqlValue(std::to_string(seq_)), SqlValue(captureId), path(audio),
             workspace.empty() ? SqlValue() : SqlValue(workspace)});
    }
    QString inCaptures(const char* name) { return writeFile(QDir(capturesFolder()).filePath(name)); }
    SqlValue nextId(char prefix) {
        std::string id(1, prefix);
        id += std::to_string(++seq_);
        return SqlValue(id);
    }
    int seq_ = 0;
};

TEST_F(CaptureRetentionTest, NothingHoldingAudioWritesNothing) {
    take(0, QString());
    EXPECT_EQ(await(dao().deleteCaptureAudio(std::nullopt)), (CaptureAudioCleanupResult{0, 0}));
    EXPECT_EQ(scalar("SELECT MAX(updated_at) FROM captures"), 0);
}

TEST_F(CaptureRetentionTest, OldAudioIsClearedAndItsFilesDeletedOnce) {
    const std::int64_t cutoff = now_ - 30 * kDayMs;
    const QString shared = inCaptures("shared.wav");
    const QString young = inCaptures("young.wav");
    const QString repairOld = inCaptures("repair.wav");
    const std::int64_t old = take(cutoff - 1, shared);
    take(cutoff - 5, shared);  // same file: two records, one file
    const std::int64_t gone = take(cutoff - 9, QDir(capturesFolder()).filePath("missing.wav"));
    take(cutoff - 9, inCaptures("deleted.wav"), cutoff);  // soft-deleted takes are cleaned too
    const std::int64_t edge = take(cutoff, young);        // exactly at the cut-off: kept
    drill(cutoff - 1, inCaptures("drill.wav"));
    drill(cutoff, inCaptures("drill-young.wav"));
    repair(cutoff - 1, repairOld);
    repair(cutoff + 1, inCaptures("repair-young.wav"));
    errorEntry(old, QString());  // already without audio: still stamped
    errorEntry(gone, shared);
    errorEntry(edge, young);

    EXPECT_EQ(await(dao().deleteCaptureAudio(30 * 24h)), (CaptureAudioCleanupResult{6, 4}));
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_FALSE(QFile::exists(repairOld));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE audio_path IS NOT NULL"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drill_attempts WHERE audio_path IS NOT NULL"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_repair_attempts WHERE audio_path IS NOT NULL"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE audio_path IS NULL AND updated_at = " +
                     std::to_string(now_)),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE audio_path IS NOT NULL"), 1);

    // Without an age every remaining path goes.
    EXPECT_EQ(await(dao().deleteCaptureAudio(std::nullopt)), (CaptureAudioCleanupResult{3, 3}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE audio_path IS NOT NULL"), 0);
}

// Stored paths can come from another device: a path outside the captures folder loses its row
// entry but its file stays.
TEST_F(CaptureRetentionTest, FilesOutsideTheCapturesFolderAreNeverDeleted) {
    QTemporaryDir elsewhere;
    const QString outside = writeFile(elsewhere.filePath("precious.wav"));
    const QString sneaky = QDir(capturesFolder()).filePath("../quindle.sqlite");
    take(0, outside);
    drill(0, sneaky);
    EXPECT_EQ(await(dao().deleteCaptureAudio(std::nullopt)), (CaptureAudioCleanupResult{2, 0}));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(sneaky));
}

// Drill and word-repair takes live in their own shared folders: their files go with their rows,
// and the counts say what was deleted, not what was cleared.
TEST_F(CaptureRetentionTest, DrillAndRepairTakesAreDeletedFromTheirOwnFolders) {
    QTemporaryDir practice;
    const QString drills = practice.filePath("quindle/drills");
    const QString repairs = practice.filePath("quindle/word-repair");
    dao().setPracticeTakeFolders(drills, repairs);
    QDir().mkpath(drills);
    QDir().mkpath(repairs);
    struct Case {
        QString file;
        bool stays;
    };
    QTemporaryDir elsewhere;
    const Case drillCases[] = {{writeFile(drills + "/drill-1.wav"), false},
                               {writeFile(elsewhere.filePath("drill-2.wav")), true},
                               {writeFile(repairs + "/../other.wav"), true}};  // beside, not inside
    const Case repairCases[] = {{writeFile(repairs + "/repair-1.wav"), false},
                                {QDir(repairs).filePath("repair-gone.wav"), false}};  // already missing
    for (const Case& c : drillCases) drill(0, c.file);
    for (const Case& c : repairCases) repair(0, c.file);
    take(0, inCaptures("take.wav"));

    EXPECT_EQ(await(dao().deleteCaptureAudio(std::nullopt)), (CaptureAudioCleanupResult{6, 3}));
    for (const Case& c : drillCases) EXPECT_EQ(QFile::exists(c.file), c.stays) << c.file.toStdString();
    for (const Case& c : repairCases) EXPECT_EQ(QFile::exists(c.file), c.stays) << c.file.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drill_attempts WHERE audio_path IS NOT NULL"), 0);
}

TEST_F(CaptureRetentionTest, PracticeTakeFoldersAreSharedInTheDataFolder) {
    const tarvello::testsupport::ScopedDataHome data;
    EXPECT_EQ(practiceTakeFolder("drills"), data.filePath("tarvello/quindle/drills"));
    EXPECT_EQ(practiceTakeFolder("word-repair"), data.filePath("tarvello/quindle/word-repair"));
}

// A failed clean-up changes nothing on disk: the files go only after the commit.
TEST_F(CaptureRetentionTest, AFailedTransactionDeletesNoFile) {
    const QString audio = inCaptures("kept.wav");
    take(0, audio);
    drill(0, inCaptures("drill.wav"));
    execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON drill_attempts BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(await(dao().deleteCaptureAudio(std::nullopt)), std::exception);
    EXPECT_TRUE(QFile::exists(audio));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE audio_path IS NOT NULL"), 1);
}

TEST_F(CaptureRetentionTest, UnscopedRowsJoinTheWorkspace) {
    const std::int64_t none = take(0, QString());
    execute("UPDATE captures SET workspace_id = '' WHERE id = ?", {SqlValue(take(0, QString(), 5))});
    execute("UPDATE captures SET workspace_id = 'fr-fr', l2_code = 'fr-FR' WHERE id = ?",
            {SqlValue(take(0, QString()))});
    errorEntry(none, QString());
    errorEntry(none, QString(), "fr-fr");

    ErrorLibrary library(db_);
    for (const auto& [l1, l2, ws] : {std::tuple{" ", "en-US", "en-us"}, std::tuple{"de-DE", "en-US", ""}})
        EXPECT_EQ(await(library.assignUnscopedRowsToWorkspace(l1, l2, ws)), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE workspace_id = 'en-us'"), 0);

    EXPECT_EQ(await(library.assignUnscopedRowsToWorkspace(" de-DE ", "en-US ", " en-us")), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE workspace_id = 'en-us' AND l1_code = 'de-DE' AND"
                     " l2_code = 'en-US' AND updated_at = " +
                     std::to_string(now_)),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures WHERE workspace_id = 'fr-fr' AND l2_code = 'fr-FR'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE workspace_id = 'en-us'"), 1);
}

}  // namespace
}  // namespace tarvello::app::testing
