/*
 * Checks the arithmetic that turns instants into local days, day keys and streaks, and the query
 * that sums today's recording seconds. One table of zones with awkward days drives both the pure
 * calendar test and the database test, so a zone added there is exercised by both. The other tests
 * use fixed dates whose answers can be worked out by hand. Only the last test needs the database
 * fixture, and it empties the captures table before each zone.
 */
#include <QTimeZone>

#include "dao_fixture.hpp"
#include "engine/dao/captures_dao.hpp"
#include "engine/dao/practice_calendar.hpp"

namespace tarvello::app::testing {
namespace {

// ADD_FAILURE records the failure without leaving the function, so an invalid zone is still
// returned and the caller's later expectations may fail as well.
QTimeZone zoneNamed(const char* id) {
    const QTimeZone zone{QByteArray(id)};
    if (!zone.isValid()) ADD_FAILURE() << "time zone data lacks " << id;
    return zone;
}

QDateTime local(const QTimeZone& zone, int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), zone);
}

// Each zone with a day of interest: New York and Auckland change their clocks on it, Santiago
// jumps over midnight itself, so its day starts at 01:00.
struct ZoneDay {
    const char* zone;
    QDate day;
    // Real hours between this day's start and the next one's: 23 when clocks go forward, 25 when
    // they go back.
    int hoursLong;
    QTime startsAt = QTime(0, 0);
};
const ZoneDay kZoneDays[] = {{"America/New_York", QDate(2024, 3, 10), 23},
                             {"Pacific/Auckland", QDate(2024, 4, 7), 25},
                             {"Asia/Kolkata", QDate(2024, 3, 3), 24},
                             {"America/Santiago", QDate(2024, 9, 8), 23, QTime(1, 0)}};

TEST(PracticeCalendar, LocalDaysFollowTheZoneAndItsClockChanges) {
    for (const ZoneDay& zd : kZoneDays) {
        const QTimeZone zone = zoneNamed(zd.zone);
        const QDateTime noon = QDateTime(zd.day, QTime(12, 0), zone);
        // Adding zero days to noon yields the start of that local day, so the call truncates as
        // well as shifts.
        const QDateTime start = addLocalCalendarDays(noon, 0, zone);
        const QDateTime next = addLocalCalendarDays(noon, 1, zone);
        EXPECT_EQ(start.timeSpec(), Qt::UTC);
        EXPECT_EQ(start.toTimeZone(zone).time(), zd.startsAt) << zd.zone;
        EXPECT_EQ(start.secsTo(next), zd.hoursLong * 3600) << zd.zone;
        // 23:30 in New York is 03:30 UTC on the following day, so a key taken from the UTC date
        // would be one day late.
        EXPECT_EQ(localIsoDay(local(zone, zd.day.year(), zd.day.month(), zd.day.day(), 23, 30), zone),
                  isoDay(zd.day))
            << zd.zone;
        EXPECT_EQ(isoDay(addLocalCalendarDays(noon, -3, zone).toTimeZone(zone).date()),
                  isoDay(zd.day.addDays(-3)));
    }
    EXPECT_EQ(isoDay(QDate(7, 3, 1)), "0007-03-01");
}

TEST(PracticeCalendar, DayKeysArePaddedAndReadBackStrictly) {
    EXPECT_EQ(isoDayFromParts(987, 3, 7), "0987-03-07");
    EXPECT_EQ(isoDayFromParts(2025, 12, 31), "2025-12-31");
    EXPECT_EQ(isoDayFromParts(12025, 1, 2), "12025-01-02");
    const struct {
        const char* key;
        // The number of parts is checked before their content: 2024--01 has three parts with an
        // empty middle one, so it fails as an integer.
        const char* message;
    } bad[] = {{"2024-03", "expected YYYY-MM-DD: 2024-03"},
               {"2024-03-01-02", "expected YYYY-MM-DD: 2024-03-01-02"},
               {"2024-ab-01", "invalid integer: ab"},
               {"2024--01", "invalid integer: "}};
    for (const auto& c : bad) {
        try {
            parseIsoDay(c.key);
            ADD_FAILURE() << c.key << " was read";
        } catch (const IsoDayFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(parseIsoDay("0987-03-07"), QDate(987, 3, 7));
    // Strictness covers the key's shape, not its ranges: 32 January rolls over to 1 February.
    EXPECT_EQ(parseIsoDay("2024-01-32"), QDate(2024, 2, 1));
}

TEST(PracticeCalendar, AnEveningInUtcIsTomorrowEastAndTodayWest) {
    const QDateTime lateUtc(QDate(2025, 6, 30), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(localIsoDay(lateUtc, zoneNamed("Asia/Tokyo")), "2025-07-01");
    EXPECT_EQ(localIsoDay(lateUtc, zoneNamed("America/Los_Angeles")), "2025-06-30");
    // Across the spring-forward night the next day still starts at local midnight.
    const QTimeZone berlin = zoneNamed("Europe/Berlin");
    // This Berlin day has 23 hours, so adding a plain 24 hours to 00:30 would give 01:30 on 31
    // March.
    const QDateTime next =
        addLocalCalendarDays(QDateTime(QDate(2025, 3, 30), QTime(0, 30), berlin), 1, berlin);
    EXPECT_EQ(next.toTimeZone(berlin), QDateTime(QDate(2025, 3, 31), QTime(0, 0), berlin));
    EXPECT_EQ(addLocalCalendarDays(QDateTime(QDate(2024, 3, 1), QTime(8, 0), berlin), -1, berlin)
                  .toTimeZone(berlin)
                  .date(),
              QDate(2024, 2, 29));
}

TEST(PracticeCalendar, StreaksCountPractisedDaysAndSkipProtectedOnes) {
    const QTimeZone zone = zoneNamed("America/New_York");
    const QDateTime lateToday = local(zone, 2024, 3, 10, 23, 30);  // 2024-03-11 in UTC
    const std::set<std::string> practised{"2024-03-10", "2024-03-09", "2024-03-07", "2024-03-06"};
    EXPECT_EQ(streakFromPracticeAndProtected(practised, lateToday, {}, zone), 2);
    // Protecting 8 March bridges the gap without being counted: 10, 9, 7 and 6 March make 4, not
    // 5.
    EXPECT_EQ(streakFromPracticeAndProtected(practised, lateToday, {"2024-03-08"}, zone), 4);
    // Today not practised yet: the streak up to yesterday still stands.
    EXPECT_EQ(streakFromPracticeAndProtected(practised, local(zone, 2024, 3, 11, 9), {"2024-03-08"}, zone),
              4);
    // On 13 March yesterday is unpractised too, so nothing stands.
    EXPECT_EQ(streakFromPracticeAndProtected(practised, local(zone, 2024, 3, 13, 9), {}, zone), 0);
    // The same instant in Kolkata is already 11 March, which has no practice.
    EXPECT_EQ(streakFromPracticeAndProtected({"2024-03-11"}, lateToday, {}, zoneNamed("Asia/Kolkata")), 1);
}

using RecordingSecondsTest = DaoTest;

TEST_F(RecordingSecondsTest, TodayIsTheLocalDayWithoutDeletedTakes) {
    for (const ZoneDay& zd : kZoneDays) {
        SCOPED_TRACE(zd.zone);
        const QTimeZone zone = zoneNamed(zd.zone);
        await(db_->run<void>([](Connection& c) { c.execute("DELETE FROM captures"); }));
        auto add = [&](const QDateTime& at, double seconds) {
            Capture c;
            c.title = std::string(1, 't');
            c.startedAt = at.toUTC();
            c.durationS = seconds;
            c.transcriptJson = std::string{'{', '}'};
            return await(db_->capturesDao().addCapture(c));
        };
        const QDate d = zd.day;
        add(localMidnight(d, zone), 10.2);  // the first moment of the day (01:00 where clocks skip midnight)
        // On Auckland's 25-hour day this take begins 24 h 59 min after midnight, so a fixed
        // 24-hour window would lose it.
        add(QDateTime(d, QTime(23, 59), zone), 5);
        add(QDateTime(d.addDays(1), QTime(0, 30), zone), 100);  // tomorrow, inside start + 24 h on a 23 h day
        add(QDateTime(d.addDays(-1), QTime(23, 59), zone), 100);  // yesterday
        const Capture gone = add(QDateTime(d, QTime(12, 0), zone), 1000);
        ASSERT_TRUE(await(db_->capturesDao().deleteCapture(gone)));
        // 10.2 + 5 = 15.2 is reported as 16, so fractions round up. The query moment is 15:00, yet
        // the 23:59 take counts: the sum covers the whole local day, not just the part already
        // past.
        EXPECT_EQ(
            await(db_->capturesDao().queryTodayRecordingSeconds(QDateTime(d, QTime(15, 0), zone), zone)), 16);
    }
}

}  // namespace
}  // namespace tarvello::app::testing
