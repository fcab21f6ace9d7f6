#include "widgets/take_summary/capture_timeline.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_summary/summary_support.hpp"
#include "widgets/tv_card.hpp"

namespace tarvello::app {

using namespace take_summary;

QDateTime historyDayKey(const QDateTime& instant) {
    return QDateTime(instant.toUTC().date(), QTime(0, 0), Qt::UTC);
}

CapturesByDay groupCapturesByDay(const std::vector<Capture>& captures) {
    CapturesByDay out;
    for (const Capture& c : captures) {
        const QDateTime key = historyDayKey(c.startedAt);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
        if (it == out.end()) it = out.insert(out.end(), {key, {}});
        it->second.push_back(c);
    }
    return out;
}

std::vector<QDateTime> timelineDays(const CapturesByDay& byDay) {
    std::vector<QDateTime> days;
    for (const auto& [key, takes] : byDay) {
        const QDateTime d = historyDayKey(key);
        if (std::find(days.begin(), days.end(), d) == days.end()) days.push_back(d);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    std::erase_if(days, [&](const QDateTime& d) {
        return std::none_of(byDay.begin(), byDay.end(), [&](const auto& entry) {
            return !entry.second.empty() && historyDayKey(entry.first) == d;
        });
    });
    return days;
}

std::vector<Capture> capturesOfDay(const CapturesByDay& byDay, const QDateTime& day) {
    std::vector<Capture> out;
    for (const auto& [key, takes] : byDay)
        if (historyDayKey(key) == day) out.insert(out.end(), takes.begin(), takes.end());
    return out;
}

namespace {

QString weekdayName(const AppLocalizations& t, int dayOfWeek) {
    switch (dayOfWeek) {
        case 1:
            return t.historyWeekdayMon();
        case 2:
            return t.historyWeekdayTue();
        case 3:
            return t.historyWeekdayWed();
        case 4:
            return t.historyWeekdayThu();
        case 5:
            return t.historyWeekdayFri();
        case 6:
            return t.historyWeekdaySat();
        default:
            return t.historyWeekdaySun();
    }
}

QString monthShort(const AppLocalizations& t, int month) {
    const QString names[] = {t.historyMonthJan(), t.historyMonthFeb(), t.historyMonthMar(),
                             t.historyMonthApr(), t.historyMonthMay(), t.historyMonthJun(),
                             t.historyMonthJul(), t.historyMonthAug(), t.historyMonthSep(),
                             t.historyMonthOct(), t.historyMonthNov(), t.historyMonthDec()};
    return names[std::clamp(month, 1, 12) - 1];
}

}  // namespace

QString localizedHistoryDayLabel(const AppLocalizations& t, const QDateTime& day, const QDateTime& now) {
    const QDateTime today = historyDayKey(now);
    const QDateTime d = day.toUTC();
    const qint64 micros = d.msecsTo(today) * 1000;
    const qint64 days = micros / 86'400'000'000LL;  // truncated toward zero, as the rule says
    if (days == 0) return t.historyToday();
    if (days == 1) return t.historyYesterday();
    return weekdayName(t, d.date().dayOfWeek()) + QStringLiteral(" · ") + QString::number(d.date().day()) +
           QLatin1Char(' ') + monthShort(t, d.date().month());
}

QString localizedHistoryWeekdayShort(const AppLocalizations& t, const QDateTime& day) {
    switch (day.toUTC().date().dayOfWeek()) {
        case 1:
            return t.historyWeekdayShortMon();
        case 2:
            return t.historyWeekdayShortTue();
        case 3:
            return t.historyWeekdayShortWed();
        case 4:
            return t.historyWeekdayShortThu();
        case 5:
            return t.historyWeekdayShortFri();
        case 6:
            return t.historyWeekdayShortSat();
        default:
            return t.historyWeekdayShortSun();
    }
}

std::vector<WeekChartBar> weekChartBars(const CapturesByDay& byDay, const QDateTime& now) {
    const QDate today = now.toUTC().date();
    std::vector<WeekChartBar> bars;
    for (int back = 6; back >= 0; --back) {
        const QDate d = today.addDays(-back);
        int count = 0;
        for (const auto& [key, takes] : byDay)
            if (key.toUTC().date() == d) count += static_cast<int>(takes.size());
        bars.push_back({d, count, back == 0});
    }
    return bars;
}

double weekChartBarFraction(int count, int largest) {
    if (largest <= 0) return 0.05;
    return std::clamp(double(count) / double(largest), 0.05, 1.0);
}

CaptureWeekChart::CaptureWeekChart(const CapturesByDay& byDay, const QDateTime& now, QWidget* parent)
    : QWidget(parent), bars_(weekChartBars(byDay, now)) {
    setObjectName(QStringLiteral("history-week-chart"));
    const auto t = textsOf(parent);
    for (const auto& b : bars_)
        weekdays_ << localizedHistoryWeekdayShort(*t, QDateTime(b.day, QTime(0, 0), Qt::UTC));
    setMinimumHeight(16 + 20 + 12 + 112 + 16);
    setAccessibleName(t->historyLast7Days() + QStringLiteral(", ") + t->streakSessions(total()));
}

int CaptureWeekChart::total() const {
    int n = 0;
    for (const auto& b : bars_) n += b.count;
    return n;
}

void CaptureWeekChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    const auto t = textsOf(this);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(s.surface));
    p.drawRoundedRect(card, 16, 16);
    const QColor muted = QColor::fromRgba(s.onSurfaceVariant);
    const QFont caps = tokens::TvTextStyle{}.withSize(12).withWeight(600).withLetterSpacing(1.0).font();
    const QFont small = tokens::TvTextStyle{}.withFamily(tokens::kFamilyMono).withSize(11).font();
    QFont smallBold = small;
    smallBold.setWeight(QFont::Bold);
    p.setPen(muted);
    p.setFont(caps);
    const QRectF header(16, 16, width() - 32, 20);
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, t->historyLast7Days());
    p.setFont(small);
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, t->streakSessions(total()));
    int largest = 0;
    for (const auto& b : bars_) largest = std::max(largest, b.count);
    const double top = header.bottom() + 12, rowH = 112, gap = 6;
    const double barW = (width() - 32 - gap * 6) / 7.0;
    const double labelH = 16;
    for (size_t i = 0; i < bars_.size(); ++i) {
        const auto& b = bars_[i];
        const double x = 16 + i * (barW + gap);
        p.setFont(b.today ? smallBold : small);
        p.setPen(b.today ? QColor::fromRgba(0xFF0E8A5A) : muted);
        p.drawText(QRectF(x, top, barW, labelH), Qt::AlignCenter, QString::number(b.count));
        const double freeTop = top + labelH + 4, freeBottom = top + rowH - labelH - 4;
        const double h = (freeBottom - freeTop) * weekChartBarFraction(b.count, largest);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(b.today ? 0xFF16D488 : s.outline));
        p.drawRoundedRect(QRectF(x, freeBottom - h, barW, h), 6, 6);
        p.setFont(small);
        p.setPen(muted);
        p.drawText(QRectF(x, top + rowH - labelH, barW, labelH), Qt::AlignCenter, weekdays_.value(int(i)));
    }
}

namespace {

// The left part of a day header: chevron (when collapsible) and the day label; a tap toggles.
class DayHeaderToggle final : public QWidget {
  public:
    DayHeaderToggle(const QString& label, std::optional<bool> collapsed, std::function<void()> onToggle)
        : label_(label), collapsed_(collapsed), onToggle_(std::move(onToggle)) {
        setObjectName(QStringLiteral("history-day-toggle"));
        setAccessibleName(label);
        if (onToggle_) setCursor(Qt::PointingHandCursor);
        setMinimumHeight(28);
    }
    QSize sizeHint() const override {
        return {(collapsed_ ? 24 : 0) + QFontMetrics(font_()).horizontalAdvance(label_) + 4, 28};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromRgba(tokens::schemeOf(this).onSurface);
        double x = 0;
        if (collapsed_) {
            p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double cx = 8, cy = height() / 2.0;
            if (*collapsed_)
                p.drawPolyline(
                    QPolygonF({QPointF(cx - 2, cy - 5), QPointF(cx + 3, cy), QPointF(cx - 2, cy + 5)}));
            else
                p.drawPolyline(
                    QPolygonF({QPointF(cx - 5, cy - 2), QPointF(cx, cy + 3), QPointF(cx + 5, cy - 2)}));
            x = 24;
        }
        p.setPen(ink);
        p.setFont(font_());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onToggle_ && rect().contains(e->position().toPoint())) onToggle_();
    }

  private:
    static QFont font_() { return tokens::TvTextStyle{}.withSize(18).withWeight(700).font(); }
    QString label_;
    std::optional<bool> collapsed_;
    std::function<void()> onToggle_;
};

class Divider final : public QWidget {
  public:
    Divider() { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
    }
};

class RowsCard final : public QWidget {
  public:
    RowsCard() { setObjectName(QStringLiteral("history-rows-card")); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(s.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

}  // namespace

CaptureTimeline::CaptureTimeline(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("history-capture-timeline"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    rebuild();
}

void CaptureTimeline::setConfig(Config config) {
    config_ = std::move(config);
    rebuild();
}

void CaptureTimeline::toggleCollapsed(const QDateTime& day) {
    if (!collapsed_.remove(day)) collapsed_.insert(day);
    rebuild();
}

QWidget* CaptureTimeline::rowsCard(const std::vector<Capture>& takes, const QString& emptyText) {
    auto* card = new RowsCard;
    card->resize(width(), 60);  // rows pick their narrow or wide layout from it at once
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    if (takes.empty()) {
        col->setContentsMargins(16, 16, 16, 16);
        col->addWidget(label(emptyText, 14, 400, onSurfaceVariant(), true));
        return card;
    }
    for (size_t i = 0; i < takes.size(); ++i) {
        if (i > 0) col->addWidget(new Divider);
        // A take carries its whole stored analysis: the row and its two actions share one copy.
        const auto take = std::make_shared<const Capture>(takes[i]);
        CaptureRow::Config rc;
        rc.capture = *take;
        rc.selected = config_.selected && config_.selected->id == take->id && take->id.has_value();
        rc.onTap = [this, take] {
            if (config_.onOpen) config_.onOpen(*take);
        };
        rc.onDelete = [this, take] {
            if (config_.onDelete) config_.onDelete(*take);
        };
        rc.settings = config_.rows.settings;
        rc.timelineSegments = config_.rows.timelineSegments;
        rc.detailReader = config_.rows.detailReader;
        rc.audioStrip = config_.rows.audioStrip;
        col->addWidget(new CaptureRow(std::move(rc), card));
    }
    return card;
}

QWidget* CaptureTimeline::dayGroup(const QDateTime& day, const std::vector<Capture>& takes,
                                   const QDateTime& now) {
    const auto t = textsOf(this);
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("history-day-") + day.date().toString(Qt::ISODate));
    auto* col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    const bool collapsed = collapsed_.contains(day);
    std::function<void()> toggle;
    if (config_.collapsibleDays) toggle = [this, day] { toggleCollapsed(day); };
    header->addWidget(
        new DayHeaderToggle(localizedHistoryDayLabel(*t, day, now),
                            config_.collapsibleDays ? std::optional<bool>(collapsed) : std::nullopt,
                            std::move(toggle)),
        1);
    auto* count = mono(t->historyCapturesCount(static_cast<int>(takes.size())), 11, 400, onSurfaceVariant());
    count->setObjectName(QStringLiteral("history-day-count"));
    header->addWidget(count);
    if (!takes.empty() && config_.onDeleteDay) {
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("history-day-delete"));
        del->setToolTip(t->historyDeleteDay());
        del->setAccessibleName(t->historyDeleteDay());
        del->setText(QStringLiteral("✕"));
        del->setAutoRaise(true);
        connect(del, &QToolButton::clicked, this, [this, day, takes] { config_.onDeleteDay(day, takes); });
        header->addWidget(del);
    }
    col->addLayout(header);
    if (!collapsed) col->addWidget(rowsCard(takes, t->historyNoCapturesYet()));
    return group;
}

void CaptureTimeline::rebuild() {
    const QDateTime now = (config_.clock ? *config_.clock : Clock::system()).now();
    const std::vector<QDateTime> days = timelineDays(config_.capturesByDay);
    std::vector<KeptDay> kept = std::exchange(keptDays_, {});
    auto isKept = [&kept](const QWidget* widget) {
        return std::any_of(kept.begin(), kept.end(),
                           [widget](const KeptDay& k) { return k.widget == widget; });
    };
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget() && !isKept(item->widget())) item->widget()->deleteLater();
        delete item;
    }
    if (config_.showWeekChart) {
        column_->addWidget(new CaptureWeekChart(config_.capturesByDay, now, this));
        column_->addSpacing(24);
    }
    if (days.empty()) {
        auto* empty = rowsCard({}, config_.emptyText);
        empty->setObjectName(QStringLiteral("history-timeline-empty"));
        column_->addWidget(empty);
    } else if (config_.groupByDay) {
        const auto t = textsOf(this);
        for (const QDateTime& day : days) {
            DayKey key;
            key.day = day;
            key.label = localizedHistoryDayLabel(*t, day, now);
            key.takes = capturesOfDay(config_.capturesByDay, day);
            if (config_.selected && config_.selected->id &&
                std::any_of(key.takes.begin(), key.takes.end(),
                            [&](const Capture& c) { return c.id == config_.selected->id; }))
                key.selectedId = config_.selected->id;
            key.collapsible = config_.collapsibleDays;
            key.collapsed = collapsed_.contains(day);
            key.deletable = bool(config_.onDeleteDay);
            key.settings = config_.rows.settings;
            auto found =
                std::find_if(kept.begin(), kept.end(), [&](const KeptDay& k) { return k.key == key; });
            QWidget* group = nullptr;
            if (found != kept.end()) {
                group = std::exchange(found->widget, nullptr);
            } else {
                group = dayGroup(day, key.takes, now);
            }
            column_->addWidget(group);
            keptDays_.push_back({std::move(key), group});
        }
    } else {
        std::vector<Capture> all;
        for (const QDateTime& day : days) {
            const auto takes = capturesOfDay(config_.capturesByDay, day);
            all.insert(all.end(), takes.begin(), takes.end());
        }
        column_->addWidget(rowsCard(all, config_.emptyText));
    }
    column_->addStretch(1);
    // Groups of days that are gone or changed.
    for (const KeptDay& k : kept)
        if (k.widget) {
            k.widget->hide();
            k.widget->deleteLater();
        }
}

}  // namespace tarvello::app
