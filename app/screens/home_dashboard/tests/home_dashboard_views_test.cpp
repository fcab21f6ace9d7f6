// The dashboard's views on real widgets: the streak calendar's cells, dots and tooltips, the
// header stats, the route grid by width with its tint and the daily-goal dialog, the companion
// card's forms and button, the top errors and the books strip.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QPromise>
#include <QTest>
#include <QToolTip>

#include "l10n/app_localizations.hpp"
#include "screens/home_dashboard/home_dashboard_views.hpp"
#include "screens/home_dashboard/tests/home_dashboard_fixture.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace home_dashboard_testing;

// Gives the text each label was configured with, for all TvText descendants at any depth, hidden
// ones included. The root's own text is left out, and root must not be null, so callers assert on
// a looked-up widget or know it exists.
QStringList textsUnder(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) out << t->config().text;
    return out;
}

// Returns null when no descendant has the name. Some tests rely on that null as the expected
// result, so the others assert on the pointer before using it.
QWidget* named(QWidget* root, const QString& name) {
    return root->findChild<QWidget*>(name);
}

TEST(StreakCalendarView, AnEmptyCalendar) {
    DashWindow window;
    // The panel is a child of the window on the stack, which deletes it at the end of the test.
    // The same holds for the widgets made with new in the other tests here.
    auto* panel = new StreakCalendarPanel({.streak = 0, .now = at(2026, 12, 14)}, &window);
    // Twelve weeks of seven days make 84 cells, so the valid indexes are 0 to 83 and an empty
    // record still fills the whole grid.
    ASSERT_EQ(panel->grid()->cells().size(), 84u);
    for (const auto& c : panel->grid()->cells()) {
        EXPECT_EQ(c.level, 0);
        EXPECT_TRUE(c.label.isEmpty());
        EXPECT_TRUE(c.tooltip.isEmpty());
    }
    EXPECT_EQ(panel->totalSessions(), 0);
    for (auto dot : panel->weekDots()->dots()) EXPECT_EQ(dot, WeekDots::Dot::hollow);
    const QStringList shown = textsUnder(panel);
    EXPECT_TRUE(shown.contains(QStringLiteral("One capture today to keep it.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("0 sessions")));
    // The cells run from the oldest day to today, so a day n days ago sits at index 83 - n. The
    // tests below pick their cells by this rule.
    EXPECT_EQ(panel->grid()->cells().back().day.date(), QDate(2026, 12, 14)) << "the last cell is today";
}

TEST(StreakCalendarView, CellsAndDotsByPracticeAndShields) {
    const QDateTime now = at(2026, 12, 14, 16);
    // Two sessions with a total of 0 seconds tell apart what follows the session count (the cell's
    // level) from what follows the duration (the dot and the prompt).
    PracticeActivityDay silentToday = practiceDay(now, 0, 2, 0);  // sessions, no duration
    PracticeActivityDay shieldedButActive = practiceDay(now, 2, 3, 120);
    // Shielded days are given as ISO date strings. One falls on a day without practice and the
    // other on a day with three sessions, as the shield must show on the first alone.
    const std::set<std::string> shields{"2026-12-13", "2026-12-12"};  // yesterday empty, two days ago active
    DashWindow window;
    auto* panel = new StreakCalendarPanel({.streak = 2,
                                           .activityByDay = {silentToday, shieldedButActive},
                                           .protectedDays = shields,
                                           .now = now},
                                          &window);
    const auto& cells = panel->grid()->cells();
    const auto& today = cells[83];
    // The level is 2 although the duration is 0, so it comes from the two sessions and not from
    // the time practised.
    EXPECT_EQ(today.level, 2);
    EXPECT_EQ(today.label, u"0 sec");
    const auto& yesterday = cells[82];
    // Yesterday has no entry in activityByDay, so its shield counts: the cell is marked and its
    // tooltip gains a last line saying so.
    EXPECT_TRUE(yesterday.isProtected);
    EXPECT_TRUE(yesterday.tooltip.endsWith(QStringLiteral("\nProtected")));
    const auto& active = cells[81];
    EXPECT_FALSE(active.isProtected) << "a shielded day with sessions is an ordinary active day";
    EXPECT_EQ(active.level, 3);
    // Three sessions of 120 seconds each give 360 seconds, shown as 6 min.
    EXPECT_TRUE(active.tooltip.contains(QStringLiteral("6 min - 3 sessions")));
    // The total adds up sessions and not minutes, so the silent day counts too: 2 + 3 = 5.
    EXPECT_EQ(panel->totalSessions(), 5);
    // The week's dots also end with today: index 6 is today, 5 is yesterday and 4 is two days ago.
    const auto& dots = panel->weekDots()->dots();
    EXPECT_EQ(dots[6], WeekDots::Dot::hollow) << "today has no duration";
    EXPECT_EQ(dots[5], WeekDots::Dot::protectedDay);
    EXPECT_EQ(dots[4], WeekDots::Dot::practised);
    // The prompt to practise stays although today has two sessions, since they have no duration,
    // in line with the hollow dot.
    EXPECT_TRUE(textsUnder(panel).contains(QStringLiteral("One capture today to keep it.")));
    // Cell 0 lies 83 days back and has no practice, so it stands for the empty fill that an active
    // day must differ from.
    EXPECT_NE(panel->grid()->cellFill(81), panel->grid()->cellFill(0));
}

TEST(StreakCalendarView, HoveringACellShowsItsTooltip) {
    const QDateTime now = QDateTime::currentDateTime();
    DashWindow window;
    auto* panel = new StreakCalendarPanel(
        {.streak = 1, .activityByDay = {practiceDay(now, 0, 6, 90)}, .now = now}, &window);
    panel->resize(360, 400);
    panel->show();
    // The cell rectangles depend on the grid's laid-out size, so the layout has to settle before a
    // point inside a cell is taken.
    settle();
    StreakCalendarGrid* grid = panel->grid();
    const QPoint inside = grid->cellRect(83).center();
    // A help event is what Qt sends when the pointer rests on a widget. Building it by hand skips
    // the hover delay, and sendEvent delivers it before returning, so the tooltip can be checked
    // at once.
    QHelpEvent hover(QEvent::ToolTip, inside, grid->mapToGlobal(inside));
    QCoreApplication::sendEvent(grid, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    // The day has six takes and the text ends with two more, so four are listed before the rest is
    // summed up.
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("+2 more")));
}

// Two takes 19 s apart share a quarter-hour slot, one entry of the calendar's days; the tooltip
// reads the day when it first opens and lists each take under the slots' total, and asks once.
// A failed read shows the slots' lines and is asked again on the next hover.
TEST(StreakCalendarView, ADaysTooltipListsEachOfItsTakes) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addSecs(-120);
    // The slot holds both takes as one entry: the later take's time, 13 seconds in total and a
    // count of 2. It is what the tooltip has to go by until the day itself is read.
    PracticeActivityDay slotted{QDateTime(now.date(), QTime(0, 0), Qt::UTC),
                                {{first.addSecs(19).toUTC(), 13, "hello world", 2}}};
    // The same day take by take: 7 + 6 = 13 seconds and 1 + 1 = 2 sessions, so the totals agree
    // with the slot. The newer take comes first here, while the tooltip must list the older one
    // first.
    const PracticeActivityDay own{
        slotted.day,
        {{first.addSecs(19).toUTC(), 7, "hello world", 1}, {first.toUTC(), 6, "good morning", 1}}};
    QList<QDate> asked;
    bool fail = true;
    // The successful read stays open until the test adds a result, so the test decides when the
    // answer arrives. It is declared before the window, so it outlives the panel that calls
    // readDay.
    QPromise<PracticeActivityDay> pending;
    DashWindow window;
    auto* panel =
        new StreakCalendarPanel({.streak = 1,
                                 .activityByDay = {slotted},
                                 .now = now,
                                 .readDay =
                                     [&](const QDate& day) {
                                         // The day is noted before the outcome is chosen, so
                                         // failed reads count as well as successful ones.
                                         asked << day;
                                         if (fail)
                                             return QtFuture::makeExceptionalFuture<PracticeActivityDay>(
                                                 std::make_exception_ptr(std::runtime_error("closed")));
                                         pending.start();
                                         return pending.future();
                                     }},
                                &window);
    panel->resize(360, 400);
    panel->show();
    settle();
    StreakCalendarGrid* grid = panel->grid();
    const auto hover = [&] {
        // Hiding the last tooltip first means that one seen afterwards was opened by this hover
        // and is not left over from an earlier one.
        QToolTip::hideText();
        const QPoint inside = grid->cellRect(83).center();
        QHelpEvent help(QEvent::ToolTip, inside, grid->mapToGlobal(inside));
        QCoreApplication::sendEvent(grid, &help);
        // Lets the outcome of the read reach the grid before the test looks at the tooltip.
        settle();
    };
    const QLocale en(QStringLiteral("en"));
    // Builds an expected line from a take's time in the English short format and the rest of the
    // text, so the test depends on no fixed clock time.
    const auto line = [&](const QDateTime& at, const char* rest) {
        return en.toString(at.time(), QLocale::ShortFormat) + QString::fromUtf8(rest);
    };
    hover();
    EXPECT_EQ(asked, QList<QDate>{now.date()});
    EXPECT_TRUE(QToolTip::isVisible());
    // With the read failed, the tooltip falls back on the slot: one line at the later take's time
    // with the 13 seconds of both.
    EXPECT_TRUE(QToolTip::text().endsWith(line(first.addSecs(19), " - 13 sec - hello world")))
        << "the slots' line";

    fail = false;
    // This hover starts the second read, which is still unanswered when the call returns.
    hover();
    EXPECT_EQ(asked.size(), 2) << "a failed read is asked again";
    pending.addResult(own);
    pending.finish();
    settle();
    // No new hover is sent after the result arrives, so the open tooltip itself must have taken up
    // the day's takes.
    ASSERT_TRUE(QToolTip::isVisible());
    // The first line is skipped, and the rest must match exactly: the totals, then the takes from
    // older to newer, with their own 6 and 7 seconds in place of the slot's 13.
    EXPECT_EQ(QToolTip::text().split(QLatin1Char('\n')).mid(1),
              (QStringList{"13 sec - 2 sessions", line(first, " - 6 sec - good morning"),
                           line(first.addSecs(19), " - 7 sec - hello world")}));
    hover();
    // The third hover is answered from the day already read; another read would make the count 3.
    EXPECT_EQ(asked.size(), 2) << "read once";
    EXPECT_TRUE(QToolTip::isVisible());
}

TEST(StreakCalendarView, StreakUnitAndHeaderStats) {
    struct Case {
        int streak;
        // Zero takes the plural like two, and 1 alone has the singular.
        const char* unit;
    } cases[] = {{0, "days"}, {1, "day"}, {2, "days"}};
    for (const Case& c : cases) {
        DashWindow window;
        auto* panel = new StreakCalendarPanel({.streak = c.streak}, &window);
        auto* unit = dynamic_cast<TvText*>(named(panel, QStringLiteral("home-streak-unit")));
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->config().text, QString::fromLatin1(c.unit)) << c.streak;
    }
    DashWindow window;
    auto* without = new HomeHeaderStats({.streak = 4, .errorCount = 7}, &window);
    // No averageScore is given, which must show as a dash and not as a score of 0.
    EXPECT_EQ(without->metricTexts(), (QStringList{"streak 4 d", "avg —", "errors 7"}));
    // Each stat keeps its key as its name for tests; a screen reader hears what it shows.
    for (const char* key : {"home-stat-streak", "home-stat-avg", "home-stat-errors"}) {
        auto* stat = dynamic_cast<TvText*>(named(without, QString::fromLatin1(key)));
        ASSERT_TRUE(stat) << key;
        EXPECT_EQ(stat->accessibleName(), stat->config().text) << key;
    }
    auto* with = new HomeHeaderStats({.streak = 4, .averageScore = 78.5, .errorCount = 0}, &window);
    // Index 1 is the average, and 78.5 is shown rounded up to 79.
    EXPECT_EQ(with->metricTexts()[1], u"avg 79");
}

// Builds the English suggestions with a callback for the passage route alone. The lambda keeps the
// pointer itself, so the counter must outlive the plan; with the default null a tap counts
// nothing.
std::vector<HomeActionSuggestion> routes(int* taps = nullptr) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return homeActions({}, *texts, {.onPassage = [taps] {
                           if (taps) ++*taps;
                       }});
}

TEST(ActionPlanView, GridByWidthAndOnlyThePassageTinted) {
    // 900 is the narrowest width with three columns, as 899 already gives two, and 619 gives one.
    // The cards show their body text in one or two columns and drop it in three.
    struct Case {
        int width, columns;
        bool bodies;
    } cases[] = {{900, 3, false}, {899, 2, true}, {619, 1, true}};
    for (const Case& c : cases) {
        DashWindow window;
        auto* plan = new HomeActionPlan({.actions = routes()}, &window);
        plan->resize(c.width, 600);
        plan->show();
        settle();
        EXPECT_EQ(plan->columns(), c.columns) << c.width;
        QWidget* pitch = plan->card(QStringLiteral("pitch"));
        ASSERT_TRUE(pitch);
        EXPECT_EQ(textsUnder(pitch).contains(QStringLiteral(
                      "Paste your own text, then rehearse it and track how your delivery lands.")),
                  c.bodies)
            << c.width;
        if (c.columns == 2) {
            // In two columns the third route starts a new row, so free-speech sits under passage
            // with a gap of 20 pixels.
            EXPECT_EQ(plan->card(QStringLiteral("free-speech"))->y(),
                      plan->card(QStringLiteral("passage"))->y() +
                          plan->card(QStringLiteral("passage"))->height() + 20);
        }
        // In three columns passage and pitch share a row, so their tops and heights must match
        // even where their texts differ in length.
        if (c.columns == 3) {
            EXPECT_EQ(pitch->y(), plan->card(QStringLiteral("passage"))->y());
            EXPECT_EQ(pitch->height(), plan->card(QStringLiteral("passage"))->height())
                << "a row shares its height";
        }
    }
    DashWindow window;
    auto* plan = new HomeActionPlan({.actions = routes()}, &window);
    plan->resize(900, 400);
    settle();
    // grab() renders the widget into a pixmap by itself, so this plan needs no show() before its
    // colours are read.
    const QImage shot = plan->grab().toImage();
    const auto fillAt = [&](QWidget* card) {
        // Samples the middle of the card, 6 pixels above its bottom edge. The card's geometry is
        // relative to its parent and is used here as a position in the plan's picture, so the
        // cards must be direct children of the plan.
        return shot.pixelColor(card->geometry().topLeft() + QPoint(card->width() / 2, card->height() - 6));
    };
    EXPECT_NE(fillAt(plan->card(QStringLiteral("passage"))), fillAt(plan->card(QStringLiteral("pitch"))));
    EXPECT_EQ(fillAt(plan->card(QStringLiteral("pitch"))), fillAt(plan->card(QStringLiteral("free-speech"))));
}

TEST(ActionPlanView, ACardRunsItsRoute) {
    // Declared before the window, so the counter is still alive while the window deletes the plan
    // whose route points to it.
    int taps = 0;
    DashWindow window;
    auto* plan = new HomeActionPlan({.actions = routes(&taps)}, &window);
    plan->resize(1000, 400);
    settle();
    QWidget* passage = plan->card(QStringLiteral("passage"));
    QTest::mouseClick(passage, Qt::LeftButton, {}, passage->rect().center());
    EXPECT_EQ(taps, 1);
}

TEST(ActionPlanView, TheGoalDialogShowsOncePerCrossing) {
    DashWindow window;
    auto* plan = new HomeActionPlan({.actions = routes(), .minutesToday = 14, .goalMinutes = 15}, &window);
    // Going from 14 to 15 minutes with a goal of 15 is the crossing. The same configuration
    // follows at once, before the event loop runs, and must not queue a second dialog.
    plan->updateConfig({.actions = routes(), .minutesToday = 15, .goalMinutes = 15});
    plan->updateConfig({.actions = routes(), .minutesToday = 15, .goalMinutes = 15});  // a second build
    ASSERT_TRUE(waitFor([&] { return plan->celebrationOpen(); }));
    // A second dialog might open a little later than the first, so the event loop runs on before
    // the count is read.
    settle(5);
    EXPECT_EQ(plan->celebrations(), 1);
    QWidget* dialog = nullptr;
    // The dialog is a window of its own, so it is looked up by name among the application's
    // top-level widgets, skipping any that are hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"daily-goal-dialog" && w->isVisible()) dialog = w;
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("daily-goal-confetti")));
    QWidget* close = dialog->findChild<QWidget*>(QStringLiteral("daily-goal-dialog-close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(waitFor([&] { return !plan->celebrationOpen(); }));
    // 16 minutes lies past a goal that 15 had already met, so the step from 15 to 16 is no
    // crossing and the count stays at 1.
    plan->updateConfig({.actions = routes(), .minutesToday = 16, .goalMinutes = 15});
    settle(5);
    EXPECT_EQ(plan->celebrations(), 1);

    // This plan starts at 20 minutes of 15, so it has not seen the goal being crossed and must
    // stay quiet, on its first configuration and on the next.
    auto* opened = new HomeActionPlan({.actions = routes(), .minutesToday = 20, .goalMinutes = 15}, &window);
    opened->updateConfig({.actions = routes(), .minutesToday = 20, .goalMinutes = 15});
    settle(5);
    EXPECT_EQ(opened->celebrations(), 0);
}

TEST(CompanionView, FormsStatesAndButton) {
    CompanionFacts progress;
    progress.minutesToday = 14;
    progress.sessionsToday = 2;
    progress.dailyGoalMinutes = 15;
    // The copy differs in two facts: 15 minutes meet the daily goal and the streak stands at 7
    // days. Together they move the card from the in-progress form to the milestone form.
    CompanionFacts milestone = progress;
    milestone.minutesToday = 15;
    milestone.streakDays = 7;
    // The button needs both a state that has an action and a callback to run: the second row lacks
    // the callback and the third has one that its state does not use.
    struct Case {
        const char* name;
        CompanionFacts facts;
        bool callback;
        const char* key;
        bool button;
    } cases[] = {
        {"in progress", progress, true, "companion-card-inProgress", true},
        {"in progress without a callback", progress, false, "companion-card-inProgress", false},
        {"milestone has no action", milestone, true, "companion-card-streakMilestone", false},
    };
    for (const Case& c : cases)
        for (bool strip : {true, false}) {
            // Each case runs in both forms, strip and full card, with a window of its own, so no
            // card or click count carries over.
            DashWindow window;
            int started = 0;
            auto* card = new CompanionCard(
                {.facts = c.facts,
                 .onAction = c.callback ? std::function<void()>([&] { ++started; }) : nullptr,
                 .strip = strip},
                &window);
            // The card's object name carries its state, which is how the test reads which form was
            // chosen.
            EXPECT_EQ(card->objectName(), QString::fromLatin1(c.key)) << c.name;
            EXPECT_EQ(card->hasButton(), c.button) << c.name;
            // The click is tried where the button exists; hasButton() above has already checked
            // that it is missing where it should be.
            if (QWidget* b = named(card, QStringLiteral("companion-action"))) {
                card->resize(strip ? 700 : 360, strip ? 64 : 360);
                card->show();
                settle();
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                EXPECT_EQ(started, 1) << c.name;
            }
        }
    DashWindow window;
    auto* card = new CompanionCard({.facts = progress}, &window);
    // The goal of 15 less 14 minutes today leaves 1.
    EXPECT_EQ(card->body(), u"1 more and today is done.");
}

TEST(TopErrorsView, SectionsColumnsAndRows) {
    const QDateTime now = at(2026, 12, 14);
    HomeDashboard grammarOnly;
    grammarOnly.grammarPatterns = {{"Agreement", 2, now, {}, ""}};
    DashWindow window;
    // The second argument admits the grammar section. Without it this record has nothing to show,
    // and the result is null and not an empty widget.
    EXPECT_EQ(makeTopErrorsCards(grammarOnly, false, {}, &window), nullptr);
    QStringList tabs;
    // The callback keeps the tab names it is given, so one click must leave exactly one entry in
    // the list.
    QWidget* withGrammar = makeTopErrorsCards(
        grammarOnly, true, {.onOpenErrorsTab = [&](const QString& t) { tabs << t; }}, &window);
    ASSERT_TRUE(withGrammar);
    EXPECT_TRUE(named(withGrammar, QStringLiteral("home-top-grammar")));
    withGrammar->resize(900, 400);
    withGrammar->show();
    settle();
    // Row names count from 1, so this is the first and here the single pattern.
    QWidget* row = named(withGrammar, QStringLiteral("home-top-grammar-row-1"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(textsUnder(row).contains(QStringLiteral("2 cases")));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(tabs, QStringList{QStringLiteral("grammar")});

    HomeDashboard d;
    // One sound with 4 slips and one word with 1 cover the plural and the singular of the row's
    // count.
    d.topSounds = {{"ʁ", PhonemeFamily::other, 4, now, {}}};
    d.topWords = {{"à", "", "", 1, now, {}}};
    QString opened;
    QWidget* w =
        makeTopErrorsCards(d, false, {.onOpenSound = [&](const QString& p) { opened = p; }}, &window);
    ASSERT_TRUE(w);
    EXPECT_FALSE(named(w, QStringLiteral("home-top-grammar")));
    const QStringList sound = textsUnder(named(w, QStringLiteral("home-top-sounds-row-1")));
    EXPECT_TRUE(sound.contains(QStringLiteral("4 slips")));
    // The row shows the sound between slashes, while its click further down must hand over the
    // bare symbol.
    EXPECT_TRUE(sound.contains(QStringLiteral("/ʁ/")));
    const QStringList word = textsUnder(named(w, QStringLiteral("home-top-words-row-1")));
    EXPECT_TRUE(word.contains(QStringLiteral("1 slip")));
    // The word appears once as the row's text and once more as its glyph, hence two labels with
    // the same text.
    EXPECT_EQ(word.count(QStringLiteral("à")), 2) << "a one-letter word is its own glyph";
    w->resize(900, 300);
    w->show();
    settle();
    QWidget* soundRow = named(w, QStringLiteral("home-top-sounds-row-1"));
    QTest::mouseClick(soundRow, Qt::LeftButton, {}, soundRow->rect().center());
    EXPECT_EQ(opened, u"ʁ");
}

TEST(BooksStripView, CardsByTheGenerationOffer) {
    DashWindow window;
    // The book is picked at random, so what follows must hold for whichever curated book comes up.
    const std::optional<Textbook> book = randomCuratedTextbook();
    ASSERT_TRUE(book);
    EXPECT_FALSE(book->opensFinder || book->opensGenerator);
    auto* without = new HomeBooksStrip(book, {.onFindText = [] {}, .onOpenLibrary = [] {}}, &window);
    EXPECT_EQ(without->cardCount(), 3);
    // The same book with one more callback: offering generation adds the fourth card.
    auto* with = new HomeBooksStrip(
        book, {.onFindText = [] {}, .onGenerateText = [] {}, .onOpenLibrary = [] {}}, &window);
    EXPECT_EQ(with->cardCount(), 4);
    auto* none = new HomeBooksStrip(std::nullopt, {}, &window);
    EXPECT_EQ(none->cardCount(), 0);
    // Without a book or callbacks the strip has no cards and must take no height, or it would
    // leave a gap in the page.
    EXPECT_EQ(none->height(), 0);
}

}  // namespace
}  // namespace tarvello::app
