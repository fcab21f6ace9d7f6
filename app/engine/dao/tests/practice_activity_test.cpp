#include <QTimeZone>

#include "aggregates_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
void PrintTo(const WorkspaceSummary& s, std::ostream* os) {
    *os << s.workspaceId << " l1=" << s.l1Code << " l2=" << s.l2Code << " takes=" << s.captureCount
        << " streak=" << s.streakDays << " errors=" << s.recentErrorCount
        << " avg=" << (s.recentAverageScore ? std::to_string(*s.recentAverageScore) : "-")
        << " xp=" << s.pathXp << " frame=" << s.equippedFrameId.value_or("-");
}
}  // namespace tarvello::app

namespace tarvello::app::testing {
namespace {

// Each zone with a day of interest: New York and Auckland change their clocks on it.
const struct {
    const char* zone;
    QDate day;
} kZoneDays[] = {{"America/New_York", QDate(2024, 3, 10)},
                 {"Pacific/Auckland", QDate(2024, 4, 7)},
                 {"Asia/Kolkata", QDate(2024, 3, 3)}};

QDateTime dayKey(const QDate& date) {
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

class PracticeActivityTest : public AggregatesTest {
  protected:
    void SetUp() override {
        AggregatesTest::SetUp();
        db_->lazyDao<PracticeCalendarClock>().setClock([this] { return now_; });
        useZone("America/New_York");
    }
    void useZone(const char* id) {
        zone_ = QTimeZone(QByteArray(id));
        if (!zone_.isValid()) ADD_FAILURE() << "time zone data lacks " << id;
        db_->lazyDao<PracticeCalendarClock>().setTimeZone(zone_);
        db_->lazyDao<RewardDao>().setTimeZone(zone_);
    }
    void setNow(const QDateTime& at) { now_ = msOf(at); }
    QDateTime local(const QDate& day, int h, int m = 0) const { return QDateTime(day, QTime(h, m), zone_); }

    Capture addTake(const QDateTime& at, double seconds, std::optional<std::string> workspace = std::nullopt,
                    std::optional<std::string> l2 = std::string("fr-FR"),
                    std::optional<std::int64_t> score = {}) {
        Capture c;
        c.title = "take";
        c.startedAt = at.toUTC();
        c.durationS = seconds;
        c.transcriptJson = "{}";
        c.workspaceId = std::move(workspace);
        c.l2Code = std::move(l2);
        c.score = score;
        return await(db_->capturesDao().addCapture(c));
    }
    void addEvent(const QDateTime& at, const nlohmann::ordered_json& payload,
                  const std::string& kind = "practice_activity") {
        await(db_->usageDao().insertUsageEvent("1.0", at.toUTC(), kind, payload));
    }
    void protect(const std::string& workspace, const std::string& l2, const QDate& day) {
        await(db_->lazyDao<RewardDao>().insertProtectedDay({"guest", workspace, l2}, isoDay(day),
                                                           utcFromMs(now_),
                                                           "shield-" + isoDay(day) + workspace + l2));
    }

    ErrorLibrary lib() { return ErrorLibrary(db_); }
    // Each zone of a table starts from no takes and no events.
    void clearActivity() {
        await(db_->run<void>([](Connection& c) {
            c.execute("DELETE FROM captures");
            c.execute("DELETE FROM usage_events");
        }));
    }
    QTimeZone zone_;
    ActiveAccount account_;
};

TEST_F(PracticeActivityTest, TakesAndEventsAreFiledUnderTheirLocalDays) {
    for (const auto& zd : kZoneDays) {
        SCOPED_TRACE(zd.zone);
        useZone(zd.zone);
        clearActivity();
        const QDate d = zd.day;
        const QDateTime reference = local(d, 20);
        setNow(reference);
        addTake(local(d.addDays(-1), 23, 30), 10);
        addTake(local(d, 0, 30), 20);
        addTake(local(d.addDays(-2), 23, 0), 40);  // before yesterday's local midnight
        addEvent(reference.addSecs(-3600), {{"seconds", 5}, {"title", "Drill"}});
        addEvent(reference.addSecs(-23 * 3600), {{"duration_seconds", 7}});
        addEvent(reference.addSecs(-25 * 3600), {{"seconds", 9}});  // outside the last 24 hours

        const auto days = await(lib().queryPracticeActivityGroupedByDay(1));
        ASSERT_EQ(days.size(), 2u);
        EXPECT_EQ(days[0].day, dayKey(d));
        EXPECT_EQ(days[1].day, dayKey(d.addDays(-1)));
        ASSERT_EQ(days[0].entries.size(), 2u);
        EXPECT_EQ(days[0].entries[0],
                  (PracticeActivityEntry{reference.addSecs(-3600).toUTC(), 5, "Drill", 1}));
        EXPECT_EQ(days[0].entries[1].durationS, 20);
        EXPECT_EQ(days[1].durationS(), 10 + 7);
        EXPECT_EQ(days[1].sessions(), 2);
    }
}

// The grouped days count a quarter-hour's takes as one entry; the read of one day lists each take,
// with that day's events, only that local day's, in the language asked for, newest first.
TEST_F(PracticeActivityTest, OneDaysReadListsEachOfItsTakes) {
    for (const auto& zd : kZoneDays) {
        SCOPED_TRACE(zd.zone);
        useZone(zd.zone);
        clearActivity();
        const QDate d = zd.day;
        setNow(local(d.addDays(3), 9));
        const QDateTime first = local(d, 13, 54);
        addTake(first, 6);
        addTake(first.addSecs(19), 7);
        addTake(local(d, 0, 5), 3);
        addTake(local(d, 16), 4, std::nullopt, std::string("de-DE"));
        addTake(local(d.addDays(-1), 23, 59), 5);  // the local day before
        addTake(local(d.addDays(1), 0, 1), 8);     // the local day after
        addEvent(local(d, 15), {{"seconds", 30}, {"title", "Drill"}, {"l2_code", "fr-FR"}});
        addEvent(local(d.addDays(1), 15), {{"seconds", 40}, {"l2_code", "fr-FR"}});

        const auto grouped = await(lib().queryPracticeActivityGroupedByDay(5, {.languageCode = "fr-FR"}));
        const auto slotted = std::find_if(grouped.begin(), grouped.end(),
                                          [&](const PracticeActivityDay& a) { return a.day == dayKey(d); });
        ASSERT_NE(slotted, grouped.end());
        const PracticeActivityDay day =
            await(lib().queryPracticeActivityOfDay(d, {.languageCode = " fr-fr "}));
        EXPECT_EQ(day.day, dayKey(d));
        std::vector<std::pair<double, int>> entries;
        for (const PracticeActivityEntry& e : day.entries) entries.push_back({e.durationS, e.sessions});
        EXPECT_EQ(entries, (std::vector<std::pair<double, int>>{{30, 1}, {7, 1}, {6, 1}, {3, 1}}));
        EXPECT_EQ(day.entries[1].at, first.addSecs(19).toUTC());
        // The same day's totals as its slots give.
        EXPECT_EQ(day.sessions(), slotted->sessions());
        EXPECT_EQ(day.durationS(), slotted->durationS());
        EXPECT_LT(slotted->entries.size(), day.entries.size()) << "the two close takes share a slot";
        EXPECT_TRUE(await(lib().queryPracticeActivityOfDay(d.addDays(-5))).entries.empty());
    }
}

// Home → "Speak freely" → one 11 s take: stored in `captures`, and reported again as the session's
// event (22 s, naming the take it stored) and, from the capture screen, as a take's own activity.
// Every reader of sessions and seconds counts the take once, with its own seconds; an event that
// stored no take (a drill) still counts.
TEST_F(PracticeActivityTest, OneLearnerActionIsOneSessionInEveryCount) {
    const QDate d(2024, 5, 2);
    setNow(local(d, 12));
    const std::optional<std::string> ws = std::string("en__fr-FR");
    const std::optional<std::string> fr = std::string("fr-FR");
    const QDateTime at = local(d, 10);
    addTake(at, 11, ws, fr);
    addEvent(at.addSecs(20), {{"source", "speak_free"},
                              {"activity_kind", "exercise"},
                              {"seconds", 22},
                              {"spoken_ms", 11'000},
                              {"workspace_id", *ws},
                              {"l2_code", *fr},
                              {"saved_takes", 1}});
    addEvent(at.addSecs(11), {{"source", "capture"}, {"activity_kind", "capture"}, {"seconds", 11}});

    const auto only = [&](const std::vector<PracticeActivityDay>& days) {
        EXPECT_EQ(days.size(), 1u);
        return days.empty() ? PracticeActivityDay{} : days.front();
    };
    const struct {
        const char* reader;
        PracticeActivityDay day;
    } readers[] = {
        {"Home's twelve weeks", only(await(lib().queryHomeDashboard(account_, fr, ws)).activityByDay)},
        {"the workspace's days",
         only(await(lib().queryPracticeActivityGroupedByDay(84, {.workspaceId = ws})))},
        {"every language's days", only(await(lib().queryPracticeActivityGroupedByDay(84, {})))},
        {"the day's tooltip and History", await(lib().queryPracticeActivityOfDay(d, {.languageCode = fr}))},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        EXPECT_EQ(r.day.sessions(), 1);
        EXPECT_EQ(r.day.durationS(), 11.0);
    }

    // A drill's session stores no take: its event is its practice.
    addEvent(local(d, 11),
             {{"source", "sound_drill"}, {"seconds", 30}, {"workspace_id", *ws}, {"l2_code", *fr}});
    const PracticeActivityDay both =
        only(await(lib().queryPracticeActivityGroupedByDay(84, {.workspaceId = ws})));
    EXPECT_EQ(both.sessions(), 2);
    EXPECT_EQ(both.durationS(), 41.0);
}

TEST_F(PracticeActivityTest, EventPayloadsFallBackAndFilter) {
    setNow(local(QDate(2024, 5, 2), 12));
    const struct {
        nlohmann::ordered_json payload;
        std::string kind;
        std::optional<PracticeActivityEntry> entry;  // `at` is filled in below
    } cases[] = {
        {{{"seconds", 0}}, "practice_activity", std::nullopt},
        {{{"seconds", "12"}}, "practice_activity", std::nullopt},
        {{{"seconds", 12}}, "app_open", std::nullopt},
        {{{"seconds_spent", 3.5}, {"session_count", 5000}, {"title", "  "}},
         "practice_activity",
         PracticeActivityEntry{{}, 3.5, "Practice", 1000}},
        {{{"elapsed_seconds", 2}, {"session_count", "3"}, {"title", " Words "}},
         "practice_activity",
         PracticeActivityEntry{{}, 2, "Words", 1}},
        {{{"seconds", 1}, {"session_count", 0}, {"workspace_id", "en__fr"}, {"l2_code", " FR-fr"}},
         "practice_activity",
         PracticeActivityEntry{{}, 1, "Practice", 1}},
        {{{"seconds", 1}, {"workspace_id", "en__de"}, {"l2_code", "fr-FR"}},
         "practice_activity",
         std::nullopt},
        {{{"seconds", 1}, {"workspace_id", "en__fr"}}, "practice_activity", std::nullopt},  // no language
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        await(db_->run<void>([](Connection& conn) { conn.execute("DELETE FROM usage_events"); }));
        const QDateTime at = utcFromMs(now_ - 60'000);
        addEvent(at, c.payload, c.kind);
        const auto days = await(lib().queryPracticeActivityGroupedByDay(
            2, {.languageCode = std::string("fr-fr"), .workspaceId = std::string("en__fr")}));
        const bool filtered = c.payload.contains("workspace_id");
        const auto plain = await(lib().queryPracticeActivityGroupedByDay(2));
        const auto& got = filtered ? days : plain;
        if (!c.entry) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        PracticeActivityEntry want = *c.entry;
        want.at = at;
        EXPECT_EQ(got[0].entries, std::vector<PracticeActivityEntry>{want});
    }
}

TEST_F(PracticeActivityTest, StreaksCountPractisedDaysAndBridgeProtectedOnes) {
    const QDate today(2024, 3, 10);  // New York springs forward today
    setNow(local(today, 18));
    const struct {
        std::vector<int> practisedDaysAgo;
        std::vector<int> protectedDaysAgo;
        int streak;
    } cases[] = {{{1, 2}, {}, 2}, {{0, 2}, {1}, 2}, {{0, 2}, {}, 1}, {{}, {0, 1}, 0}};
    for (const auto& c : cases) {
        await(db_->run<void>([](Connection& conn) {
            conn.execute("DELETE FROM captures");
            conn.execute("DELETE FROM streak_protected_days");
        }));
        for (int ago : c.practisedDaysAgo) addTake(local(today.addDays(-ago), 9), 30, std::string("en__fr"));
        for (int ago : c.protectedDaysAgo) protect("en__fr", "fr", today.addDays(-ago));
        EXPECT_EQ(await(lib().queryPracticeStreak(account_, std::string("en__fr"))), c.streak);
    }

    // Shields are read for the given language, else the workspace's target; an id without "__" reads none.
    await(db_->run<void>([](Connection& conn) { conn.execute("DELETE FROM captures"); }));
    addTake(local(today, 9), 30, std::string("solo"), std::string("fr"));
    addTake(local(today.addDays(-2), 9), 30, std::string("solo"), std::string("fr"));
    protect("solo", "fr", today.addDays(-1));
    EXPECT_EQ(await(lib().queryPracticeStreak(account_, std::string("solo"))), 1);
    EXPECT_EQ(await(lib().queryPracticeStreak(account_, std::string("solo"), std::string("fr"))), 2);

    // A day of takes without recorded time is no practice day.
    addTake(local(today.addDays(-1), 9), 0, std::string("zero"));
    EXPECT_EQ(await(lib().queryPracticeStreak(account_, std::string("zero"))), 0);
}

// Before today's first take the streak is the run today can extend, in the learner's local days, and
// Home's board gives the number the sidebar, the phone header, the rewards and the debrief read. Late in
// the evening in New York and early in the morning in Tokyo and Kolkata, the UTC date is not the local one.
TEST_F(PracticeActivityTest, EveryStreakReaderCountsTheLocalDaysTodayCanExtend) {
    const std::optional<std::string> ws = std::string("en__fr");
    const std::optional<std::string> fr = std::string("fr-FR");
    const struct {
        const char* zone;
        int hour;
    } zones[] = {{"America/New_York", 22}, {"Asia/Tokyo", 7}, {"Asia/Kolkata", 3}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        useZone(z.zone);
        clearActivity();
        const QDate today(2024, 5, 15);
        setNow(local(today, z.hour, 30));
        for (int ago : {1, 2}) addTake(local(today.addDays(-ago), z.hour), 40, ws, fr);
        const auto streaks = [&] {
            return std::pair{await(lib().queryHomeDashboard(account_, fr, ws)).streak,
                             await(lib().queryPracticeStreak(account_, ws, fr))};
        };
        EXPECT_EQ(streaks(), std::pair(2, 2)) << "no take today yet";
        addTake(local(today, 0, 10), 40, ws, fr);
        EXPECT_EQ(streaks(), std::pair(3, 3)) << "today's take";
    }
}

// A run is counted whole, however far back it reaches: the sidebar's query, Home's board and the
// workspace list read the same number. The runs end just inside, on and past the first windows'
// edges (60 days, the board's 84, 120), and a shield can bridge the gap that a window's edge hides.
TEST_F(PracticeActivityTest, EveryStreakReaderCountsTheWholeRun) {
    const QDate today(2024, 3, 12);  // New York changed its clock on the 10th
    setNow(local(today, 12));
    const std::string ws = "en__fr";
    const std::optional<std::string> fr = std::string("fr");
    const struct {
        int runDays;
        std::vector<int> protectedDaysAgo;  // days inside the run left without a take
        int streak;
    } cases[] = {{59, {}, 59}, {60, {}, 60},   {61, {}, 61},       {75, {}, 75},
                 {84, {}, 84}, {121, {}, 121}, {75, {59, 60}, 73}, {400, {}, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runDays);
        await(db_->run<void>([](Connection& conn) {
            conn.execute("DELETE FROM captures");
            conn.execute("DELETE FROM streak_protected_days");
        }));
        for (int back = 0; back < c.runDays; ++back)
            if (std::find(c.protectedDaysAgo.begin(), c.protectedDaysAgo.end(), back) ==
                c.protectedDaysAgo.end())
                addTake(local(today.addDays(-back), 9), 30, ws, fr);
        for (int back : c.protectedDaysAgo) protect(ws, "fr", today.addDays(-back));
        addTake(local(today.addDays(-c.runDays - 3), 9), 30, ws, fr);  // an older run, past a gap
        const int sidebar = await(lib().queryPracticeStreak(account_, ws, fr));
        const int home = await(lib().queryHomeDashboard(account_, fr, ws)).streak;
        const auto summaries = await(lib().queryWorkspaceSummaries(account_));
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(sidebar, c.streak);
        EXPECT_EQ(home, c.streak);
        EXPECT_EQ(summaries[0].streakDays, c.streak);
    }
}

// A streak's practised days are found without filing each entry; they must be the days the
// grouped activity gives, whatever the slots and events hold.
TEST_F(PracticeActivityTest, PractisedDaysAreThoseOfTheGroupedActivity) {
    for (const auto& zoneDay : kZoneDays) {
        const char* zoneId = zoneDay.zone;
        const QDate day = zoneDay.day;
        useZone(zoneId);
        const QDateTime reference = local(day.addDays(1), 12);
        const auto slot = [&](const QDateTime& at, double seconds, std::optional<std::string> l2,
                              std::int64_t takes = 1) {
            const std::int64_t ms = msOf(at);
            return CaptureSlotsRow{.workspaceId = std::string("en__fr"),
                                   .l2Code = std::move(l2),
                                   .slot = ms / kCaptureSlotMs,
                                   .takes = takes,
                                   .durationS = seconds,
                                   .newestStartedAt = ms,
                                   .newestTitle = "take"};
        };
        const auto event = [&](const QDateTime& at, double seconds, const char* workspace, const char* l2) {
            return UsageEventRow{
                .eventKind = "practice_activity",
                .at = at.toUTC(),
                .payload = JsonObject{{"seconds", seconds}, {"workspace_id", workspace}, {"l2_code", l2}}};
        };
        const std::optional<std::string> fr = std::string("fr-FR");
        // Newest first, as the slots are read: the clock change's day, a day of only silent
        // takes, another language's day, a day before the window.
        const std::vector<CaptureSlotsRow> common{slot(local(day, 23, 45), 30, fr),
                                                  slot(local(day, 1, 30), 0, fr),
                                                  slot(local(day.addDays(-1), 9), 0, fr),
                                                  slot(local(day.addDays(-2), 9), 20, std::string(" FR-fr ")),
                                                  slot(local(day.addDays(-3), 9), 20, std::string("de-DE")),
                                                  slot(local(day.addDays(-3), 8), 20, std::nullopt),
                                                  slot(local(day.addDays(-9), 9), 20, fr)};
        const std::vector<UsageEventRow> events{event(local(day.addDays(-4), 7), 40, "en__fr", "fr-fr"),
                                                event(local(day.addDays(-5), 7), 0, "en__fr", "fr-FR"),
                                                event(local(day.addDays(-6), 7), 40, "de__fr", "fr-FR"),
                                                event(local(day.addDays(-7), 7), 40, "en__fr", "de-DE")};
        const struct {
            const char* label;
            std::vector<CaptureSlotsRow> rows;
            PracticeActivityQuery query;
        } cases[] = {
            {"every language", common, {}},
            {"one language, folded, in one workspace", common, {.languageCode = fr, .workspaceId = "en__fr"}},
            {"a slot of negative length cancels its day's time",
             [&] {
                 auto with = common;
                 with.insert(with.begin() + 1, slot(local(day, 20), -30, fr));
                 return with;
             }(),
             {.languageCode = fr}},
            {"a slot without takes", {slot(local(day, 10), 30, fr, 0), slot(local(day, 9), 0, fr)}, {}},
        };
        for (const auto& c : cases) {
            const std::set<std::string> grouped =
                practisedDayTexts(groupPracticeActivity(c.rows, events, 7, c.query, reference, zone_));
            EXPECT_EQ(practisedDayTextsOf(c.rows, events, 7, c.query, reference, zone_), grouped)
                << zoneId << ": " << c.label;
            EXPECT_FALSE(grouped.empty()) << zoneId << ": " << c.label;
        }
    }
}

TEST_F(PracticeActivityTest, TodaysRecordingSecondsRoundUpAndSkipDeletedTakes) {
    for (const auto& zd : kZoneDays) {
        SCOPED_TRACE(zd.zone);
        useZone(zd.zone);
        await(db_->run<void>([](Connection& c) { c.execute("DELETE FROM captures"); }));
        setNow(local(zd.day, 15));
        addTake(local(zd.day, 0, 10), 10.2);
        addTake(local(zd.day, 22, 30), 20.1);
        addTake(local(zd.day.addDays(-1), 23, 50), 100);
        await(db_->capturesDao().deleteCapture(addTake(local(zd.day, 12), 1000)));
        EXPECT_EQ(await(lib().queryTodayRecordingSeconds()), 31);
    }
}

TEST_F(PracticeActivityTest, TheDashboardGathersEveryCardAndCountsOnlyPractisedDays) {
    setNow(local(QDate(2024, 3, 12), 12));
    const std::optional<std::string> ws = std::string("en__fr");
    const std::optional<std::string> fr = std::string("fr-FR");
    for (int i = 0; i < 4; ++i) addTake(utcFromMs(now_ - (i + 1) * 60'000), 0, ws, fr, 80 + i);
    const char* sounds[] = {"\u0283a", "ʒa", "sa", "za"};
    for (int i = 0; i < 4; ++i) {
        RawError e{.token = "mot" + std::string(1, char('a' + i)),
                   .details = nlohmann::ordered_json{{"expected_ipa", sounds[i]}}.dump(),
                   .count = i + 1,
                   .l2Code = fr,
                   .workspaceId = ws};
        addError(e);
    }
    protect(*ws, *fr, QDate(2024, 3, 11));

    HomeDashboard board = await(lib().queryHomeDashboard(account_, fr, ws));
    EXPECT_EQ(board.topSounds.size(), 3u);
    EXPECT_EQ(board.topSounds.front().phoneme, "z");
    EXPECT_EQ(board.topWords.size(), 3u);
    EXPECT_EQ(board.recentCaptures.size(), 3u);
    EXPECT_EQ(board.avgScore, 81.5);
    ASSERT_EQ(board.capturesByDay.size(), 1u);
    EXPECT_EQ(board.capturesByDay[0].captures.size(), 4u);
    EXPECT_EQ(board.activityByDay.size(), 1u);
    EXPECT_EQ(board.protectedDays, std::set<std::string>{"2024-03-11"});
    EXPECT_EQ(board.streak, 0);  // takes of 0 s are no practice: the streak every other place shows

    addTake(local(QDate(2024, 3, 12), 11), 60, ws, fr);
    addTake(local(QDate(2024, 3, 10), 12), 60, ws, fr);
    board = await(lib().queryHomeDashboard(account_, fr, ws));
    EXPECT_EQ(board.streak, 2);  // the 12th and the 10th, the 11th protected
}

// The board reads every table once and starts the streak from its 84 days; it must hold what
// the separate queries give: a practised run longer than 60 days, events on both sides of the
// cut, a clock change inside the window, and error rows of one instant whose order picks the kept
// IPA and the grammar examples.
TEST_F(PracticeActivityTest, TheDashboardHoldsWhatItsSeparateQueriesGive) {
    const QDate today(2024, 3, 12);  // New York changed its clock on the 10th
    setNow(local(today, 12));
    const std::optional<std::string> ws = std::string("en__fr");
    const std::optional<std::string> fr = std::string("fr-FR");
    for (int back = 0; back < 70; ++back) addTake(local(today.addDays(-back), 9), 30, ws, fr, 60 + back % 30);
    addTake(local(today.addDays(-90), 9), 30, ws, fr, 10);        // outside every window
    addTake(local(today, 8), 30, std::string("de__fr"), fr, 99);  // another workspace
    for (int back : {0, 2, 59, 61, 83}) addEvent(local(today.addDays(-back), 7), {{"seconds", 40}});
    for (const char* ipa : {"ʃa", "ʒa", "sa"}) {
        addError({.token = "chat",
                  .details = nlohmann::ordered_json{{"expected_ipa", ipa}}.dump(),
                  .ageMs = 5000,
                  .l2Code = fr,
                  .workspaceId = ws});
        addError({.kind = "grammar",
                  .token = "je va",
                  .details = nlohmann::ordered_json{{"original", ipa}, {"corrected", "je vais"}}.dump(),
                  .ageMs = 5000,
                  .summary = "verb",
                  .l2Code = fr,
                  .workspaceId = ws});
    }
    protect(*ws, *fr, today.addDays(-75));

    const HomeDashboard board = await(lib().queryHomeDashboard(account_, fr, ws));

    const auto& calendar = db_->lazyDao<PracticeCalendarClock>();
    const ErrorOverview overview = await(lib().queryErrorOverview(
        {.languageCode = fr, .workspaceId = ws, .soundLimit = 3, .wordLimit = 3, .grammarLimit = 3}));
    const int practiceStreak = await(lib().queryPracticeStreak(account_, ws, fr));
    HomeDashboard expected;
    expected.topSounds = overview.topSounds();
    expected.topWords = overview.topWords;
    expected.grammarPatterns = overview.grammarPatterns;
    expected.recentCaptures = await(lib().queryRecentCaptures(3, ws));
    expected.streak = practiceStreak;
    expected.avgScore = await(lib().queryAvgScore(ws));
    expected.capturesByDay = await(lib().queryCapturesGroupedByDay(84, calendar.now(), ws, calendar.zone()));
    // The board's day chart holds the takes without their stored analyses.
    bool analysed = false;
    for (CaptureDay& day : expected.capturesByDay)
        for (Capture& take : day.captures)
            analysed |= !std::exchange(take.transcriptJson, std::string()).empty();
    EXPECT_TRUE(analysed);
    expected.activityByDay = await(lib().queryPracticeActivityGroupedByDay(84, {.workspaceId = ws}));
    expected.protectedDays = await(db_->lazyDao<RewardDao>().protectedIsoDays({"guest", *ws, *fr}));
    expected.takeSlots = await(db_->run<std::vector<CaptureSlotsRow>>(
        db_->capturesDao().captureSlotsRead(84, calendar.now(), ws, calendar.zone())));
    std::int64_t slotTakes = 0;
    for (const CaptureSlotsRow& slot : board.takeSlots) slotTakes += slot.takes;
    EXPECT_EQ(slotTakes, 70) << "the workspace's takes of the 84 days, one a day";

    EXPECT_EQ(practiceStreak, 70);  // the whole run, past the streak's first window
    EXPECT_EQ(board.capturesByDay.size(), 70u);
    ASSERT_EQ(board.grammarPatterns.size(), 1u);
    EXPECT_EQ(board.grammarPatterns[0].examples.size(), 3u);
    EXPECT_TRUE(board == expected);
}

TEST_F(PracticeActivityTest, WorkspaceSummariesJoinTakesErrorsAndRewards) {
    const QDate today(2024, 3, 12);
    setNow(local(today, 12));
    auto hoursAgo = [&](int h) { return utcFromMs(now_ - h * kHourMs); };
    // en__fr: takes without language codes, one old score, one soft-deleted take.
    addTake(hoursAgo(2), 30, std::string("en__fr"), std::nullopt, 70);
    addTake(hoursAgo(30), 30, std::string("en__fr"), std::nullopt, 90);
    addTake(hoursAgo(24 * 8), 30, std::string("en__fr"), std::nullopt, 10);
    addTake(hoursAgo(24 * 3), 30, std::string("en__fr"),
            std::nullopt);  // the 9th: the protected 10th bridges to it
    await(db_->capturesDao().deleteCapture(addTake(hoursAgo(1), 30, std::string("en__fr"))));
    // solo: no "__", older activity.
    addTake(hoursAgo(24 * 3), 30, std::string("solo"), std::nullopt);
    addTake(hoursAgo(1), 30, std::string("  "));  // no workspace: listed nowhere
    protect("en__fr", "fr", today.addDays(-2));
    addError({.token = "a", .count = 4, .workspaceId = std::string("en__fr")});
    addError({.token = "b", .count = 9, .ageMs = 8 * kDayMs, .workspaceId = std::string("en__fr")});

    RewardDao& rewards = db_->lazyDao<RewardDao>();
    auto grant = [&](const std::string& event, const std::string& l2, std::optional<std::string> ws, int h,
                     int xp) {
        LedgerEntry e;
        e.accountId = "guest";
        e.amount = xp;
        e.assetId = kPathXpAsset;
        e.l2Code = l2;
        e.at = hoursAgo(h);
        e.reason = "path_step";
        e.sourceEventId = event;
        e.sourceType = "path";
        e.workspaceId = std::move(ws);
        ASSERT_TRUE(await(rewards.insertGrant(e)));
    };
    grant("x1", "fr", std::string("en__fr"), 5, 20);
    grant("x2", " de ", std::string("en__de"), 0, 7);  // only rewards: the newest activity
    grant("x3", "it", std::nullopt, 24 * 5, 3);        // filed under its target
    await(rewards.setEquippedFrame({"guest", "en__fr", "fr"}, std::string("frame-gold"), hoursAgo(1)));

    const auto summaries = await(lib().queryWorkspaceSummaries(account_));
    ASSERT_EQ(summaries.size(), 4u);
    EXPECT_EQ(summaries[0], (WorkspaceSummary{"en__de", "en", "de", 0, 0, 0, std::nullopt, 7, std::nullopt}));
    EXPECT_EQ(summaries[1],
              (WorkspaceSummary{"en__fr", "en", "fr", 4, 3, 4, 80.0, 20, std::string("frame-gold")}));
    EXPECT_EQ(summaries[2], (WorkspaceSummary{"solo", "", "solo", 1, 0, 0, std::nullopt, 0, std::nullopt}));
    EXPECT_EQ(summaries[3], (WorkspaceSummary{"it", "", "it", 0, 0, 0, std::nullopt, 3, std::nullopt}));
}

}  // namespace
}  // namespace tarvello::app::testing
