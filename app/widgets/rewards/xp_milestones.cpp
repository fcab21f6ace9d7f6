#include "widgets/rewards/xp_milestones.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

XpMilestoneProgress xpMilestoneProgress(std::int64_t total) {
    XpMilestoneProgress out;
    out.totalXp = std::max<std::int64_t>(0, total);
    std::int64_t previous = 0;
    for (std::int64_t rung : kXpMilestones) {
        if (rung <= out.totalXp) {
            out.reached.push_back(rung);
            previous = rung;
        } else if (!out.next) {
            out.next = rung;
        }
    }
    if (!out.next) {
        out.fraction = 1.0;
        return out;
    }
    const std::int64_t span = *out.next - previous;
    out.fraction = span > 0 ? std::clamp(double(out.totalXp - previous) / double(span), 0.0, 1.0) : 1.0;
    return out;
}

QString xpMilestoneShortLabel(std::int64_t value) {
    if (value < 1000) return QString::number(value);
    if (value % 1000 == 0) return QString::number(value / 1000) + QLatin1Char('k');
    return QString::number(double(value) / 1000.0, 'f', 1) + QLatin1Char('k');
}

double xpLadderFillRungs(const XpMilestoneProgress& progress) {
    const auto reached = double(progress.reached.size());
    const double rungs =
        reached >= 1 ? (reached - 1) + (progress.next ? progress.fraction : 0.0) : progress.fraction * 0.5;
    return std::max(0.0, rungs);
}

namespace {

constexpr double kLadderTrackTop = 18;

class XpMilestoneRung final : public QWidget {
  public:
    XpMilestoneRung(std::int64_t value, bool reached, bool next, QWidget* parent)
        : QWidget(parent), value_(value), reached_(reached), next_(next) {
        setObjectName(QStringLiteral("xp-milestone-%1").arg(value));
        setAccessibleName(xpMilestoneShortLabel(value));
        setFixedHeight(58);
        setMinimumWidth(20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::tvThemeOf(this).scheme;
        const double d = next_ ? 26 : 20;
        const QRectF circle(width() / 2.0 - d / 2, kLadderTrackTop + 2 - d / 2, d, d);
        if (reached_) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kRewardGreen));
            p.drawEllipse(circle);
            paintIcon(p, TvIcon::check, circle.adjusted(4, 4, -4, -4), Qt::white);
        } else {
            p.setBrush(QColor::fromRgba(scheme.surface));
            p.setPen(QPen(QColor::fromRgba(next_ ? kRewardGreen : scheme.outlineVariant), next_ ? 3 : 1.5));
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        QFont f(tokens::kFamilyMono);
        f.setPixelSize(10);
        f.setWeight(reached_ || next_ ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        p.setPen(QColor::fromRgba(reached_ || next_ ? scheme.onSurface : scheme.onSurfaceVariant));
        p.drawText(QRectF(0, 40, width(), 16), Qt::AlignCenter, xpMilestoneShortLabel(value_));
    }

  private:
    std::int64_t value_;
    bool reached_, next_;
};
}  // namespace

XpMilestoneLadder::XpMilestoneLadder(const XpMilestoneProgress& progress, QWidget* parent)
    : QWidget(parent), progress_(progress) {
    setObjectName(QStringLiteral("xp-milestone-ladder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    strip_ = new QWidget(this);
    strip_->setFixedHeight(58);
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (std::size_t i = 0; i < kXpMilestones.size(); ++i) {
        const std::int64_t value = kXpMilestones[i];
        row->addWidget(
            new XpMilestoneRung(value, i < progress_.reached.size(), progress_.next == value, strip_), 1);
    }
    column->addWidget(strip_);
    if (progress_.next) {
        const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
        auto* toGo =
            new TvText({.text = texts.xpToGo(*progress_.next - progress_.totalXp),
                        .style = tokens::tvThemeOf(parent ? parent : this).text.labelMedium.withWeight(600),
                        .color = fixedColor(kRewardGreen)},
                       this);
        toGo->setObjectName(QStringLiteral("xp-milestone-to-go"));
        toGo->setAccessibleName(toGo->config().text);
        column->addWidget(toGo);
    }
}

double XpMilestoneLadder::filledWidth() const {
    return strip_->width() / double(kXpMilestones.size()) * xpLadderFillRungs(progress_);
}

void XpMilestoneLadder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    const double rung = strip_->width() / double(kXpMilestones.size());
    const QRectF track(strip_->x() + rung / 2, strip_->y() + kLadderTrackTop,
                       rung * (kXpMilestones.size() - 1), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(scheme.outlineVariant));
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(QColor::fromRgba(kRewardGreen));
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(std::min(filledWidth(), track.width()), 4)), 2, 2);
}

}  // namespace tarvello::app
