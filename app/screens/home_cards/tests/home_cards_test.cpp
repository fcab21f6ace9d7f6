// The home cards on real widgets in a themed window with the English catalogue: the workout
// vocabulary, the rings' painter, hit test and legend, the coach visual's layouts, the hero
// card's states, the clarity painters and the equal-height row, the growth panel, the challenge
// card and its dialogs, and the page over a real learner database.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "l10n/app_localizations.hpp"
#include "screens/home_cards/challenge_card.hpp"
#include "screens/home_cards/clarity_painters.hpp"
#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "screens/home_cards/tests/home_cards_fixture.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace home_cards_testing;

// The lookup runs once, on the first call, and the static keeps its result until the program ends,
// so the returned reference can be held across tests. Expected texts taken from here follow the
// catalogue when a wording changes; the literal strings in the tests pin the wording itself.
const AppLocalizations& en() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// Finds a descendant by object name and C++ type. The dynamic_cast passes over a widget that
// shares the name but has another type, and the first match wins. The root itself is not searched,
// since findChildren looks below it. No match gives null, so callers assert before they use the
// result.
template <typename T = QWidget>
T* child(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// Reads a text as the learner would see it. isVisibleTo(root) asks whether the text would show if
// the root did, so it also works on a card whose window is not on screen. A missing text, a hidden
// one and an empty one read the same here: an empty string.
QString shown(QWidget* root, const char* name) {
    auto* text = child<TvText>(root, QString::fromLatin1(name));
    return text && text->isVisibleTo(root) ? text->shownText() : QString();
}

// The point is in the widget's own coordinates. QTest takes a null point, (0, 0), as "the centre
// of the widget", so a tap meant for a corner has to use a small offset such as (4, 4).
void tap(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Compares by the sum of the three channel differences, leaving alpha out; antialiasing makes
// exact pixel matches brittle. With the default of 40, a pixel 15 off in red, 15 in green and 10
// in blue still matches, and one more step in one channel does not. A larger tolerance makes
// EXPECT_TRUE looser but EXPECT_FALSE stricter.
bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <=
           tolerance;
}

// ---- the workout's vocabulary

TEST(WorkoutCopy, VoiceRingValuesAreMinutesAndSecondsNeverHours) {
    // Value and goal are in seconds. 95 is one minute and 35 seconds, so "1:35"; 59 and 60 sit on
    // both sides of the minute carry; 3600 has to stay "60:00" and not turn into an hour. The goal
    // of 1500 gives 25:00.
    const struct {
        int value, goal;
        const char* text;
    } cases[] = {{0, 1500, "0:00 / 25:00"},
                 {95, 1500, "1:35 / 25:00"},
                 {59, 1500, "0:59 / 25:00"},
                 {60, 1500, "1:00 / 25:00"},
                 {3600, 1500, "60:00 / 25:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(activityRingValue({c.value, c.goal, ActivityRingId::voice}), QString::fromUtf8(c.text))
            << c.value;
    // The other rings count pieces, not time, so the same function prints the plain numbers for
    // them.
    EXPECT_EQ(activityRingValue({2, 3, ActivityRingId::range}), QStringLiteral("2 / 3"));
}

// The three levels are tried from the most exact to the most general: the title of a known
// exercise, then the label of the curriculum step, then that of the block kind. A stored plan can
// name an exercise the catalogue no longer has, and it must still get a readable label.
TEST(WorkoutCopy, LabelsFallBackFromTheExerciseToTheStepKindToTheBlockKind) {
    WorkoutBlock retired =
        block("x", WorkoutBlockKind::reading, WorkoutBlockReason::warmup, 3, QStringLiteral("drill.v0"));
    // "drill.v0" is no known exercise, so the label and the icon both come from the block's kind,
    // reading.
    EXPECT_EQ(workoutBlockDisplayLabel(en(), retired), en().workoutBlockReading());
    EXPECT_EQ(workoutBlockIcon(retired), TvIcon::menuBook);
    // A path step without a step kind gets the general "Path lesson". Setting the kind on the same
    // block below is enough to change its label, so the label is worked out from the block at the
    // time of the call.
    WorkoutBlock step = block("p", WorkoutBlockKind::pathStep, WorkoutBlockReason::currentPathStep);
    EXPECT_EQ(workoutBlockDisplayLabel(en(), step), QStringLiteral("Path lesson"));
    step.curriculumStepKind = CurriculumStepKind::minimalPairs;
    EXPECT_EQ(workoutBlockDisplayLabel(en(), step),
              curriculumStepKindLabel(en(), CurriculumStepKind::minimalPairs));
    EXPECT_EQ(
        workoutBlockDisplayLabel(en(), block("d", WorkoutBlockKind::exercise, WorkoutBlockReason::errorRepair,
                                             3, QStringLiteral("sound.drill"))),
        exerciseKindTitle(en(), QStringLiteral("sound.drill")));
    // A normal day has no label at all, not an empty one, so the caller can leave the line out.
    EXPECT_FALSE(workoutSituationLabel(en(), WorkoutSituation::normal).has_value());
    EXPECT_EQ(workoutSituationLabel(en(), WorkoutSituation::returnAfterAbsence),
              en().workoutSituationReturn());
}

// ---- the rings

TEST(CoachRings, HitTestChecksTheOuterRingFirst) {
    // Distances are from the centre of a 132 pixel box, where the ring radii are 59, 47 and 35.
    // The expected results fit a reach of 7 on either side of a radius: 66 hits and 67 misses, 28
    // hits and 27 misses. The bands therefore overlap: 53 is within 7 of both 59 and 47, and 41
    // within 7 of both 47 and 35. The outer ring has to win in both cases, which depends on the
    // order of the checks.
    const struct {
        double distance;
        std::optional<int> ring;
    } cases[] = {{59, 0},
                 {53, 0},
                 {66, 0},
                 {67, std::nullopt},
                 {47, 1},
                 {41, 1},
                 {40, 1},
                 {35, 2},
                 {28, 2},
                 {27, std::nullopt},
                 {20, std::nullopt},
                 {0, std::nullopt}};
    for (const auto& c : cases) {
        // The same distance in any direction.
        EXPECT_EQ(coachRingAt({c.distance, 0}), c.ring) << c.distance;
        EXPECT_EQ(coachRingAt({0, -c.distance}), c.ring) << c.distance;
        // Dividing both parts by the square root of two keeps the distance the same on the
        // diagonal: 59 becomes about 41.7 right and 41.7 down. A test on x or y alone, or on a
        // square, would give another ring here.
        EXPECT_EQ(coachRingAt({c.distance / std::sqrt(2.0), c.distance / std::sqrt(2.0)}), c.ring)
            << c.distance;
    }
}

TEST(CoachRings, PainterDrawsEachRingsArcAndLeavesAGoalOfZeroAnEmptyTrack) {
    // Voice has a goal of 0 (a target of no seconds) though 100 seconds were spoken; range is
    // two thirds, aim is closed.
    DailyActivity a = day(100, 2, 3);
    // Zeroing the goal after the day is built leaves 100 spoken seconds over a target of 0.
    // Progress must then be 0 and not a division by zero, which would hand the painter an infinite
    // sweep.
    a.targets.voiceSeconds = 0;
    QList<double> values;
    for (const ActivityRing& r : a.rings()) values.append(r.progress());
    // An assertion, since the pixel checks below mean nothing if the fills differ. Range is 2 of 3
    // and aim 3 of 3.
    ASSERT_EQ(values, (QList<double>{0.0, 2.0 / 3, 1.0}));
    QImage image(132, 132, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        CoachRingsPainter{values, std::nullopt}.paint(p, image.size());
    }
    // The centre of a 132 pixel box is at 66, so the outer radius of 59 leaves 7 pixels to the
    // edge. From 59 to 35 the rings are 12 apart, which puts the middle one at 47, the radius
    // probed below.
    EXPECT_EQ(CoachRingsPainter::radius(0, {132, 132}), 59);
    EXPECT_EQ(CoachRingsPainter::radius(2, {132, 132}), 35);
    // At 12 o'clock on each ring: voice shows only the faint track, the others their colour.
    EXPECT_FALSE(near(image.pixel(66, 66 - 59), kRingColors[0], 120));
    // Arcs start at 12 o'clock, so a ring with some progress has its colour here whatever its
    // share. The default tolerance of 40 allows for antialiasing.
    EXPECT_TRUE(near(image.pixel(66, 66 - 47), kRingColors[1]));
    EXPECT_TRUE(near(image.pixel(66, 66 - 35), kRingColors[2]));
    // Range stops at two thirds: 9 o'clock (three quarters round) is track only.
    EXPECT_FALSE(near(image.pixel(66 - 47, 66), kRingColors[1], 120));
    // Two thirds of a turn is 240 degrees. 6 o'clock, at 180, is inside the arc, while 9 o'clock,
    // at 270, is past its end. The pair also pins the direction: an arc drawn anticlockwise would
    // cover 9 o'clock.
    EXPECT_TRUE(near(image.pixel(66, 66 + 47), kRingColors[1]));
    // The arguments are the ring and the highlighted ring. When they are the same ring the stroke
    // is 9, otherwise 7.
    EXPECT_EQ(CoachRingsPainter::stroke(1, 1), 9);
    EXPECT_EQ(CoachRingsPainter::stroke(0, 1), 7);
}

// The legend has two separate states: shown, and pinned, which keeps it open without a pointer
// over a ring. The steps below build on one another, since each tap starts from the state the last
// one left, so their order matters.
TEST(CoachRings, TapsSelectRingsPinTheLegendAndATapOnNoRingUnpinsIt) {
    CardsWindow window({500, 400});
    auto* page = new QWidget(&window);
    page->setGeometry(0, 0, 400, 300);
    page->show();
    auto* rings = new CoachRings(day(600, 1, 1), page);
    rings->setGeometry(20, 20, 132, 132);
    rings->show();
    // Ends the entry animation at once, so that the taps meet rings in their final state.
    rings->finishEntry();
    const QPoint c(66, 66);
    // Empty centre while hidden: pinned open, nothing highlighted.
    tap(rings, c);
    ASSERT_TRUE(rings->legendShown());
    EXPECT_TRUE(rings->pinned());
    EXPECT_EQ(rings->hovered(), std::nullopt);
    // With no ring highlighted there is nothing to dim for, so the three rows stay at full
    // opacity.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rings->legend()->row(i)->rowOpacity(), 1.0);
    // Each ring in turn: selected, the others dimmed, still pinned.
    const struct {
        // One point per ring, at its radius from the centre: 59 up, 47 to the right and 35 down.
        QPoint at;
        int ring;
    } taps[] = {{c + QPoint(0, -59), 0}, {c + QPoint(47, 0), 1}, {c + QPoint(0, 35), 2}};
    for (const auto& t : taps) {
        tap(rings, t.at);
        EXPECT_EQ(rings->hovered(), t.ring);
        EXPECT_TRUE(rings->pinned());
        // The painter must highlight the same ring as the hit test reports, or the thick ring and
        // the bright legend row would disagree.
        EXPECT_TRUE(rings->painter().hovered == t.ring);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rings->legend()->row(i)->rowOpacity(), i == t.ring ? 1.0 : 0.55);
    }
    // The centre again while pinned: closed.
    tap(rings, c);
    // The same tap that opened the legend now closes it. The difference is the pinned state, not
    // the place tapped.
    EXPECT_FALSE(rings->pinned());
    EXPECT_FALSE(rings->legendShown());
    // The legend hangs under the rings and follows them when the page above them moves.
    const auto corner = [&] { return rings->mapTo(&window, QPoint(0, rings->height())) + QPoint(0, 8); };
    tap(rings, c);
    ASSERT_TRUE(rings->legendShown());
    EXPECT_EQ(rings->legend()->pos(), corner());
    // Moving the parent sends the rings themselves no move event, as their position within the
    // page is unchanged. The legend has to follow all the same.
    page->move(40, 30);
    EXPECT_EQ(rings->legend()->pos(), corner());
    tap(rings, c);
    // Pinned again, then a tap elsewhere in the window closes the legend from its catch layer.
    tap(rings, c + QPoint(59, 0));
    ASSERT_TRUE(rings->legendShown());
    // This point is outside the page, which after its move ends at 440 across and 330 down, so the
    // tap reaches neither the rings nor their parent.
    tap(&window, QPoint(450, 380));
    EXPECT_FALSE(rings->legendShown());
    EXPECT_FALSE(rings->pinned());
}

// The counterpart of the tap test: a legend opened by hovering is not pinned, so it goes as soon
// as the pointer leaves the rings, even to the empty centre inside them.
TEST(CoachRings, HoverShowsTheLegendOnlyWhileARingIsUnderThePointer) {
    CardsWindow window({400, 400});
    auto* rings = new CoachRings(day(0, 0, 0), &window);
    rings->setGeometry(10, 10, 132, 132);
    rings->show();
    // The event is built by hand with no button held, which makes it a plain hover and not a drag.
    // It goes straight to the rings, so the real pointer's position plays no part.
    const auto move = [rings](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, rings->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(rings, &event);
    };
    move(QPoint(66, 66 - 47));
    EXPECT_EQ(rings->hovered(), 1);
    EXPECT_TRUE(rings->legendShown());
    move(QPoint(66, 66));
    EXPECT_EQ(rings->hovered(), std::nullopt);
    EXPECT_FALSE(rings->legendShown());
}

TEST(CoachRings, AllRingsClosedShowTheGoldCheckAndBorderlessLegendDots) {
    CardsWindow window({400, 400});
    // The voice goal is 1500 seconds. 1499 is one second short, so that day must still count as
    // open although it is very nearly full: the gold check may not come from a rounded percentage.
    const struct {
        DailyActivity activity;
        const char* centre;
        bool bordered;
    } cases[] = {{day(1500, 3, 3), "coach-rings-complete", false},
                 {day(1499, 3, 3), "coach-rings-total", true},
                 {DailyActivity::empty(), "coach-rings-total", true}};
    for (const auto& c : cases) {
        auto* rings = new CoachRings(c.activity, &window);
        rings->setGeometry(10, 10, 132, 132);
        rings->show();
        rings->finishEntry();
        // The widget in the centre carries a different object name in each state, so its name
        // tells which of the two is shown.
        EXPECT_EQ(rings->total()->objectName(), QLatin1String(c.centre));
        // A tap on the empty centre pins the legend open, which makes its rows available to the
        // next checks.
        tap(rings, QPoint(66, 66));
        ASSERT_TRUE(rings->legendShown());
        EXPECT_EQ(rings->legend()->row(0)->dotBordered(), c.bordered);
        // The next case puts its rings in the same place in the same window, so these have to go
        // first, along with their open legend.
        delete rings;
    }
    // Before anything has loaded: 0 per cent and no voice of 25 minutes.
    CoachRings fresh(DailyActivity::empty(), &window);
    fresh.finishEntry();
    // Screen readers get this text. With nothing recorded it must still name the goal: 1500
    // seconds are written as 25:00.
    EXPECT_TRUE(fresh.semanticLabel().startsWith(QStringLiteral("Today: 0% done. Voice: 0:00 / 25:00")));
}

TEST(CoachRings, EntryAnimationScalesTheFillsAndLaterChangesDoNotReplayIt) {
    // The window is declared before the widget it is parent to. Locals are destroyed in reverse
    // order, so the child goes first and takes itself off its parent; the other way round, the
    // window would delete an object that lives on the stack. The other tests with widgets on the
    // stack keep this order too.
    CardsWindow window({400, 400});
    CoachRings rings(day(750, 3, 3), &window);
    // Read straight after construction, before the event loop has run, so the animation cannot
    // have reached its end.
    EXPECT_LT(rings.entry(), 1.0);
    ASSERT_TRUE(waitFor([&] { return rings.entry() >= 1.0; }, 3000));
    // The fills are scaled by the entry value, so the true shares can be compared once it has
    // reached 1: 750 of 1500 is 0.5.
    EXPECT_EQ(rings.painter().values, (QList<double>{0.5, 1.0, 1.0}));
    rings.setActivity(day(1500, 3, 3));
    // A change after the entry goes straight to the new fills. Starting again from zero would make
    // the rings collapse each time practice is recorded.
    EXPECT_EQ(rings.entry(), 1.0);
    EXPECT_EQ(rings.painter().values, (QList<double>{1.0, 1.0, 1.0}));
}

// ---- the coach visual, route and actions

TEST(CoachVisual, ArrangesRingsRouteAndActionsByWidth) {
    // The widths stand on the edges of the arrangements: 299 is still stacked and 300 compact, 519
    // still compact and 520 wide. Within compact the rings grow from 104 to 116 by a width of 420.
    // Stacked goes back to the full 132, since the rings then have the width to themselves.
    const struct {
        int width;
        CoachVisual::Arrangement arrangement;
        int rings;
        bool compact, stacked;
    } cases[] = {{250, CoachVisual::Arrangement::stacked, 132, true, true},
                 {299, CoachVisual::Arrangement::stacked, 132, true, true},
                 {300, CoachVisual::Arrangement::compact, 104, true, false},
                 {400, CoachVisual::Arrangement::compact, 104, true, false},
                 {420, CoachVisual::Arrangement::compact, 116, true, false},
                 {519, CoachVisual::Arrangement::compact, 116, true, false},
                 {520, CoachVisual::Arrangement::wide, 132, false, false}};
    CardsWindow window({900, 800});
    for (const auto& c : cases) {
        CoachVisual visual({.activity = day(300, 1, 0), .workout = workout({"review"})}, &window);
        // The height is asked for at this same width, because the arrangement, and with it the
        // height needed, depends on the width.
        visual.setGeometry(0, 0, c.width, visual.heightForWidth(c.width));
        visual.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(visual.arrangement(), c.arrangement) << c.width;
        EXPECT_EQ(visual.rings()->width(), c.rings) << c.width;
        EXPECT_EQ(visual.actions()->config().compact, c.compact) << c.width;
        EXPECT_EQ(visual.actions()->config().stacked, c.stacked) << c.width;
        const QRect rings = visual.rings()->geometry(), route = visual.route()->geometry();
        if (c.arrangement == CoachVisual::Arrangement::stacked) {
            // Stacked puts the route below the rings; the other two arrangements put it beside
            // them.
            EXPECT_GT(route.top(), rings.bottom()) << c.width;
            // The start button fills the width.
            EXPECT_EQ(visual.actions()->start()->width(), c.width) << c.width;
        } else {
            // QRect::right() is the last pixel inside the rectangle, one less than left plus
            // width, so 1 is added before the gap. The gap is 24 when wide and 16 when compact:
            // rings of 104 pixels starting at x put the route at x + 120.
            EXPECT_EQ(route.left(),
                      rings.right() + 1 + (c.arrangement == CoachVisual::Arrangement::wide ? 24 : 16))
                << c.width;
            EXPECT_LT(visual.actions()->start()->width(), c.width) << c.width;
        }
        // heightForWidth has to promise enough room for the arrangement it leads to. If it were
        // too small, one of the three parts would stick out of the visual.
        for (QWidget* w : {static_cast<QWidget*>(visual.rings()), static_cast<QWidget*>(visual.route()),
                           static_cast<QWidget*>(visual.actions())})
            EXPECT_TRUE(visual.rect().contains(w->geometry())) << c.width;
    }
}

TEST(CoachRoute, MarksDoneBlocksAndTheFirstOpenOneAsCurrent) {
    CardsWindow window;
    // The current block is the first open one in plan order, not the one after the last done. With
    // just "drill" done, the current one is therefore "review", which comes before it. With the
    // four blocks done there is no current one.
    const struct {
        QSet<QString> done;
        const char* current;  // empty: none
    } cases[] = {{{}, "review"},
                 {{"review"}, "drill"},
                 {{"drill"}, "review"},
                 {{"review", "drill", "reading", "free"}, ""}};
    for (const auto& c : cases) {
        CoachRoute route(workout(c.done), false, {}, &window);
        // Collected in a list and not a single value, so that two nodes marked as current fail the
        // test as surely as a wrong one.
        QStringList current;
        for (CoachRouteNode* node : route.nodes()) {
            EXPECT_EQ(node->config().done, c.done.contains(node->config().block.id));
            if (node->config().current) current << node->config().block.id;
        }
        EXPECT_EQ(current, *c.current ? QStringList{QString::fromLatin1(c.current)} : QStringList{});
    }
}

TEST(CoachRoute, ATappedChipOpensItsBlock) {
    CardsWindow window;
    QStringList opened;
    // The third argument receives the tapped block. It is handed the block itself, so the listener
    // needs no lookup from a position on the route.
    CoachRoute route(
        workout(), false, [&](const WorkoutBlock& b) { opened << b.id; }, &window);
    route.setGeometry(0, 0, 500, route.heightForWidth(500));
    route.show();
    auto* chip = child<CoachRouteNode>(&route, QStringLiteral("workout-chip-reading"));
    ASSERT_TRUE(chip);
    // Chips are numbered from 1 in plan order: review, drill, reading.
    EXPECT_EQ(chip->config().number, 3);
    tap(chip, chip->rect().center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("reading")});
}

// ---- the hero card

TEST(WorkoutHeroCard, StatesItsTitleMinutesAndBodyLine) {
    CardsWindow window({700, 700});
    // An empty expected text means that the line is not shown. The minutes count the open blocks:
    // the plan has 14, and with "review" done 11 are left, so that block stands for 3. A finished
    // workout drops the minutes even when a minutes label was given, as in the first case. The
    // gold badge needs closed rings as well as a finished plan.
    const struct {
        const char* name;
        TodayWorkout workout;
        DailyActivity activity;
        std::optional<QString> minutesLabel;
        QString title, minutes, body;
        bool badge;
    } cases[] = {
        // A stored completion counts even with a block not marked done.
        {"completed status", workout({"review"}, WorkoutSituation::normal, WorkoutPlanStatus::completed),
         day(0, 0, 0), QStringLiteral("4 / 15 min"), en().workoutHeroDoneTitle(), QString(),
         en().workoutHeroDoneBody(), false},
        {"all done and gold", workout({"review", "drill", "reading", "free"}), day(1500, 3, 3), std::nullopt,
         en().workoutHeroDoneTitle(), QString(), QStringLiteral("Every ring closed. A complete day."), true},
        {"normal day", workout({"review"}), day(0, 0, 0), std::nullopt, en().workoutHeroTitle(),
         QStringLiteral("about 11 min"), QString(), false},
        {"first day with minutes", workout({}, WorkoutSituation::firstDay), day(0, 0, 0),
         QStringLiteral("4 / 15 min"), en().workoutHeroTitle(), QStringLiteral("about 14 min · 4 / 15 min"),
         en().workoutSituationFirstDay(), false},
    };
    for (const auto& c : cases) {
        // Designated initialisers must follow the order in which the fields are declared, so a new
        // one has to go in its proper place.
        WorkoutHeroCard card({.minutesLabel = c.minutesLabel, .workout = c.workout}, &window);
        // The activity goes in before the height is asked for, as closed rings bring the badge and
        // another body line, which may change the height.
        card.setActivity(c.activity);
        card.resize(640, card.heightForWidth(640));
        card.show();
        EXPECT_EQ(shown(&card, "workout-hero-title"), c.title) << c.name;
        EXPECT_EQ(shown(&card, "workout-hero-minutes"), c.minutes) << c.name;
        EXPECT_EQ(shown(&card, "workout-hero-body"), c.body) << c.name;
        EXPECT_EQ(card.goldBadge()->isVisibleTo(&card), c.badge) << c.name;
        if (c.badge) {
            // The line for a complete day is set in bold, weight 700.
            EXPECT_EQ(card.body()->config().style.weight, 700) << c.name;
        }
    }
}

// A missing workout has two meanings. Without a failure there is nothing to tell the learner and
// the card hides itself; after a failed load it has to stay up and say so.
TEST(WorkoutHeroCard, WithoutAWorkoutShowsNothingOrTheLoadError) {
    CardsWindow window;
    WorkoutHeroCard none({}, &window);
    EXPECT_FALSE(none.isVisibleTo(&window));
    EXPECT_EQ(none.sizeHint().height() > 0 && none.isVisible(), false);
    WorkoutHeroCard failed({.loadFailed = true}, &window);
    failed.show();
    EXPECT_EQ(shown(&failed, "workout-hero-error"), en().workoutHeroError());
}

TEST(WorkoutHeroCard, StartsTheWorkoutAndTogglesTheWhyList) {
    CardsWindow window({700, 800});
    int started = 0;
    WorkoutHeroCard card({.workout = workout({"review"}), .onStart = [&] { ++started; }}, &window);
    card.resize(640, 600);
    card.show();
    QCoreApplication::processEvents();
    auto* cta = child<TvButton>(&card, QStringLiteral("workout-hero-cta"));
    ASSERT_TRUE(cta);
    // One block is already done, so the button offers to continue and not to start.
    EXPECT_EQ(cta->config().label, en().workoutHeroContinue());
    tap(cta, cta->rect().center());
    EXPECT_EQ(started, 1);
    auto* why = child<TvButton>(&card, QStringLiteral("workout-hero-why"));
    tap(why, why->rect().center());
    // Asserted, because the lines read next exist for the open list.
    ASSERT_TRUE(card.showWhy());
    QStringList lines;
    for (auto* t : childrenOfType<TvText>(card.details(), QStringLiteral("workout-hero-why-text")))
        lines << t->shownText();
    // One line per block, done ones included, in plan order. The finished "review" is therefore
    // still the first line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              en().workoutBlockWordReview() + QStringLiteral(" — ") + en().workoutReasonDueReview());
    // The same button closes the list again. The details widget stays alive and is just hidden, so
    // it can still be asked for its visibility.
    tap(why, why->rect().center());
    EXPECT_FALSE(card.details()->isVisibleTo(&card));
}

// Follows a change from the revision counter through a fresh read to the rings. No one calls
// setActivity here: the card's watcher reads once at the start and again when the library revision
// changes.
TEST(WorkoutHeroCard, RingsFollowTheActivityWatcher) {
    CardsWindow window;
    // A shared counter, so that copies of the reading function count together and the number lives
    // as long as the last of them.
    auto reads = std::make_shared<int>(0);
    // The card is given a pointer to this notifier, so it is declared first and outlives the card.
    Notifier<std::int64_t> revision{0};
    WorkoutHeroCard card({.workout = workout(),
                          .readActivity =
                              [reads](const DailyActivityTargets& targets) {
                                  // Each read returns one minute more, which tells the reads
                                  // apart: the first gives 60 seconds, or 60'000 ms, the second
                                  // 120'000. An extra read would push the value past the one
                                  // waited for.
                                  DailyActivity a = day(60 * ++*reads, 1, 0);
                                  // The day returned must carry the targets the card asked with,
                                  // since the rings measure progress against them.
                                  a.targets = targets;
                                  return QtFuture::makeReadyFuture(a);
                              },
                          .libraryRevision = &revision},
                         &window);
    ASSERT_TRUE(waitFor([&] { return card.activity().spokenMs == 60'000; }));
    revision.set(1);
    ASSERT_TRUE(waitFor([&] { return card.activity().spokenMs == 120'000; }));
    // The card and its rings must hold the same day; a card that took the new value without
    // passing it on would show old rings under new text.
    EXPECT_EQ(card.visual()->rings()->activity(), card.activity());
}

// ---- clarity painters and the row

TEST(ClaritySparkline, BreaksAtMissingWeeksAndNeedsTwoValues) {
    const QSizeF size(300, 20);
    // Points are spread evenly over the width, a missing one keeping its place: four points are
    // 100 apart on 300. A segment needs two neighbours with values, so a gap is not bridged. The
    // dot marks the last valued point, which for the trailing gap is the middle one, at 150.
    const struct {
        const char* name;
        std::vector<std::optional<int>> points;
        int segments;
        std::optional<QPointF> dot;
    } cases[] = {
        {"gap", {70, std::nullopt, 72, 75}, 1, QPointF(300, 5)},
        {"one valued point", {std::nullopt, 70, std::nullopt}, 0, std::nullopt},
        {"a single point", {70}, 0, std::nullopt},
        {"all valued", {60, 70, 80}, 2, QPointF(300, 0)},
        {"trailing gap", {60, 70, std::nullopt}, 1, QPointF(150, 0)},
    };
    for (const auto& c : cases) {
        const auto shape = ClaritySparklinePainter{c.points, 0xFF0E8A5A}.shape(size);
        EXPECT_EQ(shape.segments.size(), c.segments) << c.name;
        EXPECT_EQ(shape.dot, c.dot) << c.name;
    }
    // [70, –, 72, 75]: span 10 around 72.5, so the values sit in the middle half.
    const auto gap = ClaritySparklinePainter{{70, std::nullopt, 72, 75}, 0}.shape(size);
    // The range is 67.5 to 77.5 on a height of 20, so one unit is 2 pixels, measured down from the
    // top. 72 is 5.5 below the top, giving y = 11, and 75 is 2.5 below, giving y = 5. Values 60 to
    // 80 have a span of 20, beyond the minimum, and fill the whole height.
    EXPECT_EQ(gap.segments[0], QLineF(QPointF(200, 11), QPointF(300, 5)));
    // Nothing at all is painted for one value.
    QImage image(300, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        ClaritySparklinePainter{{std::nullopt, 70, std::nullopt}, 0xFF0E8A5A}.paint(p, size);
    }
    // The whole image is compared with an untouched one, so that even a stray dot is noticed.
    EXPECT_EQ(image, [] {
        QImage blank(300, 20, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());
}

TEST(ClarityDial, FillsAtMostTheFull270DegreeArc) {
    // The sweep is 270 degrees times the fraction, with the fraction kept between 0 and 1: 0.5
    // gives 135, 1.2 is held at 270 and -0.3 at 0. Without the limits, an estimate out of range
    // would draw into the open part or run backwards.
    const struct {
        double fraction, sweep;
        bool endFilled;
    } cases[] = {{0, 0, false}, {0.5, 135, false}, {1, 270, true}, {1.2, 270, true}, {-0.3, 0, false}};
    constexpr QRgb track = 0xFFEBE8DF;
    for (const auto& c : cases) {
        const ClarityDialPainter dial{c.fraction, track};
        EXPECT_DOUBLE_EQ(dial.sweepDegrees(), c.sweep) << c.fraction;
        QImage image(76, 76, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            dial.paint(p, image.size());
        }
        // The arc's lower-right end, 45 degrees below 3 o'clock.
        const QRgb end = image.pixel(38 + 22, 38 + 22);
        // The end of the arc takes the fill colour at a full sweep; below that the track shows
        // through. Half a sweep, 135 degrees, ends at the top and is far from this point.
        EXPECT_EQ(!near(end, track, 30), c.endFilled) << c.fraction;
        // The lower middle is never drawn: the dial is open there.
        EXPECT_TRUE(near(image.pixel(38, 38 + 31), 0xFFFFFFFF, 10)) << c.fraction;
    }
}

TEST(EqualHeightRow, SplitsThreeToTwoAndGivesBothTheTallerHeight) {
    // A gap of 20 comes off first, then the first column gets three fifths, rounded down, and the
    // second the rest. 1000 leaves 980, split into 588 and 392; 1001 leaves 981, whose 588.6
    // becomes 588 with 393 over. Giving the rest to the second column means no pixel is lost.
    // Widths of 20 or less leave nothing, and the columns must be 0, not negative.
    const struct {
        int width, first, second;
    } cases[] = {{1000, 588, 392}, {1001, 588, 393}, {20, 0, 0}, {10, 0, 0}, {525, 303, 202}};
    for (const auto& c : cases) {
        const auto widths = EqualHeightRow::columnWidths(c.width, 2);
        EXPECT_EQ(widths, (std::vector<int>{c.first, c.second})) << c.width;
    }
    CardsWindow window({1100, 600});
    QWidget host(&window);
    auto* row = new EqualHeightRow(&host);
    auto* shortOne = new QWidget;
    // setFixedHeight sets both the minimum and the maximum. Lifting the maximum again leaves 120
    // as the least height while letting the row stretch the widget.
    shortOne->setFixedHeight(120);
    shortOne->setMaximumHeight(QWIDGETSIZE_MAX);
    // A long wrapping text, whose height depends on its column's width. The row therefore has to
    // settle the widths before it can ask for heights.
    auto* a = new TvText({.text = QStringLiteral("word ").repeated(80), .wrap = true});
    row->addWidget(a);
    row->addWidget(shortOne);
    host.setGeometry(0, 0, 1000, 400);
    host.show();
    // Called directly, so the layout runs now and the geometries can be read without waiting for
    // the event loop.
    row->setGeometry(QRect(0, 0, 1000, 400));
    const int h = std::max(a->heightForWidth(588), 120);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 588, h));
    // The second column starts at 608, which is 588 plus the gap of 20. The shared height comes
    // from the contents and not from the 400 the row is offered.
    EXPECT_EQ(shortOne->geometry(), QRect(608, 0, 392, h));
    EXPECT_EQ(row->heightForWidth(1000), h);
}

// ---- the growth panel

Capture take(const QDateTime& at, int score) {
    Capture c;
    c.startedAt = at.toUTC();
    c.score = score;
    c.durationS = 10;
    return c;
}

// Feeds the panel the same takes in both forms it reads: grouped by day and as a plain list.
LearningGrowthPanel::Config growthOf(const std::vector<Capture>& takes, const QDateTime& now) {
    LearningGrowthPanel::Config c;
    c.now = now;
    // Takes are held in UTC, but a learner's day is a local one, so the time is converted back
    // before the date is taken. Two hours ahead of UTC, a take at 00:30 is stored as 22:30 of the
    // day before and would otherwise land under the wrong day.
    for (const Capture& t : takes)
        c.capturesByDay[t.startedAt.toLocalTime().date().toString(Qt::ISODate).toStdString()].push_back(t);
    c.recentCaptures = takes;
    return c;
}

TEST(LearningGrowthPanel, ClarityLinesByEvidence) {
    CardsWindow window({700, 600});
    // A fixed noon, so that the results do not depend on when the test runs and whole-day steps
    // stay well away from midnight.
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    // The centre is a mean: 64 and 68 give 66. Takes of 21 days ago still give a value, but the
    // evidence line says they are 3 weeks old. A delta needs takes in both of the last two weeks:
    // 70 now against 74 in the week before gives -4, while a single take this week has nothing to
    // compare with.
    const struct {
        const char* name;
        std::vector<Capture> takes;
        QString centre, title, evidence;
        std::optional<int> delta;
    } cases[] = {
        {"no takes",
         {},
         QStringLiteral("\u2014"),
         QStringLiteral("Build your baseline"),
         en().homeClarityBaselineHint(),
         std::nullopt},
        {"three weeks old",
         {take(now.addDays(-21), 64), take(now.addDays(-21), 68)},
         QStringLiteral("66"),
         QStringLiteral("Clarity estimate"),
         en().homeClarityStale(3),
         std::nullopt},
        {"one this week",
         {take(now.addDays(-1), 80)},
         QStringLiteral("80"),
         QStringLiteral("Clarity estimate"),
         QStringLiteral("1 scored take in the last 7 days"),
         std::nullopt},
        {"falling",
         {take(now.addDays(-1), 70), take(now.addDays(-2), 70), take(now.addDays(-8), 74),
          take(now.addDays(-9), 74)},
         QStringLiteral("70"),
         QStringLiteral("Clarity estimate"),
         QStringLiteral("2 scored takes in the last 7 days"),
         -4},
    };
    for (const auto& c : cases) {
        LearningGrowthPanel panel(growthOf(c.takes, now), &window);
        panel.resize(600, 400);
        panel.show();
        panel.finishEntry();
        EXPECT_EQ(panel.dial()->centreText(), c.centre) << c.name;
        EXPECT_EQ(panel.clarityTitle()->shownText(), c.title) << c.name;
        EXPECT_EQ(panel.evidence()->shownText(), c.evidence) << c.name;
        // The chip does not exist without a delta, so this has to hold before the pointer is used
        // below.
        ASSERT_EQ(panel.deltaChip() != nullptr, c.delta.has_value()) << c.name;
        if (c.takes.empty()) {
            EXPECT_EQ(panel.sparkline(), nullptr);
            EXPECT_EQ(panel.journey(), nullptr);
            EXPECT_EQ(panel.dial()->fraction(), 0);
        }
        if (c.delta) {
            // The sign is the typographic minus, U+2212, and not a hyphen, so a plain
            // number-to-text conversion would not match.
            EXPECT_EQ(panel.deltaChip()->text(), QStringLiteral("\u22124"));
            EXPECT_TRUE(panel.deltaChip()->falling());
            EXPECT_EQ(panel.deltaChip()->color(), GrowthInk::of(&panel).attention);
        }
    }
    // No change counts as positive: zero gets a plus sign and the positive colour, not the
    // attention one.
    EXPECT_EQ(DeltaChip(0, &window).text(), QStringLiteral("+0"));
    EXPECT_EQ(DeltaChip(0, &window).color(), GrowthInk::of(&window).positive);
}

TEST(LearningGrowthPanel, RewardMetricsFromTheLedgerAndTheirSheets) {
    CardsWindow window({700, 600});
    // The bar runs from the last milestone reached to the next, not from zero: 120 XP lies between
    // 100 and 250, so it is 20 / 150 full. A ledger not loaded, or one without "path_xp", counts
    // as 0 XP. Past the last milestone there is no next one to divide by, and the bar stays full.
    const struct {
        std::optional<std::map<std::string, std::int64_t>> ledger;
        std::int64_t xp, crystals;
        QString detail;
        double bar;
    } cases[] = {{std::nullopt, 0, 0, QStringLiteral("Next milestone: 50 XP"), 0.0},
                 {std::map<std::string, std::int64_t>{{"path_xp", 120}, {"crystal", 2}}, 120, 2,
                  QStringLiteral("Next milestone: 250 XP"), 20.0 / 150},
                 {std::map<std::string, std::int64_t>{{"crystal", 4}}, 0, 4,
                  QStringLiteral("Next milestone: 50 XP"), 0.0},
                 {std::map<std::string, std::int64_t>{{"path_xp", 20000}}, 20000, 0,
                  QStringLiteral("All published milestones reached"), 1.0}};
    for (const auto& c : cases) {
        int xpTaps = 0, crystalTaps = 0;
        LearningGrowthPanel::Config config;
        config.ledgerBalances = c.ledger;
        config.onOpenXp = [&] { ++xpTaps; };
        config.onOpenCrystals = [&] { ++crystalTaps; };
        LearningGrowthPanel panel(std::move(config), &window);
        panel.resize(600, 400);
        panel.show();
        EXPECT_EQ(panel.xpMetric()->config().value, c.xp);
        EXPECT_EQ(panel.crystalsMetric()->config().value, c.crystals);
        EXPECT_EQ(panel.xpMetric()->config().detail, c.detail);
        EXPECT_DOUBLE_EQ(*panel.xpMetric()->config().progress, c.bar);
        // Crystals have no milestones, so their progress is absent and not 0, which would draw an
        // empty bar.
        EXPECT_FALSE(panel.crystalsMetric()->config().progress.has_value());
        tap(panel.xpMetric(), panel.xpMetric()->rect().center());
        tap(panel.crystalsMetric(), panel.crystalsMetric()->rect().center());
        EXPECT_EQ(xpTaps, 1);
        EXPECT_EQ(crystalTaps, 1);
    }
}

TEST(LearningGrowthPanel, SideBySideFrom960AndStackedMetricsBelow280) {
    CardsWindow window({1200, 900});
    // These are widths of the contents. The margins take 32 more, so a content width of 960 needs
    // a panel of 992. 960 and 959 lie on either side of the change to side by side; 280 still
    // keeps the two metrics in one row and 270 stacks them.
    const struct {
        int contentWidth;
        bool side, stacked;
    } cases[] = {{1000, true, false},
                 {960, true, false},
                 {959, false, false},
                 {280, false, false},
                 {270, false, true}};
    for (const auto& c : cases) {
        LearningGrowthPanel panel({}, &window);
        panel.resize(c.contentWidth + 32, 500);
        panel.show();
        QCoreApplication::processEvents();
        // A resize may just mark layouts as due. Activating the panel's own layout and then the
        // nested ones makes the arrangement final before it is read.
        panel.layout()->activate();
        for (QLayout* l : panel.findChildren<QLayout*>()) l->activate();
        EXPECT_EQ(panel.sideBySide(), c.side) << c.contentWidth;
        EXPECT_EQ(panel.readoutStacked(), c.stacked) << c.contentWidth;
        if (c.stacked) {
            EXPECT_GT(panel.crystalsMetric()->y(), panel.xpMetric()->y());
        }
    }
}

// ---- the challenge card and dialogs

Challenge challenge(std::int64_t progress, std::int64_t target, double daysLeft, std::int64_t stake = 0,
                    ChallengeState state = ChallengeState::active) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Challenge c;
    c.id = 7;
    c.kind = ChallengeKind::streakDays;
    c.target = target;
    c.progress = progress;
    c.stake = stake;
    c.state = state;
    c.startedAt = now.addDays(-2);
    // Fractions of a day are allowed: 0.5 becomes 43'200 seconds. A value of 0 ends the challenge
    // at the moment it is made, so it has already run out when a card looks at it.
    c.endsAt = now.addSecs(static_cast<qint64>(daysLeft * 86'400));
    return c;
}

TEST(ChallengeCard, MoodByProgressAndDaysLeft) {
    CardsWindow window;
    // The rules apply in order. A reached target cheers even with half a day left; then a last day
    // worries, even at 6 of 7; after that the share done decides between proud, at 2 of 3, and
    // determined, at 1 of 3. With 1.5 days left there is no worry yet. A target of 0 must not
    // count as reached.
    const struct {
        std::int64_t progress, target;
        double days;
        MascotMood mood;
    } cases[] = {{7, 7, 0.5, MascotMood::cheer},      {2, 3, 4.9, MascotMood::proud},
                 {1, 3, 4.9, MascotMood::determined}, {6, 7, 0.9, MascotMood::worried},
                 {0, 3, 0, MascotMood::worried},      {2, 3, 1.5, MascotMood::proud},
                 {0, 0, 3.0, MascotMood::determined}};
    for (const auto& c : cases) {
        ChallengeCard card({.challenge = challenge(c.progress, c.target, c.days)}, &window);
        EXPECT_EQ(card.mood(), c.mood) << c.progress << "/" << c.target << " " << c.days;
    }
    // A target of 0 gives no progress instead of a division by zero, and 9 of 3 is held at 1 so
    // that the bar cannot overflow.
    EXPECT_EQ(challengeFraction(challenge(3, 0, 2)), 0.0);
    EXPECT_EQ(challengeFraction(challenge(9, 3, 2)), 1.0);
}

TEST(ChallengeCard, ShowsOnlyAnActiveChallengeWithItsPillGoalAndPayout) {
    CardsWindow window;
    // Settled and declined challenges hide the card by its own rule, without the page having to
    // remove it.
    for (ChallengeState state : {ChallengeState::won, ChallengeState::lost, ChallengeState::declined}) {
        ChallengeCard card({.challenge = challenge(1, 3, 3, 0, state)}, &window);
        EXPECT_FALSE(card.shown());
        EXPECT_FALSE(card.isVisibleTo(&window));
    }
    // Days left are rounded up: 4.5 reads as 5 and 0.5 as 1, so a day that has begun still counts.
    // The payout is three times the stake, 5 giving 15 and 1 giving 3; without a stake, completion
    // still earns 1.
    const struct {
        double days;
        std::int64_t stake;
        const char* pill;
        bool warning;
        const char* payout;
    } cases[] = {{4.5, 5, "5 days left", false, "Win 15 crystals."},
                 {0.5, 0, "1 day left", true, "Earn 1 crystal on completion"},
                 {0, 1, "Last day", true, "Win 3 crystals."}};
    for (const auto& c : cases) {
        ChallengeCard card({.challenge = challenge(1, 3, c.days, c.stake)}, &window);
        ASSERT_TRUE(card.shown());
        EXPECT_EQ(card.pill()->shownText(), QLatin1String(c.pill));
        // The fill colour tells the warning pill from the ordinary one, and both directions are
        // checked: an ordinary pill must not have it.
        EXPECT_EQ(card.pill()->config().fillColor == 0xFFFFF1C9, c.warning) << c.pill;
        EXPECT_EQ(card.goal()->shownText(), QStringLiteral("Practice 3 days in a row."));
        EXPECT_EQ(card.progressText()->shownText(), QStringLiteral("1 of 3"));
        EXPECT_EQ(card.payout()->shownText(), QLatin1String(c.payout));
    }
    EXPECT_EQ(challengeGoalLabel(en(), ChallengeKind::planDays, 5),
              QStringLiteral("Finish your plan on 5 of the next 7 days."));
    EXPECT_EQ(challengeGoalLabel(en(), ChallengeKind::pathStage, 1), en().challengeOfferStageBody());
}

// Looks among the top-level windows first and then inside the given window, so the tests hold
// whether a dialog opens as a window of its own or as a layer. The second search does not check
// visibility, so a caller that needs it has to wait for it.
QWidget* dialogHost(QWidget* window, const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return child(window, QString::fromLatin1(name));
}

TEST(ChallengeOfferDialog, AcceptYieldsZeroAndDeclineOrTheBarrierYieldNone) {
    CardsWindow window({900, 700});
    const ChallengeOffer offer{ChallengeKind::planDays, 5, 7, 0};
    // The accepted result is the stake, and a stake of 0 is a real answer. Callers have to ask
    // whether there is a value, not whether it is nonzero, or an accepted offer would pass for a
    // declined one.
    const struct {
        const char* how;
        std::optional<std::int64_t> result;
    } cases[] = {{"accept", 0}, {"decline", std::nullopt}, {"barrier", std::nullopt}};
    for (const auto& c : cases) {
        QFuture<std::optional<std::int64_t>> result = showChallengeOffer(&window, offer);
        QWidget* host = nullptr;
        ASSERT_TRUE(
            waitFor([&] { return (host = dialogHost(&window, "challenge-offer-dialog")) != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return host->isVisible(); }));
        if (std::string_view(c.how) == "barrier") {
            // Close to the corner, so the tap lands on the barrier and not on the dialog's card.
            tap(host, QPoint(4, 4));
        } else {
            auto* button =
                child(host, std::string_view(c.how) == "accept" ? QStringLiteral("challenge-accept")
                                                                : QStringLiteral("challenge-decline"));
            ASSERT_TRUE(button);
            tap(button, button->rect().center());
        }
        // The future finishes when the dialog closes, which needs the event loop, hence a wait and
        // not a direct read. Asking for the result before that would block.
        ASSERT_TRUE(waitFor([&] { return result.isFinished(); })) << c.how;
        EXPECT_EQ(result.result(), c.result) << c.how;
    }
}

TEST(ChallengeSettlementDialog, ShowsWonOrLostOnlyAndCountsUpUnlessMotionIsReduced) {
    CardsWindow window({900, 700});
    // Still active or declined: no dialog at all.
    for (ChallengeState state : {ChallengeState::active, ChallengeState::declined}) {
        QFuture<void> none = showChallengeSettlement(&window, {challenge(1, 3, 2, 0, state), 0});
        // The future is already finished on return, so a caller that waits for the settlement goes
        // on at once when there is nothing to settle.
        EXPECT_TRUE(none.isFinished());
        EXPECT_EQ(dialogHost(&window, "challenge-settlement-dialog"), nullptr);
    }
    Challenge won = challenge(3, 3, 0, 0, ChallengeState::won);
    won.payout = 1;
    {
        ChallengeSettlementView still({won, 1}, true, {}, &MascotCharacter::defaultCharacter(), &window);
        // Under reduced motion the final sum stands there from the start. The payout of 1 also
        // covers the singular in the body line.
        EXPECT_EQ(still.paidText(), QStringLiteral("+1"));
        EXPECT_FALSE(still.hasConfetti());
        EXPECT_EQ(shown(&still, "challenge-settled-body"), QStringLiteral("1 crystal added."));
    }
    won.payout = 15;
    {
        ChallengeSettlementView moving({won, 15}, false, {}, &MascotCharacter::defaultCharacter(), &window);
        // With motion, the count starts at 0 and reaches the payout together with the progress;
        // the body line names the full sum.
        EXPECT_EQ(moving.paidText(), QStringLiteral("+0"));
        EXPECT_TRUE(moving.hasConfetti());
        ASSERT_TRUE(waitFor([&] { return moving.progress() >= 1.0; }, 3000));
        EXPECT_EQ(moving.paidText(), QStringLiteral("+15"));
        EXPECT_EQ(shown(&moving, "challenge-settled-body"), QStringLiteral("15 crystals added."));
    }
    // Through the dialog, under reduced motion, and closed by its button.
    window.reduced.set(true);
    QFuture<void> closed = showChallengeSettlement(&window, {won, 15});
    QWidget* host = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (host = dialogHost(&window, "challenge-settlement-dialog")) != nullptr; }));
    auto* view = child<ChallengeSettlementView>(host, QStringLiteral("challenge-settled-won"));
    ASSERT_TRUE(view);
    // The dialog has to pass the window's reduced motion setting on to its view: without that,
    // this would still read "+0".
    EXPECT_EQ(view->paidText(), QStringLiteral("+15"));
    EXPECT_FALSE(view->hasConfetti());
    auto* collect = child(host, QStringLiteral("challenge-settled-close"));
    tap(collect, collect->rect().center());
    ASSERT_TRUE(waitFor([&] { return closed.isFinished(); }));
    QFuture<void> lost = showChallengeSettlement(&window, {challenge(1, 3, 0, 0, ChallengeState::lost), 0});
    ASSERT_TRUE(waitFor([&] { return dialogHost(&window, "challenge-settlement-dialog") != nullptr; }));
    host = dialogHost(&window, "challenge-settlement-dialog");
    EXPECT_TRUE(child(host, QStringLiteral("challenge-settled-lost")));
    EXPECT_EQ(shown(host, "challenge-settled-title"), en().challengeLostTitle());
    // A tap on the barrier closes the settlement too, and the future must finish on this path as
    // well, or whoever waits for it would hang.
    tap(host, QPoint(3, 3));
    ASSERT_TRUE(waitFor([&] { return lost.isFinished(); }));
}

}  // namespace
}  // namespace tarvello::app
