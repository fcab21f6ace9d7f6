// The ledger half of RewardDao: grants and spends, one line per source event, and their sums.

#include <QString>

#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

const char* const kSpendMessage = "positive magnitude";

bool insertLine(Connection& c, const LedgerEntry& e, const std::string& assetId, std::int64_t signedAmount) {
    const std::string id = stableSyncId("reward:" + e.sourceEventId);
    const std::int64_t at = msOf(e.at);
    RewardTransactionsCompanion row;
    row.syncId = id;
    row.rewardTransactionId = id;
    row.accountId = e.accountId;
    row.workspaceId = e.workspaceId;
    row.l2Code = e.l2Code;
    row.economyVersion = e.economyVersion;
    row.assetId = assetId;
    row.amount = signedAmount;
    row.reason = e.reason;
    row.sourceEventId = e.sourceEventId;
    row.sourceType = e.sourceType;
    row.sourceId = e.sourceId;
    row.createdAt = at;
    row.updatedAt = at;
    // The unique event id (and the sync id made from it) lets an event land once, also after its
    // earlier line was soft-deleted.
    return c.insertReturning(RewardTransactions{}, row, InsertMode::InsertOrIgnore).has_value();
}

// Whether the account holds a live line for the same event under either key, or the same reward
// (source, asset, reason) with the same sign.
bool hasEquivalent(Connection& c, const LedgerEntry& e, const std::string& assetId,
                   const std::string& alternativeId, bool grant) {
    // A daily plan's source id is its local row number, which another device reuses for another
    // day; its key already names the account, target and day, so only the keys decide.
    if (e.sourceType == kWorkoutPlanSource)
        return !c.select(
                     "SELECT 1 FROM reward_transactions WHERE account_id = ? AND deleted_at IS NULL AND"
                     " source_event_id IN (?, ?) LIMIT 1",
                     {SqlValue(e.accountId), SqlValue(e.sourceEventId), SqlValue(alternativeId)})
                    .empty();
    const auto rows = c.select(
        std::string("SELECT 1 FROM reward_transactions WHERE account_id = ? AND deleted_at IS NULL AND"
                    " (source_event_id IN (?, ?) OR (source_type = ? AND source_id = ? AND asset_id = ? AND"
                    " reason = ? AND amount ") +
            (grant ? "> 0" : "< 0") + ")) LIMIT 1",
        {SqlValue(e.accountId), SqlValue(e.sourceEventId), SqlValue(alternativeId), SqlValue(e.sourceType),
         SqlValue(e.sourceId), SqlValue(assetId), SqlValue(e.reason)});
    return !rows.empty();
}

std::string normalisedTarget(const std::string& code) {
    return QString::fromStdString(code).trimmed().toLower().toStdString();
}

std::vector<RewardTransactionRow> readLines(Connection& c, const std::string& where,
                                            const std::vector<SqlValue>& args,
                                            const std::string& order = {}) {
    return readEachRow<RewardTransaction>(c, "SELECT * FROM reward_transactions WHERE " + where + order, args,
                                          toRewardTransactionRow);
}

// One language and workspace (none: the lines stored without one), oldest first.
std::vector<RewardTransactionRow> scopeLines(Connection& c, const std::string& l2Code,
                                             const std::optional<std::string>& workspaceId) {
    std::vector<SqlValue> args{SqlValue(l2Code)};
    const std::string where = "l2_code = ? AND deleted_at IS NULL AND " + workspaceScope(workspaceId, args);
    return readLines(c, where, args, " ORDER BY created_at ASC");
}

std::vector<RewardTransactionRow> pathXpLines(Connection& c, const std::string& accountId) {
    return readLines(c, "account_id = ? AND asset_id = ? AND deleted_at IS NULL",
                     {SqlValue(accountId), SqlValue(std::string(kPathXpAsset))});
}

template <class T>
QFuture<T> failed(std::int64_t amount, const char* message) {
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(RewardAmountError(amount, message)));
}

}  // namespace

std::string toString(SpendAttempt attempt) {
    switch (attempt) {
        case SpendAttempt::inserted:
            return "SpendAttempt.inserted";
        case SpendAttempt::alreadyRecorded:
            return "SpendAttempt.alreadyRecorded";
        case SpendAttempt::insufficientFunds:
            break;
    }
    return "SpendAttempt.insufficientFunds";
}

bool RewardDao::insertGrantOn(Connection& c, const LedgerEntry& entry) {
    if (entry.amount < 1) throw RewardAmountError(entry.amount, "positive");
    return insertLine(c, entry, entry.assetId, entry.amount);
}

bool RewardDao::insertSpendOn(Connection& c, const LedgerEntry& entry) {
    if (entry.amount < 1) throw RewardAmountError(entry.amount, kSpendMessage);
    return insertLine(c, entry, kCrystalAsset, -entry.amount);
}

bool RewardDao::hasSourceEventOn(Connection& c, const std::string& sourceEventId) {
    return !c.select("SELECT 1 FROM reward_transactions WHERE source_event_id = ? LIMIT 1",
                     {SqlValue(sourceEventId)})
                .empty();
}

std::int64_t RewardDao::accountCrystalBalanceOn(Connection& c, const std::string& accountId) {
    const auto rows = c.select(
        "SELECT COALESCE(SUM(amount), 0) FROM reward_transactions"
        " WHERE account_id = ? AND asset_id = ? AND deleted_at IS NULL",
        {SqlValue(accountId), SqlValue(std::string(kCrystalAsset))});
    return rowcodec::readInteger(rows.at(0).values().at(0), "balance");
}

QFuture<bool> RewardDao::insertGrant(const LedgerEntry& entry) {
    if (entry.amount < 1) return failed<bool>(entry.amount, "positive");
    return db_.run<bool>([entry](Connection& c) { return insertGrantOn(c, entry); });
}

QFuture<bool> RewardDao::insertSpend(const LedgerEntry& entry) {
    if (entry.amount < 1) return failed<bool>(entry.amount, kSpendMessage);
    return db_.run<bool>([entry](Connection& c) { return insertSpendOn(c, entry); });
}

QFuture<bool> RewardDao::insertGrantIfNoEquivalent(const LedgerEntry& entry,
                                                   const std::string& alternativeSourceEventId) {
    return db_.transaction<bool>([entry, alternativeSourceEventId](Connection& c) {
        return insertGrantIfNoEquivalentOn(c, entry, alternativeSourceEventId);
    });
}

bool RewardDao::insertGrantIfNoEquivalentOn(Connection& c, const LedgerEntry& entry,
                                            const std::string& alternativeSourceEventId) {
    if (hasEquivalent(c, entry, entry.assetId, alternativeSourceEventId, true)) return false;
    return insertGrantOn(c, entry);
}

QFuture<bool> RewardDao::insertSpendIfNoEquivalent(const LedgerEntry& entry,
                                                   const std::string& alternativeSourceEventId) {
    LedgerEntry stake = entry;
    stake.reason = "challenge_stake";
    stake.sourceType = "challenge";
    return db_.transaction<bool>([stake, alternativeSourceEventId](Connection& c) {
        if (hasEquivalent(c, stake, kCrystalAsset, alternativeSourceEventId, false)) return false;
        return insertSpendOn(c, stake);
    });
}

QFuture<SpendAttempt> RewardDao::insertSpendIfAffordable(const LedgerEntry& entry) {
    if (entry.amount < 1) return failed<SpendAttempt>(entry.amount, kSpendMessage);
    LedgerEntry purchase = entry;
    purchase.reason = "cosmetic_purchase";
    purchase.sourceType = "cosmetic";
    return db_.transaction<SpendAttempt>([purchase](Connection& c) {
        if (hasSourceEventOn(c, purchase.sourceEventId)) return SpendAttempt::alreadyRecorded;
        // A balance equal to the price is enough, and leaves 0.
        if (accountCrystalBalanceOn(c, purchase.accountId) < purchase.amount)
            return SpendAttempt::insufficientFunds;
        return insertSpendOn(c, purchase) ? SpendAttempt::inserted : SpendAttempt::alreadyRecorded;
    });
}

QFuture<bool> RewardDao::insertDailyCrystalGrant(const LedgerEntry& entry, const std::string& localDay) {
    const QTimeZone zone = zone_;
    return db_.transaction<bool>([entry, localDay, zone](Connection& c) {
        return insertDailyCrystalGrantOn(c, entry, localDay, zone);
    });
}

bool RewardDao::insertDailyCrystalGrantOn(Connection& c, const LedgerEntry& entry,
                                          const std::string& localDay, const QTimeZone& zone) {
    LedgerEntry crystal = entry;
    crystal.amount = 1;
    crystal.assetId = kCrystalAsset;
    crystal.sourceType = "practice_session";
    crystal.sourceEventId = "daily_goal_crystal:" + entry.accountId + ":" + localDay;
    const std::string accountlessId = "daily_goal_crystal:" + localDay;  // as older releases keyed it

    std::optional<std::pair<std::int64_t, std::int64_t>> window;
    try {
        const QDate day = parseIsoDay(localDay);
        window.emplace(msOf(localMidnight(day, zone)), msOf(localMidnight(day.addDays(1), zone)));
    } catch (const IsoDayFormatError&) {
        // An unreadable day skips only the same-day check; the keys still guard.
    }
    if (!c.select("SELECT 1 FROM reward_transactions WHERE account_id = ? AND deleted_at IS NULL"
                  " AND source_event_id IN (?, ?) LIMIT 1",
                  {SqlValue(crystal.accountId), SqlValue(accountlessId), SqlValue(crystal.sourceEventId)})
             .empty())
        return false;
    if (window && !c.select("SELECT 1 FROM reward_transactions WHERE account_id = ? AND deleted_at IS NULL"
                            " AND asset_id = ? AND amount > 0 AND reason = ? AND created_at >= ?"
                            " AND created_at < ? LIMIT 1",
                            {SqlValue(crystal.accountId), SqlValue(crystal.assetId), SqlValue(crystal.reason),
                             SqlValue(window->first), SqlValue(window->second)})
                       .empty())
        return false;
    return insertGrantOn(c, crystal);
}

QFuture<bool> RewardDao::hasSourceEvent(const std::string& sourceEventId) {
    return db_.run<bool>([sourceEventId](Connection& c) { return hasSourceEventOn(c, sourceEventId); });
}

QFuture<std::vector<RewardTransactionRow>> RewardDao::transactions(
    const std::string& l2Code, const std::optional<std::string>& workspaceId) {
    return db_.run<std::vector<RewardTransactionRow>>(
        [l2Code, workspaceId](Connection& c) { return scopeLines(c, l2Code, workspaceId); });
}

QFuture<std::map<std::string, std::int64_t>> RewardDao::balances(
    const std::string& l2Code, const std::optional<std::string>& workspaceId) {
    return db_.run<std::map<std::string, std::int64_t>>([l2Code, workspaceId](Connection& c) {
        // Summed by SQLite: the home screen asks on every load, and a ledger only grows. Only lines
        // the listing can read count, as when the lines were summed one by one.
        std::vector<SqlValue> args{SqlValue(l2Code)};
        const std::string where =
            "l2_code = ? AND deleted_at IS NULL AND typeof(amount) = 'integer' AND typeof(asset_id) = 'text'"
            " AND typeof(reason) = 'text' AND typeof(source_event_id) = 'text' AND typeof(created_at) = "
            "'integer'"
            " AND " +
            workspaceScope(workspaceId, args);
        std::map<std::string, std::int64_t> out;
        for (const auto& row : c.select("SELECT asset_id, SUM(amount) FROM reward_transactions WHERE " +
                                            where + " GROUP BY asset_id",
                                        args))
            out[std::get<std::string>(row.values().at(0))] = std::get<std::int64_t>(row.values().at(1));
        return out;
    });
}

QFuture<std::int64_t> RewardDao::accountCrystalBalance(const std::string& accountId) {
    return db_.run<std::int64_t>(
        [accountId](Connection& c) { return accountCrystalBalanceOn(c, accountId); });
}

QFuture<std::vector<RewardTransactionRow>> RewardDao::accountCrystalTransactions(
    const std::string& accountId) {
    return db_.run<std::vector<RewardTransactionRow>>([accountId](Connection& c) {
        return readLines(c, "account_id = ? AND asset_id = ? AND deleted_at IS NULL",
                         {SqlValue(accountId), SqlValue(std::string(kCrystalAsset))},
                         " ORDER BY created_at DESC");
    });
}

QFuture<std::vector<RewardTransactionRow>> RewardDao::pathXpTransactionsForTarget(
    const std::string& accountId, const std::string& target) {
    return db_.run<std::vector<RewardTransactionRow>>([accountId, target](Connection& c) {
        const std::string wanted = normalisedTarget(target);
        std::vector<RewardTransactionRow> out;
        for (auto& line : pathXpLines(c, accountId))
            if (normalisedTarget(line.l2Code) == wanted) out.push_back(std::move(line));
        return out;
    });
}

QFuture<std::map<std::string, std::int64_t>> RewardDao::pathXpByTarget(const std::string& accountId) {
    return db_.run<std::map<std::string, std::int64_t>>([accountId](Connection& c) {
        std::map<std::string, std::int64_t> out;
        for (const auto& line : pathXpLines(c, accountId)) out[normalisedTarget(line.l2Code)] += line.amount;
        return out;
    });
}

QFuture<std::set<std::string>> RewardDao::ownedCosmeticIds(const std::string& accountId) {
    return db_.run<std::set<std::string>>([accountId](Connection& c) {
        std::set<std::string> out;
        for (const auto& r : c.select("SELECT source_id FROM reward_transactions WHERE account_id = ?"
                                      " AND source_type = 'cosmetic' AND amount < 0 AND deleted_at IS NULL",
                                      {SqlValue(accountId)})) {
            const std::string id = rowcodec::textOf(r.values().at(0));
            if (!id.empty() && !isNull(r.values().at(0))) out.insert(id);
        }
        return out;
    });
}

}  // namespace tarvello::app
