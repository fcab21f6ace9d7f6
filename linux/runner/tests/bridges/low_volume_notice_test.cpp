// The App's low-volume notice reading the real host channel, against a private
// PulseAudio whose null sink the test mutes and turns up with pactl.
#include "widgets/notice/low_volume_notice.hpp"
#include "../channel_fixture.hpp"
#include "host/audio/system_volume_plugin.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <QWidget>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

void setSink(PrivatePulse& pulse, const char* volume, const char* mute) {
    bool ok = false;
    pulse.pactl({"set-sink-volume", PrivatePulse::kSink, volume}, &ok);
    ASSERT_TRUE(ok);
    pulse.pactl({"set-sink-mute", PrivatePulse::kSink, mute}, &ok);
    ASSERT_TRUE(ok);
}

bool checkAndWait() {
    const QFuture<void> done = app::LowVolumeNotice::checkBeforePlayback();
    return spinUntil([&] { return done.isFinished(); }, 10000);
}

}  // namespace

TEST(LowVolumeNotice, FollowsTheSinkThroughTheHostChannel) {
    TV_REQUIRE_PULSE();
    PrivatePulse& pulse = *privatePulse();
    AppSide side;
    channels::PluginRegistry registry(side.pair.host());
    SystemVolumePlugin::registerWith(registry.registrarForPlugin("SystemVolumePlugin"));
    app::SystemVolume volume(side.pair.app());
    int reads = 0;
    QWidget window;
    window.resize(800, 600);
    window.show();
    app::LowVolumeNotice::reset();
    app::LowVolumeNotice::setOverlayHost(&window);
    app::LowVolumeNotice::setReader([&](app::SystemVolumeCallback done) {
        ++reads;
        volume.read(std::move(done));
    });

    // Muted at full level: the banner shows; two playbacks at once read once.
    setSink(pulse, "100%", "1");
    const QFuture<void> first = app::LowVolumeNotice::checkBeforePlayback();
    const QFuture<void> second = app::LowVolumeNotice::checkBeforePlayback();
    ASSERT_TRUE(spinUntil([&] { return first.isFinished() && second.isFinished(); }, 10000));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(app::LowVolumeNotice::isShown());

    // Closed while still muted: further playbacks leave it closed.
    app::LowVolumeNotice::dismiss();
    ASSERT_TRUE(checkAndWait());
    EXPECT_FALSE(app::LowVolumeNotice::isShown());

    // Audible again clears the dismissal; 3 % is low.
    setSink(pulse, "50%", "0");
    ASSERT_TRUE(checkAndWait());
    EXPECT_FALSE(app::LowVolumeNotice::isShown());
    setSink(pulse, "3%", "0");
    ASSERT_TRUE(checkAndWait());
    ASSERT_TRUE(app::LowVolumeNotice::isShown());

    // Raising the volume hides the banner within one poll of a second (and a reply's trip).
    setSink(pulse, "60%", "0");
    EXPECT_TRUE(spinUntil([] { return !app::LowVolumeNotice::isShown(); }, 2500));
    EXPECT_FALSE(app::LowVolumeNotice::isPolling());
    app::LowVolumeNotice::reset();
}
