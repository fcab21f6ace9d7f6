#pragma once
// Data access of the reward economy: crystals, streak shields, the reward ledger and its
// balances. Statements run on the database worker; results arrive on the caller's loop.

#include <QDateTime>
#include <QFuture>
#include <QTimeZone>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/db_row_types.hpp"
#include "engine/db/rows.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

inline constexpr const char* kCrystalAsset = "crystal";
inline constexpr const char* kPathXpAsset = "path_xp";
inline constexpr const char* kStreakShieldAsset = "streak_shield";
// Crystals a streak shield costs.
inline constexpr std::int64_t kStreakShieldPrice = 3;
inline constexpr std::int64_t kMaxShieldsEquipped = 2;
// The source type of daily-plan lines.
inline constexpr const char* kWorkoutPlanSource = "workout_plan";

// A ledger write given an amount below 1; nothing was written.
class RewardAmountError : public std::invalid_argument {
  public:
    RewardAmountError(std::int64_t amount, const std::string& message)
        : std::invalid_argument("Invalid argument amount (" + std::to_string(amount) + "): " + message),
          amount_(amount),
          message_(message) {}
    static constexpr const char* argumentName = "amount";
    std::int64_t amount() const { return amount_; }
    const std::string& message() const { return message_; }

  private:
    std::int64_t amount_;
    std::string message_;
};

// What a caller records: one grant or spend, identified by the event that caused it. Operations
// that fix the asset, reason, source type or source event id say so and ignore those fields.
struct LedgerEntry {
    std::string accountId{};
    std::int64_t amount = 0;  // a spend gives the positive magnitude
    std::string assetId{};
    std::int64_t economyVersion = 0;
    std::string l2Code{};
    QDateTime at{};
    std::string reason{};
    std::string sourceEventId{};
    std::string sourceId{};
    std::string sourceType{};
    std::optional<std::string> workspaceId{};
};

// The outcome of a spend tested against the balance.
enum class SpendAttempt { inserted, alreadyRecorded, insufficientFunds };
std::string toString(SpendAttempt attempt);  // "SpendAttempt.inserted", …

// The economy of one account, workspace ("" for none) and target language.
struct EconomyScope {
    std::string accountId;
    std::string workspaceId;
    std::string l2Code;
    bool operator==(const EconomyScope&) const = default;
};

// The scope a state belongs to.
inline EconomyScope scopeOf(const EconomyLanguageStateRow& state) {
    return {state.accountId, state.workspaceId, state.l2Code};
}

// The reward ledger (reward_transactions: append-only, one line per source event, balances are
// sums) and the per-language economy with its streak shields (economy_language_state,
// streak_protected_days). Every check-then-write runs in one transaction.
class RewardDao {
  public:
    explicit RewardDao(AppDatabase& db) : db_(db) {}
    // The learner's calendar: since-days and the daily crystal's day are local days of this zone.
    void setTimeZone(const QTimeZone& zone) { zone_ = zone; }
    QTimeZone timeZone() const { return zone_; }

    // ---- Ledger writes: a repeated source event id is ignored (false, or alreadyRecorded).
    QFuture<bool> insertGrant(const LedgerEntry& entry);
    // False also when the account already has an equivalent live grant: the same or the alternative
    // source event id, or (except for daily-plan lines) the same source type, source id, asset and
    // reason with a positive amount.
    QFuture<bool> insertGrantIfNoEquivalent(const LedgerEntry& entry,
                                            const std::string& alternativeSourceEventId);
    // A crystal spend of the entry's magnitude.
    QFuture<bool> insertSpend(const LedgerEntry& entry);
    // The challenge stake: reason "challenge_stake", source type "challenge"; no balance check.
    QFuture<bool> insertSpendIfNoEquivalent(const LedgerEntry& entry,
                                            const std::string& alternativeSourceEventId);
    // A cosmetic purchase (reason "cosmetic_purchase", source type "cosmetic", source id the
    // cosmetic): written only when the account's crystals cover the price.
    QFuture<SpendAttempt> insertSpendIfAffordable(const LedgerEntry& entry);
    // One crystal at most once per account and local day ("YYYY-MM-DD"); the amount, asset, source
    // type and source event id are fixed.
    QFuture<bool> insertDailyCrystalGrant(const LedgerEntry& entry, const std::string& localDay);

    // ---- Ledger reads: soft-deleted lines count nowhere (but keep their event id taken).
    QFuture<bool> hasSourceEvent(const std::string& sourceEventId);
    // One language and workspace (none: lines stored without one), oldest first.
    QFuture<std::vector<RewardTransactionRow>> transactions(const std::string& l2Code,
                                                            const std::optional<std::string>& workspaceId);
    QFuture<std::map<std::string, std::int64_t>> balances(const std::string& l2Code,
                                                          const std::optional<std::string>& workspaceId);
    // Over every language and workspace of the account.
    QFuture<std::int64_t> accountCrystalBalance(const std::string& accountId);
    QFuture<std::vector<RewardTransactionRow>> accountCrystalTransactions(
        const std::string& accountId);  // newest first
    // Targets compared trimmed and lower-cased.
    QFuture<std::vector<RewardTransactionRow>> pathXpTransactionsForTarget(const std::string& accountId,
                                                                           const std::string& target);
    QFuture<std::map<std::string, std::int64_t>> pathXpByTarget(const std::string& accountId);
    QFuture<std::set<std::string>> ownedCosmeticIds(const std::string& accountId);

    // ---- Economy state and streak shields.
    // The stored state, or the zero state of the scope (nothing is written).
    QFuture<EconomyLanguageStateRow> languageState(const EconomyScope& scope);
    // One shield, auto-equipped while fewer than 2 are; false when the event was recorded before.
    QFuture<bool> grantShieldGift(const EconomyScope& scope, std::int64_t economyVersion, const QDateTime& at,
                                  const std::string& sourceEventId);
    // One shield for 3 crystals of the account's balance (all languages).
    QFuture<SpendAttempt> buyShieldIfAffordable(const EconomyScope& scope, std::int64_t economyVersion,
                                                const QDateTime& at, const std::string& sourceEventId,
                                                const std::string& sourceId);
    // Clamped to 0..2 and to the shields owned.
    QFuture<void> setShieldsEquipped(const EconomyScope& scope, std::int64_t wanted, const QDateTime& at);
    // Does not check ownership; nothing unequips.
    QFuture<void> setEquippedFrame(const EconomyScope& scope, const std::optional<std::string>& frameId,
                                   const QDateTime& at);
    // Spends one equipped shield per distinct day newly protected. False, writing nothing, when the
    // days exceed the planned state's shields, when the stored state is no longer the planned one,
    // or when every day was protected already.
    QFuture<bool> consumeShieldDays(const std::vector<std::string>& localDays,
                                    const EconomyLanguageStateRow& planned, const QDateTime& at);
    QFuture<bool> insertProtectedDay(const EconomyScope& scope, const std::string& localDay,
                                     const QDateTime& at, const std::string& sourceEventId);
    QFuture<std::set<std::string>> protectedIsoDays(const EconomyScope& scope);
    static DbRead<std::set<std::string>> protectedIsoDaysRead(const EconomyScope& scope);
    // Workspace → protected local days, every language of the account together.
    QFuture<std::map<std::string, std::set<std::string>>> protectedIsoDaysByWorkspace(
        const std::string& accountId);
    // Workspace → equipped frame, for states with a frame.
    QFuture<std::map<std::string, std::string>> equippedFramesByWorkspace(const std::string& accountId);

    // The same statements on a connection already inside a transaction.
    static bool insertGrantOn(Connection& c, const LedgerEntry& entry);
    // insertDailyCrystalGrant's statements, inside a transaction already held.
    static bool insertDailyCrystalGrantOn(Connection& c, const LedgerEntry& entry,
                                          const std::string& localDay, const QTimeZone& zone);
    static bool insertGrantIfNoEquivalentOn(Connection& c, const LedgerEntry& entry,
                                            const std::string& alternativeSourceEventId);
    static bool insertSpendOn(Connection& c, const LedgerEntry& entry);
    static bool hasSourceEventOn(Connection& c, const std::string& sourceEventId);
    static std::int64_t accountCrystalBalanceOn(Connection& c, const std::string& accountId);
    static std::optional<EconomyLanguageStateData> languageStateDataOn(Connection& c,
                                                                       const EconomyScope& scope);
    static void upsertLanguageStateOn(Connection& c, const EconomyLanguageStateRow& state, std::int64_t atMs);
    static bool insertProtectedDayOn(Connection& c, const EconomyScope& scope, const std::string& localDay,
                                     std::int64_t atMs, const std::string& sourceEventId);

    // "shield_consume:" + account + ":" + workspace + ":" + language + ":" + day.
    static std::string shieldConsumeEventId(const EconomyScope& scope, const std::string& localDay);

  private:
    // Adds one shield after its ledger line was written.
    static void addShieldOn(Connection& c, const EconomyScope& scope, const QDateTime& at,
                            const QTimeZone& zone);

    AppDatabase& db_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};

}  // namespace tarvello::app
