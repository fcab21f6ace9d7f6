#include "screens/home_cards/challenge_card.hpp"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "screens/practice_session/debrief_graphics.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr QRgb kWarnInk = 0xFF8A5D00;
constexpr QRgb kWarnFill = 0xFFFFF1C9;
constexpr int kSettleMs = 1100;

QRgb blend(QRgb over, double alpha, QRgb under) {
    const auto mix = [alpha](int a, int b) {
        return static_cast<int>(std::lround(a * alpha + b * (1 - alpha)));
    };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

class ChallengeBar final : public QWidget {
  public:
    ChallengeBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
        setObjectName(QStringLiteral("challenge-card-bar"));
        setFixedHeight(10);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tokens::schemeOf(this).surfaceContainerHighest));
        p.drawRoundedRect(rect(), 5, 5);
        if (fraction_ <= 0) return;
        p.setBrush(QColor::fromRgba(kDeepGreen));
        p.drawRoundedRect(QRectF(0, 0, std::max(10.0, width() * fraction_), height()), 5, 5);
    }

  private:
    double fraction_;
};

// The "+N" beside the mascot in the won form.
class PaidCount final : public QWidget {
  public:
    explicit PaidCount(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("challenge-settled-paid"));
        setFixedSize(96, 64);
    }
    void setText(const QString& text) {
        text_ = text;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, TvIcon::diamond, QRectF(0, 4, 24, 24), QColor::fromRgba(kCrystalTeal));
        QFont f = tokens::tvTheme().text.headlineSmall.withWeight(900).font();
        f.setPixelSize(26);
        p.setFont(f);
        p.setPen(QColor::fromRgba(kCrystalTeal));
        p.drawText(QRect(0, 30, width(), 32), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

  private:
    QString text_;
};

}  // namespace

double challengeFraction(const Challenge& c) {
    if (c.target <= 0) return 0;
    return std::clamp(static_cast<double>(c.progress) / static_cast<double>(c.target), 0.0, 1.0);
}

MascotMood challengeMood(double fraction, std::int64_t daysLeft) {
    if (fraction >= 1) return MascotMood::cheer;
    if (daysLeft > 1) return fraction >= 0.66 ? MascotMood::proud : MascotMood::determined;
    return MascotMood::worried;
}

ChallengeCard::ChallengeCard(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("challenge-card"));
    shown_ = config_.challenge.state == ChallengeState::active;
    if (!config_.now.isValid()) config_.now = QDateTime::currentDateTimeUtc();
    if (!shown_) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    const auto& text = tokens::tvTheme().text;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto* mascot = new Mascot({.mood = mood(), .character = config_.character, .size = 72}, this);
    mascot->setObjectName(QStringLiteral("challenge-card-mascot"));
    row->addWidget(mascot, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    title_ = new TvText({.style = text.labelLarge.withWeight(700), .color = onSurfaceVariant()}, this);
    top->addWidget(title_);
    top->addStretch(1);
    pill_ = new HomePill({}, this);
    pill_->setObjectName(QStringLiteral("challenge-card-days-left"));
    top->addWidget(pill_);
    column->addLayout(top);
    goal_ = new TvText({.style = text.titleSmall.withWeight(800), .wrap = true}, this);
    goal_->setObjectName(QStringLiteral("challenge-card-goal"));
    column->addWidget(goal_);
    column->addWidget(new ChallengeBar(fraction(), this));
    auto* under = new QWidget(this);
    auto* flow = new FlowLayout(under, 12, 4, false);
    flow->setContentsMargins(0, 0, 0, 0);
    progress_ = new TvText({.style = text.labelLarge.withWeight(800)}, under);
    progress_->setObjectName(QStringLiteral("challenge-card-progress"));
    flow->addWidget(progress_);
    auto* payoutRow = new QWidget(under);
    auto* payoutLayout = new QHBoxLayout(payoutRow);
    payoutLayout->setContentsMargins(0, 0, 0, 0);
    payoutLayout->setSpacing(4);
    payoutLayout->addWidget(new HomeIcon(TvIcon::diamond, fixedColor(kCrystalTeal), 16, payoutRow));
    payout_ = new TvText({.style = text.bodyMedium, .color = onSurfaceVariant()}, payoutRow);
    payout_->setObjectName(QStringLiteral("challenge-card-payout"));
    payoutLayout->addWidget(payout_);
    flow->addWidget(payoutRow);
    column->addWidget(under);
    row->addLayout(column, 1);
    syncTexts();
}

MascotMood ChallengeCard::mood() const {
    return challengeMood(fraction(), daysLeft());
}

void ChallengeCard::syncTexts() {
    if (!shown_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const Challenge& c = config_.challenge;
    title_->setText(texts.challengeActiveTitle());
    const std::int64_t days = daysLeft();
    pill_->setConfig({.text = texts.challengeActiveDaysLeft(static_cast<int>(days)),
                      .textColor = days > 1 ? 0 : kWarnInk,
                      .fillColor = days > 1 ? 0 : kWarnFill});
    goal_->setText(challengeGoalLabel(texts, c.kind, c.target));
    progress_->setText(
        texts.challengeActiveProgress(static_cast<int>(c.progress), static_cast<int>(c.target)));
    const int payout = static_cast<int>(c.potentialPayout());
    payout_->setText(c.stake > 0 ? texts.challengePayoutHint(payout) : texts.challengeBonusHint(payout));
}

void ChallengeCard::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgb(blend(kBrandGreen, 0.14, s.surface)));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void ChallengeCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) syncTexts();
    QWidget::changeEvent(event);
}

// ---- settlement

ChallengeSettlementView::ChallengeSettlementView(const ChallengeSettlement& settlement, bool reducedMotion,
                                                 std::function<void()> onClose,
                                                 const MascotCharacter* character, QWidget* parent)
    : QWidget(parent), won_(settlement.challenge.state == ChallengeState::won) {
    payout_ = settlement.challenge.payout > 0 ? settlement.challenge.payout : settlement.creditedCrystals;
    setObjectName(won_ ? QStringLiteral("challenge-settled-won") : QStringLiteral("challenge-settled-lost"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const auto& text = tokens::tvTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QWidget(this);
    top->setFixedHeight(168);
    if (won_ && !reducedMotion) {
        confetti_ = new DebriefConfetti(static_cast<int>(settlement.challenge.id), 32, top);
        confetti_->setProgress(0);
    }
    auto* mascot = new Mascot(
        {.mood = won_ ? MascotMood::cheer : MascotMood::gentle, .character = character, .size = 132}, top);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addStretch(1);
    topRow->addWidget(mascot, 0, Qt::AlignVCenter);
    if (won_) {
        paid_ = new PaidCount(top);
        topRow->addWidget(paid_, 0, Qt::AlignVCenter);
    }
    topRow->addStretch(1);
    column->addWidget(top);
    auto* title = new TvText({.text = won_ ? texts.challengeWonTitle() : texts.challengeLostTitle(),
                              .style = text.headlineSmall.withWeight(800),
                              .wrap = true,
                              .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                             this);
    title->setObjectName(QStringLiteral("challenge-settled-title"));
    column->addWidget(title);
    auto* body = new TvText(
        {.text = won_ ? texts.challengeWonBody(static_cast<int>(payout_)) : texts.challengeLostBody(),
         .style = text.bodyMedium,
         .color = onSurfaceVariant(),
         .wrap = true,
         .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
        this);
    body->setObjectName(QStringLiteral("challenge-settled-body"));
    column->addWidget(body);
    column->addSpacing(8);
    column->addWidget(new TvDialogActions(
        {new TvDialogButton({.label = won_ ? texts.challengeWonAction() : texts.challengeLostAction(),
                             .onPressed = std::move(onClose),
                             .kind = TvDialogButtonKind::primary,
                             .expand = true,
                             .key = QStringLiteral("challenge-settled-close")})},
        this));
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    animation_.setDuration(reducedMotion ? 0 : kSettleMs);
    const auto apply = [this](double t) {
        t_ = t;
        if (confetti_) confetti_->setProgress(t);
        if (paid_) static_cast<PaidCount*>(paid_)->setText(paidText());
    };
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                     [apply](const QVariant& v) { apply(v.toDouble()); });
    if (reducedMotion) {
        apply(1.0);
    } else {
        apply(0.0);
        animation_.start();
    }
    if (confetti_) {
        confetti_->setGeometry(0, 0, 420, 168);
        confetti_->lower();
    }
}

QString ChallengeSettlementView::paidText() const {
    if (!won_) return {};
    return QStringLiteral("+%1").arg(std::lround(static_cast<double>(payout_) * t_));
}

// ---- offer

ChallengeOfferView::ChallengeOfferView(const ChallengeOffer& offer,
                                       std::function<void(std::optional<std::int64_t>)> onDone,
                                       const MascotCharacter* character, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("challenge-offer"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* says = new MascotSays({.mood = MascotMood::curious,
                                 .message = texts.challengeOfferTitle(),
                                 .size = 72,
                                 .detail = challengeGoalLabel(texts, offer.kind, offer.target),
                                 .character = character},
                                this);
    says->setObjectName(QStringLiteral("challenge-offer-mascot"));
    column->addWidget(says);
    auto* bonus = new TvText({.text = texts.challengeCompletionBonus(),
                              .style = tokens::tvTheme().text.bodyMedium,
                              .color = onSurfaceVariant(),
                              .wrap = true},
                             this);
    bonus->setObjectName(QStringLiteral("challenge-offer-bonus"));
    column->addWidget(bonus);
    auto done = std::make_shared<std::function<void(std::optional<std::int64_t>)>>(std::move(onDone));
    column->addWidget(new TvDialogActions({new TvDialogButton({.label = texts.challengeDecline(),
                                                               .onPressed = [done] { (*done)(std::nullopt); },
                                                               .kind = TvDialogButtonKind::text,
                                                               .key = QStringLiteral("challenge-decline")}),
                                           new TvDialogButton({.label = texts.challengeAccept(),
                                                               .onPressed = [this, done] { (*done)(stake_); },
                                                               .kind = TvDialogButtonKind::primary,
                                                               .key = QStringLiteral("challenge-accept")})},
                                          this));
}

QFuture<std::optional<std::int64_t>> showChallengeOffer(QWidget* context, const ChallengeOffer& offer) {
    auto promise = std::make_shared<QPromise<std::optional<std::int64_t>>>();
    promise->start();
    if (!context || !context->window()) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    auto* card = new TvDialog({.width = 440});
    auto* host = new TvDialogHost(context->window(), card, true);
    host->setObjectName(QStringLiteral("challenge-offer-dialog"));
    QPointer<TvDialogHost> dialog(host);
    const auto close = [dialog, promise](std::optional<std::int64_t> result) {
        if (promise->future().isFinished()) return;
        promise->addResult(result);
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    QObject::connect(host, &QDialog::finished, host, [close] { close(std::nullopt); });
    card->setChild(new ChallengeOfferView(offer, close, &MascotCharacter::defaultCharacter(), card));
    host->open();
    return promise->future();
}

QFuture<void> showChallengeSettlement(QWidget* context, const ChallengeSettlement& settlement) {
    const ChallengeState state = settlement.challenge.state;
    if (!context || !context->window() || (state != ChallengeState::won && state != ChallengeState::lost))
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const Notifier<bool>* reduced = ReducedMotionScope::of(context);
    auto* card = new TvDialog({.width = 420});
    auto* host = new TvDialogHost(context->window(), card, true);
    host->setObjectName(QStringLiteral("challenge-settlement-dialog"));
    QPointer<TvDialogHost> dialog(host);
    const auto close = [dialog, promise] {
        if (promise->future().isFinished()) return;
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    QObject::connect(host, &QDialog::finished, host, close);
    card->setChild(new ChallengeSettlementView(settlement, reduced && reduced->value(), close,
                                               &MascotCharacter::defaultCharacter(), card));
    host->open();
    return promise->future();
}

}  // namespace tarvello::app
