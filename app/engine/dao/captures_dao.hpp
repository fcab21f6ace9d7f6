#pragma once
// Data access of the learner's takes (captures) and their word rows: add, re-analyse, read and
// soft-delete. Every statement runs on the database worker; results arrive on the caller's loop.

#include <QFuture>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/rows.hpp"
#include "engine/db/sqlite_database.hpp"
#include "engine/takes/take_records.hpp"
#include "engine/takes/word_occurrence_builder.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

// Builds the word rows of a stored take from its stored analysis. Pure, so it may run on the
// database worker inside a transaction.
using WordRowBuilder = std::function<std::vector<BuiltWordOccurrence>(const Capture&)>;

// How often one practice source (a script, a pasted passage, "free_speech") was practised.
struct ScriptPracticeStat {
    std::int64_t practiceCount = 0;            // live takes of the source
    std::optional<QDateTime> lastPracticedAt;  // UTC; latest start among them
    bool operator==(const ScriptPracticeStat&) const = default;
};

// The live takes of one local calendar day; `day` is UTC midnight of that local date.
// Take id → its updated_at, in milliseconds.
using PatternTakeStamps = std::map<std::int64_t, std::int64_t>;
struct PatternTakes {
    std::vector<Capture> takes;
    PatternTakeStamps stamps;
};

struct CaptureDay {
    QDateTime day;
    std::vector<Capture> captures;  // newest first
    bool operator==(const CaptureDay&) const = default;
};

// What one audio clean-up did.
struct CaptureAudioCleanupResult {
    std::int64_t recordsCleared =
        0;  // rows of takes, drill and word-repair attempts that lost their audio path
    std::int64_t filesDeleted = 0;  // distinct files that existed and were deleted
    bool operator==(const CaptureAudioCleanupResult&) const = default;
};

// Saved takes (captures) and their word rows (word_occurrences).
class CapturesDao {
  public:
    explicit CapturesDao(AppDatabase& db);
    void setClock(DaoClock clock) { clock_ = std::move(clock); }
    // By default the rows come from the stored analysis with plain scoring; the app plugs in its scorer.
    void setWordRowBuilder(WordRowBuilder builder) { builder_ = std::move(builder); }
    // Where take audio may be deleted from; by default "captures" beside the database file.
    void setCapturesFolder(const QString& folder) { capturesFolder_ = folder; }
    QString capturesFolder() const { return capturesFolder_; }
    // Where drill and word-repair take audio may be deleted from; by default the App's shared
    // practice take folders ("quindle/drills", "quindle/word-repair").
    void setPracticeTakeFolders(const QString& drills, const QString& wordRepair) {
        drillsFolder_ = drills;
        wordRepairFolder_ = wordRepair;
    }
    // Every folder whose files an audio clean-up or a take's deletion may remove.
    QStringList audioRoots() const;

    // Stores a new take; the result is the given take with its new row id.
    QFuture<Capture> addCapture(const Capture& capture);
    // Writes the take's word rows (one placeholder row when its analysis has no words); rows of
    // word indexes already stored are left alone.
    QFuture<void> addWordOccurrencesForCapture(const Capture& capture);
    // Replaces a live take's analysis and rewrites its word rows, in one transaction. False when
    // no live take has that id: a deleted take stays deleted and out of every aggregate.
    QFuture<bool> updateCaptureAnalysis(std::int64_t captureId, std::optional<std::int64_t> score,
                                        std::optional<std::string> title, const std::string& transcriptJson);
    // Stores a new take, the error entries `entriesOf` makes for its new id and its word rows in
    // one transaction: a failure leaves none of them behind.
    QFuture<Capture> addCaptureWithEntries(const Capture& capture,
                                           std::function<std::vector<ErrorEntry>(std::int64_t)> entriesOf);
    // As updateCaptureAnalysis, and in the same transaction the take's error entries are replaced by
    // `entries`, so a failure keeps the old analysis with its old entries, and, with
    // `reviewedScore`, the practice attempts that name the take (their payload's "capture_id")
    // take the number the new analysis's review shows. False, with nothing written, when no live
    // take has that id.
    struct ReviewedScore {
        std::optional<std::int64_t> score;
    };
    QFuture<bool> replaceCaptureAnalysis(std::int64_t captureId, std::optional<std::int64_t> score,
                                         std::optional<std::string> title, const std::string& transcriptJson,
                                         std::vector<ErrorEntry> entries,
                                         std::optional<ReviewedScore> reviewedScore = std::nullopt);
    // Soft-deletes a live take with its error entries, drill attempts and word rows; its audio files
    // are deleted after the commit, and only when they lie inside one of the audio roots.
    QFuture<bool> deleteCapture(const Capture& capture);
    QFuture<int> deleteCaptures(const std::vector<Capture>& captures);

    QFuture<std::optional<Capture>> captureById(std::int64_t id);
    QFuture<std::map<std::int64_t, Capture>> capturesByIds(const std::vector<std::int64_t>& ids);
    QFuture<std::vector<Capture>> queryRecentCaptures(int limit,
                                                      const std::optional<std::string>& workspaceId = {});
    DbRead<std::vector<Capture>> recentCapturesRead(int limit, const std::optional<std::string>& workspaceId);
    QFuture<std::vector<WordOccurrenceRow>> queryWordOccurrencesOfCapture(std::int64_t captureId);

    // Read queries of the history, dashboard, pattern and script screens. Take lists are newest
    // first (started_at, then id, descending) unless said otherwise; a stored row that cannot be
    // read is logged and left out rather than failing the whole list.

    // The 20 newest live takes of one practice source; none for a blank source id.
    QFuture<std::vector<Capture>> queryCapturesForSourceMode(const std::string& sourceId,
                                                             const std::optional<std::string>& workspaceId);
    // The newest 500 live free-speech takes of the 30 days before `now`, oldest first, with each
    // one's update stamp (id → updated_at). A take whose id and stamp are in `known` (a caller
    // already holds what its analysis gave) comes without its stored analysis, read from the index.
    QFuture<PatternTakes> queryCapturesForPatterns(const std::string& languageCode, const QDateTime& now,
                                                   const std::optional<std::string>& workspaceId,
                                                   std::shared_ptr<const PatternTakeStamps> known = nullptr);
    // Live takes since local midnight `days` calendar days before `now` (the clock when absent),
    // filed under their local calendar day in `zone`, newest day first; without `withAnalyses`
    // each comes without its stored analysis, from an index alone.
    QFuture<std::vector<CaptureDay>> queryCapturesGroupedByDay(
        int days, const std::optional<QDateTime>& now = {},
        const std::optional<std::string>& workspaceId = {},
        const QTimeZone& zone = QTimeZone::systemTimeZone(), bool withAnalyses = true);
    // Without `withAnalyses` the takes come without their stored analysis (an empty transcript
    // JSON): a day chart needs their times and scores, not tens of kilobytes of analysis each.
    DbRead<std::vector<CaptureDay>> capturesGroupedByDayRead(int days, const std::optional<QDateTime>& now,
                                                             const std::optional<std::string>& workspaceId,
                                                             const QTimeZone& zone, bool withAnalyses = true);
    // The quarter-hour slots of live takes since local midnight `days` calendar days before `now`
    // (the clock when absent), newest first: what practice days and streaks are counted from.
    DbRead<std::vector<CaptureSlotsRow>> captureSlotsRead(int days, const std::optional<QDateTime>& now,
                                                          const std::optional<std::string>& workspaceId,
                                                          const QTimeZone& zone);
    // Mean score of the scored live takes of the last 7 days; none without one.
    QFuture<std::optional<double>> queryAvgScore(const std::optional<std::string>& workspaceId);
    DbRead<std::optional<double>> avgScoreRead(const std::optional<std::string>& workspaceId);
    std::int64_t nowMs() const { return clock_(); }
    // Per practice source id (trimmed): live take count and latest start.
    QFuture<std::map<std::string, ScriptPracticeStat>> queryPracticeStatsBySourceMode(
        const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId);
    // Live occurrences of a word in live takes other than drills, newest first.
    QFuture<std::vector<WordOccurrenceRow>> queryWordHistory(const WordHistoryQuery& query);

    // Maintenance across tables.

    // Clears the audio paths of takes, drill attempts and word-repair attempts older than `age`
    // (all of them without one; takes and drills by start, repairs by creation), and of the takes'
    // error entries, in one transaction; then deletes the files, only those inside the captures folder.
    QFuture<CaptureAudioCleanupResult> deleteCaptureAudio(std::optional<std::chrono::milliseconds> age);
    // Gives takes and error entries without a workspace the given workspace and languages, in one
    // transaction; 0 without writing when any argument is blank.
    QFuture<std::int64_t> assignUnscopedRowsToWorkspace(const std::string& l1Code, const std::string& l2Code,
                                                        const std::string& workspaceId);
    // Seconds recorded in live takes started on the local calendar day of `now`, rounded up.
    QFuture<std::int64_t> queryTodayRecordingSeconds(const QDateTime& now, const QTimeZone& zone);

    static Capture toDomain(const CapturesRow& row);
    static std::vector<std::string> decodeFailed(const std::string& json);

    // Read rows one by one, logging and leaving out a row that cannot be read. Word rows come
    // joined with their take's audio_path, selected as "take_audio_path".
    static std::vector<Capture> readCaptures(Connection& c, const std::string& sql,
                                             const std::vector<SqlValue>& args);
    static std::vector<WordOccurrenceRow> readWordRows(Connection& c, const std::string& sql,
                                                       const std::vector<SqlValue>& args);

  private:
    static bool updateAnalysisOn(Connection& c, std::int64_t captureId, std::optional<std::int64_t> score,
                                 const std::optional<std::string>& title, const std::string& transcriptJson,
                                 const WordRowBuilder& builder, std::int64_t now);
    static void insertWordRows(Connection& c, const Capture& capture, const WordRowBuilder& builder,
                               std::int64_t now);

    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
    WordRowBuilder builder_;
    QString capturesFolder_;
    QString drillsFolder_;
    QString wordRepairFolder_;
};

}  // namespace tarvello::app
