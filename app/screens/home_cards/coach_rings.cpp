#include "screens/home_cards/coach_rings.hpp"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr int kEntryMs = 700;

QColor withAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// The day's total in the rings' middle: the gold check once every ring is closed, else the
// percentage counting up with the entry.
class RingTotal final : public QWidget {
  public:
    explicit RingTotal(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(56, 56);
    }
    void set(int percent, bool allClosed, double t) {
        percent_ = percent;
        allClosed_ = allClosed;
        t_ = t;
        setObjectName(allClosed ? QStringLiteral("coach-rings-complete")
                                : QStringLiteral("coach-rings-total"));
        update();
    }
    QString text() const {
        return allClosed_ ? QString() : QString::number(static_cast<int>(std::floor(percent_ * t_))) + u'%';
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (allClosed_) {
            paintIcon(p, TvIcon::check, QRectF(8, 8, 40, 40), QColor::fromRgba(kGold));
            return;
        }
        QFont font = tokens::tvTheme().text.headlineSmall.withWeight(900).font();
        font.setPixelSize(24);
        const QString shown = text();
        QFontMetricsF fm(font);
        // Scaled down to fit the box.
        const double w = fm.horizontalAdvance(shown);
        if (w > width()) font.setPixelSize(std::max(8, static_cast<int>(24 * width() / w)));
        p.setFont(font);
        p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
        p.drawText(rect(), Qt::AlignCenter, shown);
    }

  private:
    int percent_ = 0;
    bool allClosed_ = false;
    double t_ = 0;
};

QList<double> progressOf(const DailyActivity& activity) {
    QList<double> values;
    for (const ActivityRing& ring : activity.rings()) values.append(ring.progress());
    return values;
}

}  // namespace

double CoachRingsPainter::radius(int ring, QSizeF size) {
    return std::min(std::abs(size.width()), std::abs(size.height())) / 2 - 7 - 12 * ring;
}

double CoachRingsPainter::stroke(int ring, std::optional<int> hovered) {
    return hovered == ring ? 9 : 7;
}

void CoachRingsPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size.width() / 2, size.height() / 2);
    for (int i = 0; i < values.size(); ++i) {
        const double r = radius(i, size);
        if (r <= 0) break;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPen pen(withAlpha(kRingTrack, 0.45), stroke(i, hovered));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
        const double fill = std::clamp(values[i], 0.0, 1.0);
        if (values[i] > 0) {
            pen.setColor(QColor::fromRgba(kRingColors[i % 3]));
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // Qt's angles run counter-clockwise from 3 o'clock in 1/16 degree.
            p.drawArc(box, 90 * 16, -static_cast<int>(std::lround(fill * 360 * 16)));
        }
    }
    p.restore();
}

std::optional<int> coachRingAt(QPointF offset) {
    const double d = std::hypot(offset.x(), offset.y());
    for (int i = 0; i < 3; ++i)
        if (std::abs(d - (59 - 12 * i)) <= 7) return i;
    return std::nullopt;
}

CoachRings::CoachRings(const DailyActivity& activity, QWidget* parent)
    : QWidget(parent), activity_(activity), total_(new RingTotal(this)) {
    setObjectName(QStringLiteral("coach-rings"));
    setMouseTracking(true);
    setMinimumSize(96, 96);
    entry_.setStartValue(0.0);
    entry_.setEndValue(1.0);
    entry_.setDuration(kEntryMs);
    entry_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&entry_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toDouble();
        syncTexts();
        update();
    });
    entry_.start();
    syncTexts();
}

CoachRings::~CoachRings() {
    if (legend_) delete legend_.data();
}

void CoachRings::finishEntry() {
    entry_.stop();
    t_ = 1;
    syncTexts();
    update();
}

void CoachRings::setActivity(const DailyActivity& activity) {
    if (activity == activity_) return;
    activity_ = activity;
    syncTexts();
    if (legend_) legend_->setState(activity_, hovered_);
    update();
}

CoachRingsPainter CoachRings::painter() const {
    QList<double> values = progressOf(activity_);
    for (double& v : values) v *= t_;
    return {values, hovered_};
}

QString CoachRings::semanticLabel() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QStringList parts{texts.workoutRingsTotal(activity_.overallPercent())};
    for (const ActivityRing& ring : activity_.rings())
        parts.append(activityRingLabel(texts, ring.id) + QStringLiteral(": ") + activityRingValue(ring));
    return parts.join(QStringLiteral(". "));
}

void CoachRings::syncTexts() {
    static_cast<RingTotal*>(total_)->set(activity_.overallPercent(), activity_.allRingsClosed(), t_);
    // The entry animation ticks while a new home page is still being put together outside the
    // window; its name waits for the window's texts rather than reading them from nowhere.
    namePending_ = !LocalizationScope::nearest(this);
    if (!namePending_) setAccessibleName(semanticLabel());
}

void CoachRings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (namePending_) syncTexts();
}

void CoachRings::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter().paint(p, size());
}

void CoachRings::resizeEvent(QResizeEvent*) {
    total_->move((width() - total_->width()) / 2, (height() - total_->height()) / 2);
    placeLegend();
}

void CoachRings::moveEvent(QMoveEvent*) {
    placeLegend();
}

std::optional<int> CoachRings::ringAtPoint(QPointF pos) const {
    // The rings may be drawn scaled; the hit test is in the 132-pixel square's terms.
    const double side = std::min(width(), height());
    if (side <= 0) return std::nullopt;
    const QPointF offset = (pos - QPointF(width() / 2.0, height() / 2.0)) * (kCoachRingsSide / side);
    return coachRingAt(offset);
}

void CoachRings::setHovered(std::optional<int> ring) {
    if (ring == hovered_) return;
    hovered_ = ring;
    update();
    syncLegend();
}

void CoachRings::mouseMoveEvent(QMouseEvent* event) {
    setHovered(ringAtPoint(event->position()));
}

void CoachRings::leaveEvent(QEvent*) {
    setHovered(std::nullopt);
}

void CoachRings::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    hovered_ = ringAtPoint(event->position());
    pinned_ = !(pinned_ && !hovered_);
    update();
    syncLegend();
}

bool CoachRings::legendShown() const {
    return legend_ && legend_->isVisible();
}

void CoachRings::syncLegend() {
    const bool show = pinned_ || hovered_.has_value();
    if (show && !legend_) {
        legend_ = new RingLegendOverlay(window());
        qApp->installEventFilter(this);
    }
    if (legend_) legend_->setState(activity_, hovered_);
    if (show == legendShown()) return;
    if (show) {
        placeLegend();
        legend_->show();
        legend_->raise();
    } else {
        legend_->hide();
    }
}

void CoachRings::closeLegend() {
    pinned_ = false;
    hovered_.reset();
    update();
    syncLegend();
}

void CoachRings::placeLegend() {
    if (!legend_ || !legend_->parentWidget()) return;
    const QPoint corner = mapTo(legend_->parentWidget(), QPoint(0, height()));
    legend_->move(corner + QPoint(0, 8));
}

void CoachRings::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) syncTexts();
    QWidget::changeEvent(event);
}

bool CoachRings::eventFilter(QObject* watched, QEvent* event) {
    // The legend follows the rings when a page above them scrolls or resizes.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && legendShown())
        if (auto* moved = qobject_cast<QWidget*>(watched);
            moved && moved != legend_ && moved->isAncestorOf(this))
            placeLegend();
    // The legend's catch layer: a press anywhere but on the legend or the rings closes it and
    // still reaches what lies under it.
    if (event->type() == QEvent::MouseButtonPress && legendShown()) {
        auto* target = qobject_cast<QWidget*>(watched);
        auto* press = static_cast<QMouseEvent*>(event);
        // A press that a child ignores travels up to its parents: handle it once.
        if (target && press->timestamp() != lastPress_) {
            lastPress_ = press->timestamp();
            const QPoint global = press->globalPosition().toPoint();
            const bool onLegend = legend_->rect().contains(legend_->mapFromGlobal(global));
            const bool onRings = rect().contains(mapFromGlobal(global));
            if (!onLegend && !onRings) closeLegend();
        }
    }
    return QWidget::eventFilter(watched, event);
}

LegendRow::LegendRow(Config config, QWidget* parent) : QWidget(parent), config_(config) {
    setObjectName(QStringLiteral("coach-legend-row"));
    const auto& text = tokens::tvTheme().text;
    label_ = new TvText({.style = text.labelLarge.withWeight(700)}, this);
    value_ = new TvText(
        {.style = tokens::tvMonoStyle().withSize(12), .alignment = Qt::AlignRight | Qt::AlignVCenter}, this);
    hint_ = new TvText({.style = text.bodySmall, .color = onSurfaceVariant(), .wrap = true}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(label_);
    top->addStretch(1);
    top->addWidget(value_);
    column->addLayout(top);
    column->addWidget(hint_);
    setConfig(config);
}

void LegendRow::setConfig(Config config) {
    config_ = config;
    const AppLocalizations& texts = AppLocalizations::of(this);
    label_->setText(activityRingLabel(texts, config.ring.id));
    value_->setText(activityRingValue(config.ring));
    const bool closed = config.ring.value >= config.ring.goal;
    auto valueConfig = value_->config();
    valueConfig.color = closed ? fixedColor(config.color) : onSurfaceVariant();
    value_->setConfig(valueConfig);
    hint_->setText(activityRingHint(texts, config.ring.id));
    const double opacity = rowOpacity();
    for (TvText* t : {label_, value_, hint_}) {
        auto c = t->config();
        c.opacity = opacity;
        t->setConfig(c);
        t->update();
    }
    update();
}

void LegendRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(rowOpacity());
    const QRectF dot(1, label_->geometry().center().y() - 5, 10, 10);
    p.setBrush(QColor::fromRgba(config_.color));
    if (dotBordered())
        p.setPen(QPen(withAlpha(config_.color, 0.35), 2));
    else
        p.setPen(Qt::NoPen);
    p.drawEllipse(dot);
}

RingLegendOverlay::RingLegendOverlay(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("coach-rings-legend"));
    setFixedWidth(268);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(12);
    heading_ = new TvText({.style = tokens::tvTheme().text.labelSmall.withWeight(700),
                           .color = onSurfaceVariant(),
                           .upperCase = true},
                          this);
    column->addWidget(heading_);
    const char* names[3] = {"voice", "range", "aim"};
    for (int i = 0; i < 3; ++i) {
        rows_[i] = new LegendRow({.color = kRingColors[i]}, this);
        rows_[i]->setObjectName(QStringLiteral("coach-legend-") + QLatin1String(names[i]));
        column->addWidget(rows_[i]);
    }
    hide();
}

void RingLegendOverlay::setState(const DailyActivity& activity, std::optional<int> hovered) {
    heading_->setText(AppLocalizations::of(this).workoutHeroEyebrow());
    const QList<ActivityRing> rings = activity.rings();
    for (int i = 0; i < 3; ++i)
        rows_[i]->setConfig({.color = kRingColors[i],
                             .ring = rings[i],
                             .highlighted = hovered == i,
                             .anyHovered = hovered.has_value()});
    // The hints wrap inside the card's fixed width.
    layout()->activate();
    setFixedHeight(layout()->heightForWidth(width()));
}

void RingLegendOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -4);
    // A soft shadow under the card.
    for (int i = 3; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10 * i));
        p.drawRoundedRect(card.translated(0, i), 12, 12);
    }
    p.setBrush(QColor::fromRgba(scheme.surfaceContainerHighest));
    p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    p.drawRoundedRect(card, 12, 12);
}

}  // namespace tarvello::app
