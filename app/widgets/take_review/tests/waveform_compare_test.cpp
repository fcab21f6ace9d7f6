/*
 * Checks the comparison of a learner's take with an example, along with the dock, the view menu
 * and the strip around it. CompareRig supplies two fake histories with a player on each, and the
 * tests read the seeks and plays recorded there to see what a click really did. Syncing runs from
 * the learner's cursor to a word index, and from that index to the start of the same word in the
 * example. Choices made in a menu are followed by a spin of the event loop before their effect is
 * read. Callbacks append to vectors, so both the number and the order of reports can be checked.
 */
#include "widgets/take_review/waveform_compare.hpp"

#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using viz::Micros;
using viz::PhoSeg;
using viz::PhoSegKind;
using viz::WaveformPresentation;

// Two words of two phonemes each, the second word starting at `split`, with a gap before it.
std::vector<PhoSeg> twoWords(double split, double gap = 0) {
    // The gap shortens only "o", the last phoneme of the first word, and must stay below split / 2
    // or "o" would have no length. With split 0.5 and gap 0.1 the phonemes cover 0 to 0.25, 0.25
    // to 0.4, 0.5 to 0.75 and 0.75 to 1.
    return {{"h", 0.0, split / 2, PhoSegKind::ok, {}, QString("hello"), true},
            {"o", split / 2, split - gap, PhoSegKind::ok, {}, QString("hello"), false},
            {"w", split, (1 + split) / 2, PhoSegKind::ok, {}, QString("world"), true},
            {"d", (1 + split) / 2, 1.0, PhoSegKind::ok, {}, QString("world"), false}};
}

TEST(WaveformCompareSync, TheCursorsWordIsFoundByContainmentElseTheNearestMidpoint) {
    const auto segs = twoWords(0.5, 0.1);  // a gap from 0.4 to 0.5
    struct Case {
        Micros position;
        int word;
    };
    // 0.41 is nearer the midpoint of "o" (0.325) than of "w" (0.625); 0.49 nearer "w".
    for (const Case& c : {Case{100ms, 0}, Case{410ms, 0}, Case{490ms, 1}, Case{900ms, 1}}) {
        // The result counts words, not segments: 900 ms lies in "d", the fourth segment, which
        // belongs to word 1.
        EXPECT_EQ(wordIndexAtCursor(segs, c.position, 1s), c.word) << c.position.count();
    }
    // Without segments there is no word to be near, and with a zero duration the position cannot
    // be turned into a fraction; both give no index.
    EXPECT_EQ(wordIndexAtCursor({}, 0s, 1s), std::nullopt);
    EXPECT_EQ(wordIndexAtCursor(segs, 0s, 0s), std::nullopt);
    EXPECT_EQ(wordStartFracForIndex(twoWords(0.3), 1), 0.3);
    // The index is zero-based, so 2 asks for a third word that is not there. This empty answer is
    // what lets a sync end without a seek.
    EXPECT_EQ(wordStartFracForIndex(twoWords(0.3), 2), std::nullopt);
}

// The histories are declared before the players that refer to them, so they are built first and
// destroyed last. The mode callback captures the rig itself, so the rig has to stay in place and
// outlive the widgets built from its configs.
struct CompareRig {
    testing::FakeHistoryPlayer userHistory, exampleHistory;
    HistoryToWaveformPlayer user{userHistory, QString("take.wav"), 2s};
    HistoryToWaveformPlayer example{exampleHistory, QString("example.wav"), 4s};
    std::vector<WaveformCompareMode> modes;

    // The two takes differ in length and in where the second word starts, at 0.5 of 2 s and at
    // 0.25 of 4 s, so a cursor has to be carried over by word and not by fraction.
    WaveformCompareConfig config(WaveformCompareMode mode, WaveformPresentation presentation) {
        WaveformCompareConfig c;
        c.userSegments = twoWords(0.5);
        c.userDuration = 2s;
        c.userPlayer = &user;
        c.exampleSegments = twoWords(0.25);
        c.exampleDuration = 4s;
        c.examplePlayer = &example;
        c.initialMode = mode;
        c.presentation = presentation;
        c.onModeChanged = [this](WaveformCompareMode m) { modes.push_back(m); };
        return c;
    }
};

// Looks an entry up by its object name and gives null when the menu has none, which the tests use
// to check for absence. The entry is looked up anew for each use instead of being kept, since a
// change of settings may replace it.
QAction* action(WaveformCompare& compare, const char* key) {
    return compare.viewMenu()->findChild<QAction*>(key);
}

// Four modes can be asked for, but two states result: diff and overlay end up as example, and
// mode() reports that resulting state rather than the one passed in.
TEST(WaveformCompare, DiffAndOverlayShowTheExampleAndOnlyUserOnlyHidesIt) {
    CompareRig rig;
    for (auto [mode, shown] :
         std::vector<std::pair<WaveformCompareMode, bool>>{{WaveformCompareMode::diff, true},
                                                           {WaveformCompareMode::overlay, true},
                                                           {WaveformCompareMode::example, true},
                                                           {WaveformCompareMode::userOnly, false}}) {
        WaveformCompare compare(rig.config(mode, WaveformPresentation::simple));
        EXPECT_EQ(compare.exampleLane() != nullptr, shown);
        EXPECT_EQ(compare.mode(), shown ? WaveformCompareMode::example : WaveformCompareMode::userOnly);
        ASSERT_NE(compare.userLane(), nullptr);
    }
}

TEST(WaveformCompare, TheMenuAndSyncButtonFollowTheModeThePresentationAndThePitchInputs) {
    CompareRig rig;
    WaveformCompare compare(rig.config(WaveformCompareMode::example, WaveformPresentation::simple));
    EXPECT_EQ(compare.syncButton(), nullptr) << "no sync in the simple presentation";
    EXPECT_EQ(action(compare, "waveform-pitch-toggle"), nullptr) << "no pitch series, no pitch entry";

    // The widget starts in the simple presentation, so choosing this entry turns the detailed one
    // on, and the sync button appears with it.
    action(compare, "waveform-settings-detailed")->trigger();
    testing::spin();
    EXPECT_EQ(compare.presentation(), WaveformPresentation::detailed);
    ASSERT_NE(compare.syncButton(), nullptr);

    // The learner's cursor at 1.2 s of 2 s is in the second word; the example's second word
    // starts at 0.25 of its 4 s. The example is moved, not played.
    rig.user.seek(1200ms);
    // Building the widget may already have moved the example, so the click is judged by the one
    // seek it adds.
    const auto before = rig.exampleHistory.seeks.size();
    QTest::mouseClick(compare.syncButton(), Qt::LeftButton);
    // ASSERT guards the next line, as back() on an empty list is undefined.
    ASSERT_EQ(rig.exampleHistory.seeks.size(), before + 1);
    EXPECT_EQ(rig.exampleHistory.seeks.back(), 1s);
    EXPECT_TRUE(rig.exampleHistory.playFroms.empty());

    action(compare, "waveform-settings-example")->trigger();
    testing::spin();
    // Exactly one report: changing the presentation earlier did not count as a change of mode.
    EXPECT_EQ(rig.modes, std::vector<WaveformCompareMode>{WaveformCompareMode::userOnly});
    EXPECT_EQ(compare.exampleLane(), nullptr);
    EXPECT_EQ(compare.syncButton(), nullptr) << "no sync without the example";

    // A pitch series and a callback give the pitch entry, which asks for the negation.
    std::vector<bool> toggles;
    // A second widget on the same rig, starting in the detailed presentation. Its config is kept
    // so that the callback can be added later through setConfig.
    auto withPitch = rig.config(WaveformCompareMode::example, WaveformPresentation::detailed);
    withPitch.pitch = std::vector<std::optional<double>>{1.0, std::nullopt, 2.0};
    withPitch.showPitch = true;
    WaveformCompare pitched(withPitch);
    EXPECT_EQ(action(pitched, "waveform-pitch-toggle"), nullptr) << "no callback, no entry";
    withPitch.onTogglePitch = [&](bool on) { toggles.push_back(on); };
    // The entry has to appear on a widget that already exists, so setConfig must bring the menu up
    // to date as well.
    pitched.setConfig(withPitch);
    ASSERT_NE(action(pitched, "waveform-pitch-toggle"), nullptr);
    EXPECT_TRUE(action(pitched, "waveform-pitch-toggle")->isChecked());
    // The entry is checked because showPitch is true, so choosing it asks for false.
    action(pitched, "waveform-pitch-toggle")->trigger();
    testing::spin();
    EXPECT_EQ(toggles, std::vector<bool>{false});
}

TEST(WaveformCompare, SyncDoesNothingWhenTheExampleHasFewerWords) {
    CompareRig rig;
    auto config = rig.config(WaveformCompareMode::example, WaveformPresentation::detailed);
    // Three words against the example's two. The cursor at 1950 ms of 2 s is at 0.975, inside
    // "again", which is word index 2.
    config.userSegments = {{"h", 0.0, 0.3, PhoSegKind::ok, {}, QString("hello"), true},
                           {"w", 0.3, 0.6, PhoSegKind::ok, {}, QString("world"), true},
                           {"x", 0.6, 1.0, PhoSegKind::ok, {}, QString("again"), true}};
    WaveformCompare compare(config);
    rig.user.seek(1950ms);  // third word
    const auto before = rig.exampleHistory.seeks.size();
    // Called directly, so the result does not depend on how the button is shown or enabled.
    compare.syncTargetToUserCursor();
    // No seek at all: the example stays where it is instead of jumping to its last word or its
    // start.
    EXPECT_EQ(rig.exampleHistory.seeks.size(), before);
}

TEST(WaveformDock, TogglingTwiceReportsTrueThenFalse) {
    std::vector<bool> reported;
    WaveformDock dock({.title = "WAVEFORM",
                       .collapsedChild = new QWidget,
                       .expandedChild = new QWidget,
                       .onExpandedChanged = [&](bool open) { reported.push_back(open); }});
    // No initial state is given, and the dock starts collapsed. The first click therefore opens it
    // and reports true.
    ASSERT_TRUE(dock.toggleButton()->collapsed());
    QTest::mouseClick(dock.toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(dock.expanded());
    EXPECT_FALSE(dock.toggleButton()->collapsed());
    QTest::mouseClick(dock.toggleButton(), Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_EQ(dock.toggleButton()->objectName(), "debrief-waveform-dock-toggle");
    // A changed input replaces the state without a report.
    dock.setExpanded(true);
    // The second click had closed the dock, so it is open here only through setExpanded; the
    // report count stays at two.
    EXPECT_TRUE(dock.expanded());
    EXPECT_EQ(reported.size(), 2u);
}

// The menu holds an entry for each switch given with an action, in its fixed order, checked by
// the value (none counting as off); choosing one reports the negated value.
TEST(WaveformViewSettingsButton, EntriesFollowTheGivenSwitchesInTheirFixedOrder) {
    std::vector<std::pair<QString, bool>> chosen;
    // Builds a callback that notes which switch it stands for. `which` is copied as a pointer,
    // which is fine for the string literals passed here because they live as long as the program.
    const auto report = [&chosen](const char* which) {
        return [&chosen, which](bool on) { chosen.emplace_back(QString::fromLatin1(which), on); };
    };
    // A switch needs an action to get an entry; a value alone is not enough, as the third case
    // shows. A missing value with an action still gets one, unchecked.
    struct Case {
        const char* name;
        WaveformViewSettings settings;
        std::vector<std::pair<QString, bool>> entries;  // key, checked
    };
    const Case cases[] = {
        {"nothing given", {}, {}},
        {"pitch only, no value",
         {.pitchOnWaveform = WaveformViewSetting{std::nullopt, report("pitch")}},
         {{"waveform-pitch-toggle", false}}},
        {"a switch without an action",
         {.showExample = WaveformViewSetting{true, {}},
          .detailed = WaveformViewSetting{true, report("detailed")}},
         {{"waveform-settings-detailed", true}}},
        {"all three",
         {.showExample = WaveformViewSetting{true, report("example")},
          .pitchOnWaveform = WaveformViewSetting{false, report("pitch")},
          .detailed = WaveformViewSetting{true, report("detailed")}},
         {{"waveform-settings-example", true},
          {"waveform-pitch-toggle", false},
          {"waveform-settings-detailed", true}}},
    };
    for (const Case& c : cases) {
        QWidget root;
        QToolButton* button = makeWaveformViewSettingsButton(c.settings, nullptr, &root);
        EXPECT_EQ(button->objectName(), "waveform-view-settings-button");
        EXPECT_EQ(button->toolTip(), "View");
        // Comparing the whole list checks the number of entries, their order and their checked
        // state in one go. No entry is triggered in this loop, so `chosen` is still empty
        // afterwards.
        std::vector<std::pair<QString, bool>> shown;
        for (QAction* a : button->menu()->actions()) shown.emplace_back(a->objectName(), a->isChecked());
        EXPECT_EQ(shown, c.entries) << c.name;
    }

    // The single pitch entry reads "Pitch on waveform"; choosing it asks for pitch on.
    QWidget root;
    QToolButton* button = makeWaveformViewSettingsButton(
        {.pitchOnWaveform = WaveformViewSetting{std::nullopt, report("pitch")}}, nullptr, &root);
    // ASSERT, because front() on the next line needs an entry.
    ASSERT_EQ(button->menu()->actions().size(), 1);
    QAction* pitch = button->menu()->actions().front();
    EXPECT_EQ(pitch->text(), "Pitch on waveform");
    pitch->trigger();
    QCoreApplication::processEvents();
    // The switch had no value, which counts as off, so its negation is true.
    EXPECT_EQ(chosen, (std::vector<std::pair<QString, bool>>{{"pitch", true}}));
}

TEST(DockedWaveStrip, TheStripTakesTheRowAndTheCollapsedToggleExpands) {
    int expanded = 0;
    auto* strip = new QWidget;
    DockedWaveStrip docked(strip, [&expanded] { ++expanded; });
    docked.resize(400, 40);
    // The widths are read below, and they are settled only once the widget is shown and the event
    // loop has run its layout.
    docked.show();
    QCoreApplication::processEvents();
    auto* toggle = childOfType<WaveformDockToggleButton>(&docked, "debrief-wave-strip-expand");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->collapsed());
    // The strip gets what the toggle and a 4 pixel gap leave of the 400, so it grows with the row
    // while the toggle keeps its own width.
    EXPECT_EQ(strip->width(), 400 - 4 - toggle->width());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(expanded, 1);
}

}  // namespace
}  // namespace tarvello::app
