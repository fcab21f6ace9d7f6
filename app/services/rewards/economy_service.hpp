#pragma once
// What crystals buy: streak shields that cover missed practice days (at most two equipped) and
// cosmetic frames bought once per account and equipped per language. One service per language
// of a workspace; the truth stays in the economy tables and the ledger. Every change raises the
// process-wide economy revision, which the wallet, the language chips and the home reload on.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dao/reward_dao.hpp"
#include "engine/db/db_row_types.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;

// The application-wide economy revision, starting at 0. UI thread.
class EconomyRevision {
  public:
    static Notifier<std::int64_t>& listenable();
    static void bump();
};

struct CosmeticFrame {
    std::string id;
    std::int64_t price = 0;  // crystals
    std::string name;
    bool operator==(const CosmeticFrame&) const = default;
};
// Aurora 10, Ember 15, Obsidian 20, in that order.
const std::vector<CosmeticFrame>& cosmeticFrames();
std::optional<CosmeticFrame> cosmeticFrameById(const std::string& id);

struct ShieldConsumePlan {
    std::vector<std::string> days;  // day keys to protect now, oldest first
    bool operator==(const ShieldConsumePlan&) const = default;
};

// The missed days from the since-day up to yesterday (today is never consumed), one shield each
// while equipped and owned last. Throws IsoDayFormatError for an unreadable since-day.
ShieldConsumePlan planShieldConsumption(const std::set<std::string>& protectedDays, std::int64_t equipped,
                                        const std::optional<std::string>& equippedSinceDay,
                                        const QDateTime& now, std::int64_t owned,
                                        const std::set<std::string>& activeDays, const QTimeZone& zone);

struct EconomyLanguageSnapshot {
    EconomyLanguageStateRow state;
    std::set<std::string> ownedCosmeticIds;
    std::int64_t crystalBalance = 0;  // every language and workspace of the account
};

// `library` and `account` stay the caller's and outlive the calls. Now and the learner's days
// are those of the database's practice clock.
class EconomyService {
  public:
    EconomyService(ErrorLibrary& library, const ActiveAccount& account, std::string languageCode,
                   std::optional<std::string> workspaceId);

    QFuture<EconomyLanguageSnapshot> load();
    // Settles missed days, then the one free shield; raises the revision only when it wrote.
    QFuture<void> reconcile();
    QFuture<SpendAttempt> buyShield();
    QFuture<void> setShieldsEquipped(std::int64_t count);
    QFuture<SpendAttempt> buyCosmetic(const std::string& frameId);
    // A frame the account has not bought changes nothing; none unequips.
    QFuture<void> setEquippedFrame(const std::optional<std::string>& frameId);

  private:
    // True when days were protected.
    QFuture<bool> consumeShields();
    QFuture<bool> grantGiftIfEligible();

    ErrorLibrary* library_;
    const ActiveAccount* owner_;
    std::string account_;
    std::string languageCode_;
    EconomyScope scope_;
    std::int64_t economyVersion_;
};

}  // namespace tarvello::app
