#include "screens/home_cards/growth_panel.hpp"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.hpp"
#include "screens/home_cards/clarity_painters.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/rewards/xp_milestones.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr int kDialMs = 850;

std::vector<std::optional<int>> weeklyMeans(const ClarityEstimate& e) {
    std::vector<std::optional<int>> out;
    for (const ClarityWeek& w : e.weeks) out.push_back(w.clarity);
    return out;
}

QString signedNumber(int value) {
    return value >= 0 ? QStringLiteral("+%1").arg(value)
                      : QString::number(value).replace(u'-', QChar(0x2212));
}

}  // namespace

GrowthInk GrowthInk::of(const QWidget* widget) {
    const auto& s = tokens::schemeOf(widget);
    if (s.isDark())
        return {
            s.surfaceContainer,        s.outlineVariant, 0xFF16D488,       s.onSurface, s.onSurfaceVariant,
            s.surfaceContainerHighest, s.outlineVariant, s.outlineVariant, 0xFF16D488,  0xFFFFD166};
    return {s.surface,        s.outlineVariant,   0xFF315C48,
            s.onSurface,      s.onSurfaceVariant, s.surfaceContainerLow,
            s.outlineVariant, 0xFFEBE8DF,         0xFF0E8A5A,
            0xFFA06400};
}

// ---- dial

ClarityDial::ClarityDial(const ClarityEstimate& estimate, QWidget* parent)
    : QWidget(parent), estimate_(estimate) {
    setObjectName(QStringLiteral("learning-growth-clarity-dial"));
    setFixedSize(76, 76);
    const std::optional<int> q = shownValue();
    entry_.setStartValue(0.0);
    entry_.setEndValue(q ? *q / 100.0 : 0.0);
    entry_.setDuration(kDialMs);
    entry_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&entry_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fraction_ = v.toDouble();
        update();
    });
    entry_.start();
}

std::optional<int> ClarityDial::shownValue() const {
    return estimate_.current ? estimate_.current : estimate_.latest;
}

QString ClarityDial::centreText() const {
    const auto q = shownValue();
    return q ? QString::number(*q) : QStringLiteral("\u2014");
}

void ClarityDial::finishEntry() {
    entry_.stop();
    const auto q = shownValue();
    fraction_ = q ? *q / 100.0 : 0.0;
    update();
}

void ClarityDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const GrowthInk ink = GrowthInk::of(this);
    ClarityDialPainter{fraction_, ink.track}.paint(p, size());
    QFont font = tokens::tvTheme().text.headlineSmall.withWeight(900).font();
    font.setPixelSize(24);
    p.setFont(font);
    p.setPen(QColor::fromRgba(ink.text));
    p.drawText(rect(), Qt::AlignCenter, centreText());
}

// ---- sparkline

ClaritySparkline::ClaritySparkline(std::vector<std::optional<int>> weeks, QWidget* parent)
    : QWidget(parent), weeks_(std::move(weeks)) {
    setObjectName(QStringLiteral("learning-growth-clarity-sparkline"));
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool ClaritySparkline::hasEnoughEvidence(const std::vector<std::optional<int>>& weeks) {
    return std::count_if(weeks.begin(), weeks.end(), [](const auto& w) { return w.has_value(); }) > 1;
}

void ClaritySparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Inset so the end dot and the round caps stay inside.
    p.translate(3, 3);
    ClaritySparklinePainter{weeks_, GrowthInk::of(this).positive}.paint(p, QSizeF(width() - 6, height() - 6));
}

// ---- delta chip

DeltaChip::DeltaChip(int delta, QWidget* parent) : QWidget(parent), delta_(delta) {
    setObjectName(QStringLiteral("learning-growth-delta"));
}

QString DeltaChip::text() const {
    return signedNumber(delta_);
}

QRgb DeltaChip::color() const {
    const GrowthInk ink = GrowthInk::of(this);
    return delta_ < 0 ? ink.attention : ink.positive;
}

static QFont chipFont() {
    QFont f = tokens::tvTheme().text.labelLarge.withWeight(800).font();
    f.setPixelSize(14);
    return f;
}

QSize DeltaChip::sizeHint() const {
    return {16 + 4 + QFontMetrics(chipFont()).horizontalAdvance(text()) + 2, 20};
}

void DeltaChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(color());
    // A trend arrow: up and to the right, or down and to the right.
    QPen pen(c, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const double mid = height() / 2.0;
    QPolygonF line;
    QPolygonF head;
    if (falling()) {
        line << QPointF(2, mid - 5) << QPointF(7, mid) << QPointF(10, mid - 2) << QPointF(15, mid + 4);
        head << QPointF(10.5, mid + 4.5) << QPointF(15, mid + 4) << QPointF(15, mid - 0.5);
    } else {
        line << QPointF(2, mid + 5) << QPointF(7, mid) << QPointF(10, mid + 2) << QPointF(15, mid - 4);
        head << QPointF(10.5, mid - 4.5) << QPointF(15, mid - 4) << QPointF(15, mid + 0.5);
    }
    p.drawPolyline(line);
    p.drawPolyline(head);
    p.setFont(chipFont());
    p.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- reward metric

namespace {

class MetricBar final : public QWidget {
  public:
    MetricBar(double progress, QRgb color, QWidget* parent)
        : QWidget(parent), progress_(progress), color_(color) {
        setObjectName(QStringLiteral("learning-growth-xp-bar"));
        setFixedHeight(6);
    }
    double progress() const { return progress_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(GrowthInk::of(this).track));
        p.drawRoundedRect(rect(), 3, 3);
        const double f = std::clamp(progress_, 0.0, 1.0);
        if (f <= 0) return;
        p.setBrush(QColor::fromRgba(color_));
        p.drawRoundedRect(QRectF(0, 0, std::max(6.0, width() * f), height()), 3, 3);
    }

  private:
    double progress_;
    QRgb color_;
};

class MetricValue final : public QWidget {
  public:
    MetricValue(TvIcon icon, QRgb color, QString value, QWidget* parent)
        : QWidget(parent), icon_(icon), color_(color), value_(std::move(value)) {
        setObjectName(QStringLiteral("learning-growth-metric-value"));
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {120, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, icon_, QRectF(0, (height() - 21) / 2.0, 21, 21), QColor::fromRgba(color_));
        const QColor muted = QColor::fromRgba(GrowthInk::of(this).muted);
        // A chevron at the right edge.
        p.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double cx = width() - 8, cy = height() / 2.0;
        p.drawPolyline(QPolygonF{QPointF(cx - 3, cy - 5), QPointF(cx + 2, cy), QPointF(cx - 3, cy + 5)});
        QFont f = tokens::tvTheme().text.displaySmall.withWeight(900).font();
        int px = 32;
        f.setPixelSize(px);
        const int room = std::max(10, width() - 21 - 8 - 16);
        // Scaled down to fit.
        while (px > 12 && QFontMetrics(f).horizontalAdvance(value_) > room) f.setPixelSize(--px);
        p.setFont(f);
        p.setPen(QColor::fromRgba(GrowthInk::of(this).text));
        p.drawText(QRect(29, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, value_);
    }

  private:
    TvIcon icon_;
    QRgb color_;
    QString value_;
};

}  // namespace

RewardMetric::RewardMetric(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(config_.tooltip);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    const auto& text = tokens::tvTheme().text;
    auto* label = new TvText({.text = config_.label,
                              .style = text.labelLarge.withWeight(700),
                              .color = onSurfaceVariant(),
                              .elide = true},
                             this);
    column->addWidget(label);
    column->addWidget(new MetricValue(config_.icon, config_.color, QString::number(config_.value), this));
    auto* detail = new TvText(
        {.text = config_.detail, .style = text.bodySmall, .color = onSurfaceVariant(), .wrap = true}, this);
    detail->setObjectName(config_.tooltipKey + QStringLiteral("-detail"));
    column->addWidget(detail);
    if (config_.progress) {
        column->addSpacing(4);
        bar_ = new MetricBar(*config_.progress, config_.color, this);
        column->addWidget(bar_);
    }
}

void RewardMetric::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GrowthInk ink = GrowthInk::of(this);
    p.setPen(QPen(QColor::fromRgba(ink.metricBorder), 1));
    p.setBrush(QColor::fromRgba(ink.metricFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void RewardMetric::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && config_.onTap)
        config_.onTap();
}

// ---- panel

LearningGrowthPanel::LearningGrowthPanel(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("learning-growth-panel"));
    const QDateTime now = config_.now.isValid() ? config_.now : QDateTime::currentDateTime();
    estimate_ =
        config_.capturesByDay.empty() && !config_.takeSlots.empty()
            ? deriveClarityEstimate(config_.averageScore, config_.takeSlots, now)
            : deriveClarityEstimate(config_.averageScore, config_.capturesByDay, config_.recentCaptures, now);
    summary_ = derivePathRewards(config_.path);
    if (config_.ledgerBalances) {
        const auto value = [&](const char* key) {
            const auto it = config_.ledgerBalances->find(key);
            return it == config_.ledgerBalances->end() ? 0 : static_cast<int>(it->second);
        };
        summary_ = summary_.withLedgerBalances(value("crystal"), value("path_xp"));
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    build();
}

void LearningGrowthPanel::build() {
    delete content_;
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const GrowthInk ink = GrowthInk::of(this);
    const auto& text = tokens::tvTheme().text;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(new TvText({.text = texts.homeGrowthEyebrow(),
                                   .style = text.labelMedium.withWeight(800).withLetterSpacing(0.8),
                                   .color = fixedColor(ink.eyebrow),
                                   .upperCase = true},
                                  content_));
    heading->addWidget(
        new TvText({.text = texts.homeGrowthTitle(), .style = text.titleMedium.withWeight(800), .wrap = true},
                   content_));
    column->addLayout(heading);

    body_ = new QBoxLayout(QBoxLayout::TopToBottom);
    body_->setSpacing(16);
    column->addLayout(body_);

    // The dial and what stands beside it.
    auto* clarity = new QWidget(content_);
    clarity->setObjectName(QStringLiteral("learning-growth-clarity-tooltip"));
    clarity->setToolTip(texts.homeClarityTooltip());
    auto* clarityRow = new QHBoxLayout(clarity);
    clarityRow->setContentsMargins(0, 0, 0, 0);
    clarityRow->setSpacing(14);
    dial_ = new ClarityDial(estimate_, clarity);
    const std::optional<int> q = dial_->shownValue();
    clarity->setAccessibleName(texts.homeClarityEstimate() + QStringLiteral(" ") +
                               (q ? QString::number(*q) : texts.homeClarityBaseline()));
    clarity->setAccessibleDescription(texts.homeClarityTooltip());
    clarityRow->addWidget(dial_, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    title_ = new TvText({.text = q ? texts.homeClarityEstimate() : texts.homeClarityBaseline(),
                         .style = text.titleSmall.withWeight(800)},
                        clarity);
    title_->setObjectName(QStringLiteral("learning-growth-clarity-title"));
    titleRow->addWidget(title_);
    chip_ = nullptr;
    if (estimate_.weekDelta) {
        chip_ = new DeltaChip(*estimate_.weekDelta, clarity);
        titleRow->addWidget(chip_);
    }
    titleRow->addStretch(1);
    side->addLayout(titleRow);
    QString evidenceText;
    if (estimate_.totalSamples == 0)
        evidenceText = texts.homeClarityBaselineHint();
    else if (estimate_.current)
        evidenceText = texts.homeClarityEvidence(estimate_.currentSamples);
    else if (estimate_.latest)
        evidenceText = texts.homeClarityStale(estimate_.latestWeeksAgo);
    else
        evidenceText = texts.homeClarityEvidence(estimate_.currentSamples);
    evidence_ = new TvText(
        {.text = evidenceText, .style = text.bodySmall, .color = onSurfaceVariant(), .wrap = true}, clarity);
    evidence_->setObjectName(QStringLiteral("learning-growth-clarity-evidence"));
    side->addWidget(evidence_);
    const auto weeks = weeklyMeans(estimate_);
    const bool enough = ClaritySparkline::hasEnoughEvidence(weeks);
    sparkline_ = nullptr;
    journey_ = nullptr;
    if (enough || estimate_.baselineDelta) {
        auto* trend = new QHBoxLayout;
        trend->setSpacing(10);
        if (enough) {
            sparkline_ = new ClaritySparkline(weeks, clarity);
            trend->addWidget(sparkline_, 1);
        }
        if (estimate_.baselineDelta) {
            const int d = *estimate_.baselineDelta;
            journey_ =
                new TvText({.text = texts.homeClarityJourney(signedNumber(d), estimate_.baselineWeeksAgo),
                            .style = text.labelMedium.withWeight(800),
                            .color = fixedColor(d < 0 ? ink.attention : ink.positive)},
                           clarity);
            journey_->setObjectName(QStringLiteral("learning-growth-clarity-journey"));
            trend->addWidget(journey_);
        }
        side->addLayout(trend);
    }
    side->addStretch(1);
    clarityRow->addLayout(side, 1);
    body_->addWidget(clarity);

    divider_ = new QWidget(content_);
    divider_->setFixedSize(1, 72);
    divider_->setAutoFillBackground(true);
    QPalette pal = divider_->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(ink.border));
    divider_->setPalette(pal);
    body_->addWidget(divider_, 0, Qt::AlignVCenter);

    // The reward metrics.
    const XpMilestoneProgress milestones = xpMilestoneProgress(summary_.points);
    auto* readout = new QWidget(content_);
    readout->setObjectName(QStringLiteral("learning-growth-rewards"));
    readout_ = new QBoxLayout(QBoxLayout::LeftToRight, readout);
    readout_->setContentsMargins(0, 0, 0, 0);
    readout_->setSpacing(12);
    xp_ = new RewardMetric(
        {.tooltipKey = QStringLiteral("learning-growth-xp-tooltip"),
         .icon = TvIcon::bolt,
         .color = ink.attention,
         .value = summary_.points,
         .label = texts.homePathXp(),
         .detail = milestones.next ? texts.homeXpNextMilestone(static_cast<int>(*milestones.next))
                                   : texts.homeXpMilestoneMax(),
         .tooltip = texts.homePathXpTooltip(),
         .progress = milestones.next ? milestones.fraction : 1.0,
         .onTap = config_.onOpenXp},
        readout);
    xp_->setObjectName(QStringLiteral("learning-growth-xp-tooltip"));
    crystals_ = new RewardMetric({.tooltipKey = QStringLiteral("learning-growth-crystals-tooltip"),
                                  .icon = TvIcon::diamond,
                                  .color = kCrystalTeal,
                                  .value = summary_.crystals,
                                  .label = texts.homeCrystalsLabel(),
                                  .detail = texts.rewardsPanelTitle(),
                                  .tooltip = texts.homeCrystalsTooltip(),
                                  .onTap = config_.onOpenCrystals},
                                 readout);
    crystals_->setObjectName(QStringLiteral("learning-growth-crystals-tooltip"));
    readout_->addWidget(xp_, 1);
    readout_->addWidget(crystals_, 1);
    body_->addWidget(readout, 1);
    arrange(std::max(0, width() - 32), true);
}

void LearningGrowthPanel::arrange(int w, bool force) {
    const bool side = w >= 960;
    const bool stacked = w < 280;
    if (force || side != sideBySide_) {
        sideBySide_ = side;
        body_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        divider_->setVisible(side);
        QWidget* clarity = body_->itemAt(0)->widget();
        clarity->setMaximumWidth(side ? static_cast<int>(w * 0.45) : QWIDGETSIZE_MAX);
    } else if (side) {
        body_->itemAt(0)->widget()->setMaximumWidth(static_cast<int>(w * 0.45));
    }
    if (force || stacked != readoutStacked_) {
        readoutStacked_ = stacked;
        readout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        readout_->setSpacing(stacked ? 8 : 12);
    }
}

void LearningGrowthPanel::finishEntry() {
    if (dial_) dial_->finishEntry();
}

void LearningGrowthPanel::resizeEvent(QResizeEvent* event) {
    arrange(std::max(0, width() - 32));
    QWidget::resizeEvent(event);
}

void LearningGrowthPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GrowthInk ink = GrowthInk::of(this);
    p.setPen(QPen(QColor::fromRgba(ink.border), 1));
    p.setBrush(QColor::fromRgba(ink.background));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void LearningGrowthPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && content_) build();
    QWidget::changeEvent(event);
}

}  // namespace tarvello::app
