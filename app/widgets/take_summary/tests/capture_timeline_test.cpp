// Stored takes by UTC day: grouping, the days shown, day labels, the week chart and the
// timeline's groups, collapsing and deletion.
#include <gtest/gtest.h>

#include <QPointer>

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "l10n/localization.hpp"
#include "texts_of.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

namespace tarvello::app {
namespace {

QDateTime utc(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

Capture take(std::int64_t id, QDateTime at) {
    Capture c;
    c.id = id;
    c.title = "Take " + std::to_string(id);
    c.startedAt = std::move(at);
    c.durationS = 12;
    c.transcriptJson = "{}";
    c.l2Code = "en";
    return c;
}

const AppLocalizations& english() {
    static const auto t = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *t;
}

TEST(GroupCapturesByDay, UtcDaysWhateverTheLocalZone) {
    // 23:30 UTC on 3 March and 00:30 UTC on 4 March, the second written as a +05:00 time.
    const QDateTime late = utc(2026, 3, 3, 23, 30);
    const QDateTime early = QDateTime(QDate(2026, 3, 4), QTime(5, 30), QTimeZone(5 * 3600));
    const auto byDay = groupCapturesByDay({take(1, late), take(2, early), take(3, utc(2026, 3, 3, 8))});
    ASSERT_EQ(byDay.size(), 2u);
    EXPECT_EQ(byDay[0].first, utc(2026, 3, 3));
    EXPECT_EQ(byDay[0].second.size(), 2u);
    EXPECT_EQ(byDay[0].second[1].id, 3);  // input order within a day
    EXPECT_EQ(byDay[1].first, utc(2026, 3, 4));
    EXPECT_EQ(byDay[1].first.timeSpec(), Qt::UTC);
}

TEST(TimelineDays, NewestFirstWithoutEmptyOrDuplicateDays) {
    CapturesByDay byDay = {{utc(2026, 3, 1), {take(1, utc(2026, 3, 1, 9))}},
                           {utc(2026, 3, 5), {}},
                           {utc(2026, 3, 3, 12), {take(2, utc(2026, 3, 3, 12))}},  // not at midnight
                           {utc(2026, 3, 3), {take(3, utc(2026, 3, 3, 1))}}};
    EXPECT_EQ(timelineDays(byDay), (std::vector<QDateTime>{utc(2026, 3, 3), utc(2026, 3, 1)}));
    EXPECT_EQ(capturesOfDay(byDay, utc(2026, 3, 3)).size(), 2u);
}

TEST(HistoryDayLabels, TodayYesterdayElseWeekdayDate) {
    const QDateTime now = utc(2026, 3, 4, 0, 10);  // a Wednesday, just after UTC midnight
    const std::pair<QDateTime, const char*> cases[] = {
        {utc(2026, 3, 4), "Today"},
        {utc(2026, 3, 3), "Yesterday"},
        {utc(2026, 3, 2), "Monday · 2 Mar"},
        {utc(2026, 3, 5), "Thursday · 5 Mar"},  // the future never reads as today or tomorrow
        {utc(2025, 12, 28), "Sunday · 28 Dec"},
    };
    for (const auto& [day, text] : cases)
        EXPECT_EQ(localizedHistoryDayLabel(english(), day, now), QString::fromUtf8(text)) << text;
    EXPECT_EQ(localizedHistoryWeekdayShort(english(), utc(2026, 3, 4)), "We");
    EXPECT_EQ(localizedHistoryWeekdayShort(english(), utc(2026, 3, 8)), "Su");
}

TEST(CaptureWeekChartBars, SevenDaysEndingTodayWithStubs) {
    const QDateTime now = utc(2026, 3, 10, 15);
    const auto empty = weekChartBars({{utc(2026, 2, 1), {take(1, utc(2026, 2, 1))}}}, now);
    ASSERT_EQ(empty.size(), 7u);
    EXPECT_EQ(empty.front().day, QDate(2026, 3, 4));
    EXPECT_TRUE(empty.back().today);
    for (const auto& b : empty) EXPECT_EQ(b.count, 0);
    EXPECT_DOUBLE_EQ(weekChartBarFraction(0, 0), 0.05);
    EXPECT_DOUBLE_EQ(weekChartBarFraction(1, 40), 0.05);
    EXPECT_DOUBLE_EQ(weekChartBarFraction(3, 4), 0.75);

    CaptureWeekChart chart(
        {{utc(2026, 3, 10), {take(1, now), take(2, now)}}, {utc(2026, 3, 8), {take(3, now)}}}, now);
    EXPECT_EQ(chart.total(), 3);
    EXPECT_EQ(chart.bars()[6].count, 2);
    EXPECT_EQ(chart.bars()[4].count, 1);
    EXPECT_EQ(chart.accessibleName(), "LAST 7 DAYS, 3 sessions");
}

class Timeline : public testing::Test {
  protected:
    FakeClock clock{utc(2026, 3, 4, 10)};
    CaptureTimeline::Config config() {
        CaptureTimeline::Config c;
        c.capturesByDay = groupCapturesByDay(
            {take(1, utc(2026, 3, 4, 9)), take(2, utc(2026, 3, 4, 8)), take(3, utc(2026, 3, 1, 9))});
        c.onOpen = [this](const Capture& t) { opened.push_back(*t.id); };
        c.onDelete = [this](const Capture& t) { deleted.push_back(*t.id); };
        c.onDeleteDay = [this](const QDateTime& d, const std::vector<Capture>& t) {
            dayDeleted = {d, t.size()};
        };
        c.showWeekChart = true;
        c.collapsibleDays = true;
        c.emptyText = "Capture a take to start filling the timeline.";
        c.clock = &clock;
        return c;
    }
    std::vector<std::int64_t> opened, deleted;
    std::optional<std::pair<QDateTime, size_t>> dayDeleted;
};

TEST_F(Timeline, DayGroupsWithHeadersRowsAndDeletion) {
    CaptureTimeline timeline(config());
    timeline.resize(720, 900);
    timeline.show();
    EXPECT_NE(timeline.findChild<QWidget*>("history-week-chart"), nullptr);
    auto* today = timeline.findChild<QWidget*>("history-day-2026-03-04");
    ASSERT_NE(today, nullptr);
    const QStringList texts = testing_support::textsUnder(today);
    EXPECT_TRUE(texts.contains("2 captures")) << texts.join('|').toStdString();
    EXPECT_NE(timeline.findChild<QWidget*>("history-day-2026-03-01"), nullptr);
    auto* row = timeline.findChild<QWidget*>("history-capture-2");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<std::int64_t>{2});
    today->findChild<QToolButton*>("history-day-delete")->click();
    ASSERT_TRUE(dayDeleted.has_value());
    EXPECT_EQ(dayDeleted->first, utc(2026, 3, 4));
    EXPECT_EQ(dayDeleted->second, 2u);
}

TEST_F(Timeline, CollapsingHidesRowsKeepsHeaderAndSurvivesNewData) {
    CaptureTimeline timeline(config());
    timeline.toggleCollapsed(utc(2026, 3, 4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* today = timeline.findChild<QWidget*>("history-day-2026-03-04");
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->findChild<QWidget*>("history-capture-1"), nullptr);
    EXPECT_NE(today->findChild<QToolButton*>("history-day-delete"), nullptr);
    EXPECT_TRUE(testing_support::textsUnder(today).contains("2 captures"));
    // The day leaves the data and comes back: still collapsed.
    auto c = config();
    c.capturesByDay = groupCapturesByDay({take(3, utc(2026, 3, 1, 9))});
    timeline.setConfig(c);
    timeline.setConfig(config());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(timeline.findChild<QWidget*>("history-capture-1"), nullptr);
    EXPECT_NE(timeline.findChild<QWidget*>("history-capture-3"), nullptr);
    timeline.toggleCollapsed(utc(2026, 3, 4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(timeline.findChild<QWidget*>("history-capture-1"), nullptr);
}

// New data rebuilds only the day groups it changes; the others keep their widgets.
TEST_F(Timeline, NewDataRebuildsOnlyTheDaysItChanges) {
    struct Case {
        const char* what;
        std::function<void(CaptureTimeline::Config&, FakeClock&)> change;
        bool todayRebuilt, earlierRebuilt;
    };
    const std::vector<Case> cases = {
        {"same data", [](auto&, auto&) {}, false, false},
        {"a take added to the earlier day",
         [](CaptureTimeline::Config& c, FakeClock&) {
             c.capturesByDay = groupCapturesByDay({take(1, utc(2026, 3, 4, 9)), take(2, utc(2026, 3, 4, 8)),
                                                   take(3, utc(2026, 3, 1, 9)), take(4, utc(2026, 3, 1, 7))});
         },
         false, true},
        {"a take of today selected",
         [](CaptureTimeline::Config& c, FakeClock&) { c.selected = take(2, utc(2026, 3, 4, 8)); }, true,
         false},
        {"today becomes yesterday", [](auto&, FakeClock& clock) { clock.setWallClock(utc(2026, 3, 5, 1)); },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.setWallClock(utc(2026, 3, 4, 10));
        CaptureTimeline timeline(config());
        QPointer<QWidget> today = timeline.findChild<QWidget*>("history-day-2026-03-04");
        QPointer<QWidget> earlier = timeline.findChild<QWidget*>("history-day-2026-03-01");
        ASSERT_TRUE(today && earlier);
        auto next = config();
        c.change(next, clock);
        timeline.setConfig(next);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(today.isNull(), c.todayRebuilt);
        EXPECT_EQ(earlier.isNull(), c.earlierRebuilt);
        EXPECT_NE(timeline.findChild<QWidget*>("history-day-2026-03-04"), nullptr);
        EXPECT_NE(timeline.findChild<QWidget*>("history-capture-3"), nullptr);
    }
}

TEST_F(Timeline, EmptyAndFlatForms) {
    auto c = config();
    c.capturesByDay = {{utc(2026, 3, 4), {}}};
    CaptureTimeline empty(c);
    EXPECT_NE(empty.findChild<QWidget*>("history-week-chart"), nullptr);  // the chart stays above
    auto* card = empty.findChild<QWidget*>("history-timeline-empty");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(testing_support::textsUnder(card).contains("Capture a take to start filling the timeline."));

    c = config();
    c.groupByDay = false;
    c.showWeekChart = false;
    CaptureTimeline flat(c);
    EXPECT_EQ(flat.findChild<QWidget*>("history-day-2026-03-04"), nullptr);
    EXPECT_EQ(flat.findChild<QWidget*>("history-week-chart"), nullptr);
    const auto rows = flat.findChildren<QWidget*>(QRegularExpression("^history-capture-\\d+$"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->objectName(), "history-capture-1");  // newest day first, map order within
    EXPECT_EQ(rows[2]->objectName(), "history-capture-3");
}

}  // namespace
}  // namespace tarvello::app
