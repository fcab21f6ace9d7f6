// Stored takes by UTC day: grouping, the days shown, day labels, the week chart and the
// timeline's groups, collapsing and deletion, and a long timeline seen through a scroll area,
// whose rows are built as they come into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "texts_of.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

namespace tarvello::app {
namespace {

// With h and min left out this gives midnight UTC, the form in which days are written as keys and
// expected values throughout the tests.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The transcript is an empty JSON object, so a take made here carries no words and no
// pronunciation errors. Tests that need errors overwrite transcriptJson afterwards.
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

// The texts are looked up on the first call and kept in a function static, so the returned
// reference stays valid for the tests that use it.
const AppLocalizations& english() {
    static const auto t = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *t;
}

TEST(GroupCapturesByDay, UtcDaysWhateverTheLocalZone) {
    // 23:30 UTC on 3 March and 00:30 UTC on 4 March, the second written as a +05:00 time.
    const QDateTime late = utc(2026, 3, 3, 23, 30);
    // 05:30 at five hours ahead of UTC is 00:30 UTC, one hour after `late`, yet across the UTC
    // midnight.
    const QDateTime early = QDateTime(QDate(2026, 3, 4), QTime(5, 30), QTimeZone(5 * 3600));
    // Take 3 starts at 08:00, before take 1 at 23:30, but is passed last. Finding it second in its
    // group shows that a day's takes are not sorted by time, while the days themselves come oldest
    // first.
    const auto byDay = groupCapturesByDay({take(1, late), take(2, early), take(3, utc(2026, 3, 3, 8))});
    ASSERT_EQ(byDay.size(), 2u);
    EXPECT_EQ(byDay[0].first, utc(2026, 3, 3));
    EXPECT_EQ(byDay[0].second.size(), 2u);
    EXPECT_EQ(byDay[0].second[1].id, 3);  // input order within a day
    EXPECT_EQ(byDay[1].first, utc(2026, 3, 4));
    // QDateTime equality compares instants, so the comparison above would also pass for the same
    // moment in another zone. The time spec needs its own check.
    EXPECT_EQ(byDay[1].first.timeSpec(), Qt::UTC);
}

TEST(TimelineDays, NewestFirstWithoutEmptyOrDuplicateDays) {
    // Written by hand rather than through groupCapturesByDay, because the type allows what the
    // grouping would not give: days out of order, a day with no takes, and the same day twice.
    CapturesByDay byDay = {{utc(2026, 3, 1), {take(1, utc(2026, 3, 1, 9))}},
                           {utc(2026, 3, 5), {}},
                           {utc(2026, 3, 3, 12), {take(2, utc(2026, 3, 3, 12))}},  // not at midnight
                           {utc(2026, 3, 3), {take(3, utc(2026, 3, 3, 1))}}};
    // 5 March drops out because it has no takes. The entries at 12:00 and at midnight on 3 March
    // fold into one day, reported as its midnight.
    EXPECT_EQ(timelineDays(byDay), (std::vector<QDateTime>{utc(2026, 3, 3), utc(2026, 3, 1)}));
    // Both entries of 3 March contribute their one take, so looking up a day must not stop at the
    // first match.
    EXPECT_EQ(capturesOfDay(byDay, utc(2026, 3, 3)).size(), 2u);
}

TEST(HistoryDayLabels, TodayYesterdayElseWeekdayDate) {
    // Ten minutes past midnight is where a local date would show: in a zone west of UTC it is
    // still 3 March, and that day would wrongly read as today.
    const QDateTime now = utc(2026, 3, 4, 0, 10);  // a Wednesday, just after UTC midnight
    // 2 March is two days back and already gets the weekday form. 28 December lies in the previous
    // year, and the heading still leaves the year out.
    const std::pair<QDateTime, const char*> cases[] = {
        {utc(2026, 3, 4), "Today"},
        {utc(2026, 3, 3), "Yesterday"},
        {utc(2026, 3, 2), "Monday, Mar 2"},
        {utc(2026, 3, 5), "Thursday, Mar 5"},  // the future never reads as today or tomorrow
        {utc(2025, 12, 28), "Sunday, Dec 28"},
    };
    for (const auto& [day, text] : cases)
        EXPECT_EQ(localizedHistoryDayLabel(english(), day, now), QString::fromUtf8(text)) << text;
    EXPECT_EQ(localizedHistoryWeekdayShort(english(), utc(2026, 3, 4)), "We");
    EXPECT_EQ(localizedHistoryWeekdayShort(english(), utc(2026, 3, 8)), "Su");
}

// An older day by the interface language's own pattern, its first letter a capital where a heading
// opens; inside the delete question the day is named as a sentence names it, never "Сегодня" there.
TEST(HistoryDayLabels, ByTheLanguagesPatterns) {
    // 29 December 2026 is three days before this moment but in the previous year. That makes the
    // two forms differ: the heading has no year, the sentence form adds it, and a day of the
    // current year is named without one.
    const QDateTime now = utc(2027, 1, 1, 9);
    // The Russian sentence form has a narrow no-break space (U+202F) before "г.", written as an
    // escape because it can't be told from a plain space by eye.
    const struct {
        const char* locale;
        const char* heading;  // Tuesday 29 December 2026
        const char* inQuestion;
        const char* todayInQuestion;
    } cases[] = {
        {"ru", "Вторник, 29 дек.", "29 декабря 2026\u202Fг.", "1 января"},
        {"de", "Dienstag, 29. Dez.", "29. Dezember 2026", "1. Januar"},
        {"ja", "12月29日火曜日", "2026年12月29日", "1月1日"},
        {"zh", "12月29日星期二", "2026年12月29日", "1月1日"},
        {"lt", "Gruodžio 29 d., antradienis", "2026 m. gruodžio 29 d.", "sausio 1 d."},
        {"tr", "29 Aralık Salı", "29 Aralık 2026", "1 Ocak"},
    };
    for (const auto& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.locale)));
        // toStdString() yields UTF-8, so the expected literals are compared byte by byte,
        // including the capital that opens the Russian and Lithuanian headings.
        EXPECT_EQ(localizedHistoryDayLabel(*texts, utc(2026, 12, 29), now).toStdString(), c.heading)
            << c.locale;
        EXPECT_EQ(localizedHistoryDayInSentence(*texts, utc(2026, 12, 29), now).toStdString(), c.inQuestion)
            << c.locale;
        EXPECT_EQ(localizedHistoryDayInSentence(*texts, utc(2027, 1, 1), now).toStdString(),
                  c.todayInQuestion)
            << c.locale;
    }
}

TEST(CaptureWeekChartBars, SevenDaysEndingTodayWithStubs) {
    const QDateTime now = utc(2026, 3, 10, 15);
    // The only take is from 1 February, outside the window of 4 to 10 March. The chart data still
    // has seven bars, all with a count of zero, rather than being empty.
    const auto empty = weekChartBars({{utc(2026, 2, 1), {take(1, utc(2026, 2, 1))}}}, now);
    ASSERT_EQ(empty.size(), 7u);
    EXPECT_EQ(empty.front().day, QDate(2026, 3, 4));
    EXPECT_TRUE(empty.back().today);
    for (const auto& b : empty) EXPECT_EQ(b.count, 0);
    // The arguments are a bar's count and the largest count. Zero of zero must give the stub
    // height instead of a division by zero, and 1 of 40, which is 0.025, is raised to the same
    // 0.05. 3 of 4 is above the floor and stays 0.75.
    EXPECT_DOUBLE_EQ(weekChartBarFraction(0, 0), 0.05);
    EXPECT_DOUBLE_EQ(weekChartBarFraction(1, 40), 0.05);
    EXPECT_DOUBLE_EQ(weekChartBarFraction(3, 4), 0.75);

    // Bars run from oldest to newest, so index 6 is today, 10 March, and index 4 is 8 March. Take
    // 3 starts at `now` but is filed under 8 March and is counted there: the day key decides, not
    // the take's own start time.
    CaptureWeekChart chart(
        {{utc(2026, 3, 10), {take(1, now), take(2, now)}}, {utc(2026, 3, 8), {take(3, now)}}}, now);
    EXPECT_EQ(chart.total(), 3);
    EXPECT_EQ(chart.bars()[6].count, 2);
    EXPECT_EQ(chart.bars()[4].count, 1);
    EXPECT_EQ(chart.accessibleName(), "LAST 7 DAYS, 3 sessions");
}

// Fixture for a timeline without a scroll area. The callbacks capture the fixture and the config
// points to its clock, so a timeline must not outlive it; the tests keep theirs as locals of the
// test body.
class Timeline : public testing::Test {
  protected:
    FakeClock clock{utc(2026, 3, 4, 10)};
    // Each call builds a fresh but equal config: takes 1 and 2 on 4 March, which is today by the
    // clock, and take 3 on 1 March.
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
    // Stays empty until a day's deletion is reported, then holds that day and the number of takes
    // passed with it.
    std::optional<std::pair<QDateTime, size_t>> dayDeleted;
};

TEST_F(Timeline, DayGroupsWithHeadersRowsAndDeletion) {
    CaptureTimeline timeline(config());
    timeline.resize(720, 900);
    timeline.show();
    EXPECT_NE(timeline.findChild<QWidget*>("history-week-chart"), nullptr);
    auto* today = timeline.findChild<QWidget*>("history-day-2026-03-04");
    ASSERT_NE(today, nullptr);
    // The count is looked for under today's group only, so a text from another day can't satisfy
    // the check.
    const QStringList texts = testing_support::textsUnder(today);
    EXPECT_TRUE(texts.contains("2 captures")) << texts.join('|').toStdString();
    EXPECT_NE(timeline.findChild<QWidget*>("history-day-2026-03-01"), nullptr);
    auto* row = timeline.findChild<QWidget*>("history-capture-2");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<std::int64_t>{2});
    // The day groups' delete buttons share one object name, so the search starts from today's
    // group. click() runs the handler before it returns, which lets the result be checked on the
    // next line.
    today->findChild<QToolButton*>("history-day-delete")->click();
    ASSERT_TRUE(dayDeleted.has_value());
    EXPECT_EQ(dayDeleted->first, utc(2026, 3, 4));
    EXPECT_EQ(dayDeleted->second, 2u);
}

TEST_F(Timeline, CollapsingHidesRowsKeepsHeaderAndSurvivesNewData) {
    CaptureTimeline timeline(config());
    timeline.toggleCollapsed(utc(2026, 3, 4));
    // A widget released with deleteLater() can still be found until its deferred delete event is
    // handled. No event loop runs here, so the events are sent by hand; otherwise findChild could
    // return a row that is already on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* today = timeline.findChild<QWidget*>("history-day-2026-03-04");
    ASSERT_NE(today, nullptr);
    // Collapsing takes the rows out of the widget tree instead of hiding them, while the header
    // keeps its delete button and count.
    EXPECT_EQ(today->findChild<QWidget*>("history-capture-1"), nullptr);
    EXPECT_NE(today->findChild<QToolButton*>("history-day-delete"), nullptr);
    EXPECT_TRUE(testing_support::textsUnder(today).contains("2 captures"));
    // The day leaves the data and comes back: still collapsed.
    auto c = config();
    // With only take 3 left there is no group for 4 March at all, so the collapsed state has to be
    // remembered by day in the timeline and not in the group's widgets.
    c.capturesByDay = groupCapturesByDay({take(3, utc(2026, 3, 1, 9))});
    timeline.setConfig(c);
    timeline.setConfig(config());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(timeline.findChild<QWidget*>("history-capture-1"), nullptr);
    EXPECT_NE(timeline.findChild<QWidget*>("history-capture-3"), nullptr);
    // The second toggle opens the day again, which shows that the row was missing because of the
    // collapsed state and not because the data was lost.
    timeline.toggleCollapsed(utc(2026, 3, 4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(timeline.findChild<QWidget*>("history-capture-1"), nullptr);
}

// New data rebuilds only the day groups it changes; the others keep their widgets.
TEST_F(Timeline, NewDataRebuildsOnlyTheDaysItChanges) {
    // `change` may alter the next config, the clock or both. The two flags say which of the day
    // groups must be replaced by new widgets.
    struct Case {
        const char* what;
        std::function<void(CaptureTimeline::Config&, FakeClock&)> change;
        bool todayRebuilt, earlierRebuilt;
    };
    // The first case passes new callback objects with equal data, so new callbacks alone must not
    // cause a rebuild. In the last case the data is equal too, but 4 March changes its label from
    // "Today" to "Yesterday", while 1 March reads as a weekday date on both days.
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
        // The clock belongs to the fixture and is shared by the cases, so it is set back before
        // each timeline is built; a case that moves it can't then affect one placed after it.
        clock.setWallClock(utc(2026, 3, 4, 10));
        CaptureTimeline timeline(config());
        QPointer<QWidget> today = timeline.findChild<QWidget*>("history-day-2026-03-04");
        QPointer<QWidget> earlier = timeline.findChild<QWidget*>("history-day-2026-03-01");
        ASSERT_TRUE(today && earlier);
        auto next = config();
        c.change(next, clock);
        timeline.setConfig(next);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A QPointer turns null only when its widget is destroyed, which is why the deferred
        // deletes are sent first. The lookups by name below can't tell an old group from a new
        // one; they check that a group and a row are there either way.
        EXPECT_EQ(today.isNull(), c.todayRebuilt);
        EXPECT_EQ(earlier.isNull(), c.earlierRebuilt);
        EXPECT_NE(timeline.findChild<QWidget*>("history-day-2026-03-04"), nullptr);
        EXPECT_NE(timeline.findChild<QWidget*>("history-capture-3"), nullptr);
    }
}

TEST_F(Timeline, EmptyAndFlatForms) {
    auto c = config();
    // The map has an entry, but its day has no takes. That must count as an empty timeline, not as
    // a group with no rows.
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
    // The pattern is anchored and wants digits, because the rows' delete buttons are named
    // "history-capture-delete" and share the prefix.
    const auto rows = flat.findChildren<QWidget*>(QRegularExpression("^history-capture-\\d+$"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->objectName(), "history-capture-1");  // newest day first, map order within
    EXPECT_EQ(rows[2]->objectName(), "history-capture-3");
}

// Sixty takes three hours apart, with an error each; every other take has its audio, so wide
// rows come in two heights.
std::vector<Capture> longHistory(const QDateTime& newest, int count = 60) {
    std::vector<Capture> takes;
    for (int i = 0; i < count; ++i) {
        // Takes count back from the newest, so id 1 is the latest. From 10 March 17:00, take 60
        // lies 59 * 3 = 177 hours back, at 08:00 on 3 March, and the sixty takes fall on eight UTC
        // days.
        Capture c = take(i + 1, newest.addSecs(-i * 3 * 3600));
        // One marker on the first of two words: "θ" expected, "s" heard. This is the source of the
        // "1 error" and the "θ" that later tests look for.
        c.transcriptJson = R"({"words":[{"text":"think","accent_markers":[{"expected_ipa":"θ",)"
                           R"("actual_ipa":"s","edit_distance":2}]},{"text":"so"}]})";
        // Even i means odd ids have audio: takes 1, 3, 5 and so on.
        if (i % 2 == 0) c.audioPath = "/takes/" + std::to_string(i + 1) + ".wav";
        takes.push_back(std::move(c));
    }
    return takes;
}

CaptureRow* rowOf(const QWidget* root, std::int64_t id) {
    return childOfType<CaptureRow>(root, QStringLiteral("history-capture-%1").arg(id));
}

// What a built row shows: its texts and its accessible name.
QStringList shown(const CaptureRow* row) {
    return testing_support::textsUnder(row) << row->accessibleName();
}

// Pending rows are built from the event loop, so this turns it until none is left. It would not
// return if the timeline stopped building with rows still pending.
void buildAll(const CaptureTimeline& timeline) {
    while (timeline.pendingRows() > 0) QCoreApplication::processEvents();
}

// Rows read the window's interface language, built at once or later in a scroll area.
TEST(TimelineRows, SpeakTheWindowsLanguage) {
    FakeClock clock{utc(2026, 3, 10, 18)};
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled);
        QWidget window;
        // The language is attached to the window before the timeline exists, so the rows have to
        // find it through their parents and not through a setting of their own.
        LocalizationScope texts{&window, AppLocale::fromTag(u"de")};
        window.resize(720, 600);
        auto* column = new QVBoxLayout(&window);
        CaptureTimeline::Config c;
        c.capturesByDay = groupCapturesByDay(longHistory(utc(2026, 3, 10, 17), 30));
        c.clock = &clock;
        CaptureTimeline* timeline = nullptr;
        if (scrolled) {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            column->addWidget(scroll);
            // The timeline starts with an empty config and gets its takes after the window is
            // shown, when the scroll area has a real size by which to tell which rows are in view.
            timeline = new CaptureTimeline({}, scroll);
            scroll->setWidget(timeline);
            window.show();
            timeline->setConfig(c);
        } else {
            timeline = new CaptureTimeline(c, &window);
            column->addWidget(timeline);
            window.show();
        }
        // Only the scrolled form may leave rows for later; without a scroll area all thirty are
        // built at once and buildAll below has nothing to do.
        EXPECT_EQ(timeline->pendingRows() > 0, scrolled);
        buildAll(*timeline);
        const auto rows = childrenOfType<CaptureRow>(timeline);
        ASSERT_EQ(rows.size(), 30);
        // The name is checked at its end, where the German result and error words stand. The "1
        // Fehler" comes from the single marker in longHistory's transcript.
        for (const CaptureRow* row : rows)
            EXPECT_TRUE(row->accessibleName().endsWith(", Ergebnis —, 1 Fehler"))
                << row->accessibleName().toStdString();
    }
}

// Fixture for sixty takes in a real scroll area. setWidget() hands the timeline to `scroll`, so
// `timeline` is a plain pointer. Members are destroyed in reverse order, so the scroll area and
// its timeline go before the clock and the records they refer to.
class ScrolledTimeline : public testing::Test {
  protected:
    FakeClock clock{utc(2026, 3, 10, 18)};
    std::vector<Capture> takes = longHistory(utc(2026, 3, 10, 17));
    std::vector<std::int64_t> opened;
    QScrollArea scroll;
    CaptureTimeline* timeline = nullptr;

    CaptureTimeline::Config config(const std::vector<Capture>& shownTakes) {
        CaptureTimeline::Config c;
        c.capturesByDay = groupCapturesByDay(shownTakes);
        c.onOpen = [this](const Capture& t) { opened.push_back(*t.id); };
        // The deletion callbacks do nothing: the tests on this fixture use the delete buttons only
        // as places for the focus.
        c.onDelete = [](const Capture&) {};
        c.onDeleteDay = [](const QDateTime&, const std::vector<Capture>&) {};
        c.showWeekChart = true;
        c.collapsibleDays = true;
        c.clock = &clock;
        return c;
    }
    void SetUp() override {
        scroll.setWidgetResizable(true);
        scroll.resize(720, 600);
        timeline = new CaptureTimeline({}, &scroll);
        scroll.setWidget(timeline);
        scroll.show();
        // Delivers the pending layout events so that the viewport has its final size before the
        // takes arrive. After setConfig the same call settles the new layout, but it does not
        // build the whole list: the tests rely on rows still pending after SetUp.
        QCoreApplication::sendPostedEvents();
        timeline->setConfig(config(takes));
        QCoreApplication::sendPostedEvents();
    }
    // The same takes in a timeline that builds every row at once.
    std::unique_ptr<CaptureTimeline> eager() {
        // With no scroll area around it this timeline builds its rows directly and serves as the
        // reference for heights and texts.
        auto t = std::make_unique<CaptureTimeline>(config(takes));
        // The viewport's width, not the scroll area's, since the frame and scroll bar take their
        // share. At another width the rows could take another form, and the heights would no
        // longer be comparable.
        t->resize(scroll.viewport()->width(), 600);
        t->show();  // its rows take their width's form
        QCoreApplication::sendPostedEvents();
        return t;
    }
};

TEST_F(ScrolledTimeline, ShowsItsFirstScreenBuiltAndAFarRowRightOnceScrolledTo) {
    // A row object exists for each take from the start; built() tells whether its contents are
    // there yet.
    ASSERT_TRUE(rowOf(timeline, 1) && rowOf(timeline, 60));
    EXPECT_TRUE(rowOf(timeline, 1)->built());
    EXPECT_FALSE(rowOf(timeline, 60)->built());
    EXPECT_GT(timeline->pendingRows(), 30);
    const auto all = eager();
    // An unbuilt row already holds its built height: the scroll area's range is the final one.
    EXPECT_EQ(timeline->sizeHint().height(), all->sizeHint().height());
    // No events are processed between this call and the check below, so scrolling must build the
    // rows that come into view right away and not on a later turn.
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    CaptureRow* far = rowOf(timeline, 60);
    ASSERT_TRUE(far->built());
    EXPECT_EQ(shown(far), shown(rowOf(all.get(), 60)));
    EXPECT_TRUE(shown(far).contains("1 error")) << shown(far).join('|').toStdString();
    EXPECT_EQ(far->summary().topErrors, QStringList{"θ"});
    buildAll(*timeline);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(timeline->sizeHint().height(), all->sizeHint().height());
    // Take 2 has no audio, takes 31 and 59 do, so both row heights are compared with the
    // reference.
    for (std::int64_t id : {2, 31, 59})
        EXPECT_EQ(shown(rowOf(timeline, id)), shown(rowOf(all.get(), id))) << id;
}

// Rows not built yet when the window narrows past the wide form take the narrow form's height.
TEST_F(ScrolledTimeline, ANarrowerWindowGivesUnbuiltRowsTheNarrowHeight) {
    // Without rows still unbuilt at this point the test would prove nothing about their height.
    ASSERT_GT(timeline->pendingRows(), 0);
    scroll.resize(420, 600);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(rowOf(timeline, 60)->wide());
    // eager() is called after the resize and reads the viewport's new width, so the reference is
    // in the narrow form as well.
    EXPECT_EQ(timeline->sizeHint().height(), eager()->sizeHint().height());
}

// A tap reaches its take whether the row is built yet or not, and once all are built every
// take has its delete button in the focus chain.
TEST_F(ScrolledTimeline, ClicksAndKeysReachEveryTake) {
    std::vector<std::int64_t> expected;
    for (const Capture& c : takes) {
        CaptureRow* row = rowOf(timeline, *c.id);
        ASSERT_NE(row, nullptr) << *c.id;
        // The click goes directly to the row widget, whether or not it is in view or built, so an
        // unbuilt row must already know its take.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
        expected.push_back(*c.id);
    }
    EXPECT_EQ(opened, expected);
    buildAll(*timeline);
    QSet<QString> reached;
    QWidget* first = timeline->findChild<QToolButton*>("history-capture-delete");
    ASSERT_NE(first, nullptr);
    first->setFocus();
    // The focus chain is a ring through the window's widgets, so the walk ends when it comes back
    // to its start. The delete buttons share a name, so the parent row's name is collected
    // instead, and the set counts distinct rows.
    for (QWidget* w = first; w;) {
        if (w->objectName() == "history-capture-delete") reached.insert(w->parentWidget()->objectName());
        w = w->nextInFocusChain();
        if (w == first) break;
    }
    EXPECT_EQ(reached.size(), 60);
}

TEST_F(ScrolledTimeline, ATakeAddedAtTheTopKeepsTheScrollPositionAndTheOtherRows) {
    // With the original rows built, rows pending later can only come from the takes added below.
    buildAll(*timeline);
    QScrollBar* bar = scroll.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    const int height = timeline->sizeHint().height();
    // Take 1 is in the group that gets the new take. Take 40 is 117 hours older, on 5 March, in a
    // group that the new data leaves alone.
    QPointer<CaptureRow> sameDay = rowOf(timeline, 1), otherDay = rowOf(timeline, 40);
    std::vector<Capture> next = takes;
    next.insert(next.begin(), take(100, utc(2026, 3, 10, 17, 30)));
    next.front().transcriptJson = takes.front().transcriptJson;
    // The learner's focus on today's group, which the new take rebuilds.
    QWidget* todayDelete = timeline->findChild<QWidget*>("history-day-2026-03-10")
                               ->findChild<QToolButton*>("history-day-delete");
    ASSERT_NE(todayDelete, nullptr);
    // QApplication::focusWidget() reports a widget only while its window is active.
    QApplication::setActiveWindow(&scroll);
    todayDelete->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), todayDelete);
    timeline->setConfig(config(next));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The button that had the focus may be destroyed with the old group, so its successor is
    // recognised by name, and by its parent's name to rule out another day's button.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "history-day-delete");
    EXPECT_EQ(QApplication::focusWidget()->parentWidget()->objectName(), "history-day-2026-03-10");
    // Focus on a kept row's delete button stays on that very button, which is not made anew.
    QPointer<QWidget> rowDelete = sameDay->findChild<QToolButton*>("history-capture-delete");
    rowDelete->setFocus();
    next.insert(next.begin(), take(101, utc(2026, 3, 10, 17, 45)));
    timeline->setConfig(config(next));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(QApplication::focusWidget(), rowDelete);
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(bar->value(), before);
    EXPECT_TRUE(sameDay && otherDay);  // the rebuilt day keeps the rows of its unchanged takes
    EXPECT_EQ(rowOf(timeline, 1), sameDay.data());
    ASSERT_NE(rowOf(timeline, 100), nullptr);
    EXPECT_FALSE(rowOf(timeline, 100)->built());  // above the view: built on a later turn
    // Qt hides a widget when its parent changes, so a row carried over to a new group has to be
    // shown again. isVisible() is also true for a row scrolled out of view, so the position does
    // not matter here.
    EXPECT_TRUE(sameDay->isVisible());
    buildAll(*timeline);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(bar->value(), before);
    // eager() builds from `takes`, so the reference needs the two added takes as well.
    takes = next;
    EXPECT_EQ(timeline->sizeHint().height(), eager()->sizeHint().height());  // both new rows
    EXPECT_GT(timeline->sizeHint().height(), height);
}

}  // namespace
}  // namespace tarvello::app
