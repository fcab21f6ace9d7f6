#pragma once
// Data access of word-repair attempts. Statements run on the database worker; results arrive on
// the caller's loop.

#include <QFuture>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/rows.hpp"
#include "engine/takes/practice_records.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

// The attempts of word-repair sessions (word_repair_attempts), numbered per session and word.
// Soft-deleted rows are read like live ones. A row whose phoneme scores are not JSON is logged and
// left out of every read rather than failing it.
class RepairDao {
  public:
    explicit RepairDao(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }

    // Stores the attempt numbered after the last one of its session, language, token and expected
    // IPA (the caller's number is never kept); the number is read and the row written in one
    // transaction, so overlapping adds never share a number. Fails before writing when the scores
    // or alignments cannot be encoded.
    QFuture<WordRepairAttempt> addRepairAttempt(const WordRepairAttempt& attempt);
    // Newest first, at most `limit`; the expected IPA only when given, the workspace only when not blank.
    QFuture<std::vector<WordRepairAttempt>> queryRepairAttemptsForWord(
        const std::string& l2Code, const std::string& token, int limit,
        const std::optional<std::string>& expectedIpa = std::nullopt,
        const std::optional<std::string>& workspaceId = std::nullopt);
    // The same for many words in one statement: each token's newest `limitPerWord` attempts,
    // newest first. A token without attempts has no entry.
    QFuture<std::map<std::string, std::vector<WordRepairAttempt>>> queryRepairAttemptsForWords(
        const std::string& l2Code, const std::vector<std::string>& tokens, int limitPerWord,
        const std::optional<std::string>& workspaceId = std::nullopt);
    // One session's attempts at one word, in attempt order.
    QFuture<std::vector<WordRepairAttempt>> queryRepairAttempts(const std::string& sessionId,
                                                                const std::string& l2Code,
                                                                const std::string& token,
                                                                const std::string& expectedIpa);
    QFuture<std::optional<WordRepairAttempt>> queryRepairAttemptById(std::int64_t id);
    // The word indexes of a take that have a passed attempt.
    QFuture<std::set<std::int64_t>> practicedWordIndexes(std::int64_t takeId);
    // The aggregate keys (token, U+0000, expected IPA) of the words passed in a language.
    QFuture<std::set<std::string>> practicedAggregateKeys(const std::string& l2Code,
                                                          const std::optional<std::string>& workspaceId);

    static std::int64_t nextAttemptNumber(Connection& c, const WordRepairAttempt& attempt);
    // Throws when target_phoneme_scores is not JSON; unreadable alignments read as none.
    static WordRepairAttempt toDomain(const WordRepairAttemptsRow& row);
    static std::vector<PhonemeAlignment> decodeAlignments(const std::string& text);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
