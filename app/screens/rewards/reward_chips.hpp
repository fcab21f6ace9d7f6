#pragma once

// The small reward readouts of the shell: the crystal wallet chip (the account's balance,
// which opens the rewards panel), the language status chip of narrow layouts (the practice
// language, its path XP and the streak, each leading somewhere) and the row of both.

#include "screens/rewards/rewards_env.hpp"
#include "util/core/subscription.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {

class AppLocalizations;
class OwnedErrorLibrary;
class SettingsStore;

// "1 day", "0 days", "2 days"; "—" while loading (none).
QString languageStatusStreakText(const AppLocalizations& texts, std::optional<int> streak);

class CrystalWalletChip final : public QWidget {
    Q_OBJECT
  public:
    CrystalWalletChip(RewardsEnvPtr env, bool rowStyle, QWidget* parent = nullptr);
    ~CrystalWalletChip() override;
    std::int64_t balance() const { return balance_; }
    bool loading() const { return loading_; }
    QString balanceText() const;
    // Reads started and finished (tests wait for the ones in flight).
    int refreshesStarted() const { return started_; }
    int refreshesFinished() const { return refreshes_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void rename();
    void refresh();

    RewardsEnvPtr env_;
    bool rowStyle_;
    std::int64_t balance_ = 0;
    bool loading_ = true;
    int started_ = 0;
    int refreshes_ = 0;
    class TvText* text_;
    Subscription revision_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LanguageStatusChip final : public QWidget {
    Q_OBJECT
  public:
    // `onPairChanged` runs after the learner picked another pair (may be empty).
    LanguageStatusChip(RewardsEnvPtr env, std::function<void()> onPairChanged, QWidget* parent = nullptr);
    ~LanguageStatusChip() override;

    std::int64_t xp() const { return xp_; }
    int streak() const { return streak_; }
    bool xpLoading() const { return xpLoading_; }
    bool streakLoading() const { return streakLoading_; }
    QString xpText() const;
    QString streakText() const;
    int generation() const { return generation_; }
    // Refreshes whose reads have all come back (kept or dropped).
    int refreshesSettled() const { return settled_; }
    // What a return to the foreground does.
    void returnedToForeground();

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void refresh();
    void scheduleLocalMidnightRefresh();
    void rebuild();

    RewardsEnvPtr env_;
    std::function<void()> onPairChanged_;
    std::unique_ptr<OwnedErrorLibrary> owned_;
    std::int64_t xp_ = 0;
    int streak_ = 0;
    bool xpLoading_ = true, streakLoading_ = true;
    int generation_ = 0;
    int settled_ = 0;
    Subscription midnight_, economySub_, librarySub_;
    std::vector<Subscription> languageSubs_;
    QWidget* content_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The language status chip taking the free width, 8 apart from the wallet chip in its row
// style; both as tall as the taller.
class MobileLanguageStatusRow final : public QWidget {
    Q_OBJECT
  public:
    MobileLanguageStatusRow(RewardsEnvPtr env, std::function<void()> onPairChanged,
                            QWidget* parent = nullptr);
    LanguageStatusChip* statusChip() const { return status_; }
    CrystalWalletChip* walletChip() const { return wallet_; }

  private:
    LanguageStatusChip* status_;
    CrystalWalletChip* wallet_;
};

}  // namespace tarvello::app
