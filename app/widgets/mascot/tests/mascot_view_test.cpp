// The animated view on a fake clock: the entrance pop, the idle loop, the speech clock,
// mood changes during and after the pop, reduced motion, and the speech bubble.
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/tv_text.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

// A window with a reduced-motion scope, as the App's root has one.
struct Stage {
    FakeClock clock;
    Notifier<bool> reduced{false};
    QWidget window;
    Stage() {
        tokens::TvThemeScope::install(&window, tokens::tvTheme(tokens::Brightness::light));
        ReducedMotionScope::install(&window, &reduced);
        new QVBoxLayout(&window);
    }
    Mascot* add(Mascot::Config c) {
        auto* m = new Mascot(std::move(c), &window, clock);
        window.layout()->addWidget(m);
        return m;
    }
};

bool paintsTheCentre(Mascot& m) {
    // Against the window's background, which the corner always shows.
    const QImage image = m.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2) != image.pixel(0, 0);
}

TEST(MascotView, PopsInThenBreathesAndBlinks) {
    Stage s;
    Mascot* m = s.add({.mood = MascotMood::happy, .size = 96});
    EXPECT_EQ(m->objectName(), "mascot-happy");
    EXPECT_EQ(m->accessibleName(), "Zozo");
    EXPECT_EQ(m->size(), QSize(96, 96));
    EXPECT_EQ(m->currentPainter().enterScale, 0);
    EXPECT_FALSE(paintsTheCentre(*m));
    s.clock.advance(260);
    EXPECT_GT(m->currentPainter().enterScale, 1.0) << "the pop overshoots";
    s.clock.advance(260);
    EXPECT_DOUBLE_EQ(m->currentPainter().enterScale, 1);
    EXPECT_FALSE(m->entranceRunning());
    EXPECT_TRUE(paintsTheCentre(*m));
    // The loop ran from the start: 3550 ms is half of it, and it wraps.
    s.clock.advance(3550 - 520);
    EXPECT_NEAR(m->currentPainter().phase, 0.5, 1e-9);
    s.clock.advance(7100);
    EXPECT_NEAR(m->currentPainter().phase, 0.5, 1e-9);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::rest);
}

TEST(MascotView, WithoutAnimateThePhaseStaysAtZeroButTheFigurePopsIn) {
    Stage s;
    Mascot* m = s.add({.animate = false});
    EXPECT_FALSE(m->loopRunning());
    EXPECT_TRUE(m->entranceRunning());
    s.clock.advance(3000);
    EXPECT_EQ(m->currentPainter().phase, 0);
    EXPECT_EQ(m->currentPainter().enterScale, 1);
    // Nothing moves any more: no frames are asked for.
    EXPECT_EQ(s.clock.pendingTimers(), 0u);
    Mascot::Config c = m->config();
    c.animate = true;
    m->setConfig(c);
    EXPECT_TRUE(m->loopRunning());
    s.clock.advance(710);
    EXPECT_NEAR(m->currentPainter().phase, 0.1, 1e-9);
}

TEST(MascotView, AMoodChangeDuringThePopEndsItAndRunsTheTransition) {
    Stage s;
    Mascot* m = s.add({.mood = MascotMood::idle});
    s.clock.advance(150);
    ASSERT_LT(m->currentPainter().enterScale, 1);
    Mascot::Config c = m->config();
    c.mood = MascotMood::cheer;
    m->setConfig(c);
    EXPECT_EQ(m->objectName(), "mascot-cheer");
    MascotPainter p = m->currentPainter();
    EXPECT_EQ(p.enterScale, 1);
    EXPECT_EQ(p.previousMood, MascotMood::idle);
    EXPECT_EQ(p.transition, 0);
    EXPECT_EQ(p.mood, MascotMood::cheer);
    s.clock.advance(260);
    EXPECT_NEAR(m->currentPainter().transition, 0.5, 0.01);  // ease-in-out is half-way at half time
    s.clock.advance(260);
    EXPECT_EQ(m->currentPainter().transition, 1);
    // A later change runs the transition again at full size, from the latest mood.
    c.mood = MascotMood::sad;
    m->setConfig(c);
    p = m->currentPainter();
    EXPECT_EQ(p.enterScale, 1);
    EXPECT_EQ(p.previousMood, MascotMood::cheer);
    EXPECT_EQ(p.transition, 0);
    s.clock.advance(100);
    EXPECT_GT(m->currentPainter().transition, 0);
    EXPECT_LT(m->currentPainter().transition, 0.5);
}

TEST(MascotView, SpeakingFollowsItsOwnClockOrAnOutsideOne) {
    Stage s;
    Mascot* m = s.add({.animate = false, .speaking = true});
    EXPECT_TRUE(m->speechRunning());
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::closed);
    s.clock.advance(130);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::a);
    s.clock.advance(240);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::o);
    s.clock.advance(960);  // one whole cycle later: the same mouth
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::o);

    Mascot::Config c = m->config();
    c.speechClock = 0.5;  // fv
    m->setConfig(c);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::fv);
    s.clock.advance(120);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::fv) << "the outside clock, not the view's";
    EXPECT_TRUE(m->speechRunning());
    c.speechClock = 0.13;
    m->setConfig(c);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::a);

    c.speaking = false;
    m->setConfig(c);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::rest);
    EXPECT_FALSE(m->speechRunning());
}

TEST(MascotView, ReducedMotionStandsStillAtFullSize) {
    Stage s;
    s.reduced.set(true);
    Mascot* m = s.add({.mood = MascotMood::idle, .speaking = true});
    MascotPainter p = m->currentPainter();
    EXPECT_EQ(p.enterScale, 1);
    EXPECT_EQ(p.viseme, MascotViseme::rest);
    EXPECT_FALSE(m->loopRunning());
    EXPECT_FALSE(m->speechRunning());
    EXPECT_EQ(s.clock.pendingTimers(), 0u);
    EXPECT_TRUE(paintsTheCentre(*m));
    Mascot::Config c = m->config();
    c.mood = MascotMood::cheer;
    m->setConfig(c);
    p = m->currentPainter();
    EXPECT_EQ(p.previousMood, MascotMood::idle);
    EXPECT_EQ(p.transition, 1) << "the arms snap";
    EXPECT_FALSE(m->entranceRunning());
}

TEST(MascotView, TurningReducedMotionOnAndOffStopsAndRestartsTheLoop) {
    Stage s;
    Mascot* m = s.add({.speaking = true});
    s.clock.advance(100);
    s.reduced.set(true);
    EXPECT_FALSE(m->loopRunning());
    EXPECT_EQ(m->currentPainter().enterScale, 1);
    EXPECT_EQ(m->currentPainter().viseme, MascotViseme::rest);
    const double held = m->currentPainter().phase;
    s.clock.advance(1000);
    EXPECT_EQ(m->currentPainter().phase, held);
    s.reduced.set(false);
    EXPECT_TRUE(m->loopRunning());
    EXPECT_TRUE(m->speechRunning());
    EXPECT_EQ(m->currentPainter().enterScale, 1) << "no second pop";
    s.clock.advance(710);
    EXPECT_NEAR(m->currentPainter().phase, held + 0.1, 1e-9);
}

TEST(MascotView, FindsTheScopeOnceItIsPlacedUnderIt) {
    Stage s;
    s.reduced.set(true);
    auto* m = new Mascot({}, nullptr, s.clock);
    EXPECT_TRUE(m->entranceRunning());  // no scope yet: animations allowed
    m->setParent(&s.window);
    EXPECT_TRUE(m->reducedMotion());
    EXPECT_EQ(m->currentPainter().enterScale, 1);
    EXPECT_FALSE(m->loopRunning());
}

TEST(MascotSays, TheMessageAloneHasNoGapAndTheDetailFollowsIt) {
    Stage s;
    auto* alone = new MascotSays(
        {.mood = MascotMood::happy, .message = "Nice work", .size = 72, .detail = ""}, &s.window, s.clock);
    auto* both = new MascotSays(
        {.mood = MascotMood::happy, .message = "Nice work", .size = 72, .detail = "Three days in a row."},
        &s.window, s.clock);
    for (MascotSays* w : {alone, both}) {
        w->setFixedWidth(420);
        w->adjustSize();
    }
    s.window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(childOfType<TvText>(alone, "mascot-says-detail"), nullptr);
    auto* message = childOfType<TvText>(alone, "mascot-says-message");
    ASSERT_NE(message, nullptr);
    // Padded 16 above and below, nothing else in the bubble.
    EXPECT_EQ(message->geometry().top(), 16);
    EXPECT_EQ(alone->bubble()->height(), message->height() + 32);
    auto* detail = childOfType<TvText>(both, "mascot-says-detail");
    ASSERT_NE(detail, nullptr);
    const QRect m = childOfType<TvText>(both, "mascot-says-message")->geometry();
    EXPECT_EQ(detail->geometry().top() - (m.bottom() + 1), 4);
    EXPECT_EQ(both->bubble()->height(), m.height() + 4 + detail->height() + 32);
    EXPECT_EQ(m.left(), 20);
    EXPECT_EQ(alone->mascot()->accessibleName(), "Zozo");
    EXPECT_EQ(alone->mascot()->config().animate, true);
    EXPECT_EQ(alone->mascot()->config().speaking, false);
}

TEST(MascotSays, TheBubbleIsWhiteInLightAndTheHighestSurfaceInDark) {
    for (const tokens::Brightness b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        FakeClock clock;
        QWidget window;
        tokens::TvThemeScope::install(&window, tokens::tvTheme(b));
        auto* says = new MascotSays({.message = "Hi", .size = 56}, &window, clock);
        says->setFixedWidth(300);
        says->adjustSize();
        window.show();
        QCoreApplication::processEvents();
        ASSERT_GT(says->bubble()->height(), 50);
        // The bubble's area, without the window's background.
        QImage whole(says->size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        says->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage image = whole.copy(says->bubble()->geometry());
        const QRgb expected =
            b == tokens::Brightness::light ? 0xFFFFFFFF : tokens::tvColorSchemeDark().surfaceContainerHighest;
        // Inside the bubble, right of the text; the tail at the mascot's side.
        EXPECT_EQ(image.pixel(image.width() - 20, image.height() / 2), expected);
        EXPECT_EQ(image.pixel(3, image.height() / 2), expected);
        EXPECT_EQ(qAlpha(image.pixel(3, 3)), 0);
    }
}

}  // namespace
}  // namespace tarvello::app
