// The mascot's one line of a session: held while a take runs or the example plays, dropped
// when the learner moves on, never a second one; the toast's timing on a stepped clock, at
// once under reduced motion, and its timer gone with it; and its place over the footer.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "widgets/motion/reduced_motion.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;
using Kind = PracticeInterjectionKind;

// Tests how a mascot line is picked, held back, shown once and taken away. InterjectionScreen
// stands in for a practice screen: its flags feed the host's callbacks and its counters record
// what the host asked for. Results enter through considerInterjection, a line stays pending while
// a take or playback runs, and a rebuild is requested when it becomes visible. The toast tests
// then step a FakeClock through sliding in, holding and sliding out, so exact milliseconds can be
// checked without waiting. The last one places the toast in a real scaffold to measure it against
// the footer.
const PracticeInterjection kStreak{Kind::streak3, MascotMood::cheer, 0};

// A screen state with the host behaviour: counts its rebuilds and the picker's calls.
struct InterjectionScreen {
    Notifier<bool> playing{false};
    bool hasPlayer = true;
    // Stands for the screen still being on display; the host asks before it shows a line late.
    bool shown = true;
    int rebuilds = 0;
    int picks = 0;
    std::optional<PracticeInterjection> next = kStreak;
    // The callbacks capture this, so an InterjectionScreen must stay where it was built. The host
    // is declared last and so destroyed first, while the notifier it may listen to still exists.
    PracticeInterjectionHost host{{
        .playing = [this]() -> Notifier<bool>* { return hasPlayer ? &playing : nullptr; },
        .rebuild = [this] { ++rebuilds; },
        .shown = [this] { return shown; },
        .pick =
            [this](bool, const QList<bool>&, int) {
                ++picks;
                return next;
            },
    }};
};

TEST(PracticeInterjectionHost, ALineWaitsForTheTakeAndTheExampleAndIsShownOnce) {
    // A result during a take stays pending until the take is over.
    {
        // The blocks build a fresh screen each time, because a host that has shown its line will
        // not show another.
        InterjectionScreen s;
        s.host.considerInterjection({true, true, true}, /*busy=*/true, 8);
        EXPECT_EQ(s.host.pendingInterjection(), kStreak);
        EXPECT_FALSE(s.host.visibleInterjection());
        s.host.retryPendingInterjection(true);
        EXPECT_FALSE(s.host.visibleInterjection()) << "the take still runs";
        s.host.retryPendingInterjection(false);
        EXPECT_EQ(s.host.visibleInterjection(), kStreak);
        EXPECT_TRUE(s.host.interjectionShown());
        // One rebuild, for the line becoming visible; storing it as pending asked for none.
        EXPECT_EQ(s.rebuilds, 1);
    }
    // A result while the example plays shows when playback stops.
    {
        InterjectionScreen s;
        s.playing.set(true);
        s.host.considerInterjection({true, true, true}, false, 8);
        EXPECT_FALSE(s.host.visibleInterjection());
        EXPECT_TRUE(s.host.waitingForAudio());
        s.playing.set(false);
        EXPECT_EQ(s.host.visibleInterjection(), kStreak);
        EXPECT_FALSE(s.host.waitingForAudio());
        // The listener is removed once playback has stopped, so a later replay cannot bring the
        // line up again.
        EXPECT_EQ(s.playing.listenerCount(), 0u);
    }
    // Moving to the next item drops a pending one; another may be picked later.
    {
        InterjectionScreen s;
        s.playing.set(true);
        s.host.considerInterjection({true, true, true}, false, 8);
        s.host.dropPendingInterjection();
        EXPECT_FALSE(s.host.pendingInterjection());
        // Dropping also stops listening. The next line then ends playback to show that nothing is
        // left waiting for it.
        EXPECT_EQ(s.playing.listenerCount(), 0u);
        s.playing.set(false);
        EXPECT_FALSE(s.host.visibleInterjection()) << "dropped, never shown";
        EXPECT_FALSE(s.host.interjectionShown());
        // A dropped line does not use up the session's one chance. Playback is over by now, so
        // this one shows at once.
        s.host.considerInterjection({true, true, true, true}, false, 8);
        EXPECT_TRUE(s.host.visibleInterjection());
    }
    // After one line nothing further is picked or shown.
    {
        InterjectionScreen s;
        // Without a player there is no playback to wait for, so the line shows immediately.
        s.hasPlayer = false;
        s.host.considerInterjection({true, true, true}, false, 8);
        ASSERT_TRUE(s.host.visibleInterjection());
        // Also takes down a line already on display, not just one that is waiting.
        s.host.dropPendingInterjection();
        EXPECT_FALSE(s.host.visibleInterjection());
        const int picks = s.picks;
        s.host.considerInterjection({true, true, true, true, true, true}, false, 8);
        // The picker is not even called again once a line has been shown, although six passes are
        // offered.
        EXPECT_EQ(s.picks, picks);
        EXPECT_FALSE(s.host.visibleInterjection());
        EXPECT_FALSE(s.host.pendingInterjection());
    }
    // Playback ending after the screen went away shows nothing.
    {
        InterjectionScreen s;
        s.playing.set(true);
        s.host.considerInterjection({true, true, true}, false, 8);
        // The flag falls before playback ends, so the host hears the stop but must neither show
        // the line nor ask a screen that has gone to rebuild.
        s.shown = false;
        s.playing.set(false);
        EXPECT_FALSE(s.host.visibleInterjection());
        EXPECT_EQ(s.rebuilds, 0);
    }
}

TEST(PracticeInterjectionHost, TheRealPickerChoosesTheThirdPassInARowAndOneToastShowsIt) {
    SessionWindow window(nullptr, {900, 700});
    FakeClock clock;
    int rebuilds = 0;
    // With just rebuild given, the host uses its own picker and has no player to wait for.
    PracticeInterjectionHost host({.rebuild = [&] { ++rebuilds; }});
    EXPECT_EQ(host.interjectionToast(window.root, &clock), nullptr);
    // Two passes in a row are not enough; the third, given below, brings the streak line.
    host.considerInterjection({true, true}, false, 10);
    EXPECT_FALSE(host.visibleInterjection());
    host.considerInterjection({true, true, true}, false, 10);
    ASSERT_TRUE(host.visibleInterjection());
    EXPECT_EQ(host.visibleInterjection()->kind, Kind::streak3);
    InterjectionToast* toast = host.interjectionToast(window.root, &clock);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(host.interjectionToast(window.root, &clock), toast) << "a rebuild keeps the toast going";
    EXPECT_EQ(toast->text(),
              practiceInterjectionText(AppLocalizations::of(window.root), *host.visibleInterjection()));
    toast->show();
    // Two slides of 220 ms and a hold of 2200 ms make 2640 ms, the toast's whole life.
    clock.advance(InterjectionToast::kSlideMs * 2 + InterjectionToast::kHoldMs);
    EXPECT_FALSE(host.visibleInterjection()) << "gone once the toast is done";
    // The first rebuild came when the line appeared, the second when the finished toast cleared
    // it.
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(host.interjectionToast(window.root, &clock), nullptr);
    // The clock is declared after the window and so destroyed before it. Deleting the toast here
    // keeps it from outliving the clock it points to.
    delete toast;
}

class ToastTest : public ::testing::Test {
  protected:
    SessionWindow window{nullptr, {900, 700}};
    FakeClock clock;
    int done = 0;

    // The caller deletes the toast or hands it to a parent. Its onDone writes to the fixture's
    // counter, so a test can tell a finished toast from a cancelled one.
    InterjectionToast* toast(QWidget* parent) {
        return new InterjectionToast({.mood = MascotMood::cheer,
                                      .text = "Three in a row.",
                                      .onDone = [this] { ++done; },
                                      .clock = &clock},
                                     parent);
    }
};

TEST_F(ToastTest, SlidesInHoldsAndSlidesOutOnTheClock) {
    auto* t = toast(window.root);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::waiting) << "nothing before it is shown";
    t->setAnchor(QRect(0, 400, 600, 100));
    t->show();
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::slidingIn);
    // The anchor is 100 high, so the slide starts 100 / 4 = 25 pixels below 400.
    EXPECT_EQ(t->geometry().top(), 425) << "a quarter of its height below its place";
    // Half of the 220 ms slide. Linear motion would stand at exactly 0.5 here, so a larger value
    // shows the easing.
    clock.advance(110);
    EXPECT_GT(t->shown(), 0.5) << "eased out";
    EXPECT_LT(t->shown(), 1.0);
    clock.advance(110);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::held);
    EXPECT_EQ(t->geometry().top(), 400);
    // Stops 1 ms short of the 2200 ms hold; the single millisecond after it must start the slide
    // out.
    clock.advance(2199);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::held);
    clock.advance(1);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::slidingOut);
    EXPECT_EQ(done, 0);
    clock.advance(220);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::done);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(t->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the controls under it stay usable";
    delete t;
}

TEST_F(ToastTest, UnderReducedMotionAppearsAndGoesAtOnce) {
    Notifier<bool> reduced(true);
    ReducedMotionScope::install(&window, &reduced);
    auto* t = toast(window.root);
    t->show();
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::held);
    EXPECT_EQ(t->shown(), 1.0);
    // The hold alone ends it: with no slide on either side, 2200 ms lead straight from held to
    // done.
    clock.advance(2200);
    EXPECT_EQ(t->phase(), InterjectionToast::Phase::done);
    EXPECT_EQ(t->shown(), 0.0);
    EXPECT_EQ(done, 1);
    delete t;
}

TEST_F(ToastTest, LeavingWhileHeldCancelsItsTimerWithoutOnDone) {
    auto* t = toast(window.root);
    t->show();
    clock.advance(1000);
    ASSERT_EQ(t->phase(), InterjectionToast::Phase::held);
    delete t;
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Runs well past the rest of the hold, so a callback left behind by the deleted toast would
    // show up in the counter.
    clock.advance(5000);
    EXPECT_EQ(done, 0);
}

TEST_F(ToastTest, FloatsOverTheFootersTopEdgeOnlyWhenThereIsAFooter) {
    PracticeSessionScaffold::Config c;
    c.eyebrow = "Practice phrases";
    c.title = "3 of 8";
    c.body = new QLabel("body");
    c.footer = new QLabel("footer");
    c.footer->setFixedHeight(64);
    c.interjection = toast(nullptr);
    // Kept before the config is moved into the scaffold, after which c can no longer be relied on.
    auto* t = c.interjection;
    auto* scaffold = new PracticeSessionScaffold(std::move(c), window.root);
    (void)window.nav->push(scaffold);
    ASSERT_TRUE(spinUntil([&] { return t->isVisible(); }));
    // Lets pending layout work finish, so the footer has its final position before it is measured.
    QCoreApplication::processEvents();
    // Completes the slide in; until then the toast sits lower than its resting place.
    clock.advance(220);
    QWidget* footer = scaffold->config().footer;
    const QPoint footerTop = footer->mapTo(scaffold, QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the edge that must
    // meet the footer's top. The footer's position is mapped into the scaffold first, so both are
    // in the same coordinates.
    EXPECT_EQ(t->geometry().bottom() + 1, footerTop.y());
    EXPECT_EQ(t->geometry().width(), footer->width());
    EXPECT_GT(t->height(), 56);

    PracticeSessionScaffold::Config without;
    without.eyebrow = "Practice phrases";
    without.interjection = toast(nullptr);
    auto* hidden = without.interjection;
    // Replaces the config with one that has a toast but no footer. With no edge to sit on, the
    // toast stays hidden and its phase stays at waiting, so its time has not begun to run.
    scaffold->setConfig(std::move(without));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->phase(), InterjectionToast::Phase::waiting);
    window.nav->popToRoot();
}

}  // namespace
}  // namespace tarvello::app
