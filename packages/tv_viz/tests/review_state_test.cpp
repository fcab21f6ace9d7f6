// The review state: zoom, view, selection, loop, stepping, speed and key bindings,
// driven through a player that records what the review asked of it.
#include "tv_viz/viz/waveform_review_state.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvello::viz {
namespace {

using namespace std::chrono_literals;

// Records every call; position and playing move only when the test says so, except
// that play and seek move the position as a player would.
class RecordingPlayer final : public WaveformPlayer {
  public:
    struct Play {
        Micros from;
        std::optional<Micros> to;
        bool loop;
        bool operator==(const Play&) const = default;
    };
    std::vector<Play> plays;
    std::vector<Micros> seeks;
    int pauses = 0;

    // Stores the arguments unclamped, so that tests compare exactly what the state asked for.
    void play(Micros from, std::optional<Micros> to, bool loop) override {
        plays.push_back({from, to, loop});
        position_.set(from);
        playing_.set(true);
    }
    void pause() override {
        ++pauses;
        playing_.set(false);
    }
    void seek(Micros p) override {
        seeks.push_back(p);
        position_.set(p);
    }
    void setSpeed(double s) override { speed_.set(s); }
    // Moves the playhead without adding to seeks, so a test's own moves never pass for the
    // state's.
    void at(Micros p) { position_.set(p); }
    void setPlaying(bool p) { playing_.set(p); }
};

// Each call makes a new object, even for equal arguments; the test of updateConfig relies on that.
std::shared_ptr<PhonemesSource> source(Micros duration, std::vector<PhoSeg> segs = {}) {
    return std::make_shared<PhonemesSource>(std::move(segs), duration);
}

PhoSeg seg(double s, double e, bool wordStart = false) {
    return PhoSeg{QStringLiteral("a"), s, e, PhoSegKind::ok, {}, {}, wordStart};
}

// The config holds a plain pointer to player, so player is declared before state and destroyed
// after it.
struct StateFixture : ::testing::Test {
    RecordingPlayer player;
    std::unique_ptr<WaveformReviewState> state;
    std::vector<double> zoomsTold;

    // May be called again within a test: it replaces the state but keeps the player, so the
    // position, plays, seeks and zoomsTold carry over.
    void make(Micros duration = 10s, std::vector<PhoSeg> segs = {}, std::optional<FractionRange> view = {},
              std::optional<DurationRange> selection = {}) {
        WaveformReviewConfig c;
        c.source = source(duration, std::move(segs));
        c.player = &player;
        c.initialView = view;
        c.initialSelection = selection;
        c.onZoomChanged = [this](double z) { zoomsTold.push_back(z); };
        state = std::make_unique<WaveformReviewState>(std::move(c));
    }
};

// The levels are 1, 2, 4, 8 and 16. A tie goes to the lower one (3 to 2, 12 to 8), and infinity
// gives 1, not the highest level.
TEST(ReviewZoom, NormalisationSnapsToTheNearestLevel) {
    struct Case {
        double in, out;
    };
    for (const auto& c : {Case{3, 2}, Case{12, 8}, Case{0.2, 1}, Case{100, 16}, Case{6, 4}, Case{INFINITY, 1},
                          Case{NAN, 1}, Case{-INFINITY, 1}, Case{1.5, 1}}) {
        EXPECT_EQ(normaliseZoom(c.in), c.out) << c.in;
    }
}

// The view 0.1–0.83 is 0.73 wide, a zoom of about 1.37, which lies between two levels and is kept
// as it is. From there a step goes to the neighbouring level, 2 or 1, and not to double or half
// the value.
TEST_F(StateFixture, ZoomStepsAfterANonLevelViewAndAtTheEnds) {
    make(10s, {}, FractionRange{0.1, 0.83});
    EXPECT_NEAR(state->zoom, 1 / 0.73, 1e-9);
    EXPECT_DOUBLE_EQ(state->viewStart, 0.1);
    state->zoomIn();
    EXPECT_EQ(state->zoom, 2);
    make(10s, {}, FractionRange{0.1, 0.83});
    state->zoomOut();
    EXPECT_EQ(state->zoom, 1);
    state->zoomMax();
    state->zoomIn();
    EXPECT_EQ(state->zoom, 16);
    state->zoomFit();
    state->zoomOut();
    EXPECT_EQ(state->zoom, 1);
    EXPECT_DOUBLE_EQ(state->viewStart, 0);
    EXPECT_DOUBLE_EQ(state->viewEnd, 1);
    // Six calls, six reports: a step that is stopped at an end is still reported, while an initial
    // view is not.
    EXPECT_EQ(zoomsTold, (std::vector<double>{2, 1, 16, 16, 1, 1}));
}

// At zoom 4 the window is 0.25 wide. Around 0.95 it would run from 0.825 to 1.075, so it is
// shifted to 0.75–1 and keeps its width instead of being cut.
TEST_F(StateFixture, ZoomCentresOnThePlayheadAndStaysInsideTheTake) {
    struct Case {
        Micros playhead;
        double start, end;
    };
    for (const auto& c : {Case{1s, 0, 0.25}, Case{9500ms, 0.75, 1}, Case{5s, 0.375, 0.625}}) {
        make();
        player.at(c.playhead);
        state->setZoom(4);
        EXPECT_DOUBLE_EQ(state->viewStart, c.start) << c.playhead.count();
        EXPECT_DOUBLE_EQ(state->viewEnd, c.end) << c.playhead.count();
    }
}

TEST_F(StateFixture, PlayNearTheEndStartsOverFartherAwayResumes) {
    make();
    player.at(10s - 50ms);
    state->togglePlay();
    EXPECT_EQ(player.plays.back(), (RecordingPlayer::Play{0us, std::nullopt, false}));
    // Without this the next togglePlay would pause, since play has set playing.
    player.setPlaying(false);
    // 50 ms before the end counts as finished, 100 ms does not.
    player.at(10s - 100ms);
    state->togglePlay();
    EXPECT_EQ(player.plays.back(), (RecordingPlayer::Play{10s - 100ms, std::nullopt, false}));
    state->togglePlay();
    EXPECT_EQ(player.pauses, 1);
}

TEST_F(StateFixture, PlayWithASelectionRunsTheSelectionOnly) {
    // The bounds are given backwards and are put in order; the state also seeks to the start of
    // the selection at once.
    make(10s, {}, {}, DurationRange{4s, 2s});
    EXPECT_DOUBLE_EQ(*state->selStart, 0.2);
    EXPECT_DOUBLE_EQ(*state->selEnd, 0.4);
    EXPECT_EQ(player.seeks.back(), 2s);
    // 5 s lies outside the selection, so play starts at its beginning.
    player.at(5s);
    state->togglePlay();
    EXPECT_EQ(player.plays.back(), (RecordingPlayer::Play{2s, 4s, false}));
    // Inside the selection it resumes where it is; at its end it starts over.
    player.setPlaying(false);
    player.at(3s);
    state->togglePlay();
    EXPECT_EQ(player.plays.back().from, 3s);
    player.setPlaying(false);
    player.at(4s - 20ms);
    state->togglePlay();
    EXPECT_EQ(player.plays.back().from, 2s);
}

TEST_F(StateFixture, LoopPlaysTheSelectionOrTheWholeTakeAndTurnsOffInPlace) {
    make();
    // With no selection, looping first selects the whole take, which is why a selection remains
    // once the loop is off.
    state->toggleCyclePlayback();
    EXPECT_TRUE(state->looping);
    EXPECT_EQ(player.plays.back(), (RecordingPlayer::Play{0us, 10s, true}));
    player.at(3s);
    state->toggleCyclePlayback();
    EXPECT_FALSE(state->looping);
    EXPECT_TRUE(state->hasSelection());  // stays visible
    // Looping is an argument of play, so turning it off issues a new play from the current
    // position.
    EXPECT_EQ(player.plays.back(), (RecordingPlayer::Play{3s, std::nullopt, false}));
    // Escape clears it all and pauses.
    state->toggleCyclePlayback();
    state->perform(ShortcutSlot::clearSelection);
    EXPECT_FALSE(state->hasSelection());
    EXPECT_FALSE(state->looping);
    EXPECT_FALSE(player.playing().value());
}

TEST_F(StateFixture, DragsSelectTapsSeekAndBackwardDragsAreOrdered) {
    make();
    state->bodyDown(0.6);
    state->bodyMove(0.3);
    state->bodyUp();
    ASSERT_TRUE(state->hasSelection());
    EXPECT_DOUBLE_EQ(*state->selStart, 0.3);
    EXPECT_DOUBLE_EQ(*state->selEnd, 0.6);
    EXPECT_EQ(player.seeks.back(), 3s);
    state->bodyDown(0.5);
    // A move of 0.003 is too small for a drag: it counts as a tap, clears the selection and seeks
    // to the pressed point at 5 s, not to the released one at 5.03 s.
    state->bodyMove(0.503);
    state->bodyUp();
    EXPECT_FALSE(state->hasSelection());
    EXPECT_EQ(player.seeks.back(), 5s);
    EXPECT_FALSE(state->dragging);
}

TEST_F(StateFixture, SteppingFromAGapAndByWords) {
    // Segments 0.1–0.2, 0.3–0.4 (word), 0.5–0.6, 0.7–0.8 (word); the gaps hold no segment.
    const std::vector<PhoSeg> segs{seg(0.1, 0.2), seg(0.3, 0.4, true), seg(0.5, 0.6), seg(0.7, 0.8, true)};
    struct Case {
        Micros from;
        int step;
        bool word;
        Micros to;
    };
    // A step lands on the middle of a segment, such as 0.15 × 10 s = 1500 ms. From a gap, a
    // forward step takes the first segment and a backward one the last, wherever the gap is. When
    // no word start is left in that direction, the step goes to the outermost segment: from 3500
    // ms back to 1500 ms, though that segment starts no word.
    for (const auto& c :
         {Case{2500ms, 1, false, 1500ms}, Case{9s, 1, false, 1500ms}, Case{9s, -1, false, 7500ms},
          Case{0us, -1, false, 7500ms}, Case{1500ms, 1, true, 3500ms}, Case{7500ms, 1, true, 7500ms},
          Case{5500ms, -1, true, 3500ms}, Case{3500ms, -1, true, 1500ms}}) {
        make(10s, segs);
        player.at(c.from);
        state->stepBy(c.step, c.word);
        EXPECT_EQ(player.seeks.back(), c.to) << c.from.count() << " step " << c.step << " word " << c.word;
    }
    make(10s, {});
    // Removes the seeks of the cases above, so that the check sees only this step.
    player.seeks.clear();
    state->stepBy(1);
    EXPECT_TRUE(player.seeks.empty());
}

TEST_F(StateFixture, SpeedStepsStopAtTheEndsOfTheLadder) {
    struct Case {
        double from;
        int step;
        double to;
    };
    // A speed that is not on the ladder, such as 0.6, goes to 1.0 in either direction rather than
    // to a neighbour.
    for (const auto& c : {Case{0.6, 1, 1.0}, Case{0.6, -1, 1.0}, Case{1.25, 1, 1.25}, Case{0.5, -1, 0.5},
                          Case{0.75, 1, 1.0}, Case{1.0, -1, 0.75}}) {
        make();
        player.setSpeed(c.from);
        // The state's setSpeed takes a step on the ladder, the player's takes the factor itself.
        state->setSpeed(c.step);
        EXPECT_EQ(player.speed().value(), c.to) << c.from << " " << c.step;
    }
}

TEST_F(StateFixture, ThePlayheadPullsAZoomedViewAlongByHalfAWindow) {
    make();
    // Centred on 0.125 and 0.25 wide, the window is 0–0.25.
    state->setZoom(4, 0.125);
    player.setPlaying(true);
    player.at(2400ms);
    EXPECT_DOUBLE_EQ(state->viewStart, 0);
    player.at(2600ms);
    // 0.26 is past the window's end, so the view moves until the playhead is in its middle, and
    // starts at 0.135.
    EXPECT_DOUBLE_EQ(state->viewStart, 0.26 - 0.125);
    // Not while paused.
    player.setPlaying(false);
    player.at(9s);
    EXPECT_DOUBLE_EQ(state->viewStart, 0.26 - 0.125);
}

TEST_F(StateFixture, ScrubOutsideTheSelectionClearsIt) {
    make(10s, {}, {}, DurationRange{2s, 4s});
    // The selection is 0.2–0.4 of the take: 0.3 falls inside and keeps it, 0.7 does not.
    state->scrubberSeek(0.3);
    EXPECT_TRUE(state->hasSelection());
    state->scrubberSeek(0.7);
    EXPECT_FALSE(state->hasSelection());
    EXPECT_EQ(player.seeks.back(), 7s);
}

TEST_F(StateFixture, ANewSourceResetsTheViewTheSameSourceKeepsIt) {
    make();
    state->setZoom(8, 0.5);
    auto c = state->config();
    state->updateConfig(c);
    EXPECT_EQ(state->zoom, 8);
    // Equal length and no segments, but another object: identity, not content, decides whether the
    // view is reset.
    c.source = source(10s);
    state->updateConfig(c);
    EXPECT_EQ(state->zoom, 1);
}

TEST(ReviewOwnPlayer, TheReviewMakesAndKeepsItsOwnPlayerWhenGivenNone) {
    app::FakeClock clock;
    WaveformReviewConfig c;
    c.source = source(1s);
    WaveformReviewState state(c, clock);
    EXPECT_TRUE(state.ownsPlayer());
    WaveformPlayer* made = &state.player();
    // The config still names no player; the update must keep the one already made, or the pointer
    // taken above would dangle.
    state.updateConfig(c);
    EXPECT_EQ(&state.player(), made);
    state.togglePlay();
    // 31 ticks of 33 ms make 1023 ms, enough to reach the end of the 1 s take.
    clock.advance(33 * 31);
    EXPECT_EQ(state.player().position().value(), 1s);
}

TEST(ReviewBindings, KeysByDensityAndPresentation) {
    const auto all = WaveformShortcutConfig::defaults();
    // Gives only the number of bindings, so the counts below do not show which actions are bound.
    const auto bound = [&](ChromeDensity d, WaveformPresentation p) {
        std::vector<ReviewAction> out;
        for (const auto& b : reviewBindings(all, d, p)) out.push_back(b.action);
        return out.size();
    };
    // Either micro or minimal cuts the keys to one, even when the other setting is a generous one.
    EXPECT_EQ(bound(ChromeDensity::micro, WaveformPresentation::detailed), 1u);
    EXPECT_EQ(bound(ChromeDensity::wide, WaveformPresentation::minimal), 1u);
    EXPECT_EQ(bound(ChromeDensity::standard, WaveformPresentation::simple), 8u);
    EXPECT_EQ(bound(ChromeDensity::mini, WaveformPresentation::detailed), 15u);
    // The later slot wins an activator both hold.
    auto clash = WaveformShortcutConfig::defaults();
    clash[ShortcutSlot::speedUp] = KeyActivator{Qt::Key_Space};
    const auto b = reviewBindings(clash, ChromeDensity::wide, WaveformPresentation::detailed);
    const auto space = std::find_if(b.begin(), b.end(),
                                    [](const KeyBinding& k) { return k.activator.key == Qt::Key_Space; });
    ASSERT_NE(space, b.end());
    EXPECT_EQ(space->action, ShortcutSlot::speedUp);
    // The losing slot's binding is removed, not left behind as a duplicate.
    EXPECT_EQ(std::count_if(b.begin(), b.end(),
                            [](const KeyBinding& k) { return k.activator.key == Qt::Key_Space; }),
              1);
}

TEST(ReviewDensity, WidthsResolveAutomaticDensity) {
    struct Case {
        double width;
        ChromeDensity d;
    };
    // The limits 280 and 720 belong to the wider class. NaN is less than no limit, and wide is
    // pinned for it.
    for (const auto& c :
         {Case{200, ChromeDensity::micro}, Case{279.9, ChromeDensity::micro}, Case{280, ChromeDensity::mini},
          Case{300, ChromeDensity::mini}, Case{480, ChromeDensity::standard},
          Case{719, ChromeDensity::standard}, Case{720, ChromeDensity::wide}, Case{800, ChromeDensity::wide},
          Case{NAN, ChromeDensity::wide}}) {
        EXPECT_EQ(resolveDensity(ChromeDensity::automatic, c.width), c.d) << c.width;
    }
    // A density that is set explicitly ignores the width.
    EXPECT_EQ(resolveDensity(ChromeDensity::mini, 2000), ChromeDensity::mini);
}

}  // namespace
}  // namespace tarvello::viz
