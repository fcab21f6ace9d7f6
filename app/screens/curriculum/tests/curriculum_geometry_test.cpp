// The curriculum views' pure rules: the pop-in timings, the unit segment's layout, the trails,
// the session ring, the bubble's arrow, the continue card's window, and how a step presents
// itself (label, icon, blurb, sounds, ring, sitting).
#include <QImage>
#include <QPainter>
#include <cmath>

#include "curriculum_fixture.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/curriculum/curriculum_path_geometry.hpp"
#include "screens/curriculum/curriculum_step_presentation.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"

namespace tarvello::app {
namespace {

using namespace curriculumtest;

// Checks the arithmetic and the wording behind the curriculum views by calling their functions
// directly, without building a window. Most tests walk a table of small cases whose expected
// values were worked out by hand, and stream the inputs so that a failure names its row. The steps
// and units come from the shared fixture's builders. The trail test is the one that paints, into
// an image whose pixels it then counts. The last tests share a fixture holding the English texts,
// so fallback labels can be compared with plain words.
TEST(PopInStagger, DurationAndStartOfTheLastNodeFollowTheStepCount) {
    struct Case {
        int steps, durationMs;
        double lastStartMs;
    };
    // The run lasts 280 + 60 · (steps − 1) ms: 11 steps give 280 + 600 = 880, with the last node
    // starting at 600. No steps still give 280, so the duration is never zero.
    for (const Case& c :
         {Case{0, 280, 0}, Case{1, 280, 0}, Case{2, 340, 60}, Case{11, 880, 600}, Case{60, 3820, 3540}}) {
        const PopInStagger s = PopInStagger::forSteps(c.steps);
        EXPECT_EQ(s.durationMs, c.durationMs) << c.steps;
        ASSERT_EQ(s.intervals.size(), c.steps);
        // With no steps there is no last interval to look at.
        if (c.steps == 0) continue;
        // The intervals are fractions of the whole run. With two steps the last one goes from
        // 60/340 to 1, and multiplying by the duration turns it back into milliseconds.
        EXPECT_NEAR(s.startMsOf(c.steps - 1), c.lastStartMs, 1e-6) << c.steps;
        // Every node takes 280 ms and the last one ends with the run.
        EXPECT_NEAR((s.intervals.last().second - s.intervals.last().first) * s.durationMs, 280, 1e-6);
        EXPECT_DOUBLE_EQ(s.intervals.last().second, 1.0);
    }
}

TEST(PopInStagger, NodesScaleFromNothingWithAnOvershootAndSettleAtOne) {
    const PopInStagger s = PopInStagger::forSteps(11);
    // The second argument is the fraction of the run, not milliseconds. The last of 11 nodes
    // starts at 600 ms, so at 599 of 880 it is still at zero.
    EXPECT_EQ(s.valueAt(10, 599.0 / 880), 0);  // the last node has not started
    EXPECT_DOUBLE_EQ(s.valueAt(0, 0), 0);
    double peak = 0;
    // Samples the first node's own 280 ms every 5 ms, because the overshoot lies inside that
    // stretch and can't be seen at either end.
    for (int ms = 0; ms <= 280; ms += 5) peak = std::max(peak, s.valueAt(0, ms / 880.0));
    EXPECT_GT(peak, 1.0);  // ease-out-back overshoots
    EXPECT_DOUBLE_EQ(s.valueAt(0, 1), 1);
    EXPECT_DOUBLE_EQ(s.valueAt(10, 1), 1);
}

TEST(UnitSegmentLayout, HeightProgressAndSelection) {
    const auto S = [](const char* id, CurriculumStepState st) { return stepOf(QString::fromLatin1(id), st); };
    using St = CurriculumStepState;
    struct Case {
        const char* name;
        CurriculumUnit unit;
        double width;
        std::optional<QString> selected;
        double height;
        int progress, selectedIndex;
    };
    // Steps sit 112 apart, so the plain height is 140 + 112 · (steps − 1): 140, 252, 364. An open
    // bubble may need more, and then its 566 replaces the 364. The progress index is the last step
    // before the first locked one, so a locked first step gives −1 even when the second is
    // unlocked. A selected id that is not in this unit gives −1 and leaves the height alone.
    const Case cases[] = {
        {"one step", unitOf("u", {S("a", St::current)}), 400, std::nullopt, 140, 0, -1},
        {"three steps", unitOf("u", {S("a", St::completed), S("b", St::current), S("c", St::unlocked)}), 400,
         std::nullopt, 364, 2, -1},
        {"first locked", unitOf("u", {S("a", St::locked), S("b", St::unlocked)}), 400, std::nullopt, 252, -1,
         -1},
        {"last reachable", unitOf("u", {S("a", St::completed), S("b", St::current), S("c", St::locked)}), 400,
         std::nullopt, 364, 1, -1},
        // y of the third step is 280; the bubble needs 280 + 76 + 210.
        {"last selected", unitOf("u", {S("a", St::completed), S("b", St::current), S("c", St::unlocked)}),
         400, QStringLiteral("c"), 566, 2, 2},
        {"selected elsewhere", unitOf("u", {S("a", St::current)}), 400, QStringLiteral("zz"), 140, 0, -1},
    };
    for (const Case& c : cases) {
        const auto l = UnitSegmentLayout::compute(c.unit, 0, c.width, c.selected, 210);
        EXPECT_FALSE(l.empty) << c.name;
        EXPECT_DOUBLE_EQ(l.height, c.height) << c.name;
        EXPECT_EQ(l.progressIndex, c.progress) << c.name;
        EXPECT_EQ(l.selectedIndex, c.selectedIndex) << c.name;
    }
}

// The second argument is the index of the unit's first step in the whole path, which lets the
// weave carry on from one unit to the next. At width 110 the amplitude formula gives 110/2 − 60 =
// −5, which is raised to 0 so the nodes don't swing the wrong way.
TEST(UnitSegmentLayout, NodesWeaveAcrossUnitBoundariesAndAZeroWidthDrawsNothing) {
    const CurriculumUnit unit =
        unitOf("u", {stepOf("a", CurriculumStepState::current), stepOf("b", CurriculumStepState::locked)});
    // Amplitude at 400: min(400/2 − 60, 104) = 104; the global index 1 swings right.
    const auto l = UnitSegmentLayout::compute(unit, 1, 400, std::nullopt, 210);
    EXPECT_DOUBLE_EQ(l.amplitude, 104);
    EXPECT_NEAR(l.centres[0].x(), 304, 1e-9);
    EXPECT_NEAR(l.centres[1].x(), 200, 1e-9);  // global index 2: back to the centre
    EXPECT_DOUBLE_EQ(l.centres[1].y(), 168);
    // A narrow column keeps the nodes on the centre line.
    EXPECT_DOUBLE_EQ(UnitSegmentLayout::compute(unit, 1, 110, std::nullopt, 210).amplitude, 0);
    // NaN compares false with everything, so a test for w <= 0 alone would let it through, and
    // infinity would too. All four widths must give the empty layout with no centres.
    for (double w : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto empty = UnitSegmentLayout::compute(unit, 0, w, std::nullopt, 210);
        EXPECT_TRUE(empty.empty) << w;
        EXPECT_EQ(empty.height, 0) << w;
        EXPECT_TRUE(empty.centres.isEmpty()) << w;
    }
    // A unit without steps is empty as well, even at a usable width.
    EXPECT_TRUE(UnitSegmentLayout::compute(unitOf("none", {}), 0, 400, std::nullopt, 210).empty);
}

// The share of pixels of a colour close to `rgb` in the image.
int pixelsNear(const QImage& image, QRgb rgb, int tolerance = 40) {
    // Returns a number of pixels. Those with alpha of 200 or less are left out, which drops the
    // transparent ground and faint edges. The tolerance is exclusive: 40 around 128 accepts 89 to
    // 167 in each channel.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - qRed(rgb)) < tolerance &&
                std::abs(c.green() - qGreen(rgb)) < tolerance && std::abs(c.blue() - qBlue(rgb)) < tolerance)
                ++n;
        }
    return n;
}

TEST(TrailPainter, DotsAlwaysAndTheProgressStrokeOverTheCompletedCurves) {
    // Two points make a single curve, so a completed count of 1 already covers the whole trail.
    const QList<QPointF> two{{50, 20}, {150, 180}};
    const QRgb grey = 0xFF808080;
    struct Case {
        TrailPainter painter;
        bool stroked;
    };
    // Counts outside the range are clamped: −1 paints like 0, with dots only, and 7 paints like 1.
    for (const Case& c :
         {Case{TrailPainter::path(two, 0, grey), false}, Case{TrailPainter::path(two, -1, grey), false},
          Case{TrailPainter::path(two, 1, grey), true}, Case{TrailPainter::path(two, 7, grey), true},
          Case{TrailPainter::mini(two, 1, grey), true}}) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and leftover pixels would be counted.
        image.fill(Qt::transparent);
        QPainter p(&image);
        c.painter.paint(p, image.size());
        // Painting has to be finished before the pixels are read.
        p.end();
        // The stroke covers the dots it runs over: a done curve is solid.
        if (c.stroked) {
            EXPECT_LT(pixelsNear(image, grey, 20), 5);
        } else {
            EXPECT_GT(pixelsNear(image, grey), 20);
        }
        // A pixel near either green counts, and one between them may count twice, which does no
        // harm when only "more than 100" is asked. The grey dots match neither, as their red is at
        // least 106 away.
        EXPECT_EQ(pixelsNear(image, 0xFF16D488, 60) + pixelsNear(image, 0xFF0E8A5A, 60) > 100, c.stroked)
            << c.painter.completed;
        if (c.stroked) {
            // Measured with the painter's own bend, since the path and the card's mini trail curve
            // differently.
            const double whole = trailCurves(two, c.painter.bend).first().length();
            EXPECT_NEAR(c.painter.progressLength(), whole, whole * 1e-3);
        }
    }
    // Dots every 18 along the path's trail, up to but excluding its length; 14 on the card's.
    const double length = trailCurves(two, TrailBend::vertical).first().length();
    // Dots lie at 0, 18, 36 and so on below the length. A length of 190 gives 11 dots, the last at
    // 180, while exactly 180 gives 10.
    EXPECT_EQ(TrailPainter::path(two, 0, grey).dotCentres().size(), static_cast<int>(std::ceil(length / 18)));
    // One point has no curve to follow, so even a completed count of 3 yields no dots and no
    // length.
    EXPECT_TRUE(TrailPainter::path({{1, 1}}, 3, grey).dotCentres().isEmpty());
    EXPECT_DOUBLE_EQ(TrailPainter::path({{1, 1}}, 3, grey).progressLength(), 0);
}

TEST(TrailPainter, RepaintsOnlyWhenAnInputDiffers) {
    const TrailPainter a = TrailPainter::path({{0, 0}, {10, 10}}, 1, 0xFF111111);
    // The painters are built separately from equal values, so the comparison goes by content. Each
    // line after this changes one input alone: a point, the completed count, the colour.
    EXPECT_FALSE(a.shouldRepaint(TrailPainter::path({{0, 0}, {10, 10}}, 1, 0xFF111111)));
    EXPECT_TRUE(a.shouldRepaint(TrailPainter::path({{0, 0}, {10, 11}}, 1, 0xFF111111)));
    EXPECT_TRUE(a.shouldRepaint(TrailPainter::path({{0, 0}, {10, 10}}, 0, 0xFF111111)));
    EXPECT_TRUE(a.shouldRepaint(TrailPainter::path({{0, 0}, {10, 10}}, 1, 0xFF222222)));
}

TEST(SessionRingPainter, OneArcPerSessionFromTwelveOClockWithDoneOnesFirst) {
    struct Case {
        int sessions, done;
        QList<bool> doneArcs;
    };
    // A ring needs at least two sessions, so 0 and 1 give no arcs. The done count is clamped to
    // the sessions: 9 of 3 marks all three and −4 marks none.
    for (const Case& c :
         {Case{0, 0, {}}, Case{1, 1, {}}, Case{2, 1, {true, false}}, Case{3, 0, {false, false, false}},
          Case{3, 9, {true, true, true}}, Case{2, -4, {false, false}}}) {
        const auto arcs = SessionRingPainter{c.sessions, c.done, 0xFF0E8A5A, 0x3D0E8A5A, 4}.arcs();
        // Stops here on a wrong count, because the loop indexes both lists.
        ASSERT_EQ(arcs.size(), c.doneArcs.size()) << c.sessions;
        for (int i = 0; i < arcs.size(); ++i) {
            EXPECT_EQ(arcs[i].done, c.doneArcs[i]) << c.sessions << " " << i;
            // Angles start at −π/2, the top of the ring. Each arc gives up 0.08 rad at both ends,
            // leaving gaps of 0.16: two sessions start at about −1.491 and 1.651 and sweep 2.982
            // each.
            EXPECT_NEAR(arcs[i].startRad, i * 2 * M_PI / c.sessions - M_PI / 2 + 0.08, 1e-9);
            EXPECT_NEAR(arcs[i].sweepRad, 2 * M_PI / c.sessions - 0.16, 1e-9);
        }
    }
}

TEST(BubbleArrow, FollowsTheNodeButStaysTwentyInside) {
    struct Case {
        double dx, width, left;
    };
    // The left edge is dx − 10, kept between 20 and width − 40: 395 of 400 gives 385, cut to 360.
    // At width 60 both limits are 20. At 59 the upper one falls to 19, below the lower one, and 20
    // still wins.
    for (const Case& c :
         {Case{200, 400, 190}, Case{5, 400, 20}, Case{395, 400, 360}, Case{30, 59, 20}, Case{30, 60, 20}}) {
        EXPECT_DOUBLE_EQ(bubbleArrowLeft(c.dx, c.width), c.left) << c.dx << " " << c.width;
    }
}

TEST(ContinueCardWindow, FourStepsAroundTheCurrentOne) {
    struct Case {
        int count, index;
        TrailWindow window;
    };
    // The window starts two steps before the current one and its end is exclusive, so index 5 of
    // 10 gives 3 to 7. Near either end it shifts to stay full: index 9 gives 6 to 10, not 7 to 11.
    // A path of three is shown whole, and an index of −1 or an empty path gives an empty window.
    for (const Case& c :
         {Case{10, 0, {0, 4}}, Case{10, 1, {0, 4}}, Case{10, 5, {3, 7}}, Case{10, 9, {6, 10}},
          Case{10, 8, {6, 10}}, Case{3, 1, {0, 3}}, Case{10, -1, {0, 0}}, Case{0, 0, {0, 0}}}) {
        EXPECT_EQ(visibleTrailWindow(c.count, c.index), c.window) << c.count << " " << c.index;
    }
    // Three steps fill thirds of the width and zig-zag.
    const QList<QPointF> centres = miniTrailCentres(3, 300);
    ASSERT_EQ(centres.size(), 3);
    // Each third is 100 wide, which puts the centres at 50, 150 and 250, while y alternates
    // between two heights 36 apart.
    EXPECT_EQ(centres, (QList<QPointF>{{50, 32.5}, {150, 68.5}, {250, 32.5}}));
    EXPECT_TRUE(miniTrailCentres(3, 0).isEmpty());
}

// With every step completed there is no current step, so a caller has no index to place a window
// around.
TEST(ContinueCardWindow, APathWithoutCurrentOrUnlockedStepHasNoWindow) {
    const CurriculumPath done = pathOf({unitOf("u", {stepOf("a", CurriculumStepState::completed)})});
    EXPECT_FALSE(done.currentStep().has_value());
}

class StepPresentation : public ::testing::Test {
  protected:
    // googletest builds the fixture anew for each test, so every test looks up its own English
    // texts.
    std::shared_ptr<const AppLocalizations> texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
};

TEST_F(StepPresentation, AKnownKindNamesTheStepAndAnUnknownOneFallsBackToTheStepKind) {
    const ExerciseKind drill = *exerciseKindById(QStringLiteral("sound.drill"));
    CurriculumStep known = stepOf("a", CurriculumStepState::current, QStringLiteral("sound.drill"));
    // Compared with the exercise catalogue's own functions instead of fixed words, so rewording a
    // kind there doesn't break this test.
    EXPECT_EQ(curriculumStepLabel(*texts, known), exerciseKindLabel(*texts, drill));
    EXPECT_EQ(curriculumStepIcon(known), PathIcon(drill.icon));
    EXPECT_EQ(curriculumStepBlurb(*texts, known), exerciseKindBlurb(*texts, drill));
    struct Case {
        CurriculumStepKind kind;
        QString label;
        PathIcon icon;
    };
    for (const Case& c : {Case{CurriculumStepKind::sounds, "Sounds", TvIcon::graphicEq},
                          Case{CurriculumStepKind::minimalPairs, "Minimal pairs", PathGlyph::swap},
                          Case{CurriculumStepKind::passage, "Reading", TvIcon::menuBook},
                          Case{CurriculumStepKind::checkpoint, "Checkpoint", TvIcon::flag}}) {
        // An id that is not in the catalogue and a missing id must end in the same fallback.
        for (const std::optional<QString>& id :
             {std::optional<QString>(QStringLiteral("no.such.kind")), std::optional<QString>()}) {
            CurriculumStep unknown = stepOf("b", CurriculumStepState::current, id);
            // stepOf() doesn't set the step kind, and the fallback label and icon depend on it.
            unknown.kind = c.kind;
            EXPECT_FALSE(curriculumStepExerciseKind(unknown).has_value());
            EXPECT_EQ(curriculumStepLabel(*texts, unknown), c.label);
            EXPECT_EQ(curriculumStepIcon(unknown), c.icon);
            // The fallback has a label and an icon but no blurb, so callers must handle its
            // absence.
            EXPECT_FALSE(curriculumStepBlurb(*texts, unknown).has_value());
        }
    }
}

TEST_F(StepPresentation, OnlyKindsThatShowTheirTargetsShowTheStepsSounds) {
    struct Case {
        std::optional<QString> kind;
        QStringList phonemes;
        bool shows;
    };
    // Two things are needed: a known kind that shows its targets, and at least one target. A drill
    // without phonemes fails the second, word.repair fails the first, and "ka" shows that a target
    // may also be a kana syllable.
    for (const Case& c :
         {Case{QStringLiteral("sound.drill"), {"θ"}, true}, Case{QStringLiteral("sound.drill"), {}, false},
          Case{QStringLiteral("word.repair"), {"θ"}, false}, Case{QStringLiteral("kana.chart"), {"ka"}, true},
          Case{std::nullopt, {"θ"}, false}, Case{QStringLiteral("no.such.kind"), {"θ"}, false}}) {
        EXPECT_EQ(
            curriculumStepShowsPhonemes(stepOf("a", CurriculumStepState::current, c.kind, 1, 0, c.phonemes)),
            c.shows)
            << c.kind.value_or("none").toStdString();
    }
}

TEST_F(StepPresentation, SessionRingAndSittingByStateAndSessions) {
    using St = CurriculumStepState;
    struct Case {
        St state;
        int sessions, done;
        bool ring;
        std::optional<SittingOf> sitting;
    };
    // The ring needs more than one session and a current or unlocked step. The sitting is min(done
    // + 1, sessions) of sessions, so 1 of 3 done reads 2 of 3, and 7 done stays at 3 of 3. It
    // doesn't depend on the ring: a locked step with three sessions has a sitting and no ring. A
    // single session has neither.
    for (const Case& c :
         {Case{St::current, 1, 0, false, std::nullopt}, Case{St::current, 2, 1, true, SittingOf{2, 2}},
          Case{St::unlocked, 3, 0, true, SittingOf{1, 3}}, Case{St::locked, 3, 0, false, SittingOf{1, 3}},
          Case{St::completed, 3, 3, false, SittingOf{3, 3}}, Case{St::current, 3, 1, true, SittingOf{2, 3}},
          Case{St::current, 3, 7, true, SittingOf{3, 3}}}) {
        const CurriculumStep s = stepOf("a", c.state, QStringLiteral("sound.drill"), c.sessions, c.done);
        EXPECT_EQ(curriculumStepShowsSessionRing(s), c.ring) << static_cast<int>(c.state) << c.sessions;
        EXPECT_EQ(curriculumStepSitting(s), c.sitting) << static_cast<int>(c.state) << c.sessions << c.done;
    }
}

}  // namespace
}  // namespace tarvello::app
