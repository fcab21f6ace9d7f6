/*
 * Groups stored takes by UTC day and shows them in a vertical column, with a seven-day chart on
 * request. The free functions reduce instants to day keys, and the chart, the day labels and the
 * timeline build on those keys. New data or a toggled day leads to one rebuild, which compares
 * what each day would show with what is already there, keeps matching groups, and moves unchanged
 * rows into new ones. Inside a scroll area rows start as placeholders of the right height;
 * scrolling, viewport resizes and a zero-interval timer then build them. Everything shares the
 * current config, into which the day keys point.
 */
#include "widgets/take_summary/capture_timeline.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/take_summary/summary_support.hpp"
#include "widgets/tv_card.hpp"

namespace tarvello::app {

using namespace take_summary;

// The day is cut in UTC, not local time: 23:30 at five hours behind UTC is 04:30 UTC, so it falls
// under the next date. Applying it to a key gives the same key, so callers may normalise twice.
QDateTime historyDayKey(const QDateTime& instant) {
    return QDateTime(instant.toUTC().date(), QTime(0, 0), Qt::UTC);
}

// The linear search keeps days in order of first appearance, which a sorted map would lose. Takes
// are copied, so the result does not depend on the input's lifetime.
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

// Keys are normalised again because a caller's lists need not be keyed by midnight; two keys
// within one UTC day become one entry here.
std::vector<QDateTime> timelineDays(const CapturesByDay& byDay) {
    std::vector<QDateTime> days;
    for (const auto& [key, takes] : byDay) {
        const QDateTime d = historyDayKey(key);
        if (std::find(days.begin(), days.end(), d) == days.end()) days.push_back(d);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    // A day survives if at least one of its lists holds a take. Testing after the merge matters: a
    // day with one empty and one filled list stays, a day with empty lists alone goes.
    std::erase_if(days, [&](const QDateTime& d) {
        return std::none_of(byDay.begin(), byDay.end(), [&](const auto& entry) {
            return !entry.second.empty() && historyDayKey(entry.first) == d;
        });
    });
    return days;
}

// Returns copies, so a handler that receives them can replace the timeline's data while it still
// uses the list. takesOfDay is the variant that copies nothing.
std::vector<Capture> capturesOfDay(const CapturesByDay& byDay, const QDateTime& day) {
    std::vector<Capture> out;
    for (const auto& [key, takes] : byDay)
        if (historyDayKey(key) == day) out.insert(out.end(), takes.begin(), takes.end());
    return out;
}

QString localizedHistoryDayLabel(const AppLocalizations& t, const QDateTime& day, const QDateTime& now) {
    const QDateTime today = historyDayKey(now);
    const QDateTime d = day.toUTC();
    // With both ends at UTC midnight the difference is a whole number of days: yesterday gives
    // 86,400,000 ms, times 1000 is 86,400,000,000, divided down to 1. Tomorrow gives -1 and falls
    // through to the full heading.
    const qint64 micros = d.msecsTo(today) * 1000;
    // Truncation shows when day is not a midnight: noon yesterday is 12 hours before today's key,
    // which gives 0 and so reads as today. Pass a day key to get calendar days.
    const qint64 days = micros / 86'400'000'000LL;  // truncated toward zero, as the rule says
    if (days == 0) return t.historyToday();
    if (days == 1) return t.historyYesterday();
    return l10n::dayHeading(t.localeName(), d.date());
}

QString localizedHistoryDayInSentence(const AppLocalizations& t, const QDateTime& day, const QDateTime& now) {
    return l10n::dayInSentence(t.localeName(), day.toUTC().date(), historyDayKey(now).date());
}

QString localizedHistoryWeekdayShort(const AppLocalizations& t, const QDateTime& day) {
    return l10n::weekdayShort(t.localeName(), day.toUTC().date());
}

// Counts back from 6 to 0, so the oldest day comes first and today last. A day without takes still
// gets a bar with count 0, several lists of one day add up, and takes dated outside the seven days
// are not counted.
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
    // Guards the division when all counts are zero; each bar then gets the same stub height as an
    // empty day.
    if (largest <= 0) return 0.05;
    // With a largest count of 40, a day with 1 take would get 0.025 and is lifted to 0.05, while
    // 30 takes give 0.75.
    return std::clamp(double(count) / double(largest), 0.05, 1.0);
}

CaptureWeekChart::CaptureWeekChart(const CapturesByDay& byDay, const QDateTime& now, QWidget* parent)
    : QWidget(parent), bars_(weekChartBars(byDay, now)) {
    setObjectName(QStringLiteral("history-week-chart"));
    const auto t = textsOf(parent);
    // One weekday name per bar in the same order, since painting looks the name up by the bar's
    // index.
    for (const auto& b : bars_)
        weekdays_ << localizedHistoryWeekdayShort(*t, QDateTime(b.day, QTime(0, 0), Qt::UTC));
    // Top padding, header line, gap, bar area and bottom padding, 176 in total. paintEvent places
    // its parts with the same numbers, so change both together.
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
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it from being
    // cut at the widget's edge.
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
    // Seven bars and six gaps fill the width between the 16-pixel paddings. At a width of 348 this
    // is (348 - 32 - 36) / 7 = 40, and the last bar ends at 16 + 6 * 46 + 40 = 332, which leaves
    // 16 on the right.
    const double barW = (width() - 32 - gap * 6) / 7.0;
    const double labelH = 16;
    for (size_t i = 0; i < bars_.size(); ++i) {
        const auto& b = bars_[i];
        const double x = 16 + i * (barW + gap);
        p.setFont(b.today ? smallBold : small);
        p.setPen(b.today ? QColor::fromRgba(0xFF0E8A5A) : muted);
        p.drawText(QRectF(x, top, barW, labelH), Qt::AlignCenter, QString::number(b.count));
        // The bar area keeps a label's height plus 4 pixels free above for the count and below for
        // the weekday. With top at 48 the bars run between 68 and 140, so the tallest is 72 pixels
        // and the 0.05 minimum is 3.6.
        const double freeTop = top + labelH + 4, freeBottom = top + rowH - labelH - 4;
        const double h = (freeBottom - freeTop) * weekChartBarFraction(b.count, largest);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(b.today ? 0xFF16D488 : s.outline));
        // Bars grow upwards from a common base line, hence the top edge at freeBottom - h.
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
    // An empty collapsed means the day cannot be folded: no chevron is drawn and the label starts
    // at the left edge. An empty onToggle leaves the label without a hand cursor and deaf to taps.
    DayHeaderToggle(const QString& label, std::optional<bool> collapsed, std::function<void()> onToggle)
        : label_(label), collapsed_(collapsed), onToggle_(std::move(onToggle)) {
        setObjectName(QStringLiteral("history-day-toggle"));
        setAccessibleName(label);
        if (onToggle_) setCursor(Qt::PointingHandCursor);
        setMinimumHeight(28);
    }
    QSize sizeHint() const override {
        // The 24 pixels are the chevron's column and must match the x at which paintEvent starts
        // the label.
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
        // A release outside the header cancels the tap. The callback rebuilds the timeline, which
        // discards this very widget, so nothing may touch members after the call; the deferred
        // deletion keeps the object alive until the handler returns.
        if (onToggle_ && rect().contains(e->position().toPoint())) onToggle_();
    }

  private:
    static QFont font_() { return tokens::TvTextStyle{}.withSize(18).withWeight(700).font(); }
    QString label_;
    std::optional<bool> collapsed_;
    std::function<void()> onToggle_;
};

// The card under a day's rows; it draws the one-pixel dividers in the gaps between them,
// rather than a widget each.
class RowsCard final : public QWidget {
  public:
    explicit RowsCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("history-rows-card"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(s.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const QLayout* col = layout();
        // The card for an empty list keeps a spacing of 0, so it draws no dividers.
        if (!col || col->spacing() <= 0) return;
        const QColor line = QColor::fromRgba(s.outlineVariant);
        for (int i = 1; i < col->count(); ++i) {
            // QRect::bottom() is the last pixel inside the row, so the gap starts one below it. A
            // row at y 4 with height 60 ends at 63, the line is filled at 64 and the next row
            // begins at 65.
            const QRect above = col->itemAt(i - 1)->geometry();
            if (above.isValid() && col->itemAt(i)->geometry().isValid())
                p.fillRect(QRect(0, above.bottom() + 1, width(), col->spacing()), line);
        }
    }
};

}  // namespace

namespace {

// Rows built at once around the view, the rest a few a turn of the event loop: a turn stays
// well inside a frame.
constexpr int kRowsPerTurn = 4;
// Scrolling builds this share of the view's height beyond each edge before it shows.
constexpr double kScrollMargin = 0.25;

// The pointers lead into byDay's own lists, so they hold only while that data lives unchanged.
std::vector<const Capture*> takesOfDay(const CapturesByDay& byDay, const QDateTime& day) {
    std::vector<const Capture*> out;
    for (const auto& [key, takes] : byDay)
        if (historyDayKey(key) == day)
            for (const Capture& c : takes) out.push_back(&c);
    return out;
}

// Where `child` sits in `parent`'s column when every item has its preferred height, which is
// how the timeline's columns are laid out (the stretch at its end takes what is left). It
// places rows before any layout pass has run.
int offsetInColumn(const QWidget* parent, const QWidget* child) {
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    if (!box || box->direction() != QBoxLayout::TopToBottom) return child->y();
    const int spacing = std::max(0, box->spacing());
    int y = box->contentsMargins().top();
    bool anyBefore = false;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        const bool empty = item->isEmpty();
        // Follows QBoxLayout: spacing goes between non-empty items, and a spacer counts as empty,
        // adding its height but no spacing of its own. With a top margin of 4, spacing 1 and rows
        // 60 high, the third row sits at 4 + 61 + 61 = 126.
        if (!empty && anyBefore) y += spacing;
        if (item->widget() == child) return y;
        y += item->sizeHint().height();
        anyBefore = anyBefore || !empty;
    }
    return child->y();
}

}  // namespace

CaptureTimeline::CaptureTimeline(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("history-capture-timeline"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    pendingTimer_ = new QTimer(this);
    // An interval of 0 fires once per turn of the event loop, after waiting events had their
    // chance. It keeps firing until buildSomePending finds nothing left and stops it.
    pendingTimer_->setInterval(0);
    connect(pendingTimer_, &QTimer::timeout, this, [this] { buildSomePending(); });
    // Comes last because the rebuild uses both the column and the timer.
    rebuild();
}

// Takes are compared by value, since equal takes of two configs sit at different addresses. Both
// sides' pointers must still be valid, and lists of different lengths compare unequal.
bool CaptureTimeline::DayKey::operator==(const DayKey& other) const {
    return day == other.day && label == other.label && selectedId == other.selectedId &&
           collapsible == other.collapsible && collapsed == other.collapsed && deletable == other.deletable &&
           settings == other.settings &&
           std::equal(takes.begin(), takes.end(), other.takes.begin(), other.takes.end(),
                      [](const Capture* a, const Capture* b) { return *a == *b; });
}

void CaptureTimeline::setConfig(Config config) {
    // The kept groups' keys point into the config shown until now: it lives through the rebuild.
    const Config shown = std::exchange(config_, std::move(config));
    rebuild();
}

void CaptureTimeline::toggleCollapsed(const QDateTime& day) {
    // QSet::remove tells whether the day was there, so one call both tests and unfolds it. The day
    // must be a UTC midnight as timelineDays gives it, or the rebuild will not find it. The set
    // lies outside the config, so folded days stay folded across new data.
    if (!collapsed_.remove(day)) collapsed_.insert(day);
    rebuild();
}

int CaptureTimeline::pendingRows() const {
    return static_cast<int>(std::count_if(pending_.begin(), pending_.end(),
                                          [](const QPointer<CaptureRow>& r) { return r && !r->built(); }));
}

// Measures one sample row per form and caches the result, so a long history does not build a full
// row just to learn each placeholder's height.
int CaptureTimeline::pendingHeight(const Capture& take, QWidget* card) {
    const bool wide = card->width() >= CaptureRow::kWideFrom;
    const auto key = std::make_tuple(wide, wide && !take.audioPath, textsOf(this)->localeName());
    if (const auto it = pendingHeights_.find(key); it != pendingHeights_.end()) return it->second;
    // A row of the same form without an analysis is as tall as the real one.
    CaptureRow::Config probe;
    probe.capture.title = "Ag";
    probe.capture.startedAt = take.startedAt;
    probe.capture.audioPath = take.audioPath;
    probe.capture.fromAnotherDevice = take.fromAnotherDevice;
    probe.settings = config_.rows.settings;
    // The probe is a temporary child of the card, so it is measured at the card's width, and it is
    // destroyed at the end of this statement before any layout holds it.
    const int height = CaptureRow(std::move(probe), card).sizeHint().height();
    pendingHeights_.emplace(key, height);
    return height;
}

CaptureRow* CaptureTimeline::makeRow(const Capture& take, QWidget* card, std::vector<CaptureRow*>& reusable) {
    // The has_value test matters: two takes without an id would otherwise compare equal, and an
    // unsaved take would be marked as selected.
    const bool selected = config_.selected && config_.selected->id == take.id && take.id.has_value();
    const auto same = std::find_if(reusable.begin(), reusable.end(), [&](CaptureRow* r) {
        return r->capture().id == take.id && r->shows(take, selected, config_.rows.settings);
    });
    if (same != reusable.end()) {
        CaptureRow* row = *same;
        // Taken off the list so that no second take can claim the same row. The new parent in the
        // next step also saves the row from being deleted with its old group.
        reusable.erase(same);
        row->setParent(card);
        return row;
    }
    // The callbacks read the take from the row, so the row holds the one copy.
    auto self = std::make_shared<QPointer<CaptureRow>>();
    CaptureRow::Config rc;
    rc.capture = take;
    rc.selected = selected;
    rc.onTap = [this, self] {
        if (*self && config_.onOpen) config_.onOpen((*self)->capture());
    };
    rc.onDelete = [this, self] {
        if (*self && config_.onDelete) config_.onDelete((*self)->capture());
    };
    rc.settings = config_.rows.settings;
    rc.timelineSegments = config_.rows.timelineSegments;
    rc.detailReader = config_.rows.detailReader;
    rc.audioStrip = config_.rows.audioStrip;
    if (config_.rows.summaryOf) rc.summary = config_.rows.summaryOf(take);
    // Without a scroll area there is no view to build rows for, so they are built at once.
    const bool later = bool(area_);
    auto* row =
        new CaptureRow(std::move(rc), card, later ? CaptureRow::Build::later : CaptureRow::Build::now);
    *self = row;
    if (later) {
        // The placeholder needs its height before the layout runs, because buildRowsInView adds up
        // size hints to decide which rows are in view.
        row->setPendingHeight(pendingHeight(take, card));
        pending_.push_back(row);
    }
    return row;
}

// Serves a day's rows, the flat list and the empty state. The parent owns the card and the card
// owns its rows; rows taken from reusable are removed from it.
QWidget* CaptureTimeline::rowsCard(const std::vector<const Capture*>& takes, const QString& emptyText,
                                   std::vector<CaptureRow*>& reusable, QWidget* parent) {
    // Made inside the timeline, so its rows find the interface language's texts as they build.
    auto* card = new RowsCard(parent);
    card->resize(width(), 60);  // rows pick their narrow or wide layout from it at once
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    if (takes.empty()) {
        col->setContentsMargins(16, 16, 16, 16);
        col->addWidget(label(emptyText, 14, 400, onSurfaceVariant(), true));
        return card;
    }
    col->setSpacing(1);  // the dividers' line
    for (const Capture* take : takes) col->addWidget(makeRow(*take, card, reusable));
    return card;
}

QWidget* CaptureTimeline::dayGroup(const QDateTime& day, const std::vector<const Capture*>& takes,
                                   const QDateTime& now, std::vector<CaptureRow*>& reusable) {
    const auto t = textsOf(this);
    auto* group = new QWidget(this);
    group->resize(width(), 60);  // a new child's default width would lay its rows out narrow at first
    // The date makes the name stable across rebuilds, which is how rebuild finds the new group of
    // a day whose old one held the focus.
    group->setObjectName(QStringLiteral("history-day-") + day.date().toString(Qt::ISODate));
    auto* col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(8);
    // Header widgets are made without a parent; adding this layout to the group's column gives
    // them the group as their parent.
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
        // The group is rebuilt whenever its takes change, so the config's takes are the shown ones.
        connect(del, &QToolButton::clicked, this,
                [this, day] { config_.onDeleteDay(day, capturesOfDay(config_.capturesByDay, day)); });
        header->addWidget(del);
    }
    col->addLayout(header);
    // A folded day gets no card, so its rows do not exist until it is unfolded, while the header
    // still counts them.
    if (!collapsed) col->addWidget(rowsCard(takes, t->historyNoCapturesYet(), reusable, group));
    return group;
}

// Runs on each rebuild, so a timeline placed in another scroll area moves its event filter and
// scroll connection there with the next one.
void CaptureTimeline::watchScrollArea() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    // A child of the area outside its viewport, such as a corner widget, does not scroll with the
    // content, so that area is ignored.
    if (area && !area->viewport()->isAncestorOf(this)) area = nullptr;
    if (area == area_) return;
    if (area_) {
        area_->viewport()->removeEventFilter(this);
        disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
    }
    area_ = area;
    if (!area) return;
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { buildRowsInView(kScrollMargin); });
}

bool CaptureTimeline::eventFilter(QObject* watched, QEvent* event) {
    // A larger view (the area's first show among them) builds what it shows; its margin
    // follows on the next turn.
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) buildRowsInView(0);
    // The resize is only observed; passing it on lets the viewport handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void CaptureTimeline::buildRowsInView(double margin) {
    // Drops rows deleted with their group or built meanwhile, so the loop below can use each
    // pointer without a check.
    std::erase_if(pending_, [](const QPointer<CaptureRow>& r) { return !r || r->built(); });
    if (pending_.empty() || !area_) return;
    QWidget* viewport = area_->viewport();
    // Before the area is first shown its viewport has no size yet: the window's height bounds it.
    const int height =
        area_->isVisible() ? viewport->height() : std::max(viewport->height(), viewport->window()->height());
    const int top = -mapTo(viewport, QPoint(0, 0)).y();
    // Works in the timeline's own coordinates. Scrolled down by 300 in a view 800 high with a
    // margin of 0.25, the range is 300 - 200 = 100 to 300 + 800 + 200 = 1300.
    const int from = top - int(height * margin), to = top + height + int(height * margin);
    std::map<const QWidget*, int> cardTops;  // the rows of a card share its place
    for (const QPointer<CaptureRow>& row : pending_) {
        const QWidget* card = row->parentWidget();
        auto [at, fresh] = cardTops.try_emplace(card, 0);
        // Adds up offsets from the card through its day group to the timeline, once per card; in
        // the flat list the card is a direct child and takes one step.
        if (fresh)
            for (const QWidget* w = card; w && w != this && w->parentWidget(); w = w->parentWidget())
                at->second += offsetInColumn(w->parentWidget(), w);
        const int y = at->second + offsetInColumn(card, row);
        // A row that overlaps the range by even one pixel is built. It stays in pending_ until the
        // loop ends, since erasing here would invalidate the iteration.
        if (y < to && y + row->height() > from && !row->isHidden()) row->build();
    }
    std::erase_if(pending_, [](const QPointer<CaptureRow>& r) { return !r || r->built(); });
}

// Rows near the view go first and are not limited in number; then at most four others follow in
// list order. With 10 rows left, all far from the view, three turns build 4, 4 and 2, and the
// third stops the timer.
void CaptureTimeline::buildSomePending() {
    buildRowsInView(kScrollMargin);
    int built = 0;
    for (const QPointer<CaptureRow>& row : pending_) {
        if (built == kRowsPerTurn) break;
        if (row && !row->built()) {
            row->build();
            ++built;
        }
    }
    std::erase_if(pending_, [](const QPointer<CaptureRow>& r) { return !r || r->built(); });
    if (pending_.empty()) pendingTimer_->stop();
}

void CaptureTimeline::rebuild() {
    // Hiding or showing a child lays out its parent at once: the column waits for the whole
    // change, so the scroll area never sees a shorter timeline and keeps its position.
    column_->setEnabled(false);
    watchScrollArea();
    const QDateTime now = (config_.clock ? *config_.clock : Clock::system()).now();
    const std::vector<QDateTime> days = timelineDays(config_.capturesByDay);
    // What each day group will show; a group whose key is unchanged is kept whole.
    std::vector<DayKey> keys;
    // The flat list has no day groups to keep, so keys stays empty and the old groups are
    // discarded; their rows can still be reused.
    if (!days.empty() && config_.groupByDay) {
        const auto t = textsOf(this);
        for (const QDateTime& day : days) {
            DayKey key;
            key.day = day;
            // The label is part of the key, so a group that read as today is replaced by the first
            // rebuild after UTC midnight.
            key.label = localizedHistoryDayLabel(*t, day, now);
            key.takes = takesOfDay(config_.capturesByDay, day);
            // The selection is noted just on the day that holds the take, so moving it from one
            // day to another changes two keys and leaves the other groups alone.
            if (config_.selected && config_.selected->id &&
                std::any_of(key.takes.begin(), key.takes.end(),
                            [&](const Capture* c) { return c->id == config_.selected->id; }))
                key.selectedId = config_.selected->id;
            key.collapsible = config_.collapsibleDays;
            key.collapsed = collapsed_.contains(day);
            key.deletable = bool(config_.onDeleteDay);
            key.settings = config_.rows.settings;
            keys.push_back(std::move(key));
        }
    }
    std::vector<KeptDay> kept = std::exchange(keptDays_, {});
    auto keptFor = [&kept](const DayKey& key) {
        // A kept entry whose widget has been handed out is null and no longer matches, so no group
        // is placed twice.
        return std::find_if(kept.begin(), kept.end(),
                            [&](const KeptDay& k) { return k.widget && k.key == key; });
    };
    // Worked out before the column is emptied, because the loop below must know which widgets to
    // spare.
    std::vector<QWidget*> reused;
    for (const DayKey& key : keys)
        if (const auto found = keptFor(key); found != kept.end()) reused.push_back(found->widget);
    // The rows of whatever goes can serve the new groups: a take added to a day rebuilds only
    // its own row.
    std::vector<CaptureRow*> reusable;
    // Focus inside a group that goes would move on to the next widget and scroll the area to
    // it: it is let go here and given to the same control of the new group.
    QWidget* focused = QApplication::focusWidget();
    QString focusGroup, focusName;
    QPointer<QWidget> lostFocus;
    // takeAt passes the layout item to the caller but leaves the widget with its parent, so the
    // item is deleted here and the widget handled separately.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget(); w && std::find(reused.begin(), reused.end(), w) == reused.end()) {
            if (focused && (focused == w || w->isAncestorOf(focused))) {
                focusGroup = w->objectName();
                focusName = focused->objectName();
                lostFocus = focused;
                focused->clearFocus();
                focused = nullptr;
            }
            for (CaptureRow* row : childrenOfType<CaptureRow>(w)) reusable.push_back(row);
            w->hide();
            // Deletion is deferred because this rebuild may have been started by a click inside
            // that widget. Rows moved to a new card before then survive; the others go with it.
            w->deleteLater();
        }
        delete item;
    }
    if (config_.showWeekChart) {
        column_->addWidget(new CaptureWeekChart(config_.capturesByDay, now, this));
        column_->addSpacing(24);
    }
    if (days.empty()) {
        auto* empty = rowsCard({}, config_.emptyText, reusable, this);
        empty->setObjectName(QStringLiteral("history-timeline-empty"));
        column_->addWidget(empty);
    } else if (config_.groupByDay) {
        for (DayKey& key : keys) {
            QWidget* group = nullptr;
            if (const auto found = keptFor(key); found != kept.end())
                group = std::exchange(found->widget, nullptr);
            else
                group = dayGroup(key.day, key.takes, now, reusable);
            column_->addWidget(group);
            // The new key is stored even for a kept group: the old one is equal but points into
            // the previous config, which is about to go.
            keptDays_.push_back({std::move(key), group});
        }
    } else {
        // Joins the days newest first, with the takes inside a day in input order, into one card
        // without headers.
        std::vector<const Capture*> all;
        for (const QDateTime& day : days) {
            const auto takes = takesOfDay(config_.capturesByDay, day);
            all.insert(all.end(), takes.begin(), takes.end());
        }
        column_->addWidget(rowsCard(all, config_.emptyText, reusable, this));
    }
    // Takes up spare height, so groups and cards keep their preferred height, as offsetInColumn
    // assumes.
    column_->addStretch(1);
    // Shown now rather than on the next turn: a widget waiting to be shown counts as empty in
    // the columns that place the rows.
    if (isVisible())
        for (int i = 0; i < column_->count(); ++i)
            if (QWidget* w = column_->itemAt(i)->widget(); w && w->isHidden()) w->show();
    column_->setEnabled(true);
    // A kept row keeps its own focus; otherwise the control of that name in the day's new group.
    // Given once the widgets shown now have had their turn, which would take it again.
    QPointer<QWidget> focusTo =
        lostFocus && isAncestorOf(lostFocus) && lostFocus->isVisibleTo(this) ? lostFocus.data() : nullptr;
    // A control left behind in a discarded group is still a descendant until its deletion, but
    // hidden, so it was turned down above. The search then goes by the group's name and the
    // control's name inside it.
    for (int i = 0; !focusTo && !focusGroup.isEmpty() && i < column_->count(); ++i) {
        QWidget* group = column_->itemAt(i)->widget();
        if (!group || group->objectName() != focusGroup) continue;
        focusTo = group->objectName() == focusName ? group : group->findChild<QWidget*>(focusName);
    }
    if (focusTo)
        QMetaObject::invokeMethod(
            this,
            [focusTo] {
                // Another rebuild may run before this queued call and delete or hide the control,
                // so both are checked again.
                if (focusTo && focusTo->isVisible()) focusTo->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    // The first frame waits only for the rows it shows; the margin follows on the next turn.
    buildRowsInView(0);
    // The timer is needed only while rows wait; with everything already built, or outside a scroll
    // area, it stays idle.
    if (pendingRows() > 0) pendingTimer_->start();
}

}  // namespace tarvello::app
