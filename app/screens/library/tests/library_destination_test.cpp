// The Library destination's frame: the shelf first, "All exercises" beside it, each section's
// screen made once when first chosen, and no tab row without a second section.
#include <QTest>

#include <gtest/gtest.h>

#include "screens/home/tests/shell_fixture.hpp"
#include "screens/library/library_destination.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

using testing::ShellWindow;

// Counts how often the frame asks for each section's screen, by handing it factories that raise a
// counter whenever they run. The steps build on one another: the frame opens on the shelf, a click
// makes the exercises screen, and going back and forth must leave both counters at one. A second
// window then holds a frame given only the shelf factory.
TEST(LibraryDestination, TheShelfComesFirstAndEachSectionIsMadeOnceWhenChosen) {
    ShellWindow window({1280, 860});
    int shelves = 0, catalogues = 0;
    auto* library = window.hold(new LibraryDestination({.shelf =
                                                            [&](QWidget* p) {
                                                                // The lambdas hold the counters by reference, so the
                                                                // counters must outlive every call the frame makes
                                                                // to them.
                                                                ++shelves;
                                                                return new QWidget(p);
                                                            },
                                                        .exercises =
                                                            [&](QWidget* p) {
                                                                ++catalogues;
                                                                return new QWidget(p);
                                                            }}));
    EXPECT_EQ(library->section(), LibraryDestination::Section::shelf);
    EXPECT_EQ(shelves, 1);
    EXPECT_EQ(catalogues, 0) << "made when first chosen";
    // The cast gives null both when no widget has this name and when it is not a TvButton, so the
    // assertion has to come before the tab is used.
    auto* tab = dynamic_cast<TvButton*>(library->findChild<QWidget*>("library-section-exercises"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->config().label, "All exercises");
    EXPECT_EQ(dynamic_cast<TvButton*>(library->findChild<QWidget*>("library-section-shelf"))->config().label,
              "Curated texts");
    // A real click on the middle of the tab, so the button's wiring is tested and not just
    // showSection.
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    EXPECT_EQ(library->section(), LibraryDestination::Section::exercises);
    ASSERT_NE(library->sectionScreen(LibraryDestination::Section::exercises), nullptr);
    EXPECT_TRUE(library->sectionScreen(LibraryDestination::Section::exercises)->isVisible());
    // Leaving and returning is what would show a remade screen: catalogues would then be 2 instead
    // of 1.
    library->showSection(LibraryDestination::Section::shelf);
    library->showSection(LibraryDestination::Section::exercises);
    EXPECT_EQ(shelves, 1);
    EXPECT_EQ(catalogues, 1);

    ShellWindow plain({1280, 860});
    auto* shelfOnly =
        plain.hold(new LibraryDestination({.shelf = [](QWidget* p) { return new QWidget(p); }}));
    EXPECT_EQ(shelfOnly->findChild<QWidget*>("library-sections"), nullptr);
    // Asking for a section that has no factory is allowed and leaves the shelf chosen.
    shelfOnly->showSection(LibraryDestination::Section::exercises);
    EXPECT_EQ(shelfOnly->section(), LibraryDestination::Section::shelf);
}

}  // namespace
}  // namespace tarvello::app
