/*
 * Reads and writes challenge rows through statements queued on the database object, each returning
 * a future. Both list reads go through one helper that builds the scoped query and keeps at most
 * one row, so they agree on what counts as the newest. The writes fill a partial row on the
 * calling side and hand it to the worker by value. Times are stored as milliseconds and come from
 * the caller's arguments, not from a clock read here.
 */
#include "engine/dao/challenges_dao.hpp"

#include "engine/dao/dao_support.hpp"
#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

// The newest live challenge of a language and workspace matching `extra`, as a list of at most one.
// The limit is applied after reading, so that an unreadable newest row gives way to the next.
std::vector<ChallengeRow> newestOfScope(Connection& c, const std::string& l2Code,
                                        const std::optional<std::string>& workspaceId,
                                        const std::string& extra, std::vector<SqlValue> args) {
    // Bound values must follow the order of the placeholders: the language comes first, then
    // whatever `extra` needs, then anything the workspace scope adds. For an active challenge the
    // list therefore starts with l2Code, state.
    args.emplace(args.begin(), l2Code);
    // An empty id and an absent one must select the same scope, so both become nullopt before the
    // condition is built.
    const std::optional<std::string> workspace = isBlank(workspaceId) ? std::nullopt : workspaceId;
    const std::string scope = workspaceScope(workspace, args);
    auto rows =
        readEachRow<ChallengeEntry>(c,
                                    "SELECT * FROM challenges WHERE l2_code = ?" + extra +
                                        " AND deleted_at IS NULL AND " + scope + " ORDER BY started_at DESC",
                                    args, toChallengeRow);
    if (rows.size() > 1) rows.resize(1);
    return rows;
}

}  // namespace

QFuture<std::optional<ChallengeRow>> ChallengeDao::activeChallenge(
    const std::string& state, const std::string& l2Code, const std::optional<std::string>& workspaceId) {
    // The arguments are captured by value because the statement runs on the worker, possibly after
    // the caller's strings are gone.
    return db_.run<std::optional<ChallengeRow>>([state, l2Code, workspaceId](Connection& c) {
        auto rows = newestOfScope(c, l2Code, workspaceId, " AND state = ?", {SqlValue(state)});
        return rows.empty() ? std::nullopt : std::optional<ChallengeRow>(rows.front());
    });
}

QFuture<std::vector<ChallengeRow>> ChallengeDao::recentChallenges(
    const std::string& l2Code, const std::optional<std::string>& workspaceId) {
    return db_.run<std::vector<ChallengeRow>>(
        [l2Code, workspaceId](Connection& c) { return newestOfScope(c, l2Code, workspaceId, "", {}); });
}

QFuture<ChallengeRow> ChallengeDao::insertChallenge(const NewChallenge& ch) {
    const std::int64_t start = msOf(ch.startedAt);
    const std::int64_t end = msOf(ch.endsAt);
    ChallengesCompanion row;
    // The start time also feeds the sync id and the created and updated stamps, so a new row
    // carries one consistent moment.
    row.syncId = newSyncIdAtMs(start);
    row.workspaceId = ch.workspaceId;
    row.l2Code = ch.l2Code;
    row.kind = ch.kind;
    row.target = ch.target;
    row.stake = ch.stake;
    row.state = ch.state;
    row.startedAt = start;
    row.endsAt = end;
    row.createdAt = start;
    row.updatedAt = start;
    // The id is 0 only until the insert supplies the real one; the lambda is mutable so that it
    // can fill in its own copy.
    ChallengeRow out{0, ch.kind, ch.target, ch.stake, 0, 0, ch.state, utcFromMs(start), utcFromMs(end)};
    return db_.run<ChallengeRow>([row, out](Connection& c) mutable {
        out.id = c.insert(Challenges{}, row);
        return out;
    });
}

QFuture<void> ChallengeDao::updateProgress(std::int64_t id, const QDateTime& at, std::int64_t progress) {
    ChallengesCompanion row;
    row.progress = progress;
    row.updatedAt = msOf(at);
    return db_.run<void>([row, id](Connection& c) { c.update(Challenges{}, row, "id = ?", {SqlValue(id)}); });
}

// Writes the outcome, final progress and both stamps in a single update, so no reader sees a
// settled state without its payout. The current state is not checked: a second call for the same
// id replaces the payout and settlement time.
QFuture<void> ChallengeDao::settle(std::int64_t id, const QDateTime& at, std::int64_t payout,
                                   std::int64_t progress, const std::string& state) {
    const std::int64_t ms = msOf(at);
    ChallengesCompanion row;
    row.progress = progress;
    row.payout = payout;
    row.state = state;
    row.settledAt = std::optional<std::int64_t>(ms);
    row.updatedAt = ms;
    return db_.run<void>([row, id](Connection& c) { c.update(Challenges{}, row, "id = ?", {SqlValue(id)}); });
}

QFuture<std::optional<std::string>> ChallengeDao::syncIdForId(std::int64_t id) {
    return db_.run<std::optional<std::string>>([id](Connection& c) -> std::optional<std::string> {
        const auto rows = c.select("SELECT sync_id FROM challenges WHERE id = ?", {SqlValue(id)});
        // An unknown id gives nullopt, which also keeps front() from being called on an empty
        // list.
        if (rows.empty()) return std::nullopt;
        return rowcodec::textOf(rows.front().values().at(0));
    });
}

}  // namespace tarvello::app
