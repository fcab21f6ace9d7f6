#pragma once
// The active challenge on the home screen (the mascot, the goal, the days left, a bar and what a
// win pays) and the two dialogs around a challenge: the offer and the settlement.

#include <QDateTime>
#include <QFuture>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "services/rewards/challenges.hpp"
#include "widgets/mascot/mascot_figure.hpp"

namespace tarvello::app {

class HomePill;
class TvText;

// `cheer` once the goal is met; with more than one day left `proud` from two thirds on and
// `determined` below; with one day or none left `worried`.
MascotMood challengeMood(double fraction, std::int64_t daysLeft);
// progress / target within 0..1; 0 for a target that is not above 0.
double challengeFraction(const Challenge& challenge);

class ChallengeCard final : public QWidget {
  public:
    struct Config {
        Challenge challenge;
        QDateTime now;
        const MascotCharacter* character = &MascotCharacter::defaultCharacter();
    };
    explicit ChallengeCard(Config config, QWidget* parent = nullptr);
    // Only an active challenge is shown; any other leaves the card empty.
    bool shown() const { return shown_; }
    MascotMood mood() const;
    std::int64_t daysLeft() const { return config_.challenge.daysRemaining(config_.now); }
    double fraction() const { return challengeFraction(config_.challenge); }
    HomePill* pill() const { return pill_; }
    TvText* goal() const { return goal_; }
    TvText* payout() const { return payout_; }
    TvText* progressText() const { return progress_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void syncTexts();
    Config config_;
    bool shown_ = false;
    HomePill* pill_ = nullptr;
    TvText* title_ = nullptr;
    TvText* goal_ = nullptr;
    TvText* progress_ = nullptr;
    TvText* payout_ = nullptr;
};

// The settlement dialog's content: won (a count-up of the crystals over confetti) or lost.
class ChallengeSettlementView final : public QWidget {
  public:
    ChallengeSettlementView(const ChallengeSettlement& settlement, bool reducedMotion,
                            std::function<void()> onClose,
                            const MascotCharacter* character = &MascotCharacter::defaultCharacter(),
                            QWidget* parent = nullptr);
    bool won() const { return won_; }
    std::int64_t payout() const { return payout_; }
    // "+N" with N the payout times the animation's value, or empty in the lost form.
    QString paidText() const;
    double progress() const { return t_; }
    bool hasConfetti() const { return confetti_ != nullptr; }
    QVariantAnimation& animation() { return animation_; }

  private:
    bool won_;
    std::int64_t payout_;
    double t_ = 0;
    QVariantAnimation animation_;
    class DebriefConfetti* confetti_ = nullptr;
    QWidget* paid_ = nullptr;
};

// The offer dialog's content: the mascot asking, the goal, the bonus line and the two buttons.
// The stake starts at 0 and the dialog offers no control that changes it.
class ChallengeOfferView final : public QWidget {
  public:
    ChallengeOfferView(const ChallengeOffer& offer, std::function<void(std::optional<std::int64_t>)> onDone,
                       const MascotCharacter* character = &MascotCharacter::defaultCharacter(),
                       QWidget* parent = nullptr);
    std::int64_t stake() const { return stake_; }

  private:
    std::int64_t stake_ = 0;
};

// The stake when the learner takes the bet; none when they decline or dismiss the dialog.
QFuture<std::optional<std::int64_t>> showChallengeOffer(QWidget* context, const ChallengeOffer& offer);
// Shows the dialog only for a won or lost challenge; completes when it is closed (at once for
// any other state).
QFuture<void> showChallengeSettlement(QWidget* context, const ChallengeSettlement& settlement);

}  // namespace tarvello::app
