#pragma once

#include <QFuture>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/rows.hpp"
#include "engine/takes/take_records.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

// Builds the word rows of a stored take from its stored analysis. Pure, so it may run on the
// database worker inside a transaction.
using WordRowBuilder = std::function<std::vector<BuiltWordOccurrence>(const Capture&)>;

// Saved takes (captures) and their word rows (word_occurrences).
class CapturesDao {
  public:
    explicit CapturesDao(AppDatabase& db);
    void setClock(DaoClock clock) { clock_ = std::move(clock); }
    void setWordRowBuilder(WordRowBuilder builder) { builder_ = std::move(builder); }
    // Where take audio may be deleted from; by default "captures" beside the database file.
    void setCapturesFolder(const QString& folder) { capturesFolder_ = folder; }
    QString capturesFolder() const { return capturesFolder_; }

    // Stores a new take; the result is the given take with its new row id.
    QFuture<Capture> addCapture(const Capture& capture);
    // Writes the take's word rows (one placeholder row when its analysis has no words); rows of
    // word indexes already stored are left alone.
    QFuture<void> addWordOccurrencesForCapture(const Capture& capture);
    // Replaces a live take's analysis and rewrites its word rows, in one transaction. False when
    // no live take has that id: a deleted take stays deleted and out of every aggregate.
    QFuture<bool> updateCaptureAnalysis(std::int64_t captureId, std::optional<std::int64_t> score,
                                        std::optional<std::string> title, const std::string& transcriptJson);
    // Soft-deletes a live take with its error entries, drill attempts and word rows; its audio files
    // are deleted after the commit, and only when they lie inside the captures folder.
    QFuture<bool> deleteCapture(const Capture& capture);
    QFuture<int> deleteCaptures(const std::vector<Capture>& captures);

    QFuture<std::optional<Capture>> captureById(std::int64_t id);
    QFuture<std::map<std::int64_t, Capture>> capturesByIds(const std::vector<std::int64_t>& ids);
    QFuture<std::vector<Capture>> queryRecentCaptures(int limit, const std::optional<std::string>& workspaceId = {});
    QFuture<std::vector<WordOccurrenceRow>> queryWordOccurrencesOfCapture(std::int64_t captureId);
    // Seconds recorded in live takes started on the local calendar day of `now`, rounded up.
    QFuture<std::int64_t> queryTodayRecordingSeconds(const QDateTime& now, const QTimeZone& zone);

    static Capture toDomain(const CapturesRow& row);
    static std::vector<std::string> decodeFailed(const std::string& json);

  private:
    static void insertWordRows(Connection& c, const Capture& capture, const WordRowBuilder& builder,
                               std::int64_t now);

    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
    WordRowBuilder builder_;
    QString capturesFolder_;
};

}  // namespace tarvello::app
