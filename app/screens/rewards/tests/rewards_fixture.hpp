/*
 * Test support that runs real widgets against real storage and turns futures into plain calls. A
 * test builds a RewardsAccount, writes ledger lines through it, hands env() to a view in a
 * RewardsWindow and spins the event loop until the view has caught up. Waiting must spin rather
 * than block, because the work behind the futures may need this thread's events. The account has
 * to outlive the views made from its env, which points into it.
 */
#pragma once

// What the rewards views' tests share: a themed window with the English catalogue over a
// guest account whose learner database is a real SQLite file in a temporary folder, with
// ledger lines written the way the ledger writes them.

#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/rewards/rewards_env.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// Stands in the global namespace, where QString lives, so GoogleTest finds it by argument lookup
// and prints readable text on a failed comparison.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tarvello::app::rewards_testing {

inline bool spinUntil(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms);
}

inline void settleEvents() {
    // processEvents() can leave deleteLater() requests pending at this level, so they are sent
    // explicitly; several rounds, as handling one event can post another.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename T>
T awaitResult(QFuture<T> f) {
    EXPECT_TRUE(spinUntil([&] { return f.isFinished(); })) << "future never finished";
    if constexpr (!std::is_void_v<T>) return f.result();
}

class RewardsWindow final : public QWidget {
  public:
    explicit RewardsWindow(QSize size = {900, 820}, tokens::ThemeMode mode = tokens::ThemeMode::light)
        : scopes_(this, AppLocale::fromTag(u"en"), {.mode = mode}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        resize(size);
        show();
    }

  private:
    AppScopes scopes_;
};

// A guest account with its settings store and learner database.
struct RewardsAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    int serial = 0;

    RewardsAccount() {
        account.setKey(QStringLiteral("acct_rewards"));
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = awaitResult(SettingsStore::load(
            *prefs, account, [this] { return open(); }, log));
    }
    ~RewardsAccount() {
        // The store was given an opener onto the database, so it goes before the shared databases
        // close; `dir`, declared first, is destroyed last and so still exists meanwhile.
        store.reset();
        awaitResult(AppDatabase::closeAllShared());
    }
    QFuture<std::shared_ptr<ErrorLibrary>> open() const {
        return ErrorLibrary::open(account, NotationServices{});
    }

    std::shared_ptr<RewardsEnv> env(bool withStore = true) const {
        auto e = std::make_shared<RewardsEnv>();
        e->account = &account;
        e->openLibrary = [this] { return open(); };
        e->store = withStore ? store.get() : nullptr;
        return e;
    }

    // One ledger line, as the ledger writes a grant or a spend.
    void line(const char* asset, std::int64_t amount, const char* reason, const QDateTime& at,
              const char* language = "fr-FR") {
        std::shared_ptr<ErrorLibrary> lib = awaitResult(open());
        LedgerEntry e{.accountId = account.key().toStdString(),
                      .amount = amount < 0 ? -amount : amount,
                      .assetId = asset,
                      .economyVersion = 1,
                      .l2Code = language,
                      .at = at,
                      .reason = reason,
                      .sourceEventId = "test-" + std::to_string(++serial),
                      .sourceId = "test",
                      .sourceType = "test",
                      .workspaceId = std::string(language) == "fr-FR" ? std::optional<std::string>("fr-fr")
                                                                      : std::optional<std::string>("de-de")};
        // The sign picks the call and the entry carries the size: -5 is a spend of 5, while 0
        // counts as a grant. The rising serial makes event ids such as "test-1" and "test-2"
        // distinct.
        auto& dao = lib->database().lazyDao<RewardDao>();
        EXPECT_TRUE(awaitResult(amount < 0 ? dao.insertSpend(e) : dao.insertGrant(e))) << reason;
        awaitResult(lib->close());
    }
    // Adds to the balance rather than setting it: 1234 and then 6 make 1240.
    void crystals(std::int64_t amount) {
        line(kCrystalAsset, amount, "daily_goal_reached", QDateTime::currentDateTimeUtc().addSecs(-3600));
    }
};

}  // namespace tarvello::app::rewards_testing
