#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "widgets/take_history/history_list.hpp"

namespace tarvello::app {
namespace {

const QDateTime kNow(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);

Capture take(std::int64_t id, int minutesAgo, const char* language = "fr-FR", const char* title = "Take") {
    Capture c;
    c.id = id;
    c.title = title;
    c.startedAt = kNow.addSecs(-60LL * minutesAgo);
    c.l2Code = std::string(language);
    c.l1Code = std::string("en-US");
    c.transcriptJson = "{}";
    return c;
}

CapturesByDay days(int count, const char* language = "fr-FR") {
    std::vector<Capture> all;
    for (int i = 0; i < count; ++i) all.push_back(take(i + 1, i * 90, language));
    return groupCapturesByDay(all);
}

std::vector<std::int64_t> ids(const HistoryPage& page) {
    std::vector<std::int64_t> out;
    for (const auto& [day, captures] : page.days) {
        for (const Capture& c : captures) out.push_back(*c.id);
    }
    return out;
}

TEST(HistoryPages, RangesAndClamping) {
    struct Case {
        int takes, requested;
        int page, pageCount, start, end;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0, 0},    {20, 0, 0, 1, 0, 20},  {21, 0, 0, 2, 0, 20},  {21, 1, 1, 2, 20, 21},
        {25, 3, 1, 2, 20, 25}, {25, -4, 0, 2, 0, 20}, {40, 1, 1, 2, 20, 40}, {41, 2, 2, 3, 40, 41},
    };
    for (const Case& c : cases) {
        const HistoryList list(days(c.takes));
        const HistoryPage page = list.page({.pageIndex = c.requested});
        EXPECT_EQ(page.pageIndex, c.page) << c.takes << "/" << c.requested;
        EXPECT_EQ(page.pageCount, c.pageCount) << c.takes;
        EXPECT_EQ(page.start, c.start) << c.takes;
        EXPECT_EQ(page.end, c.end) << c.takes;
        EXPECT_EQ(page.total, c.takes);
        EXPECT_EQ(static_cast<int>(ids(page).size()), c.end - c.start);
        // The plain helper and the loaded list agree.
        EXPECT_EQ(paginateHistory(days(c.takes), c.requested), page);
    }
    // Newest first across days, and only the page's takes are grouped into its days.
    const HistoryPage second = HistoryList(days(25)).page({.pageIndex = 1});
    EXPECT_EQ(ids(second), (std::vector<std::int64_t>{21, 22, 23, 24, 25}));
}

TEST(HistoryPages, NewestFirstSortsDaysAndTakesWithinThem) {
    const CapturesByDay shuffled = {{kNow.addDays(-2), {take(1, 2 * 1440 + 30), take(2, 2 * 1440)}},
                                    {kNow, {take(3, 10), take(4, 5)}}};
    std::vector<std::int64_t> order;
    for (const Capture& c : capturesNewestFirst(shuffled)) order.push_back(*c.id);
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(ids(HistoryList(shuffled).page({})), (std::vector<std::int64_t>{4, 3, 2, 1}));
}

TEST(HistoryPages, SelectionStaysWhenShownElseTheFirstTake) {
    const HistoryPage page = HistoryList(days(25)).page({.pageIndex = 1});
    EXPECT_EQ(selectedVisibleIn(take(23, 0), page.days)->id, 23);
    EXPECT_EQ(selectedVisibleIn(take(3, 0), page.days)->id, 21);
    EXPECT_EQ(selectedVisibleIn(std::nullopt, page.days)->id, 21);
    EXPECT_FALSE(selectedVisibleIn(take(3, 0), {}).has_value());
}

TEST(HistoryFilters, LanguageKeysAndTheirFallbacks) {
    const std::vector<Capture> mixed = {take(1, 1, "fr-FR"), take(2, 2, " fr-FR "), take(3, 3, "de-DE"),
                                        take(4, 4, ""), take(5, 5, "FR_fr")};
    const HistoryList list(groupCapturesByDay(mixed));
    EXPECT_TRUE(list.showsLanguageFilter());
    struct Case {
        const char* key;
        const char* current;
        const char* effective;
        std::vector<std::int64_t> shown;
    };
    const Case cases[] = {
        {"current", "fr-FR", "current", {1, 2, 5}},
        {"current", "de-DE", "current", {3}},
        {"current", " ", "current", {1, 2, 3, 4, 5}},  // a blank language filters nothing
        {"all", "fr-FR", "all", {1, 2, 3, 4, 5}},
        {"language:de-DE", "fr-FR", "language:de-DE", {3}},
        {"language:ja-JP", "fr-FR", "current", {1, 2, 5}},  // no takes in it: back to current
        {"bogus", "de-DE", "current", {3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effectiveHistoryFilterKey(c.key, list.languageCounts()), QString::fromUtf8(c.effective))
            << c.key;
        EXPECT_EQ(ids(list.page({.filterKey = c.key, .currentLanguage = c.current})), c.shown) << c.key;
    }
    // One language: no filter, never filtered, whatever was stored.
    const HistoryList single(days(3, "fr-FR"));
    EXPECT_FALSE(single.showsLanguageFilter());
    EXPECT_EQ(ids(single.page({.filterKey = "language:de-DE", .currentLanguage = "de-DE"})).size(), 3u);
    EXPECT_EQ(filterKeyLanguageCode("language:it-IT"), QStringLiteral("it-IT"));
    EXPECT_EQ(filterKeyLanguageCode("all"), std::nullopt);
}

TEST(HistoryFilters, SearchMatchesTitlesCodesModesAndLocalDates) {
    Capture march = take(1, 0, "fr-FR", "Morning Reading");
    march.startedAt = QDateTime(QDate(2026, 3, 15), QTime(12, 0), Qt::LocalTime).toUTC();
    Capture april = take(2, 0, "de-DE", "Evening");
    april.startedAt = QDateTime(QDate(2026, 4, 2), QTime(12, 0), Qt::LocalTime).toUTC();
    april.captureMode = CaptureMode::scriptReading;
    april.sourceMode = std::string("podcast");
    const CapturesByDay byDay = groupCapturesByDay({march, april});
    struct Case {
        const char* query;
        std::vector<std::int64_t> shown;
    };
    const Case cases[] = {
        {"2026-03", {1}},  {"MORNING", {1}}, {"   ", {2, 1}},        {"de-de", {2}},
        {"en-us", {2, 1}}, {"podcast", {2}}, {"scriptreading", {2}}, {"nothing like it", {}},
    };
    const HistoryList list(byDay);
    for (const Case& c : cases) {
        EXPECT_EQ(ids(list.page({.filterKey = "all", .searchQuery = c.query})), c.shown) << c.query;
        EXPECT_EQ(ids(paginateHistory(filterBySearch(byDay, c.query), 0)), c.shown) << c.query;
    }
}

template <class T>
bool finished(const QFuture<T>& f) {
    QElapsedTimer waited;
    waited.start();
    while (!f.isFinished() && waited.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return f.isFinished();
}

TEST(HistoryDatabase, ListsRecentTakesByDayAndDeletesTakesAndDays) {
    QTemporaryDir dir;
    auto opening = AppDatabase::openAt(dir.filePath(AppDatabase::fileName()));
    ASSERT_TRUE(finished(opening));
    std::shared_ptr<AppDatabase> db = opening.result();
    auto libraryOpening = ErrorLibrary::openOn(db, {});
    ASSERT_TRUE(finished(libraryOpening));
    std::shared_ptr<ErrorLibrary> library = libraryOpening.result();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<Capture> stored;
    for (int i = 0; i < 23; ++i) {
        Capture c = take(0, 0, i % 2 ? "de-DE" : "fr-FR", "Reading");
        c.id.reset();
        c.startedAt = now.addSecs(-3600LL * 7 * i);  // spread over about a week
        auto adding = library->addCapture(c);
        ASSERT_TRUE(finished(adding));
        stored.push_back(adding.result());
    }
    Capture old = take(0, 0);
    old.id.reset();
    old.startedAt = now.addDays(-45);  // outside the 30 days
    auto addingOld = library->addCapture(old);
    ASSERT_TRUE(finished(addingOld));

    const auto load = [&] {
        auto query = library->queryCapturesGroupedByDay(30);
        EXPECT_TRUE(finished(query));
        return historyDaysFrom(query.result());
    };
    {
        const HistoryList list(load());
        const HistoryPage first = list.page({.filterKey = "all"});
        EXPECT_EQ(first.total, 23);
        EXPECT_EQ(first.pageCount, 2);
        EXPECT_EQ(ids(first).front(), *stored.front().id);
        EXPECT_EQ(list.page({.filterKey = "current", .currentLanguage = "de-DE"}).total, 11);
    }

    auto deleting = library->deleteCapture(stored.front());
    ASSERT_TRUE(finished(deleting));
    EXPECT_TRUE(deleting.result());
    auto again = library->deleteCapture(stored.front());
    ASSERT_TRUE(finished(again));
    EXPECT_FALSE(again.result()) << "an already deleted take reports so";

    // Delete the newest remaining day whole.
    const CapturesByDay afterOne = load();
    const auto& [day, dayTakes] = afterOne.front();
    auto deletingDay = library->deleteCaptures(dayTakes);
    ASSERT_TRUE(finished(deletingDay));
    EXPECT_EQ(deletingDay.result(), static_cast<int>(dayTakes.size()));
    auto dayAgain = library->deleteCaptures(dayTakes);
    ASSERT_TRUE(finished(dayAgain));
    EXPECT_EQ(dayAgain.result(), 0);

    const HistoryList after(load());
    EXPECT_EQ(after.page({.filterKey = "all"}).total, 22 - static_cast<int>(dayTakes.size()));
    for (const auto& [d, takes] : after.days()) EXPECT_NE(historyDayKey(d), historyDayKey(day));

    auto closing = library->close();
    ASSERT_TRUE(finished(closing));
    library.reset();
    auto closingAll = AppDatabase::closeAllShared();
    db.reset();
    ASSERT_TRUE(finished(closingAll));
}

}  // namespace
}  // namespace tarvello::app
