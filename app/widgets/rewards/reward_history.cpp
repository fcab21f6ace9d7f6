#include "widgets/rewards/reward_history.hpp"

#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/rewards/xp_milestones.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace tarvello::app {

namespace {

struct RewardReasonEntry {
    const char* reason;
    QString (AppLocalizations::*label)() const;
    TvIcon icon;
};

// Every reason the ledger writes; anything else is "other" with the stars.
const std::array<RewardReasonEntry, 14>& rewardReasonTable() {
    static const std::array<RewardReasonEntry, 14> table{{
        {"session_completed", &AppLocalizations::rewardHistoryPractice, TvIcon::graphicEq},
        {"first_session_today", &AppLocalizations::rewardHistoryFirstSession, TvIcon::graphicEq},
        {"daily_goal_reached", &AppLocalizations::rewardHistoryDailyGoal, TvIcon::today},
        {"daily_goal_completed", &AppLocalizations::rewardHistoryDailyGoal, TvIcon::today},
        {"daily_plan_completed", &AppLocalizations::rewardHistoryDailyPlan, TvIcon::today},
        {"path_stage_completed", &AppLocalizations::rewardHistoryStage, TvIcon::route},
        {"path_lesson_completed", &AppLocalizations::rewardHistoryLesson, TvIcon::route},
        {"challenge_won", &AppLocalizations::rewardHistoryChallenge, TvIcon::flag},
        {"challenge_completed", &AppLocalizations::rewardHistoryChallenge, TvIcon::flag},
        {"challenge_stake", &AppLocalizations::rewardHistoryPurchase, TvIcon::flag},
        {"streak_shield_gift", &AppLocalizations::rewardHistoryShield, TvIcon::shieldOutlined},
        {"streak_shield_purchase", &AppLocalizations::rewardHistoryShield, TvIcon::shieldOutlined},
        {"cosmetic_purchase", &AppLocalizations::rewardHistoryCosmetic, TvIcon::autoAwesome},
        {"purchase", &AppLocalizations::rewardHistoryPurchase, TvIcon::stars},
    }};
    return table;
}

const RewardReasonEntry* rewardReasonEntry(const std::string& reason) {
    for (const RewardReasonEntry& entry : rewardReasonTable())
        if (reason == entry.reason) return &entry;
    return nullptr;
}

}  // namespace

QString rewardHistoryReasonLabel(const AppLocalizations& texts, const std::string& reason) {
    const RewardReasonEntry* entry = rewardReasonEntry(reason);
    return entry ? (texts.*(entry->label))() : texts.rewardHistoryOther();
}

TvIcon rewardHistoryIcon(const std::string& reason) {
    const RewardReasonEntry* entry = rewardReasonEntry(reason);
    return entry ? entry->icon : TvIcon::stars;
}

QString rewardHistoryAmountText(const AppLocalizations& texts, const RewardTransactionRow& line) {
    const std::int64_t n = line.amount < 0 ? -line.amount : line.amount;
    QString body;
    if (line.assetId == "path_xp")
        body = QStringLiteral("%1 XP").arg(n);
    else if (line.assetId == "crystal")
        body = texts.challengeStakeCrystals(n);
    else
        body = QStringLiteral("%1 %2").arg(n).arg(QString::fromStdString(line.assetId));
    return (line.amount >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + body;
}

QString rewardHistoryDate(const QString& localeName, const QDateTime& createdAt) {
    return l10n::localMonthDay(localeName, createdAt);
}

RewardHistoryRow::RewardHistoryRow(const RewardTransactionRow& line, bool compact, QWidget* parent)
    : QWidget(parent), line_(line) {
    setObjectName(QStringLiteral("reward-history-row"));
    const QWidget* scope = parent ? parent : this;
    const AppLocalizations& texts = AppLocalizations::of(scope);
    const tokens::TvTheme& theme = tokens::tvThemeOf(scope);
    label_ = rewardHistoryReasonLabel(texts, line_.reason);
    date_ = rewardHistoryDate(texts.localeName(), line_.createdAt);
    amount_ = rewardHistoryAmountText(texts, line_);
    auto* row = new QHBoxLayout(this);
    const int v = compact ? 8 : 12;
    // The icon's 34-wide box is painted; the layout keeps its place.
    row->setContentsMargins(34 + 12, v, 0, v);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    for (TvText* t :
         {new TvText({.text = label_, .style = theme.text.bodyMedium.withWeight(700), .elide = true}),
          new TvText(
              {.text = date_, .style = theme.text.bodySmall, .color = onSurfaceVariant(), .elide = true})}) {
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(t);
    }
    row->addLayout(column, 1);
    auto* amount = new TvText({.text = amount_,
                               .style = theme.text.bodyMedium.withWeight(700),
                               .color = positive() ? fixedColor(kRewardGreen) : onSurface(),
                               .alignment = Qt::AlignRight | Qt::AlignVCenter});
    amount->setObjectName(QStringLiteral("reward-history-amount"));
    amount->setAccessibleName(amount_);
    row->addWidget(amount);
    setAccessibleName(label_ + QStringLiteral(" · ") + date_ + QStringLiteral(" · ") + amount_);
}

QRgb RewardHistoryRow::accent() const {
    return positive() ? kRewardGreen : kRewardAmber;
}

void RewardHistoryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, height() / 2.0 - 17, 34, 34);
    QColor fill = QColor::fromRgba(accent());
    fill.setAlphaF(0.12f);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, fill);
    paintIcon(p, icon(), box.adjusted(8, 8, -8, -8), QColor::fromRgba(accent()));
}

XpProgressBar::XpProgressBar(double fraction, const QString& accessibleName, int height, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)) {
    setObjectName(QStringLiteral("xp-progress-bar"));
    setAccessibleName(accessibleName);
    setFixedHeight(height);
    setMinimumWidth(24);
}

void XpProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tokens::tvThemeOf(this).scheme.outlineVariant));
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (fraction_ <= 0) return;
    p.setBrush(QColor::fromRgba(kRewardMint));
    p.drawRoundedRect(QRectF(0, 0, std::max<double>(height(), width() * fraction_), height()), r, r);
}

LanguageXpProgress::LanguageXpProgress(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    const QWidget* scope = parent ? parent : this;
    const tokens::TvTheme& theme = tokens::tvThemeOf(scope);
    if (config_.onTap) {
        setObjectName(QStringLiteral("language-xp-") + config_.workspaceId);
        setCursor(Qt::PointingHandCursor);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* total = new TvText({.text = text(), .style = theme.text.labelLarge.withWeight(700), .elide = true});
    // The texts of the catalogue are read once the view stands in its window (cards are often
    // built before they are placed).
    // The caption wraps: a longer language's milestone line keeps its number in a narrow card.
    caption_ = new TvText({.style = theme.text.labelSmall, .color = onSurfaceVariant(), .wrap = true});
    total->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar_ = new XpProgressBar(fraction(), QString());
    column->addWidget(total);
    column->addWidget(bar_);
    column->addWidget(caption_);
    if (parent) retranslate();
}

void LanguageXpProgress::retranslate() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    bar_->setAccessibleName(texts.homePathXp());
    caption_->setText(caption());
    setAccessibleName(text() + QStringLiteral(" · ") + caption());
}

bool LanguageXpProgress::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::LanguageChange) retranslate();
    return QWidget::event(event);
}

QString LanguageXpProgress::text() const {
    return QStringLiteral("%1 XP").arg(xpMilestoneProgress(config_.xp).totalXp);
}

QString LanguageXpProgress::caption() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const XpMilestoneProgress progress = xpMilestoneProgress(config_.xp);
    return progress.next ? texts.homeXpNextMilestone(*progress.next) : texts.homeXpMilestoneMax();
}

double LanguageXpProgress::fraction() const {
    return xpMilestoneProgress(config_.xp).fraction;
}

void LanguageXpProgress::mouseReleaseEvent(QMouseEvent* event) {
    if (config_.onTap && rect().contains(event->position().toPoint()))
        config_.onTap();
    else
        QWidget::mouseReleaseEvent(event);
}

}  // namespace tarvello::app
