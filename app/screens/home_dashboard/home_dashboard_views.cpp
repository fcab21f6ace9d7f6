/*
 * Builds the widgets of the home screen and paints those that have their own look: streak panel,
 * header metrics, action plan, companion card, top errors, last take and bookshelf. Constructors
 * turn the data into child widgets and cached cells, using the functions of the logic file; paint
 * handlers then work from that cache and look up the colour scheme anew. Two parts change after
 * construction. HomeActionPlan rebuilds its cards in updateConfig and may open the goal
 * celebration, and StreakCalendarGrid fetches a day's takes on hover and replaces that cell's
 * tooltip when they arrive.
 */
#include "screens/home_dashboard/home_dashboard_views.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.hpp"
#include "l10n/local_dates.hpp"
#include "screens/training_hub/textbooks_block.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

// The leading FF is the alpha byte; these values go through QColor::fromRgba, which would make
// them transparent without it.
constexpr QRgb kGreen = 0xFF16D488;
constexpr QRgb kDeep = 0xFF0E8A5A;
constexpr QRgb kAmber = 0xFFA06400;
constexpr QRgb kFlame = 0xFFEF476F;

// Replaces the colour's own alpha with a, from 0 to 1, and leaves the mixing with the background
// to the painter. Use blend when the result must be opaque.
QColor alpha(QRgb c, double a) {
    QColor color = QColor::fromRgba(c);
    color.setAlphaF(a);
    return color;
}

// Mixes two colours into an opaque one, ignoring the alpha of both. For the red channel of kGreen,
// 22, at 0.20 over white: 22 * 0.20 + 255 * 0.80 = 208.4, so 208.
QRgb blend(QRgb over, double a, QRgb under) {
    const auto mix = [a](int x, int y) { return static_cast<int>(std::lround(x * a + y * (1 - a))); };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

const AppLocalizations& textsOf(const QWidget* w) {
    return AppLocalizations::of(w);
}

tokens::TvTextStyle mono(double size, int weight = 500) {
    tokens::TvTextStyle s;
    s.family = tokens::kFamilyMono;
    s.size = size;
    s.weight = weight;
    return s;
}

// A label either wraps or is cut with an ellipsis, never both. The accessible name holds the full
// value, so a screen reader gets the text even where it is cut. An empty key leaves the object
// name unset.
TvText* text(const QString& value, const tokens::TvTextStyle& style, ColorRole color, QWidget* parent,
             const QString& key = {}, bool wrap = false) {
    auto* t = new TvText(
        {.text = value, .style = style, .color = std::move(color), .wrap = wrap, .elide = !wrap}, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    t->setAccessibleName(value);
    return t;
}

// The five fills of the calendar, indexed by activityLevel, so there must be one for each value
// from 0 to 4. Some entries are translucent and let the background through; read them with
// fromRgba, since fromRgb would drop the alpha.
struct ActivityPalette {
    QRgb levels[5];
    QRgb muted;
    static ActivityPalette of(const QWidget* w) {
        const auto& s = tokens::schemeOf(w);
        ActivityPalette p;
        if (s.isDark()) {
            p.levels[0] = s.surfaceContainer;
            // Levels 1 and 2 are mixed to opaque colours in advance, while level 3 keeps an alpha
            // and mixes with whatever lies behind the cell.
            p.levels[1] = blend(kGreen, 0.16, s.surfaceContainerHighest);
            p.levels[2] = blend(kGreen, 0.34, s.surfaceContainerHighest);
            p.levels[3] = alpha(kGreen, 0.70).rgba();
        } else {
            p.levels[0] = alpha(0xFFEBE8DF, 0.7).rgba();
            p.levels[1] = blend(kGreen, 0.20, 0xFFFFFFFF);
            p.levels[2] = blend(kGreen, 0.42, 0xFFFFFFFF);
            p.levels[3] = alpha(kGreen, 0.78).rgba();
        }
        p.levels[4] = kGreen;
        p.muted = s.onSurfaceVariant;
        return p;
    }
};

void paintShield(QPainter& p, const QRectF& box) {
    paintIcon(p, TvIcon::shieldOutlined, box, QColor::fromRgba(kAmber));
}

const PracticeActivityDay* lookup(const std::vector<PracticeActivityDay>& activity, const QDateTime& day) {
    return activityOn(activity, day);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Week dots and the calendar

WeekDots::WeekDots(const std::vector<PracticeActivityDay>& activity,
                   const std::set<std::string>& protectedDays, QWidget* parent, const QDateTime& now)
    : QWidget(parent) {
    setObjectName(QStringLiteral("home-week-dots"));
    // Falls back to the widget itself when there is no parent, so the lookup is not given a null
    // pointer.
    const AppLocalizations& t = textsOf(parent ? parent : this);
    // The days come oldest first, so today is the rightmost dot.
    for (const QDateTime& day : lastDays(7, now)) {
        const bool practised = isPracticed(lookup(activity, day));
        // Practice wins over protection: a protected day that was practised after all gets the
        // plain green dot. The set is searched by the isoDay text, so its entries must have the
        // form 2025-03-05.
        const bool shielded = !practised && protectedDays.count(isoDay(day).toStdString());
        dots_.push_back(practised ? Dot::practised : shielded ? Dot::protectedDay : Dot::hollow);
        letters_ << l10n::weekdayLetter(t.localeName(), day.date());
    }
    setFixedSize(sizeHint());
}

void WeekDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(tokens::kFamilyMono);
    f.setPixelSize(10);
    p.setFont(f);
    for (int i = 0; i < static_cast<int>(dots_.size()); ++i) {
        // Each day takes a step of 26 pixels. The tooltip lookup in event divides by the same 26,
        // so the two must change together.
        const QRectF dot(i * 26 + 1, 1, 18, 18);
        switch (dots_[i]) {
            case Dot::practised:
                p.setPen(QPen(QColor::fromRgba(kGreen), 1.5));
                p.setBrush(QColor::fromRgba(kGreen));
                break;
            case Dot::protectedDay:
                p.setPen(QPen(QColor::fromRgba(kAmber), 1.5));
                p.setBrush(alpha(kAmber, 0.18));
                break;
            case Dot::hollow:
                p.setPen(QPen(alpha(kGreen, 0.5), 1.5));
                p.setBrush(Qt::NoBrush);
                break;
        }
        p.drawEllipse(dot);
        // Inset by 3.5 on each side, the shield gets an 11 pixel box inside the 18 pixel dot. It
        // is painted after the ellipse, which would otherwise cover it.
        if (dots_[i] == Dot::protectedDay) paintShield(p, dot.adjusted(3.5, 3.5, -3.5, -3.5));
        p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant));
        p.drawText(QRectF(i * 26 - 2, 22, 24, 14), Qt::AlignHCenter | Qt::AlignTop, letters_[i]);
    }
}

bool WeekDots::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // An x of 30 falls to day 1. The height is not looked at, so pointing at the letter under
        // a dot works as well.
        const int i = help->pos().x() / 26;
        if (i >= 0 && i < static_cast<int>(dots_.size()) && dots_[i] == Dot::protectedDay)
            QToolTip::showText(help->globalPos(), textsOf(this).streakProtectedLabel(), this);
        else
            QToolTip::hideText();
        // Marks the event as handled even when there is nothing to show, so the base class does
        // not act on it.
        return true;
    }
    return QWidget::event(e);
}

StreakCalendarGrid::StreakCalendarGrid(const std::vector<PracticeActivityDay>& activity,
                                       const std::set<std::string>& protectedDays, QWidget* parent,
                                       const QDateTime& now, DayReader readDay)
    : QWidget(parent), readDay_(std::move(readDay)) {
    setObjectName(QStringLiteral("home-streak-calendar"));
    // Mouse moves are reported without a pressed button.
    setMouseTracking(true);
    const AppLocalizations& texts = textsOf(parent ? parent : this);
    const QString protectedLabel = texts.streakProtectedLabel();
    // 84 days fill 12 columns of 7. They come oldest first, so the last cell, at the bottom right,
    // is today.
    for (const QDateTime& day : lastDays(84, now)) {
        Cell c;
        c.day = day;
        const PracticeActivityDay* a = lookup(activity, day);
        c.sessions = a ? a->sessions() : 0;
        c.level = activityLevel(c.sessions);
        // Protection shows only on a day with no sessions. The session count alone decides here,
        // while WeekDots asks isPracticed, which also wants a duration above 0.
        c.isProtected = c.sessions == 0 && protectedDays.count(isoDay(day).toStdString());
        if (c.isProtected)
            c.tooltip =
                l10n::fullDate(texts.localeName(), day.toUTC().date()) + QLatin1Char('\n') + protectedLabel;
        else if (c.sessions != 0 && a) {
            c.label = formatPracticeDuration(texts.localeName(), a->durationS());
            c.tooltip = activityTooltip(texts, day, *a);
            // A copy of the day stays in the cell because readDayOf rebuilds the tooltip later,
            // when the caller's list may be gone.
            c.activity = *a;
        }
        cells_.push_back(std::move(c));
    }
    // 168 + 33 = 201 pixels: twelve cells and eleven gaps at the smallest sizes
    // calendarGridMetrics returns. Any narrower and the last column would be cut off.
    setMinimumWidth(12 * 14 + 11 * 3);
    setFixedHeight(sizeHint().height());
}

QRect StreakCalendarGrid::cellRect(int index) const {
    const CalendarGridMetrics m = metrics();
    // Cells run down each column first, so a row holds one weekday and the bottom row is today's
    // weekday. Index 9 is row 2, column 1; with cells of 20 by 18 and gaps of 4 it sits at x = 24,
    // y = 44.
    const int row = index % 7, column = index / 7;
    return {column * (m.cellWidth + m.gap), row * (CalendarGridMetrics::cellHeight + 4), m.cellWidth,
            CalendarGridMetrics::cellHeight};
}

QRgb StreakCalendarGrid::cellFill(int index) const {
    // Bounds-checked access: a wrong index throws instead of reading past the cells.
    const Cell& c = cells_.at(index);
    // Tested first, because a protected cell has no sessions and would otherwise get the empty
    // fill of level 0.
    if (c.isProtected) return alpha(kAmber, 0.18).rgba();
    return ActivityPalette::of(this).levels[c.level];
}

void StreakCalendarGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    QFont f(tokens::kFamilyMono);
    f.setPixelSize(8);
    f.setWeight(QFont::Black);
    // One size for every label, the widest one fitting its cell: one font engine per paint.
    const double room = cellRect(0).width() - 2;
    int widest = 0;
    // The labels are measured at the full 8 pixels first, so the scaling below has a known base.
    const QFontMetrics metrics(f);
    for (const Cell& c : cells_)
        if (!c.label.isEmpty()) widest = std::max(widest, metrics.horizontalAdvance(c.label));
    // Shrinks in proportion: with room for 18 and a widest label of 24, the size becomes 8 * 18 /
    // 24 = 6. It stops at 5, where a long label may still be wider than its cell.
    if (widest > room) f.setPixelSize(std::max(5, static_cast<int>(8 * room / widest)));
    p.setFont(f);
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        const Cell& c = cells_[i];
        const QRectF r = cellRect(i);
        p.setPen(c.isProtected ? QPen(QColor::fromRgba(kAmber), 1) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(cellFill(i)));
        // The half-pixel inset puts a one-pixel outline on pixel centres, which keeps it sharp
        // under antialiasing and inside the cell.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (c.isProtected) {
            paintShield(p, QRectF(r.center().x() - 6, r.center().y() - 6, 12, 12));
        } else if (!c.label.isEmpty()) {
            // From 3 sessions on the fill is a strong green in both schemes, so the text is a
            // fixed dark colour; on the paler fills it follows the scheme.
            p.setPen(QColor::fromRgba(c.sessions < 3 ? scheme.onSurface : 0xFF0C1410));
            p.drawText(r, Qt::AlignCenter, c.label);
        }
    }
}

bool StreakCalendarGrid::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Cleared before the search, so a read still running for an earlier cell cannot bring up
        // its tooltip once the pointer rests on a gap or another cell.
        hovered_ = -1;
        for (int i = 0; i < static_cast<int>(cells_.size()); ++i)
            if (cellRect(i).contains(help->pos()) && !cells_[i].tooltip.isEmpty()) {
                hovered_ = i;
                // Remembered because the tooltip may only be shown once the read is delivered, and
                // the event is gone by then.
                hoveredAt_ = help->globalPos();
                // The slots merge a quarter-hour's takes: a practised day's tooltip waits for the
                // day's own read, once.
                if (readDay_ && cells_[i].sessions != 0 && !cells_[i].listsEachTake)
                    readDayOf(i);
                else
                    showTooltip(i, help->globalPos());
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    // After the pointer has left, a finishing read still updates its cell but shows nothing.
    if (e->type() == QEvent::Leave) hovered_ = -1;
    return QWidget::event(e);
}

void StreakCalendarGrid::showTooltip(int index, const QPoint& globalPos) {
    // With the cell's rectangle given, Qt hides the tooltip as soon as the pointer leaves that
    // cell.
    QToolTip::showText(globalPos, cells_[index].tooltip, this, cellRect(index));
}

// Asks for the day's own entries and rebuilds the tooltip when they arrive. Nothing is shown
// meanwhile; the continuation shows the tooltip, new or old, if the pointer is still on the cell.
void StreakCalendarGrid::readDayOf(int index) {
    // The insert fails when a read for this cell is already running, so repeated hovers do not
    // start a second one.
    if (!reading_.insert(index).second) return;
    // The key is midnight UTC of the local calendar date, so its date can be used without
    // conversion.
    const QDate day = cells_[index].day.date();
    QFuture<PracticeActivityDay> read;
    try {
        read = readDay_(day);
    } catch (...) {
        // A reader that throws at once is turned into a failed future. Both kinds of failure then
        // pass through the continuation, which is also where the cell is released from reading_.
        read = QtFuture::makeExceptionalFuture<PracticeActivityDay>(std::current_exception());
    }
    // Delivered on this widget's turn, and never once it is gone.
    thenOn(read, this, [this, index](QFuture<PracticeActivityDay> done) {
        // Released before the result is opened, so a failed read does not block the cell from
        // being asked for again.
        reading_.erase(index);
        Cell& cell = cells_[index];
        try {
            // result() rethrows a failed read, and it does so before the assignment, so the old
            // tooltip survives. The date and total still come from the stored day; only the
            // entries are replaced.
            cell.tooltip = activityTooltip(textsOf(this), cell.day, cell.activity, done.result().entries);
            // Set only after success; from then on event shows the tooltip directly without
            // another read.
            cell.listsEachTake = true;
        } catch (...) {
        }
        // A failed read leaves the slots' lines, and the next hover asks again.
        if (hovered_ == index) showTooltip(index, hoveredAt_);
    });
}

StreakCalendarPanel::StreakCalendarPanel(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-streak-panel"));
    const AppLocalizations& t = textsOf(parent ? parent : this);
    const bool dark = tokens::schemeOf(parent ? parent : this).isDark();
    // Light schemes use a darker green for the number and its labels, where kGreen would be faint
    // on the pale surface.
    const QRgb accent = dark ? kGreen : 0xFF315C48;
    const auto& type = tokens::tvTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);

    auto* summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("home-streak-summary"));
    auto* s = new QVBoxLayout(summary);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(4);
    auto* eyebrow = new QHBoxLayout;
    auto* flame =
        text(QStringLiteral("●"), mono(14), fixedColor(kFlame), summary, QStringLiteral("home-streak-flame"));
    // A fixed width keeps the label beside it in place whatever the glyph measures.
    flame->setFixedWidth(18);
    eyebrow->addWidget(flame);
    eyebrow->addWidget(text(t.streakCurrent(), type.labelMedium, fixedColor(accent), summary));
    eyebrow->addStretch(1);
    s->addLayout(eyebrow);
    auto* numberRow = new QHBoxLayout;
    tokens::TvTextStyle big = type.displaySmall;
    big.size = 52;
    big.weight = 900;
    big.height = 1.1;
    numberRow->addWidget(text(QString::number(config.streak), big, fixedColor(accent), summary,
                              QStringLiteral("home-streak-number")));
    numberRow->addWidget(text(t.streakDays(config.streak), type.titleMedium, fixedColor(accent), summary,
                              QStringLiteral("home-streak-unit")),
                         0, Qt::AlignBottom);
    numberRow->addStretch(1);
    s->addLayout(numberRow);
    s->addWidget(text(t.streakConsecutive(), type.bodySmall, onSurfaceVariant(), summary));
    // The dots, the line about today and the calendar all get the same config.now, so they agree
    // on which day is today even when the panel is built around midnight.
    dots_ = new WeekDots(config.activityByDay, config.protectedDays, summary, config.now);
    s->addWidget(dots_);
    s->addWidget(text(
        hasPracticeToday(config.activityByDay, config.now) ? t.streakCapturedToday() : t.streakOneToday(),
        type.bodySmall, onSurfaceVariant(), summary, QStringLiteral("home-streak-today"), true));
    column->addWidget(summary);
    column->addSpacing(16);

    auto* block = new TvCard({.padding = {14, 14, 14, 14},
                              .color =
                                  [](const tokens::TvTheme& th) {
                                      return th.scheme.isDark() ? th.scheme.surfaceContainerHighest
                                                                : th.scheme.surfaceContainerLow;
                                  },
                              .borderRadius = 12,
                              .plain = true},
                             nullptr, this);
    // The content is assembled in its own widget first and handed to the card with setChild at the
    // end, once it is complete.
    auto* inner = new QWidget(block);
    auto* g = new QVBoxLayout(inner);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    // readDay is moved out of the config, which must not be asked for it afterwards.
    grid_ = new StreakCalendarGrid(config.activityByDay, config.protectedDays, inner, config.now,
                                   std::move(config.readDay));
    // Summed over the grid's own cells, so the figure covers exactly the 84 days on display,
    // however far back the activity list reaches.
    for (const auto& c : grid_->cells()) total_ += c.sessions;
    auto* head = new QHBoxLayout;
    head->addWidget(
        new TvText({.text = t.streakLast12Weeks(), .style = type.labelSmall, .color = onSurfaceVariant()},
                   inner),
        1);
    auto* sessions =
        new TvText({.text = t.streakSessions(total_), .style = mono(11), .color = onSurfaceVariant()}, inner);
    sessions->setObjectName(QStringLiteral("home-streak-sessions"));
    // The text is read back from the widget, so what a screen reader says cannot drift from what
    // is shown.
    sessions->setAccessibleName(sessions->config().text);
    head->addWidget(sessions);
    g->addLayout(head);
    // The pair's pill under the title, where a narrow panel still has room for it.
    if (!config.languagePairLabel.isEmpty()) {
        auto* pill =
            new TvText({.text = t.streakCountersFor() + QStringLiteral(" ") + config.languagePairLabel,
                        .style = mono(10, 800),
                        .color = fixedColor(kDeep)},
                       inner);
        pill->setObjectName(QStringLiteral("home-language-pair-pill"));
        g->addWidget(pill, 0, Qt::AlignLeft);
    }
    g->addWidget(grid_);
    // The legend's two parts, the scale and the shield, each kept on one line: the shield goes
    // under the scale where a narrow panel has no room for both ("меньше … больше", "Защищено").
    auto* legend = new QWidget(inner);
    legend->setObjectName(QStringLiteral("home-streak-legend"));
    auto* runs = new FlowLayout(legend, 14, 6, false);
    runs->setContentsMargins(0, 0, 0, 0);
    // Makes one legend part: a box with its own row, placed in the flow as a single item. The flow
    // can move a box to the next line but cannot split its contents.
    const auto part = [&] {
        auto* box = new QWidget(legend);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        runs->addWidget(box);
        return std::pair{box, row};
    };
    const auto [scaleBox, scale] = part();
    scale->addWidget(text(t.streakLess(), type.labelSmall, onSurfaceVariant(), scaleBox));
    // The legend uses the same palette as the cells. Its colours are written into style sheets
    // once, while the grid looks its own up each time it paints.
    const ActivityPalette palette = ActivityPalette::of(parent ? parent : this);
    for (int level = 0; level < 5; ++level) {
        auto* cell = new QWidget(scaleBox);
        cell->setFixedSize(14, 14);
        // HexArgb writes the alpha into the colour name; the shorter form would show the
        // translucent levels as solid.
        cell->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;")
                                .arg(QColor::fromRgba(palette.levels[level]).name(QColor::HexArgb)));
        scale->addWidget(cell);
    }
    scale->addWidget(text(t.streakMore(), type.labelSmall, onSurfaceVariant(), scaleBox));
    const auto [shieldBox, shieldRow] = part();
    auto* shield = new QWidget(shieldBox);
    shield->setFixedSize(14, 14);
    // The style sheet repeats kAmber, A0 64 00, as 160, 100, 0. Its alpha of 46 is 0.18 * 255
    // rounded, the fill cellFill gives a protected day, so these must change together.
    shield->setStyleSheet(
        QStringLiteral("background:rgba(160,100,0,46);border:1px solid #A06400;border-radius:4px;"));
    shield->setToolTip(t.streakProtectedLabel());
    shieldRow->addWidget(shield);
    shieldRow->addWidget(text(t.streakProtectedLabel(), type.labelSmall, onSurfaceVariant(), shieldBox));
    g->addWidget(legend);
    block->setChild(inner);
    column->addWidget(block);
}

void StreakCalendarPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(s.isDark() ? s.surfaceContainer : s.surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

HomeHeaderStats::HomeHeaderStats(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-header-stats"));
    const AppLocalizations& t = textsOf(parent ? parent : this);
    // Wraps where the header is narrow: 16 apart, 8 between runs.
    auto* row = new FlowLayout(this, 16, 8, false);
    row->setContentsMargins(0, 0, 0, 0);
    // Adds one metric to the row and records it in metrics_, so metricTexts returns them in the
    // order they were added.
    const auto metric = [&](const QString& label, const QString& value, const char* key) {
        auto* m = new TvText(
            {.text = label + QLatin1Char(' ') + value, .style = tokens::tvTheme().text.labelLarge}, this);
        // Found by its key; a screen reader says what it shows.
        m->setObjectName(QString::fromLatin1(key));
        metrics_.push_back(m);
        row->addWidget(m);
    };
    metric(t.homeStatStreak(), QString::number(config.streak) + QLatin1Char(' ') + t.homeStatDay(),
           "home-stat-streak");
    // A missing average is shown as a dash, not as 0, which would read like a real score. A
    // present one is rounded, so 71.5 shows as 72.
    metric(t.homeStatAvg(),
           config.averageScore ? QString::number(std::llround(*config.averageScore)) : QStringLiteral("—"),
           "home-stat-avg");
    metric(t.homeStatErrors(), QString::number(config.errorCount), "home-stat-errors");
    // No protected days are passed, so the header shows no shields: a protected day appears as a
    // hollow dot here.
    row->addWidget(new WeekDots(config.activityByDay, {}, this));
}

void HomeHeaderStats::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The flow layout needs more height the more lines it wraps into, so the minimum height is
    // worked out again for each new width.
    const int needed = layout()->heightForWidth(width());
    // Set only when it differs. A new minimum can lead to another resize, and the comparison lets
    // that round come to an end.
    if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

QStringList HomeHeaderStats::metricTexts() const {
    QStringList out;
    for (TvText* m : metrics_) out << m->config().text;
    return out;
}

// ---------------------------------------------------------------------------------------
// The action plan

class GoalBar final : public QWidget {
  public:
    explicit GoalBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("home-goal-bar"));
        setFixedHeight(8);
    }
    // Expects a value from 0 to 1, as DailyGoalWatch::fraction returns; nothing is clamped here.
    void setFraction(double f) {
        fraction_ = f;
        update();
    }
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tokens::schemeOf(this).surfaceContainerHighest));
        p.drawRoundedRect(rect(), 4, 4);
        if (fraction_ <= 0) return;
        p.setBrush(QColor::fromRgba(kGreen));
        // Any progress above 0 is drawn at least 8 pixels wide, the bar's height, so it looks like
        // a round dot: 1 percent of 200 pixels would be only 2.
        p.drawRoundedRect(QRectF(0, 0, std::max(8.0, width() * fraction_), height()), 4, 4);
    }

  private:
    double fraction_ = 0;
};

namespace {

// The colours and the icon that tell one route from another. onAccent is drawn on top of accent,
// so the two must contrast.
struct RouteLook {
    QRgb accent;
    QRgb onAccent;
    TvIcon icon;
};
// Matches the ids that homeActions gives out. The last line serves the passage and any id not
// named above.
RouteLook routeLook(const QString& id) {
    if (id == u"pitch") return {0xFF8A6A12, 0xFF14130F, TvIcon::graphicEq};
    if (id == u"free-speech") return {0xFF315C48, 0xFFFFFFFF, TvIcon::mic};
    return {0xFF0E8A5A, 0xFFFFFFFF, TvIcon::menuBook};
}

class RouteIconTile final : public QWidget {
  public:
    RouteIconTile(RouteLook look, const QString& id, QWidget* parent) : QWidget(parent), look_(look) {
        setObjectName(QStringLiteral("home-action-icon-") + id);
        setFixedSize(56, 56);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(look_.accent));
        p.drawEllipse(rect());
        // The icon takes 46 percent of the disc, 25.76 of 56 pixels, which leaves a margin of
        // 15.12 on each side. The 56 repeats the fixed size set in the constructor.
        const double s = 56 * 0.46;
        paintIcon(p, look_.icon, QRectF((56 - s) / 2, (56 - s) / 2, s, s), QColor::fromRgba(look_.onAccent));
    }

  private:
    RouteLook look_;
};

// One route of the plan. The whole card is the click target; the arrow is only a label. The body
// text can come and go with the number of columns, while the other parts stay for the card's
// lifetime.
class ActionCard final : public QWidget {
  public:
    ActionCard(const HomeActionSuggestion& action, bool threeColumns, QWidget* parent)
        : QWidget(parent),
          look_(routeLook(action.id)),
          primary_(action.tone == HomeActionTone::primary),
          onTap_(action.onTap) {
        setObjectName(QStringLiteral("home-action-card-") + action.id);
        setAccessibleName(action.title);
        setCursor(Qt::PointingHandCursor);
        const auto& type = tokens::tvTheme().text;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(18, 18, 18, 18);
        row->setSpacing(14);
        row->addWidget(new RouteIconTile(look_, action.id, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* eyebrow = new TvText({.text = action.eyebrow,
                                    .style = type.labelSmall,
                                    .color = fixedColor(look_.accent),
                                    .elide = true,
                                    .upperCase = true},
                                   this);
        texts->addWidget(eyebrow);
        tokens::TvTextStyle title = type.titleMedium;
        title.size = 19;
        title.weight = 700;
        auto* t = new TvText({.text = action.title, .style = title, .wrap = true, .maxLines = 4}, this);
        t->setObjectName(QStringLiteral("home-action-title-") + action.id);
        texts->addWidget(t);
        // texts_ and bodyText_ must be set before setThreeColumns runs, because that call may
        // build the body and insert it into this layout.
        texts_ = texts;
        bodyText_ = action.body;
        // Called before the stretch is added, while the layout holds just the eyebrow and the
        // title, so the body lands at index 2 and the stretch ends up below it.
        setThreeColumns(threeColumns);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        auto* arrow = new TvText(
            {.text = QStringLiteral("→"), .style = type.titleMedium, .color = fixedColor(look_.accent)},
            this);
        arrow->setObjectName(QStringLiteral("home-action-") + action.id);
        row->addWidget(arrow, 0, Qt::AlignTop);
    }
    bool tinted() const { return primary_; }
    // Three to a row, a card has no room for its body.
    void setThreeColumns(bool three) {
        // body_ itself records the current state: no body means the three-column form. In the
        // constructor it is still null, so asking for fewer columns builds the body and asking for
        // three returns at once.
        if (three == !body_) return;
        if (three) {
            // Deleting the widget also takes it out of the layout, so nothing needs to be removed
            // by hand.
            delete body_;
            body_ = nullptr;
            return;
        }
        tokens::TvTextStyle style = tokens::tvTheme().text.bodyMedium;
        style.size = 14;
        body_ = new TvText(
            {.text = bodyText_, .style = style, .color = onSurfaceVariant(), .wrap = true, .maxLines = 4},
            this);
        texts_->insertWidget(2, body_);  // under the eyebrow and the title
        // Qt keeps a child hidden when it is added to a parent that is already visible, so it has
        // to be shown here. Before the card is first shown, the body appears along with it.
        if (isVisible()) body_->show();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        // A primary card gives up one more pixel at the bottom, which leaves room for the shadow
        // drawn one pixel lower.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, primary_ ? -2 : -1);
        if (primary_) {
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(0xFF000000, 0.08));
            p.drawRoundedRect(r.translated(0, 1), 16, 16);
        }
        // Only the primary card is tinted with its accent, more strongly in a dark scheme, where a
        // tenth would hardly be seen.
        const QRgb fill = primary_ ? blend(look_.accent, s.isDark() ? 0.18 : 0.10, s.surfaceContainerLow)
                                   : s.surfaceContainerLow;
        p.setPen(QPen(QColor::fromRgba(primary_ ? look_.accent : s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(fill));
        p.drawRoundedRect(r, 16, 16);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt sends the release to the widget that took the press, even when the pointer has moved
        // away. The position check lets the user cancel by dragging off the card.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    RouteLook look_;
    bool primary_;
    std::function<void()> onTap_;
    QVBoxLayout* texts_ = nullptr;
    QString bodyText_;
    TvText* body_ = nullptr;
};

}  // namespace

HomeActionPlan::HomeActionPlan(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("home-action-plan"));
    // Must run before updateConfig below. A plan that opens with the goal already met, say 12 of
    // 10 minutes, then counts as having been there and does not celebrate; only a later step such
    // as 9 to 10 does.
    watch_.start(config_.minutesToday, config_.goalMinutes);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    goalRow_ = new QWidget(this);
    auto* goal = new QHBoxLayout(goalRow_);
    goal->setContentsMargins(0, 0, 0, 0);
    goal->setSpacing(12);
    goalBar_ = new GoalBar(goalRow_);
    goal->addWidget(goalBar_, 1);
    goalText_ = new TvText({.text = {}, .style = mono(12), .color = onSurfaceVariant()}, goalRow_);
    goalText_->setObjectName(QStringLiteral("home-goal-text"));
    goal->addWidget(goalText_);
    column->addWidget(goalRow_);
    gridHost_ = new QWidget(this);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gridHost_);
    // The parameter is taken by value, so config_ is copied before updateConfig moves the copy
    // back into it.
    updateConfig(config_);
}

// Takes new data into the existing plan: the goal row is updated in place, and the cards are
// replaced.
void HomeActionPlan::updateConfig(Config config) {
    // Asked before the config is moved away on the next line. It must run exactly once per update,
    // since each call also stores the new state that the next one is compared with.
    const bool celebrate = watch_.update(config.minutesToday, config.goalMinutes);
    config_ = std::move(config);
    goalRow_->setVisible(config_.showGoalBar);
    goalBar_->setFraction(DailyGoalWatch::fraction(config_.minutesToday, config_.goalMinutes));
    const QString goalText = QStringLiteral("%1 / %2 %3")
                                 .arg(config_.minutesToday)
                                 .arg(config_.goalMinutes)
                                 .arg(textsOf(this).homeStatMin());
    goalText_->setText(goalText);
    goalText_->setAccessibleName(goalText);
    // The cards are built once for the plan; the width only places them.
    for (QWidget* c : cards_) {
        grid_->removeWidget(c);
        c->hide();
        // Deferred deletion keeps a card alive until control returns to the event loop, so an
        // update set off by a card's own tap does not destroy it in the middle of its handler.
        // Hiding it first keeps it from showing among the new cards.
        c->deleteLater();
    }
    cards_.clear();
    for (const HomeActionSuggestion& action : config_.actions)
        cards_.push_back(new ActionCard(action, false, gridHost_));
    // numberedGridColumns returns 1 to 3, so 0 matches none of them. Without this reset relayout
    // would see an unchanged column count and leave the new cards unplaced.
    columns_ = 0;
    relayout();
    if (celebrate) {
        QPointer<HomeActionPlan> self(this);
        // Waits for the next turn of the event loop, so the dialog opens after the update has
        // finished. With this as the context, the call is dropped if the plan is destroyed first.
        QTimer::singleShot(0, this, [self] {
            if (self) self->showGoalCelebration();
        });
    }
}

// Finds a card by its object name, which ends in the suggestion's id; null when the plan has no
// such card.
QWidget* HomeActionPlan::card(const QString& id) const {
    for (QWidget* c : cards_)
        if (c->objectName() == QStringLiteral("home-action-card-") + id) return c;
    return nullptr;
}

void HomeActionPlan::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void HomeActionPlan::relayout() {
    if (width() <= 0) return;  // placed once the plan has its width
    const int columns = numberedGridColumns(width(), static_cast<int>(cards_.size()));
    // Resizing within one range ends here, so the cards are moved only when the column count
    // changes.
    if (columns == columns_) return;
    columns_ = columns;
    const int gap = columns == 1 ? 16 : 20;
    grid_->setHorizontalSpacing(gap);
    grid_->setVerticalSpacing(gap);
    // Columns no longer in use get stretch 0. Left at 1 after a change from three to two, the
    // empty third would still claim a share of the width.
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // All cards leave the grid before the first is placed again, so no card is in two cells and no
    // old position remains.
    for (QWidget* c : cards_) grid_->removeWidget(c);
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
        // The cast holds because updateConfig puts nothing but ActionCard objects into cards_.
        auto* card = static_cast<ActionCard*>(cards_[i]);
        card->setThreeColumns(columns == 3);
        // Fills row by row: with two columns, the third card goes to row 1, column 0.
        grid_->addWidget(card, i / columns, i % columns);
        // Needed for cards created while the plan is already on screen, which Qt leaves hidden.
        card->show();
    }
}

ConfettiBurst::ConfettiBurst(QWidget* parent) : QWidget(parent), particles_(buildConfettiParticles()) {
    setObjectName(QStringLiteral("daily-goal-confetti"));
    // The burst lies over the dialog's content, so clicks must pass through it to reach the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(1500);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // Each animation step stores the progress and asks for a repaint; the positions are worked out
    // from that one number in paintEvent.
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toDouble()); });
    animation_->start();
}

void ConfettiBurst::setValue(double v) {
    value_ = v;
    update();
}

void ConfettiBurst::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const ConfettiParticle& particle : particles_) {
        const ConfettiPlacement at = placeConfetti(particle, value_, width());
        // At the end of the animation the opacity is 0, so the widget stays in place but paints
        // nothing.
        if (at.opacity <= 0) continue;
        p.save();
        // Moving the origin to the particle before rotating makes it turn about its own centre.
        // The other order would swing it around the corner of the widget.
        p.translate(at.centre);
        // The rotation comes in radians, while QPainter expects degrees.
        p.rotate(at.rotation * 180 / M_PI);
        p.setBrush(alpha(particle.color, at.opacity));
        p.drawRoundedRect(
            QRectF(-particle.size / 2, -particle.size * 0.275, particle.size, particle.size * 0.55), 1, 1);
        p.restore();
    }
}

void HomeActionPlan::showGoalCelebration() {
    // One dialog at a time: a second crossing while it is open is dropped, not kept for later.
    if (dialogOpen_ || !window()) return;
    dialogOpen_ = true;
    ++celebrations_;
    const AppLocalizations& t = textsOf(this);
    auto* card = new TvDialog({.width = 420});
    // The host is opened over the top-level window, not inside the plan, so it can outlive the
    // plan. That is why the handlers below hold guarded pointers.
    auto* host = new TvDialogHost(window(), card, true);
    host->setObjectName(QStringLiteral("daily-goal-dialog"));
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);
    auto* disc = new QWidget(content);
    disc->setFixedSize(56, 56);
    disc->setStyleSheet(QStringLiteral("background:#16D488;border-radius:28px;"));
    auto* tick = new QVBoxLayout(disc);
    tick->addWidget(
        text(QStringLiteral("✓"), tokens::tvTheme().text.titleLarge, fixedColor(0xFF0C1410), disc), 0,
        Qt::AlignCenter);
    column->addWidget(disc, 0, Qt::AlignHCenter);
    auto* title = new TvText({.text = t.homeDailyGoalAchievedTitle(),
                              .style = tokens::tvTheme().text.headlineSmall,
                              .wrap = true,
                              .alignment = Qt::AlignCenter},
                             content);
    column->addWidget(title);
    column->addWidget(new TvText({.text = t.homeDailyGoalAchievedBody(),
                                  .style = tokens::tvTheme().text.bodyMedium,
                                  .color = onSurfaceVariant(),
                                  .wrap = true,
                                  .alignment = Qt::AlignCenter},
                                 content));
    // Becomes null when the host is destroyed, which the button and the finished handler check
    // before using it.
    QPointer<TvDialogHost> dialog(host);
    column->addWidget(new TvButton({.onPressed =
                                        [dialog] {
                                            if (dialog) dialog->accept();
                                        },
                                    .label = t.homeDailyGoalAchievedAction(),
                                    .key = QStringLiteral("daily-goal-dialog-close")},
                                   content),
                      0, Qt::AlignHCenter);
    card->setChild(content);
    // Created after the content and raised, so the particles fall in front of the text.
    auto* confetti = new ConfettiBurst(card);
    confetti->setGeometry(card->rect());
    confetti->raise();
    QPointer<HomeActionPlan> self(this);
    // Runs however the dialog is closed, not just through the button. Clearing dialogOpen_ here is
    // what allows the next celebration.
    QObject::connect(host, &QDialog::finished, host, [self, dialog](int) {
        if (self) self->dialogOpen_ = false;
        if (dialog) dialog->deleteLater();
    });
    host->setModal(true);
    // show() returns at once, so the plan goes on working while the dialog is open, and the
    // cleanup has to sit in the finished handler.
    host->show();
    // The card gets its final size only when it is laid out after being shown, so the overlay is
    // fitted again one turn later. The timer is bound to the confetti, a child of the card, so the
    // card still exists if this runs.
    QTimer::singleShot(0, confetti, [confetti, card] {
        confetti->setGeometry(card->rect());
        confetti->raise();
    });
}

// ---------------------------------------------------------------------------------------
// Companion

CompanionCard::CompanionCard(Config config, QWidget* parent) : QWidget(parent), strip_(config.strip) {
    // The cue drives the whole card: its state selects the text, the figure's mood and the object
    // name, and its action selects the button's label.
    cue_ = resolveCompanionCue(config.facts);
    const auto copy = companionCopy(textsOf(parent ? parent : this), cue_, config.facts);
    title_ = copy.first;
    body_ = copy.second;
    setObjectName(QStringLiteral("companion-card-") + companionStateName(cue_.state));
    const AppLocalizations& t = textsOf(parent ? parent : this);
    QString label;
    switch (cue_.action) {
        case CompanionAction::start:
            label = t.companionActionStart();
            break;
        case CompanionAction::continueSession:
            label = t.companionActionContinue();
            break;
        case CompanionAction::oneMore:
            label = t.workoutActionOneMore();
            break;
        // Leaves the label empty, which keeps the button from being built further down.
        case CompanionAction::none:
            break;
    }
    const auto& type = tokens::tvTheme().text;
    Mascot::Config mascot;
    mascot.mood = companionMood(cue_.state);
    mascot.size = strip_ ? 40 : 140;
    auto* figure = new Mascot(mascot, this);
    tokens::TvTextStyle titleStyle = strip_ ? type.titleSmall : type.headlineSmall;
    titleStyle.weight = strip_ ? 700 : 800;
    // The strip holds each text on one line and cuts it when too long; the full card wraps and
    // centres it. The accessible names set below carry the uncut text in both forms.
    auto* title = new TvText({.text = title_,
                              .style = titleStyle,
                              .wrap = !strip_,
                              .elide = strip_,
                              .alignment = strip_ ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter},
                             this);
    title->setObjectName(QStringLiteral("companion-title"));
    title->setAccessibleName(title_);
    auto* body = new TvText({.text = body_,
                             .style = type.bodyMedium,
                             .color = onSurfaceVariant(),
                             .wrap = !strip_,
                             .elide = strip_,
                             .alignment = strip_ ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter},
                            this);
    body->setObjectName(QStringLiteral("companion-body"));
    body->setAccessibleName(body_);
    // A button needs both a label and a handler; with either one missing the card is only
    // informative.
    if (!label.isEmpty() && config.onAction)
        button_ = new TvButton({.onPressed = config.onAction,
                                .label = label,
                                .kind = TvButtonKind::outline,
                                .size = strip_ ? TvButtonSize::xs : TvButtonSize::sm,
                                .key = QStringLiteral("companion-action")},
                               this);
    if (strip_) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(figure);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(title);
        texts->addWidget(body);
        row->addLayout(texts, 1);
        if (button_) row->addWidget(button_);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(8);
        column->addWidget(figure, 0, Qt::AlignHCenter);
        column->addWidget(title);
        column->addWidget(body);
        if (button_) column->addWidget(button_, 0, Qt::AlignHCenter);
    }
}

void CompanionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    // The strip gets an outline, while the full card stands out by its green tint alone.
    p.setPen(strip_ ? QPen(QColor::fromRgba(s.outlineVariant), 1) : Qt::NoPen);
    p.setBrush(QColor::fromRgba(blend(kGreen, 0.14, s.surface)));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---------------------------------------------------------------------------------------
// Sections

QWidget* makeHomeSectionHeader(const QString& title, const std::optional<QString>& subtitle,
                               QWidget* trailing, QWidget* parent) {
    // Returns a header owned by its parent. A missing subtitle adds no empty line, and trailing
    // may be null.
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    tokens::TvTextStyle big = tokens::tvTheme().text.titleMedium;
    big.size = 18;
    big.weight = 700;
    texts->addWidget(text(title, big, onSurface(), w));
    if (subtitle) texts->addWidget(text(*subtitle, tokens::tvTheme().text.bodySmall, onSurfaceVariant(), w));
    row->addLayout(texts, 1);
    if (trailing) {
        // Takes over the widget, so a caller can create it without a parent and need not delete
        // it.
        trailing->setParent(w);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return w;
}

namespace {

// A clickable line of a top-error column: rank, glyph, title and subtitle, and an arrow at the
// end.
class TopErrorRow final : public QWidget {
  public:
    TopErrorRow(int rank, const QString& title, const QString& subtitle, const QString& glyph,
                std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        const auto& type = tokens::tvTheme().text;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        auto* r = text(QString::number(rank), mono(12), onSurfaceVariant(), this);
        // The rank and the glyph have fixed widths, so titles line up from row to row whatever the
        // glyph measures.
        r->setFixedWidth(28);
        row->addWidget(r);
        tokens::TvTextStyle g = type.titleMedium;
        g.family = tokens::kFamilyIpa;
        g.extraFallbacks = {tokens::kFamilyIpa};
        auto* glyphText = text(glyph, g, fixedColor(0xFFFF5B5B), this);
        glyphText->setFixedWidth(34);
        row->addWidget(glyphText);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        tokens::TvTextStyle bold = type.bodyMedium;
        bold.weight = 700;
        texts->addWidget(text(title, bold, onSurface(), this));
        texts->addWidget(text(subtitle, type.bodySmall, onSurfaceVariant(), this));
        row->addLayout(texts, 1);
        row->addWidget(text(QStringLiteral("›"), type.titleMedium, onSurfaceVariant(), this));
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// The common shape that sounds, words and grammar patterns are brought into, so one function can
// build all three columns.
struct ErrorRowData {
    QString title, subtitle, glyph;
    std::function<void()> onTap;
};

// Builds one card from its rows. The key names the card and, with a suffix counted from 1, each
// row: home-top-words-row-1 is the first word.
QWidget* topErrorColumn(const QString& heading, const QString& empty, const std::vector<ErrorRowData>& rows,
                        const QString& key, QWidget* parent) {
    auto* card = new TvCard({.padding = {0, 0, 0, 0}, .key = key}, nullptr, parent);
    auto* inner = new QWidget(card);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 10, 0, 6);
    column->setSpacing(0);
    auto* head = text(heading, tokens::tvTheme().text.labelSmall, onSurfaceVariant(), inner);
    auto* headRow = new QHBoxLayout;
    headRow->setContentsMargins(14, 0, 14, 8);
    headRow->addWidget(head);
    column->addLayout(headRow);
    const auto divider = [&] {
        auto* line = new QWidget(inner);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,60);"));
        column->addWidget(line);
    };
    divider();
    // The placeholder text wraps, unlike the rows, which cut their text to one line.
    if (rows.empty()) {
        auto* e = text(empty, tokens::tvTheme().text.bodySmall, onSurfaceVariant(), inner, {}, true);
        auto* emptyRow = new QHBoxLayout;
        emptyRow->setContentsMargins(14, 10, 14, 10);
        emptyRow->addWidget(e);
        column->addLayout(emptyRow);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row needs no line of its own, because one was already drawn under the heading.
        if (i > 0) divider();
        auto* row = new TopErrorRow(static_cast<int>(i + 1), rows[i].title, rows[i].subtitle, rows[i].glyph,
                                    rows[i].onTap, inner);
        row->setObjectName(key + QStringLiteral("-row-") + QString::number(i + 1));
        column->addWidget(row);
    }
    column->addStretch(1);
    card->setChild(inner);
    return card;
}

// Counts characters as a reader sees them, so a letter with a combining accent is not torn apart.
// A count of 2 turns "hello" into "he" and "a" into "a"; a blank word gives a question mark.
QString firstGraphemes(const QString& word, int count) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The finder answers -1 past the end, so a word shorter than count is returned whole.
        if (next < 0) break;
        end = static_cast<int>(next);
    }
    return trimmed.left(end);
}

// Places the columns side by side from 760 pixels on and stacks them below that, moving the same
// widgets instead of building new ones.
class TopErrorColumns final : public QWidget {
  public:
    explicit TopErrorColumns(std::vector<QWidget*> columns, QWidget* parent)
        : QWidget(parent), columns_(std::move(columns)) {
        for (QWidget* c : columns_) c->setParent(this);
        layout_ = new QGridLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(12);
        arrange();
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        arrange();
    }

  private:
    void arrange() {
        const bool side = width() >= 760;
        // Resizes on the same side of the limit change nothing. placed_ lets the first call
        // through, since a narrow start would otherwise look like no change.
        if (side == side_ && placed_) return;
        side_ = side;
        placed_ = true;
        for (QWidget* c : columns_) layout_->removeWidget(c);
        for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
            if (side)
                layout_->addWidget(columns_[i], 0, i, Qt::AlignTop);
            else
                layout_->addWidget(columns_[i], i, 0);
            // Side by side, each column gets an equal share. Stacked, only the first keeps its
            // stretch; the others go back to 0 so they do not hold width for empty columns.
            layout_->setColumnStretch(i, side ? 1 : (i == 0 ? 1 : 0));
        }
    }
    std::vector<QWidget*> columns_;
    QGridLayout* layout_;
    bool side_ = false;
    bool placed_ = false;
};

}  // namespace

QWidget* makeTopErrorsCards(const HomeDashboard& d, bool showGrammar, const TopErrorCallbacks& cb,
                            QWidget* parent) {
    // Callers must be ready for null, which means there is no section to add.
    if (!hasTopErrors(d, showGrammar)) return nullptr;
    const AppLocalizations& t = textsOf(parent);
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("home-top-errors"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Made without a parent; the section header adopts it as its trailing widget.
    auto* all = new TvButton({.onPressed = cb.onShowAll,
                              .label = t.homeShowAll(),
                              .kind = TvButtonKind::ghost,
                              .size = TvButtonSize::sm,
                              .key = QStringLiteral("home-top-errors-show-all")});
    column->addWidget(makeHomeSectionHeader(t.homeTopErrors(), t.homeTopErrorsSub(), all, w));
    std::vector<ErrorRowData> sounds, words, grammar;
    // Shows the first three in the order given. Nothing is sorted here, so the list must arrive
    // ranked; the same goes for words and grammar.
    for (std::size_t i = 0; i < d.topSounds.size() && i < 3; ++i) {
        const auto& s = d.topSounds[i];
        const QString phoneme = QString::fromStdString(s.phoneme);
        QString subtitle = t.homeSlipCount(int(s.count));
        if (!s.exampleWords.empty()) {
            QStringList ex;
            // At most two example words are added after the count, so the subtitle stays short.
            for (std::size_t k = 0; k < s.exampleWords.size() && k < 2; ++k)
                ex << QString::fromStdString(s.exampleWords[k]);
            subtitle += QStringLiteral(" · ") + ex.join(QStringLiteral(", "));
        }
        // The handler is copied into the row's closure, so the row does not depend on cb after
        // this function has returned.
        const auto open = cb.onOpenSound;
        // The title puts the sound between slashes, while the glyph column and the handler get it
        // bare.
        sounds.push_back({QLatin1Char('/') + phoneme + QLatin1Char('/'), subtitle, phoneme, [open, phoneme] {
                              if (open) open(phoneme);
                          }});
    }
    // Words and grammar share one handler and differ only in the tab name they pass to it.
    const auto tab = cb.onOpenErrorsTab;
    for (std::size_t i = 0; i < d.topWords.size() && i < 3; ++i) {
        const QString word = QString::fromStdString(d.topWords[i].token);
        words.push_back({word, t.homeSlipCount(int(d.topWords[i].count)), firstGraphemes(word, 2), [tab] {
                             if (tab) tab(QStringLiteral("words"));
                         }});
    }
    if (showGrammar)
        for (std::size_t i = 0; i < d.grammarPatterns.size() && i < 3; ++i)
            grammar.push_back({QString::fromStdString(d.grammarPatterns[i].summary),
                               t.homeGrammarCount(int(d.grammarPatterns[i].count)), QStringLiteral("G"),
                               [tab] {
                                   if (tab) tab(QStringLiteral("grammar"));
                               }});
    // A list without entries still gets its column, which then shows the placeholder. Grammar is
    // left out altogether when it is not to be shown.
    std::vector<QWidget*> columns{
        topErrorColumn(t.homeSounds(), t.homeSoundsEmpty(), sounds, QStringLiteral("home-top-sounds"), w),
        topErrorColumn(t.homeWords(), t.homeWordsEmpty(), words, QStringLiteral("home-top-words"), w)};
    if (showGrammar)
        columns.push_back(topErrorColumn(t.homeGrammar(), t.homeGrammarEmpty(), grammar,
                                         QStringLiteral("home-top-grammar"), w));
    column->addWidget(new TopErrorColumns(std::move(columns), w));
    return w;
}

// Shows the suggestion that homeActions marks as last-take. The object name follows the pattern of
// ActionCard, and the row and its button carry the same handler.
LastTakeRow::LastTakeRow(const HomeActionSuggestion& s, QWidget* parent) : QWidget(parent), onTap_(s.onTap) {
    setObjectName(QStringLiteral("home-action-card-last-take"));
    setCursor(Qt::PointingHandCursor);
    const bool dark = tokens::schemeOf(parent ? parent : this).isDark();
    // The brighter green is for dark surfaces; on light ones the deeper shade keeps the small text
    // readable.
    const QRgb green = dark ? kGreen : kDeep;
    const auto& type = tokens::tvTheme().text;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* tick = text(QStringLiteral("✓"), type.titleMedium, fixedColor(green), this);
    tick->setFixedWidth(22);
    row->addWidget(tick);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new TvText({.text = s.eyebrow,
                                 .style = type.labelSmall,
                                 .color = fixedColor(green),
                                 .elide = true,
                                 .upperCase = true},
                                this));
    texts->addWidget(text(s.body, type.bodyMedium, onSurface(), this));
    row->addLayout(texts, 1);
    // A take without a score gets no placeholder; the button simply moves up beside the text.
    if (s.score) {
        tokens::TvTextStyle big = type.headlineSmall;
        big.weight = 800;
        row->addWidget(text(QString::number(*s.score), big, fixedColor(green), this,
                            QStringLiteral("home-last-take-score")));
    }
    row->addWidget(new TvButton({.onPressed = s.onTap,
                                 .label = s.actionLabel,
                                 .kind = TvButtonKind::outline,
                                 .size = TvButtonSize::sm,
                                 .key = QStringLiteral("home-action-last-take")},
                                this));
}

void LastTakeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(s.surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void LastTakeRow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

HomeBooksStrip::HomeBooksStrip(const std::optional<Textbook>& textbook, const BooksStripCallbacks& cb,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("home-books-strip"));
    // Without a textbook the strip stays an empty widget of height 0, so a layout can hold it
    // without a visible gap. Nothing below runs, and it has no layout of its own.
    if (!textbook) {
        setFixedHeight(0);
        return;
    }
    const AppLocalizations& t = textsOf(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    tokens::TvTextStyle big = tokens::tvTheme().text.titleMedium;
    big.size = 18;
    big.weight = 700;
    head->addWidget(text(t.homeBooksTitle(), big, onSurface(), this));
    head->addStretch(1);
    head->addWidget(
        text(t.homeBooksFromTraining(), tokens::tvTheme().text.labelMedium, onSurfaceVariant(), this));
    column->addLayout(head);

    // Built under this strip, so the cards find the window's scopes.
    auto* list = new QScrollArea(this);
    list->setFrameShape(QFrame::NoFrame);
    // The shelf keeps its own size instead of being squeezed into the view, so cards that do not
    // fit are reached by scrolling.
    list->setWidgetResizable(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->viewport()->setAutoFillBackground(false);
    auto* shelf = new QWidget(list->viewport());
    shelf->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(shelf);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // A local copy is changed, so the shared entry keeps its values. The new id also ends up in
    // the card's object name, home-book-home-catalog.
    Textbook catalog = catalogTextbook();
    catalog.id = QStringLiteral("home-catalog");
    catalog.accent = TextbookAccent::amber;
    catalog.isCatalog = true;
    std::vector<TextbookCard::Config> cards;
    // The order of these additions is the order on the shelf: library, text finder, generator,
    // then the chosen book.
    cards.push_back({catalog, cb.onOpenLibrary, {}, t.bookActionOpen()});
    for (const Textbook& b : textbookCatalog())
        if (b.opensFinder) {
            cards.push_back({b, cb.onFindText, {}, {}});
            // Only the first entry of this kind is wanted; with none in the catalogue the shelf is
            // simply one card shorter.
            break;
        }
    // The generator's card appears only when there is a handler for it, so it cannot be shown
    // without doing anything.
    if (cb.onGenerateText)
        for (const Textbook& b : textbookCatalog())
            if (b.opensGenerator) {
                cards.push_back({b, cb.onGenerateText, {}, {}});
                break;
            }
    cards.push_back({*textbook, cb.onOpenLibrary, t.bookRandomlySelected(), {}});
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto* card = new TextbookCard(cards[i], shelf);
        card->setObjectName(QStringLiteral("home-book-") + cards[i].textbook.id);
        card->setCardWidth(kBookCardWidth);  // unscaled: scaled cover text is slow to draw
        row->addWidget(card);
    }
    cards_ = static_cast<int>(cards.size());
    // The scroll area does not resize the shelf, so it must take its full size here, before it is
    // handed over.
    shelf->adjustSize();
    list->setWidget(shelf);
    // The scroll bar takes its height out of the list, so it is added to the shelf's own. The
    // total is capped at 314.
    list->setFixedHeight(
        std::min(314, shelf->sizeHint().height() + list->horizontalScrollBar()->sizeHint().height()));
    column->addWidget(
        new ShelfEdgeFade({.fadeWidth = 28, .key = QStringLiteral("home-books-shelf")}, list, this));
}

std::optional<Textbook> randomCuratedTextbook() {
    std::vector<Textbook> pool;
    // Keeps only plain books: entries that open the finder, the generator or the catalogue have
    // their own cards on the shelf.
    for (const Textbook& b : textbookCatalog())
        if (!b.opensFinder && !b.opensGenerator && !b.isCatalog) pool.push_back(b);
    if (pool.empty()) return std::nullopt;
    // The upper bound is exclusive, so the index runs from 0 to the size minus 1; the empty pool
    // is dealt with above. Each call draws anew, so a caller that wants a steady choice must keep
    // the result.
    return pool[QRandomGenerator::global()->bounded(static_cast<int>(pool.size()))];
}

}  // namespace tarvello::app
