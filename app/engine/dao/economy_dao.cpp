// The economy half of RewardDao: per-language state, streak shields and protected days.

#include <algorithm>

#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

const std::string kScopeFilter = "account_id = ? AND workspace_id = ? AND l2_code = ?";

std::vector<SqlValue> scopeArgs(const EconomyScope& s) {
    return {SqlValue(s.accountId), SqlValue(s.workspaceId), SqlValue(s.l2Code)};
}

std::string scopeKey(const EconomyScope& s) {
    return s.accountId + ":" + s.workspaceId + ":" + s.l2Code;
}

EconomyLanguageStateRow zeroState(const EconomyScope& s) {
    return {s.accountId, s.workspaceId, s.l2Code, 0, 0, std::nullopt, std::nullopt};
}

}  // namespace

std::string RewardDao::shieldConsumeEventId(const EconomyScope& scope, const std::string& localDay) {
    return "shield_consume:" + scopeKey(scope) + ":" + localDay;
}

std::optional<EconomyLanguageStateData> RewardDao::languageStateDataOn(Connection& c,
                                                                       const EconomyScope& scope) {
    // Writers read strictly: a state that cannot be read is an error, not a zero to write over.
    auto rows = c.selectRows(EconomyLanguageState{},
                             "SELECT * FROM economy_language_state WHERE " + kScopeFilter + " LIMIT 1",
                             scopeArgs(scope));
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

void RewardDao::upsertLanguageStateOn(Connection& c, const EconomyLanguageStateRow& state,
                                      std::int64_t atMs) {
    EconomyLanguageStateCompanion row;
    row.syncId = stableSyncId("economy:" + scopeKey(scopeOf(state)));
    row.accountId = state.accountId;
    row.workspaceId = state.workspaceId;
    row.l2Code = state.l2Code;
    row.shieldsOwned = state.shieldsOwned;
    row.shieldsEquipped = state.shieldsEquipped;
    row.equippedSinceDay = state.equippedSinceDay;
    row.equippedFrameId = state.equippedFrameId;
    row.createdAt = atMs;
    row.updatedAt = atMs;
    row.deletedAt = std::optional<std::int64_t>();
    row.syncedAt = std::optional<std::int64_t>();

    EconomyLanguageStateCompanion update;
    update.shieldsOwned = state.shieldsOwned;
    update.shieldsEquipped = state.shieldsEquipped;
    update.equippedSinceDay = state.equippedSinceDay;
    update.equippedFrameId = state.equippedFrameId;
    update.updatedAt = atMs;
    c.insert(EconomyLanguageState{}, row, InsertMode::Insert,
             Upsert{{"account_id", "workspace_id", "l2_code"}, toInsertable(update)});
}

void RewardDao::addShieldOn(Connection& c, const EconomyScope& scope, const QDateTime& at,
                            const QTimeZone& zone) {
    const auto stored = languageStateDataOn(c, scope);
    EconomyLanguageStateRow next = stored ? toEconomyLanguageStateRow(*stored) : zeroState(scope);
    const std::int64_t equippedBefore = next.shieldsEquipped;
    next.shieldsOwned += 1;
    if (equippedBefore < kMaxShieldsEquipped) next.shieldsEquipped += 1;
    if (equippedBefore == 0) next.equippedSinceDay = localIsoDay(at, zone);
    upsertLanguageStateOn(c, next, msOf(at));
}

bool RewardDao::insertProtectedDayOn(Connection& c, const EconomyScope& scope, const std::string& localDay,
                                     std::int64_t atMs, const std::string& sourceEventId) {
    StreakProtectedDaysCompanion row;
    row.syncId = stableSyncId("streak:" + scopeKey(scope) + ":" + localDay);
    row.accountId = scope.accountId;
    row.workspaceId = scope.workspaceId;
    row.l2Code = scope.l2Code;
    row.localDay = localDay;
    row.sourceEventId = sourceEventId;
    row.createdAt = atMs;
    row.updatedAt = atMs;
    row.deletedAt = std::optional<std::int64_t>();
    row.syncedAt = std::optional<std::int64_t>();
    return c.insertReturning(StreakProtectedDays{}, row, InsertMode::InsertOrIgnore).has_value();
}

QFuture<EconomyLanguageStateRow> RewardDao::languageState(const EconomyScope& scope) {
    return db_.run<EconomyLanguageStateRow>([scope](Connection& c) {
        const auto rows = readEachRow<EconomyLanguageStateData>(
            c, "SELECT * FROM economy_language_state WHERE " + kScopeFilter + " LIMIT 1", scopeArgs(scope),
            toEconomyLanguageStateRow);
        return rows.empty() ? zeroState(scope) : rows.front();
    });
}

QFuture<bool> RewardDao::grantShieldGift(const EconomyScope& scope, std::int64_t economyVersion,
                                         const QDateTime& at, const std::string& sourceEventId) {
    const LedgerEntry gift{.accountId = scope.accountId,
                           .amount = 1,
                           .assetId = kStreakShieldAsset,
                           .economyVersion = economyVersion,
                           .l2Code = scope.l2Code,
                           .at = at,
                           .reason = "streak_shield_gift",
                           .sourceEventId = sourceEventId,
                           .sourceId = scope.l2Code,
                           .sourceType = "streak_shield",
                           .workspaceId = scope.workspaceId};
    const QTimeZone zone = zone_;
    return db_.transaction<bool>([gift, scope, at, zone](Connection& c) {
        if (hasSourceEventOn(c, gift.sourceEventId)) return false;
        if (!insertGrantOn(c, gift)) return false;
        addShieldOn(c, scope, at, zone);
        return true;
    });
}

QFuture<SpendAttempt> RewardDao::buyShieldIfAffordable(const EconomyScope& scope, std::int64_t economyVersion,
                                                       const QDateTime& at, const std::string& sourceEventId,
                                                       const std::string& sourceId) {
    const LedgerEntry price{.accountId = scope.accountId,
                            .amount = kStreakShieldPrice,
                            .assetId = kCrystalAsset,
                            .economyVersion = economyVersion,
                            .l2Code = scope.l2Code,
                            .at = at,
                            .reason = "streak_shield_purchase",
                            .sourceEventId = sourceEventId,
                            .sourceId = sourceId,
                            .sourceType = "streak_shield",
                            .workspaceId = scope.workspaceId};
    const QTimeZone zone = zone_;
    return db_.transaction<SpendAttempt>([price, scope, at, zone](Connection& c) {
        if (hasSourceEventOn(c, price.sourceEventId)) return SpendAttempt::alreadyRecorded;
        if (accountCrystalBalanceOn(c, price.accountId) < kStreakShieldPrice)
            return SpendAttempt::insufficientFunds;
        if (!insertSpendOn(c, price)) return SpendAttempt::alreadyRecorded;
        addShieldOn(c, scope, at, zone);
        return SpendAttempt::inserted;
    });
}

QFuture<void> RewardDao::setShieldsEquipped(const EconomyScope& scope, std::int64_t wanted,
                                            const QDateTime& at) {
    const std::int64_t atMs = msOf(at);
    const std::string today = localIsoDay(at, zone_);
    return db_.transaction<void>([scope, wanted, atMs, today](Connection& c) {
        const auto stored = languageStateDataOn(c, scope);
        if (!stored) {
            upsertLanguageStateOn(c, zeroState(scope), atMs);  // nothing owned: nothing to equip
            return;
        }
        const std::int64_t equipped = std::min(std::clamp<std::int64_t>(wanted, 0, kMaxShieldsEquipped),
                                               std::max<std::int64_t>(stored->shieldsOwned, 0));
        std::optional<std::string> since;
        if (equipped > 0)
            since =
                stored->shieldsEquipped == 0 ? std::optional<std::string>(today) : stored->equippedSinceDay;
        EconomyLanguageStateCompanion row;
        row.shieldsEquipped = equipped;
        row.equippedSinceDay = since;
        row.updatedAt = atMs;
        c.update(EconomyLanguageState{}, row, kScopeFilter, scopeArgs(scope));
    });
}

QFuture<void> RewardDao::setEquippedFrame(const EconomyScope& scope,
                                          const std::optional<std::string>& frameId, const QDateTime& at) {
    const std::int64_t atMs = msOf(at);
    return db_.transaction<void>([scope, frameId, atMs](Connection& c) {
        if (!languageStateDataOn(c, scope)) {
            EconomyLanguageStateRow state = zeroState(scope);
            state.equippedFrameId = frameId;
            upsertLanguageStateOn(c, state, atMs);
            return;
        }
        EconomyLanguageStateCompanion row;
        row.equippedFrameId = frameId;
        row.updatedAt = atMs;
        c.update(EconomyLanguageState{}, row, kScopeFilter, scopeArgs(scope));
    });
}

QFuture<bool> RewardDao::consumeShieldDays(const std::vector<std::string>& localDays,
                                           const EconomyLanguageStateRow& planned, const QDateTime& at) {
    std::vector<std::string> days;
    for (const std::string& d : localDays)
        if (std::find(days.begin(), days.end(), d) == days.end()) days.push_back(d);
    const auto n = static_cast<std::int64_t>(days.size());
    if (n == 0 || n > planned.shieldsEquipped || n > planned.shieldsOwned)
        return QtFuture::makeReadyFuture(false);

    const std::int64_t atMs = msOf(at);
    return db_.transaction<bool>([days, planned, atMs](Connection& c) {
        const EconomyScope scope = scopeOf(planned);
        const auto stored = languageStateDataOn(c, scope);
        const EconomyLanguageStateRow current =
            stored ? toEconomyLanguageStateRow(*stored) : zeroState(scope);
        // The plan was made on another state (a gift, purchase or consumption came between): give up.
        if (current.shieldsOwned != planned.shieldsOwned ||
            current.shieldsEquipped != planned.shieldsEquipped ||
            current.equippedSinceDay != planned.equippedSinceDay)
            return false;
        std::int64_t protectedNow = 0;
        for (const std::string& day : days)
            if (insertProtectedDayOn(c, scope, day, atMs, shieldConsumeEventId(scope, day))) ++protectedNow;
        if (protectedNow == 0) return false;

        EconomyLanguageStateRow next = current;  // the stored frame: a frame set meanwhile is kept
        next.shieldsOwned = std::max<std::int64_t>(current.shieldsOwned - protectedNow, 0);
        next.shieldsEquipped = std::max<std::int64_t>(current.shieldsEquipped - protectedNow, 0);
        if (next.shieldsEquipped == 0) next.equippedSinceDay.reset();
        upsertLanguageStateOn(c, next, atMs);
        return true;
    });
}

QFuture<bool> RewardDao::insertProtectedDay(const EconomyScope& scope, const std::string& localDay,
                                            const QDateTime& at, const std::string& sourceEventId) {
    const std::int64_t atMs = msOf(at);
    return db_.run<bool>([scope, localDay, atMs, sourceEventId](Connection& c) {
        return insertProtectedDayOn(c, scope, localDay, atMs, sourceEventId);
    });
}

QFuture<std::set<std::string>> RewardDao::protectedIsoDays(const EconomyScope& scope) {
    return db_.run<std::set<std::string>>(protectedIsoDaysRead(scope));
}

DbRead<std::set<std::string>> RewardDao::protectedIsoDaysRead(const EconomyScope& scope) {
    return [scope](Connection& c) {
        std::set<std::string> out;
        for (const auto& r :
             c.select("SELECT local_day FROM streak_protected_days WHERE " + kScopeFilter, scopeArgs(scope)))
            out.insert(rowcodec::textOf(r.values().at(0)));
        return out;
    };
}

QFuture<std::map<std::string, std::set<std::string>>> RewardDao::protectedIsoDaysByWorkspace(
    const std::string& accountId) {
    return db_.run<std::map<std::string, std::set<std::string>>>([accountId](Connection& c) {
        std::map<std::string, std::set<std::string>> out;
        for (const auto& r :
             c.select("SELECT workspace_id, local_day FROM streak_protected_days WHERE account_id = ?",
                      {SqlValue(accountId)}))
            out[rowcodec::textOf(r.values().at(0))].insert(rowcodec::textOf(r.values().at(1)));
        return out;
    });
}

QFuture<std::map<std::string, std::string>> RewardDao::equippedFramesByWorkspace(
    const std::string& accountId) {
    return db_.run<std::map<std::string, std::string>>([accountId](Connection& c) {
        std::map<std::string, std::string> out;
        // In row order, so that of several languages of one workspace the last row read wins.
        for (const auto& r : c.select("SELECT workspace_id, equipped_frame_id FROM economy_language_state"
                                      " WHERE account_id = ? AND equipped_frame_id IS NOT NULL"
                                      " AND equipped_frame_id != '' ORDER BY id",
                                      {SqlValue(accountId)}))
            out[rowcodec::textOf(r.values().at(0))] = rowcodec::textOf(r.values().at(1));
        return out;
    });
}

}  // namespace tarvello::app
