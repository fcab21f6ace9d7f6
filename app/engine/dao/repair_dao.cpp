#include "engine/dao/repair_dao.hpp"

#include <algorithm>
#include <cmath>

#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "engine/takes/stored_timeline.hpp"

namespace tarvello::app {
namespace {

constexpr const char* kPassed = "passed";

// A stored score truncated toward zero, kept inside the 64-bit range.
std::int64_t truncatedScore(const nlohmann::json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    const double d = v.get<double>();
    if (std::isnan(d)) return 0;
    constexpr double kMax = 9.2e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(d, -kMax, kMax)));
}

std::map<std::string, std::int64_t> decodeScores(const std::string& text) {
    const nlohmann::json v = nlohmann::json::parse(text);  // not JSON: the row cannot be read
    std::map<std::string, std::int64_t> out;
    if (!v.is_object()) return out;
    for (const auto& [key, value] : v.items())
        if (value.is_number()) out.emplace(key, truncatedScore(value));
    return out;
}

// Encodes on the calling thread, so that text that is not UTF-8 fails before anything is written.
WordRepairAttemptsCompanion toCompanion(const WordRepairAttempt& a, std::int64_t now) {
    WordRepairAttemptsCompanion row;
    row.syncId = newSyncId(a.createdAt);
    row.sessionId = a.sessionId;
    row.workspaceId = a.workspaceId;
    row.l1Code = a.l1Code;
    row.l2Code = a.l2Code;
    row.token = a.token;
    row.expectedIpa = a.expectedIpa;
    row.actualIpaBefore = a.actualIpaBefore;
    row.analyzedActualIpa = a.analyzedActualIpa;
    row.sourceCaptureId = a.sourceCaptureId;
    row.sourceWordIndex = a.sourceWordIndex;
    row.sourceStartMs = a.sourceStartMs;
    row.sourceEndMs = a.sourceEndMs;
    row.entryPoint = std::string(wireText(a.entryPoint));
    row.attemptNumber = a.attemptNumber;
    row.status = std::string(wireText(a.status));
    row.score = a.score;
    row.targetPhonemeScores = nlohmann::json(a.targetPhonemeScores).dump();
    row.phonemeAlignmentsJson =
        phonemeAlignmentsToPersistedJson(
            QList<PhonemeAlignment>(a.phonemeAlignments.begin(), a.phonemeAlignments.end()))
            .dump();
    row.audioPath = a.audioPath;
    row.promptText = a.promptText;
    row.createdAt = msOf(a.createdAt);
    row.updatedAt = now;
    return row;
}

std::vector<WordRepairAttempt> readAttempts(Connection& c, const std::string& sql,
                                            const std::vector<SqlValue>& args) {
    return readEachRow<WordRepairAttemptsRow>(c, sql, args, RepairDao::toDomain);
}

}  // namespace

std::int64_t RepairDao::nextAttemptNumber(Connection& c, const WordRepairAttempt& a) {
    const auto rows = c.select(
        "SELECT MAX(attempt_number) FROM word_repair_attempts"
        " WHERE session_id = ? AND l2_code = ? AND token = ? AND expected_ipa = ?",
        {SqlValue(a.sessionId), SqlValue(a.l2Code), SqlValue(a.token), SqlValue(a.expectedIpa)});
    const SqlValue& max = rows.at(0).values().at(0);
    return isNull(max) ? 1 : rowcodec::readInteger(max, "attempt_number") + 1;
}

std::vector<PhonemeAlignment> RepairDao::decodeAlignments(const std::string& text) {
    if (trimmed(text).empty()) return {};
    try {
        const QList<PhonemeAlignment> read = phonemeAlignmentsFromPersistedList(nlohmann::json::parse(text));
        return {read.begin(), read.end()};
    } catch (const std::exception&) {
        return {};
    }
}

WordRepairAttempt RepairDao::toDomain(const WordRepairAttemptsRow& r) {
    WordRepairAttempt a;
    a.id = r.id;
    a.sessionId = r.sessionId;
    a.workspaceId = r.workspaceId;
    a.l1Code = r.l1Code;
    a.l2Code = r.l2Code;
    a.token = r.token;
    a.expectedIpa = r.expectedIpa;
    a.actualIpaBefore = r.actualIpaBefore;
    a.analyzedActualIpa = r.analyzedActualIpa;
    a.sourceCaptureId = r.sourceCaptureId;
    a.sourceWordIndex = r.sourceWordIndex;
    a.sourceStartMs = r.sourceStartMs;
    a.sourceEndMs = r.sourceEndMs;
    a.entryPoint = wordRepairEntryPointFromWire(r.entryPoint);
    a.attemptNumber = r.attemptNumber;
    a.status = wordRepairStatusFromWire(r.status);
    a.score = r.score;
    a.targetPhonemeScores = decodeScores(r.targetPhonemeScores);
    a.phonemeAlignments = decodeAlignments(r.phonemeAlignmentsJson);
    a.audioPath = r.audioPath;
    a.promptText = r.promptText;
    a.createdAt = utcFromMs(r.createdAt);
    return a;
}

QFuture<WordRepairAttempt> RepairDao::addRepairAttempt(const WordRepairAttempt& attempt) {
    WordRepairAttemptsCompanion row;
    try {
        row = toCompanion(attempt, clock_());
    } catch (...) {
        return QtFuture::makeExceptionalFuture<WordRepairAttempt>(std::current_exception());
    }
    return db_.transaction<WordRepairAttempt>([row, attempt](Connection& c) {
        const std::int64_t number = nextAttemptNumber(c, attempt);
        WordRepairAttemptsCompanion numbered = row;
        numbered.attemptNumber = number;
        const std::int64_t id = c.insert(WordRepairAttempts{}, numbered);
        return attempt.withAttemptNumber(number).withId(id);
    });
}

QFuture<std::vector<WordRepairAttempt>> RepairDao::queryRepairAttemptsForWord(
    const std::string& l2Code, const std::string& token, int limit,
    const std::optional<std::string>& expectedIpa, const std::optional<std::string>& workspaceId) {
    SqlFilter filter;
    filter.add("l2_code = ?", {SqlValue(l2Code)}).add("token = ?", {SqlValue(token)});
    if (expectedIpa) filter.add("expected_ipa = ?", {SqlValue(*expectedIpa)});
    filter.workspace(workspaceId);
    const std::string sql =
        "SELECT * FROM word_repair_attempts" + filter.where() + " ORDER BY created_at DESC, id DESC LIMIT ?";
    std::vector<SqlValue> args = filter.args;
    args.emplace_back(std::int64_t{limit});
    return db_.run<std::vector<WordRepairAttempt>>(
        [sql, args](Connection& c) { return readAttempts(c, sql, args); });
}

QFuture<std::map<std::string, std::vector<WordRepairAttempt>>> RepairDao::queryRepairAttemptsForWords(
    const std::string& l2Code, const std::vector<std::string>& tokens, int limitPerWord,
    const std::optional<std::string>& workspaceId) {
    using Result = std::map<std::string, std::vector<WordRepairAttempt>>;
    if (tokens.empty() || limitPerWord <= 0) return QtFuture::makeReadyFuture(Result{});
    // The tokens travel as one bound JSON array: a per-word statement each scanned the table,
    // since no index leads with the language and token when the workspace is open.
    SqlFilter filter;
    filter.add("l2_code = ?", {SqlValue(l2Code)})
        .add("token IN (SELECT value FROM json_each(?))", {SqlValue(nlohmann::json(tokens).dump())});
    filter.workspace(workspaceId);
    const std::string sql =
        "SELECT * FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY token ORDER BY created_at DESC, id DESC)"
        " AS newest_rank FROM word_repair_attempts" +
        filter.where() + ") WHERE newest_rank <= ? ORDER BY token, newest_rank";
    std::vector<SqlValue> args = filter.args;
    args.emplace_back(std::int64_t{limitPerWord});
    return db_.run<Result>([sql, args](Connection& c) {
        Result out;
        for (WordRepairAttempt& a : readAttempts(c, sql, args)) out[a.token].push_back(std::move(a));
        return out;
    });
}

QFuture<std::vector<WordRepairAttempt>> RepairDao::queryRepairAttempts(const std::string& sessionId,
                                                                       const std::string& l2Code,
                                                                       const std::string& token,
                                                                       const std::string& expectedIpa) {
    const std::vector<SqlValue> args{SqlValue(sessionId), SqlValue(l2Code), SqlValue(token),
                                     SqlValue(expectedIpa)};
    return db_.run<std::vector<WordRepairAttempt>>([args](Connection& c) {
        return readAttempts(
            c,
            "SELECT * FROM word_repair_attempts WHERE session_id = ? AND l2_code = ? AND token = ? "
            "AND expected_ipa = ? ORDER BY attempt_number ASC, id ASC",
            args);
    });
}

QFuture<std::optional<WordRepairAttempt>> RepairDao::queryRepairAttemptById(std::int64_t id) {
    return db_.run<std::optional<WordRepairAttempt>>([id](Connection& c) -> std::optional<WordRepairAttempt> {
        auto rows = readAttempts(c, "SELECT * FROM word_repair_attempts WHERE id = ?", {SqlValue(id)});
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    });
}

QFuture<std::set<std::int64_t>> RepairDao::practicedWordIndexes(std::int64_t takeId) {
    return db_.run<std::set<std::int64_t>>([takeId](Connection& c) {
        std::set<std::int64_t> out;
        for (const ResultRow& r :
             c.select("SELECT DISTINCT source_word_index FROM word_repair_attempts WHERE "
                      "source_capture_id = ? AND source_word_index IS NOT NULL AND status = ?",
                      {SqlValue(takeId), SqlValue(std::string(kPassed))}))
            out.insert(rowcodec::readInteger(r.values().at(0), "source_word_index"));
        return out;
    });
}

QFuture<std::set<std::string>> RepairDao::practicedAggregateKeys(
    const std::string& l2Code, const std::optional<std::string>& workspaceId) {
    SqlFilter filter;
    filter.add("l2_code = ?", {SqlValue(l2Code)}).add("status = ?", {SqlValue(std::string(kPassed))});
    filter.workspace(workspaceId);
    const std::string sql = "SELECT DISTINCT token, expected_ipa FROM word_repair_attempts" + filter.where();
    return db_.run<std::set<std::string>>([sql, args = filter.args](Connection& c) {
        std::set<std::string> out;
        for (const ResultRow& r : c.select(sql, args))
            out.insert(aggregateMarkKey(rowcodec::readText(r.at("token"), "token"),
                                        rowcodec::readText(r.at("expected_ipa"), "expected_ipa")));
        return out;
    });
}

}  // namespace tarvello::app
