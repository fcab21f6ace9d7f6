// The active workspace chip: what it shows, which loads it starts and which results it
// keeps, and the refresh just after local midnight on the fake clock.
#include "context_fixture.hpp"
#include "engine/dao/captures_dao.hpp"
#include "engine/dao/practice_activity.hpp"
#include "screens/context/active_workspace_chip.hpp"
#include "screens/context/language_pair_views.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Loads the test answers by hand, by key.
struct Loads {
    // Entries stand in call order and a reload appends a new one, even for a key already present,
    // so back() is the newest load and index 0 the first.
    std::vector<std::pair<QString, Deferred<int>>> streaks;
    std::vector<std::pair<QString, Deferred<std::int64_t>>> xps;
    void wire(ActiveWorkspaceChip::Config& c) {
        // The lambda keeps a pointer to this object, so Loads has to stay at its address while a
        // chip may still call it. The key is stored beside the promise to let a test check what
        // was asked for before it answers.
        c.loadStreak = [this](const QString& id) {
            streaks.emplace_back(id, Deferred<int>{});
            return streaks.back().second.future();
        };
        c.loadXp = [this](const QString& l2) {
            xps.emplace_back(l2, Deferred<std::int64_t>{});
            return xps.back().second.future();
        };
    }
    // Answers what is still open and skips loads a test has already resolved or failed, so their
    // results stand. The closing settle lets the chip receive the answers before the caller checks
    // it.
    void answerAll(int streak, std::int64_t xp) {
        for (auto& [k, d] : streaks)
            if (!d.future().isFinished()) d.resolve(streak);
        for (auto& [k, d] : xps)
            if (!d.future().isFinished()) d.resolve(xp);
        settle();
    }
};

struct ChipTest : ::testing::Test {
    StoreAccount acct;
    ContextWindow window;
    // Half past nine in the evening, local time: 2 h 30 min before midnight, which the midnight
    // test counts on.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(21, 30), Qt::LocalTime)};
    Notifier<std::int64_t> library{0}, economy{0};
    Loads loads;

    // Returns a chip whose first loads have started but have no answer yet; the test decides when
    // and how they end. The window is the parent and so owns the chip.
    ActiveWorkspaceChip* make(SettingsStore* store) {
        ActiveWorkspaceChip::Config c;
        c.store = store;
        c.clock = &clock;
        c.libraryRevision = &library;
        c.economyRevision = &economy;
        loads.wire(c);
        auto* chip = new ActiveWorkspaceChip(std::move(c), &window);
        chip->resize(240, 140);
        chip->show();
        settle();
        return chip;
    }
};

TEST_F(ChipTest, ShowsAStreakOfZeroWithAMutedFlameAndTheNativeLabel) {
    // German is the native language here and French the practised one, so the line below reads
    // "FROM GERMAN".
    await(acct.store->setLanguagePair("de", "fr-FR"));
    auto* chip = make(acct.store.get());
    // A streak that was answered with 0 is written out as a count, unlike a streak that was never
    // answered.
    loads.answerAll(0, 0);
    EXPECT_EQ(chip->streakLine(), "FROM GERMAN · 0-DAY STREAK");
    auto* line = chip->findChild<QWidget*>("active-workspace-streak");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), "CURRENT STREAK");
    // The flame is the line's first 20 points: muted (not the red of a running streak).
    const QImage muted = line->grab().toImage();
    // The new revision makes the chip load again. The first two loads are finished, so the
    // following answerAll reaches just the new pair.
    library.set(1);
    loads.answerAll(4, 250);
    EXPECT_EQ(chip->streakDays(), 4);
    EXPECT_EQ(chip->pathXp(), 250);
    EXPECT_EQ(chip->streakLine(), "FROM GERMAN · 4-DAY STREAK");
    // Looked up again after the reload, so the check does not depend on the earlier widget still
    // being the one in use.
    auto* lit = chip->findChild<QWidget*>("active-workspace-streak");
    // Counts flame-red pixels in the first 20 columns; each comparison adds 0 or 1. A pixel of
    // (230, 80, 100) counts, while (230, 80, 60) fails the blue range of 71 to 149.
    auto redIn = [](const QImage& img) {
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < std::min(img.width(), 20); ++x) {
                const QColor c = img.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 120 && c.blue() > 70 && c.blue() < 150;
            }
        return red;
    };
    EXPECT_EQ(redIn(muted), 0);
    EXPECT_GT(redIn(lit->grab().toImage()), 10);
    EXPECT_NE(chip->findChild<QWidget*>("active-workspace-language-pill"), nullptr);
}

// Before the library answers, and when it cannot be read, the line names the language only: no
// "0-DAY STREAK" for a learner whose days nobody could count. The chip without an opener (no
// library at all) is the same case; the library's later answer shows the count.
TEST_F(ChipTest, ALibraryThatCannotBeReadShowsNoStreak) {
    await(acct.store->setLanguagePair("de", "fr-FR"));
    auto* chip = make(acct.store.get());
    // No value means the count is unknown, which the chip keeps apart from a known 0.
    EXPECT_EQ(chip->streakDays(), std::nullopt);
    EXPECT_EQ(chip->streakLine(), "FROM GERMAN");
    loads.streaks.back().second.fail("database disk image is malformed");
    settle();
    EXPECT_EQ(chip->streakDays(), std::nullopt);
    EXPECT_EQ(chip->streakLine(), "FROM GERMAN");
    // The failure does not stop later loads: the changed revision asks again. The failed entry
    // counts as finished, so 75 goes to the new load.
    library.set(1);
    loads.answerAll(75, 0);
    EXPECT_EQ(chip->streakLine(), "FROM GERMAN · 75-DAY STREAK");

    // With neither a streak loader nor a library opener the chip has nothing to ask, yet it must
    // still name the language.
    ActiveWorkspaceChip::Config none;
    none.store = acct.store.get();
    none.clock = &clock;
    none.libraryRevision = &library;
    auto* unread = new ActiveWorkspaceChip(std::move(none), &window);
    settle();
    EXPECT_EQ(unread->streakDays(), std::nullopt);
    EXPECT_EQ(unread->streakLine(), "FROM GERMAN");
}

TEST_F(ChipTest, AStaleLoadNeverOverwritesANewerOneAndAFailureKeepsTheValue) {
    auto* chip = make(acct.store.get());
    ASSERT_EQ(loads.streaks.size(), 1u);
    // The streak is keyed by the lower-case workspace id, the points by the language code with its
    // region in capitals; compare "de-de" and "de-DE" below.
    EXPECT_EQ(loads.streaks[0].first, "fr-fr");
    // Switching the practice language starts new loads keyed by the new pair.
    await(acct.store->setLanguagePair("en", "de-DE"));
    settle();
    // At least two, because the switch may start more than one load. The test therefore answers
    // the newest through back() and leaves any between unanswered.
    ASSERT_GE(loads.streaks.size(), 2u);
    EXPECT_EQ(loads.streaks.back().first, "de-de");
    EXPECT_EQ(loads.xps.back().first, "de-DE");
    loads.streaks.back().second.resolve(7);
    loads.xps.back().second.resolve(70);
    settle();
    // The slower loads for the previous language finish later and are dropped.
    loads.streaks[0].second.resolve(99);
    // These answers arrive after 7 and 70 were applied. If the chip took whichever load ended
    // last, it would show 99 and 990 for the wrong language.
    loads.xps[0].second.resolve(990);
    settle();
    EXPECT_EQ(chip->streakDays(), 7);
    EXPECT_EQ(chip->pathXp(), 70);

    // A failed reload leaves the values on screen.
    library.set(library.value() + 1);
    // There is no settle between the revision change and this line: back() is the reload because
    // the chip starts it inside set(). A delayed start would leave the already answered entry
    // here.
    loads.streaks.back().second.fail("locked");
    loads.xps.back().second.fail("locked");
    settle();
    EXPECT_EQ(chip->streakDays(), 7);
    EXPECT_EQ(chip->pathXp(), 70);

    // The economy moves the points only.
    const std::size_t streaksBefore = loads.streaks.size(), xpsBefore = loads.xps.size();
    economy.set(1);
    EXPECT_EQ(loads.streaks.size(), streaksBefore);
    EXPECT_EQ(loads.xps.size(), xpsBefore + 1);
}

TEST_F(ChipTest, ReloadsOneSecondAfterLocalMidnightAndReArms) {
    make(acct.store.get());
    loads.answerAll(1, 1);
    const std::size_t before = loads.streaks.size();
    // From 21:30 to midnight is 9,000,000 ms, and the extra second makes 9,001,000.
    const std::int64_t due = msUntilLocalMidnightRefresh(clock.now());
    EXPECT_EQ(due, 2 * 3600 * 1000 + 30 * 60 * 1000 + 1000);
    // Stops at 00:00:00.999, one millisecond early, so the next advance pins the exact moment of
    // the reload.
    clock.advance(due - 1);
    EXPECT_EQ(loads.streaks.size(), before) << "nothing before one second past midnight";
    clock.advance(1);
    EXPECT_EQ(loads.streaks.size(), before + 1);
    EXPECT_EQ(loads.xps.size(), before + 1);
    EXPECT_EQ(clock.pendingTimers(), 1u) << "re-armed for the next midnight, one timer only";
    // A return to the foreground reloads and re-arms without adding a timer.
    auto* chip = window.findChild<ActiveWorkspaceChip*>();
    // The count of timers stays at one, so the pending timer has to be replaced rather than joined
    // by another.
    chip->returnedToForeground();
    EXPECT_EQ(loads.streaks.size(), before + 2);
    EXPECT_EQ(clock.pendingTimers(), 1u);

    struct Case {
        QDateTime now;
        std::int64_t expected;
    };
    // At 23:59:59 one second is left, plus the extra one: 2000 ms. Exactly at midnight the target
    // is the following midnight, a full day away, and not the one just reached. The last case
    // crosses the end of a year.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59), Qt::LocalTime), 2000},
        {QDateTime(QDate(2026, 3, 15), QTime(0, 0), Qt::LocalTime), 24 * 3600 * 1000 + 1000},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::LocalTime), 3600 * 1000 + 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msUntilLocalMidnightRefresh(c.now), c.expected) << c.now.toString().toStdString();
}

TEST_F(ChipTest, AnotherStoreTakesOverTheLanguageSubscriptions) {
    auto* chip = make(acct.store.get());
    loads.answerAll(1, 1);
    StoreAccount other;
    // Set before the store is handed over, so the chip has to read the pair the store already
    // holds instead of waiting for a change.
    await(other.store->setLanguagePair("en", "es-ES"));
    std::size_t before = loads.streaks.size();
    // Taking a store starts a load at once, without a settle, even though neither revision moved.
    chip->setStore(other.store.get());
    EXPECT_EQ(loads.streaks.size(), before + 1);
    EXPECT_EQ(loads.streaks.back().first, "es-es");
    loads.answerAll(3, 30);

    before = loads.streaks.size();
    await(acct.store->setLanguagePair("en", "it-IT"));
    EXPECT_EQ(loads.streaks.size(), before) << "the old store no longer moves the chip";
    // A change of the native language alone also starts both loads, here through the new store.
    await(other.store->setL1Language("de"));
    EXPECT_EQ(loads.streaks.size(), before + 1);
    EXPECT_EQ(loads.xps.size(), before + 1);
}

TEST_F(ChipTest, LoadsEndingAfterTheChipIsGoneAreDropped) {
    auto* chip = make(acct.store.get());
    // Deleted with both loads still open. Their later answers must not reach the freed chip. The
    // window forgets a child that is deleted first, so it will not delete it again.
    delete chip;
    loads.answerAll(5, 5);  // no crash, nothing to apply
    SUCCEED();
}

TEST_F(ChipTest, TapsGoToTheirCallbacks) {
    int taps = 0, streakTaps = 0;
    // Built by hand because make() sets no tap callbacks and the chip takes its config on
    // construction.
    ActiveWorkspaceChip::Config c;
    c.store = acct.store.get();
    c.clock = &clock;
    c.libraryRevision = &library;
    loads.wire(c);
    c.onTap = [&] { ++taps; };
    c.onStreakTap = [&] { ++streakTaps; };
    auto* chip = new ActiveWorkspaceChip(std::move(c), &window);
    chip->resize(240, 140);
    chip->show();
    settle();
    // The streak line lies inside the chip, so its tap must stop there and not count as a tap on
    // the chip as well.
    QTest::mouseClick(chip->findChild<QWidget*>("active-workspace-streak"), Qt::LeftButton);
    EXPECT_EQ(streakTaps, 1);
    EXPECT_EQ(taps, 0);
    // Near the top right corner, at (236, 4) if the chip is 240 wide, away from the streak line.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() - 4, 4));
    EXPECT_EQ(taps, 1);
}

// The sidebar reads the streak Home does from the learner's own database: local days, and before
// today's first take the run today can extend. Tokyo's morning and New York's late evening lie on
// another UTC date than the local one.
TEST_F(ChipTest, ShowsTheLocalDayStreakOfTheLearnersDatabase) {
    await(acct.store->setLanguagePair("en", "fr-FR"));
    // The takes and the dashboard query below use the id and language of this workspace, taken
    // from the same settings the chip reads.
    const ActiveWorkspace ws = ActiveWorkspace::fromSettings(*acct.store);
    const std::shared_ptr<ErrorLibrary> lib = await(ErrorLibrary::open(acct.account, NotationServices{}));
    ASSERT_TRUE(lib);
    std::int64_t nowMs = 0;
    PracticeCalendarClock& calendar = lib->database().lazyDao<PracticeCalendarClock>();
    // The clock reads nowMs by reference, so assigning nowMs moves the database's "now". It is
    // separate from the fake clock given to the chip, which stays in 2026.
    calendar.setClock([&nowMs] { return nowMs; });
    const auto addTake = [&](const QDateTime& at) {
        Capture c;
        c.title = "take";
        c.startedAt = at.toUTC();
        c.durationS = 40;
        c.transcriptJson = "{}";
        c.workspaceId = ws.id.toStdString();
        c.l2Code = ws.l2Code.toStdString();
        await(lib->addCapture(c));
    };
    ActiveWorkspaceChip::Config c;
    c.store = acct.store.get();
    c.account = &acct.account;
    // Hands out the same open library in a finished future, so the chip reads the very database
    // the test writes to and sees the calendar set above.
    c.openLibrary = [lib] {
        QPromise<std::shared_ptr<ErrorLibrary>> opened;
        opened.start();
        opened.addResult(lib);
        opened.finish();
        return opened.future();
    };
    c.clock = &clock;
    c.libraryRevision = &library;
    auto* chip = new ActiveWorkspaceChip(std::move(c), &window);
    chip->show();
    // Each call raises the revision to a new value, which makes the chip read again. The real
    // database answers in its own time, so this waits up to 5 seconds and returns false if the
    // count never appears.
    const auto shown = [&](int days) {
        library.set(library.value() + 1);
        return test_wait::waitUntil([&] { return chip->streakDays() == days; }, 5000);
    };
    // On 15 May, 22:30 in New York is 02:30 UTC on the 16th; 07:30 in Tokyo and 03:30 in Kolkata
    // are 22:30 and 22:00 UTC on the 14th.
    const struct {
        const char* zone;
        int hour;
    } zones[] = {{"America/New_York", 22}, {"Asia/Tokyo", 7}, {"Asia/Kolkata", 3}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        const QTimeZone zone{QByteArray(z.zone)};
        ASSERT_TRUE(zone.isValid());
        calendar.setTimeZone(zone);
        // Each zone starts without takes; those left from the previous zone could otherwise
        // lengthen the run.
        await(lib->database().run<void>([](Connection& conn) { conn.execute("DELETE FROM captures"); }));
        const QDate today(2024, 5, 15);
        nowMs = QDateTime(today, QTime(z.hour, 30), zone).toMSecsSinceEpoch();
        // Takes yesterday and the day before but none today: the run still counts 2.
        for (int ago : {1, 2}) addTake(QDateTime(today.addDays(-ago), QTime(z.hour, 0), zone));
        EXPECT_TRUE(shown(2)) << chip->streakDays().value_or(-1);
        EXPECT_EQ(chip->streakLine(), "FROM ENGLISH · 2-DAY STREAK");
        EXPECT_EQ(
            await(lib->queryHomeDashboard(acct.account, ws.l2Code.toStdString(), ws.id.toStdString())).streak,
            2);
        // Ten past midnight already belongs to today. In Tokyo that is 15:10 UTC on the 14th, so
        // counting by UTC dates would put it on the wrong day.
        addTake(QDateTime(today, QTime(0, 10), zone));
        EXPECT_TRUE(shown(3)) << chip->streakDays().value_or(-1);
    }
    // Ends the chip while nowMs, which the calendar still reads by reference, is in scope.
    delete chip;
}

}  // namespace
}  // namespace tarvello::app
