/*
 * Drives a microphone meter and a playback stage through calls that overlap, fail or come too
 * late. The meter tests work through one fake record: flags in it hold back or fail the recorder's
 * answers, its emitters push bytes and errors, and its counters show what was opened, stopped or
 * disposed. The stage tests pass in stop actions that count their runs, so they can tell who was
 * silenced and when. Where the order of calls matters, futures are left pending and awaited only
 * after the held answer is released.
 */
#include "services/audio/audio_stage.hpp"
#include "services/audio/mic_meter_controller.hpp"

#include "audio_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// The meter over its real recorder wrapper, whose stream falls back to a fake platform
// recorder (no host). Every recorder the controller makes shares one record.
struct MeterTest : ::testing::Test {
    // Declared before the meter and so destroyed after it; the recorder factory reads this pointer
    // each time the controller asks for a recorder.
    std::shared_ptr<FakeRecorder::Shared> rec = std::make_shared<FakeRecorder::Shared>();
    MicMeterController meter{[this] {
        return std::make_unique<RecordPackageMeterRecorder>(nullptr, std::make_unique<FakeRecorder>(rec));
    }};
    QList<QByteArray> bytes;
    QList<std::optional<MeterFault>> errors;
    // Every pair appends to the same two lists, so bytes from an old stream would show up next to
    // those of a new one.
    MicMeterController::Callbacks callbacks() {
        return {[this](const QByteArray& b) { bytes << b; },
                [this](const std::optional<MeterFault>& e) { errors << e; }};
    }
    // Not the recorder the controller holds, but a release made through it gets there, because
    // both work on the shared record.
    FakeRecorder fake() { return FakeRecorder(rec); }
    // Streams count from 0 in the order they were opened; at() throws for one that was never
    // opened.
    void emitOn(std::size_t stream, const QByteArray& b) { rec->emitters.at(stream).chunk(b); }
};

const AudioInputDevice kUsb{"usb-1", "USB Mic", AudioInputDeviceKind::usb, {}};
const AudioInputDevice kDesk{"desk", "Desk Mic", AudioInputDeviceKind::unknown, {}};

TEST_F(MeterTest, StartDeliversChunksUntilStop) {
    await(meter.start(kUsb, callbacks()));
    EXPECT_TRUE(meter.isRunning());
    EXPECT_EQ(rec->configs.at(0).device, kUsb);
    // A start that works reports too, with an empty optional, so the callback hears of success as
    // well as of faults.
    EXPECT_EQ(errors, (QList<std::optional<MeterFault>>{std::nullopt}));
    await(meter.start(kDesk, callbacks()));
    EXPECT_EQ(rec->configs.size(), 1u) << "a second start while running opened another stream";
    emitOn(0, "ab");
    await(meter.stop());
    EXPECT_FALSE(meter.isRunning());
    emitOn(0, "late");
    EXPECT_EQ(bytes, QList<QByteArray>{"ab"});
    EXPECT_EQ(rec->stops, 1);
}

TEST_F(MeterTest, StopBeforeThePermissionAnswerOpensNothing) {
    rec->holdPermission = true;
    QFuture<void> started = meter.start(kUsb, callbacks());
    // Neither future is awaited yet: the permission answer is held back, so the start cannot
    // finish until it is released.
    QFuture<void> stopped = meter.stop();
    spin();
    EXPECT_FALSE(started.isFinished());
    fake().releasePermissions();
    await(started);
    await(stopped);
    EXPECT_TRUE(rec->configs.empty());
    EXPECT_FALSE(meter.isRunning());
    // An overtaken start stays silent: not even the empty success report is sent.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MeterTest, RestartMovesToTheNewDeviceAndDropsTheOldStream) {
    await(meter.start(kUsb, callbacks()));
    await(meter.restart(kDesk, callbacks()));
    EXPECT_EQ(rec->created, 2) << "a restart opens the device through a fresh recorder";
    EXPECT_GE(rec->disposals, 1);
    ASSERT_EQ(rec->configs.size(), 2u);
    EXPECT_EQ(rec->configs[1].device, kDesk);
    emitOn(0, "old");
    emitOn(1, "new");
    EXPECT_EQ(bytes, QList<QByteArray>{"new"});
    EXPECT_TRUE(meter.isRunning());
}

TEST_F(MeterTest, DisposeWhileTheStreamOpensStopsItAndStaysDisposed) {
    rec->holdStream = true;
    QFuture<void> started = meter.start(kUsb, callbacks());
    // Waits until the open request has reached the recorder, so that dispose lands in the middle
    // of opening and not before it.
    ASSERT_TRUE(spinUntil([&] { return !rec->heldStreams.empty(); }));
    QFuture<void> disposed = meter.dispose();
    // Read after dispose was called, so a stop made during that call is not mistaken for the one
    // owed to the late stream.
    const int stopsBefore = rec->stops;
    fake().releaseStreams();
    await(started);
    await(disposed);
    EXPECT_GT(rec->stops, stopsBefore) << "the late stream was not stopped";
    emitOn(0, "late");
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(meter.isDisposed());
    EXPECT_FALSE(meter.isRunning());

    // With streams no longer held, a meter that wrongly started again would show up as a second
    // config instead of hanging the await.
    rec->holdStream = false;
    await(meter.start(kUsb, callbacks()));
    await(meter.restart(kDesk, callbacks()));
    EXPECT_EQ(rec->configs.size(), 1u) << "a disposed meter started again";
}

TEST_F(MeterTest, FailuresReachOnErrorAndNeverBlockTheQueue) {
    rec->permission = false;
    await(meter.start(kUsb, callbacks()));
    EXPECT_EQ(errors, (QList<std::optional<MeterFault>>{MeterFault{MeterFault::Kind::noPermission, {}}}));
    EXPECT_FALSE(meter.isRunning());

    rec->permission = true;
    rec->failStream = true;
    await(meter.start(kUsb, callbacks()));
    EXPECT_EQ(errors.back(), (MeterFault{MeterFault::Kind::unavailable, "busy"}));
    EXPECT_FALSE(meter.isRunning());

    // An operation that throws outright does not hold up the next ones.
    rec->failStream = false;
    // The flag is up only during the first call, with no turn of the event loop in between, so it
    // bites only if start asks for permission right away.
    rec->throwOnPermission = true;
    QFuture<void> broken = meter.start(kUsb, callbacks());
    rec->throwOnPermission = false;
    QFuture<void> next = meter.start(kUsb, callbacks());
    await(broken);
    await(next);
    EXPECT_TRUE(meter.isRunning());

    rec->emitters.back().error("device gone");
    EXPECT_EQ(errors.back(), (MeterFault{MeterFault::Kind::streamFailed, "device gone"}));
}

// A player's stop action that counts its runs and may be held back or fail.
struct Player {
    int stops = 0;
    std::shared_ptr<QPromise<void>> held;
    bool fail = false, hold = false;
    AudioStage::StopAction stopAction() {
        return [this]() -> QFuture<void> {
            ++stops;
            if (fail) throw std::runtime_error("player broke");
            auto p = std::make_shared<QPromise<void>>();
            p->start();
            if (hold) {
                // Keeps the promise alive past this call; a QPromise destroyed unfinished cancels
                // its future, and the stop would no longer be pending.
                held = p;
            } else {
                p->finish();
            }
            return p->future();
        };
    }
};

TEST(AudioStage, OnePlayerAtATimeAndNoneWhileRecording) {
    AudioStage stage;
    Player a, b, c;
    EXPECT_TRUE(await(stage.take(&a, a.stopAction())));
    EXPECT_TRUE(await(stage.take(&a, a.stopAction())));
    EXPECT_EQ(a.stops, 0) << "a player stopped itself";
    EXPECT_TRUE(await(stage.take(&b, b.stopAction())));
    EXPECT_EQ(a.stops, 1);
    EXPECT_EQ(stage.owner(), &b);

    stage.release(&a);
    EXPECT_EQ(stage.owner(), &b) << "release by a non-owner";
    await(stage.beginRecording());
    EXPECT_EQ(b.stops, 1);
    EXPECT_EQ(stage.owner(), nullptr);
    EXPECT_FALSE(await(stage.take(&b, b.stopAction())));
    EXPECT_FALSE(await(stage.take(&a, a.stopAction())));
    stage.endRecording();
    EXPECT_EQ(stage.owner(), nullptr);
    EXPECT_TRUE(await(stage.take(&a, a.stopAction())));
    // Releasing clears the owner without running its stop action, which is why the count for a is
    // still 1 after c takes over.
    stage.release(&a);
    EXPECT_EQ(stage.owner(), nullptr);
    EXPECT_TRUE(await(stage.take(&c, c.stopAction())));
    EXPECT_EQ(a.stops, 1) << "a released player was stopped";
}

TEST(AudioStage, NewOwnerIsRecordedBeforeTheOldStopFinishes) {
    AudioStage stage;
    Player a, b, c;
    a.hold = true;
    stage.take(&a, a.stopAction());
    // The take by b waits for a's held stop, yet b already owns the stage. So c stops b and
    // finishes at once, while a is still held. When a finishes, b's take also answers true
    // although c owns the stage by then: true means the take was not refused, not that the caller
    // is still the owner.
    QFuture<bool> byB = stage.take(&b, b.stopAction());
    EXPECT_FALSE(byB.isFinished());
    EXPECT_EQ(stage.owner(), &b);
    QFuture<bool> byC = stage.take(&c, c.stopAction());
    EXPECT_EQ(b.stops, 1);
    EXPECT_TRUE(await(byC));
    a.held->finish();
    EXPECT_TRUE(await(byB));
    EXPECT_EQ(stage.owner(), &c);

    // A stop that throws does not fail the take or the recording lock.
    c.fail = true;
    EXPECT_TRUE(await(stage.take(&a, a.stopAction())));
    a.fail = true;
    EXPECT_NO_THROW(await(stage.beginRecording()));
    EXPECT_TRUE(stage.isRecording());
}

}  // namespace
}  // namespace tarvello::app
