// The desktop's animation switch, read over a private session bus from a stand-in settings
// portal, reaching a shown Mascot through the window's reduced-motion scope.
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settings_portal.hpp"
#include "testsupport/e2e/spin.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"

#include <QDBusConnection>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvello::host::testing {
extern std::unique_ptr<PrivateSessionBus> gMascotBus;
extern QString gMascotBusProblem;
}  // namespace tarvello::host::testing

namespace tarvello::app {
namespace {

using host::testing::StandInSettingsPortal;

#define REQUIRE_MASCOT_BUS()        \
    if (!host::testing::gMascotBus) \
    GTEST_SKIP() << "no private session bus: " << host::testing::gMascotBusProblem.toStdString()

// The App's own connection to the bus, apart from the portal's.
QDBusConnection appBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tv-test-app"));
}

TEST(ReducedMotionPortal, WithoutAPortalMotionIsNotReduced) {
    REQUIRE_MASCOT_BUS();
    PortalReducedMotion source(appBus());
    // The bus answers at once that nobody owns the portal's name.
    // Asserts that nothing happens (nobody owns the portal, so no answer may come): a fixed wait.
    e2e::spinUntil([] { return false; }, 300);
    EXPECT_FALSE(source.answered());
    EXPECT_FALSE(source.reduced().value());
}

TEST(ReducedMotionPortal, ReadsTheSettingAtStartAndIgnoresOtherKeys) {
    REQUIRE_MASCOT_BUS();
    StandInSettingsPortal portal;
    ASSERT_TRUE(portal.registered());
    portal.setAnimations(false);
    PortalReducedMotion source(appBus());
    ASSERT_TRUE(e2e::spinUntil([&] { return source.answered(); }, 5000));
    EXPECT_TRUE(source.reduced().value());
    EXPECT_EQ(portal.reads(), 1);
    // Another key of the namespace, or a value that is no boolean, changes nothing.
    portal.set("org.gnome.desktop.interface", "color-scheme", QStringLiteral("prefer-dark"));
    portal.set("org.gnome.desktop.interface", "enable-animations", QStringLiteral("yes"));
    // Asserts that nothing happens (neither change may reach the source): a fixed wait.
    e2e::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(source.reduced().value());
}

TEST(ReducedMotionPortal, FlippingTheSwitchStopsAndRestartsAShownMascot) {
    REQUIRE_MASCOT_BUS();
    StandInSettingsPortal portal;
    ASSERT_TRUE(portal.registered());
    portal.setAnimations(true);
    PortalReducedMotion source(appBus());
    ASSERT_TRUE(e2e::spinUntil([&] { return source.answered(); }, 5000));
    ASSERT_FALSE(source.reduced().value());

    QWidget window;
    ReducedMotionScope::install(&window, &source.reduced());
    auto* layout = new QVBoxLayout(&window);
    auto* mascot = new Mascot({.mood = MascotMood::happy, .size = 96, .speaking = true});
    layout->addWidget(mascot);
    window.show();
    EXPECT_TRUE(mascot->loopRunning());
    EXPECT_TRUE(mascot->entranceRunning());
    ASSERT_LT(mascot->currentPainter().enterScale, 1);

    portal.setAnimations(false);
    ASSERT_TRUE(e2e::spinUntil([&] { return source.reduced().value(); }, 5000));
    EXPECT_FALSE(mascot->loopRunning());
    EXPECT_FALSE(mascot->speechRunning());
    EXPECT_EQ(mascot->currentPainter().enterScale, 1);
    EXPECT_EQ(mascot->currentPainter().viseme, MascotViseme::rest);

    portal.setAnimations(true);
    ASSERT_TRUE(e2e::spinUntil([&] { return !source.reduced().value(); }, 5000));
    EXPECT_TRUE(mascot->loopRunning());
    EXPECT_TRUE(mascot->speechRunning());
    const double phase = mascot->currentPainter().phase;
    ASSERT_TRUE(e2e::spinUntil([&] { return mascot->currentPainter().phase > phase; }, 5000));
    EXPECT_GT(mascot->currentPainter().phase, phase);
}

}  // namespace
}  // namespace tarvello::app
