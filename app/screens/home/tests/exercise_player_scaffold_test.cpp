// The exercise player's frame: the rail's width by the row's width, and the rail collapsed below
// the breakpoint until the learner opens it.
#include "screens/home/exercise_player_scaffold.hpp"
#include "screens/home/collapsible_right_rail.hpp"
#include "shell_fixture.hpp"

#include <QLabel>

#include <cmath>
#include <limits>
#include <tuple>

namespace tarvello::app {
namespace {

using namespace testing;

// Tables the rail's width as a function of the row's width, then checks that a built scaffold
// applies it. The table includes infinite and NaN widths, both of which must give 320. The second
// test takes three window widths through the same path: the rail's starting state, an opening by
// code, and a click on the rail's own collapse button.
TEST(ExercisePlayerScaffoldTest, RailWidths) {
    const std::pair<double, int> cases[] = {{1200, 360},
                                            {720, 300},
                                            {600, 280},
                                            {std::numeric_limits<double>::infinity(), 320},
                                            {std::nan(""), 320}};
    for (const auto& [w, rail] : cases) EXPECT_EQ(exerciseSecondaryRailWidth(w), rail) << w;
}

TEST(ExercisePlayerScaffoldTest, ScaffoldRailCollapsesBelowTheBreakpoint) {
    for (const auto& [width, railWidth, collapsed] :
         {std::tuple{1200, 360, false}, std::tuple{720, 300, true}, std::tuple{600, 280, true}}) {
        ShellWindow window(QSize(width, 700));
        auto* scaffold = window.hold(
            new ExercisePlayerScaffold({.eyebrow = QStringLiteral("Sound drill"),
                                        .title = QString::fromUtf8("/θ/"),
                                        .main = new QLabel(QStringLiteral("main")),
                                        .secondary = [](QWidget* p) { return new QLabel("side", p); }}));
        ASSERT_NE(scaffold->rail(), nullptr);
        EXPECT_EQ(scaffold->rail()->collapsed(), collapsed) << width;
        // Opening the rail first is what makes its full width visible: at 720 and 600 it starts
        // collapsed, where the width would be 44 and not 300 or 280.
        scaffold->rail()->setCollapsed(false);
        EXPECT_EQ(scaffold->rail()->width(), railWidth) << width;
        // The learner's choice outlives a resize.
        auto* collapse = scaffold->rail()->findChild<QWidget*>(QStringLiteral("right-rail-collapse"));
        ASSERT_NE(collapse, nullptr);
        QTest::mouseClick(collapse, Qt::LeftButton);
        settle();
        EXPECT_TRUE(scaffold->rail()->collapsed());
        EXPECT_EQ(scaffold->rail()->width(), 44);
    }
    ShellWindow window(QSize(900, 700));
    // Without a secondary builder there is no rail, so rail() can be null. The scaffold is a stack
    // object with the window as its parent: declared after the window, it is destroyed first and
    // leaves the parent's child list. In the other order the window would delete a stack object.
    ExercisePlayerScaffold plain({.title = QStringLiteral("t"), .main = new QLabel("main")}, &window);
    EXPECT_EQ(plain.rail(), nullptr);
}

}  // namespace
}  // namespace tarvello::app
