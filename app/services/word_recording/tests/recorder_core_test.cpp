// The recorder core over its streaming backend and a scripted platform recorder: what a
// take writes, how operations queue, the device cache and the microphone log events.
#include "recorder_fakes.hpp"
#include "services/word_recording/engine_recorder_core.hpp"
#include "testsupport/volume/small_volume.hpp"
#include "util/core/disk_full.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace recording_testing;

QVariantMap lastEvent(const CaptureLog& log, const QString& event) {
    for (const CaptureLogEntry& e : log.snapshot())  // newest first
        if (e.event == event) {
            QVariantMap m;
            for (const auto& [k, v] : e.data) m.insert(k, v);
            m.insert(QStringLiteral("__found"), true);
            return m;
        }
    return {};
}

class RecorderCore : public ::testing::Test {
  protected:
    std::unique_ptr<EngineRecorderCore> make(std::optional<QString> deviceId = std::nullopt,
                                             std::optional<QString> deviceLabel = std::nullopt) {
        EngineRecorderCore::Config c;
        c.deviceId = std::move(deviceId);
        c.deviceLabel = std::move(deviceLabel);
        c.takeDirectory = [folder = takeFolder] { return QtFuture::makeReadyFuture(folder); };
        c.clock = &clock;
        c.log = &log;
        c.nowUs = [this] { return ++now; };
        return std::make_unique<EngineRecorderCore>(
            std::make_unique<StreamingWordRepairRecordingBackend>(
                StreamingWordRepairRecordingBackend::Environment{nullptr, recordersFor(mic), &clock}),
            std::move(c));
    }
    // Starts a take and, unless the microphone already spoke, lets the 600 ms wait pass.
    QFuture<void> started(EngineRecorderCore& core, const QString& prompt = QStringLiteral("café")) {
        QFuture<void> f = core.start([] { return QtFuture::makeReadyFuture(); }, prompt);
        drainEvents();
        if (!f.isFinished()) clock.advance(EngineRecorderCore::kFirstFrameWaitMs);
        drain(f);
        return f;
    }
    QFuture<EngineRecorderStop> stopped(EngineRecorderCore& core, EngineRecorderCore::StopHooks hooks = {}) {
        QFuture<EngineRecorderStop> f = core.stopAndThen<EngineRecorderStop>(
            [](const EngineRecorderStop& s) { return QtFuture::makeReadyFuture(s); }, std::move(hooks));
        drain(f);
        return f;
    }

    QTemporaryDir dir;
    QString takeFolder = dir.filePath(QStringLiteral("quindle/word-repair"));
    FakeClock clock;
    CaptureLog log;
    std::int64_t now = 1'765'000'000'000'000;  // sixteen digits of microseconds
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
};

TEST_F(RecorderCore, ATakeStoppedBeforeAnyChunkIsAnEmptyWavAndItsReadinessTimedOut) {
    auto core = make();
    const QFuture<void> start =
        core->start([] { return QtFuture::makeReadyFuture(); }, QStringLiteral("café"));
    drainEvents();
    ASSERT_FALSE(start.isFinished()) << "recording before the first frame or 600 ms";
    EXPECT_FALSE(core->isRecording());
    clock.advance(599);
    drainEvents();
    EXPECT_FALSE(start.isFinished());
    clock.advance(1);
    ASSERT_TRUE(drain(start));
    EXPECT_TRUE(core->isRecording());

    const QVariantMap ready = lastEvent(log, QStringLiteral("word-repair.mic.ready"));
    EXPECT_EQ(ready.value("ready_via").toString(), "timeout");
    EXPECT_EQ(ready.value("wait_ms").toLongLong(), 600);
    const QVariantMap begin = lastEvent(log, QStringLiteral("word-repair.mic.start"));
    EXPECT_EQ(begin.value("device_cached").toBool(), false);
    EXPECT_EQ(begin.value("mode").toString(), "system_default");
    EXPECT_TRUE(begin.contains("device_id") && begin.value("device_id").isNull());

    const QFuture<EngineRecorderStop> stop = stopped(*core);
    ASSERT_EQ(failureText(stop), "");
    EXPECT_EQ(stop.result().promptText, "café");
    const QFileInfo file(stop.result().path);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^repair-\\d{16}\\.wav$")).match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    QFile wav(file.filePath());
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_EQ(bytes.size(), 44);
    EXPECT_EQ(bytes.mid(0, 4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), 0u);      // data size
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);  // sample rate
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 22), 1u);      // mono
    EXPECT_FALSE(QFile::exists(file.filePath() + ".part"));
    EXPECT_EQ(mic->stops, 1);
}

TEST_F(RecorderCore, ChunksGoIntoTheWavInOrderAndTheFirstFrameMakesTheTakeReady) {
    auto core = make();
    std::vector<double> levels;
    Subscription amp = core->amplitude().listen({[&](double v) { levels.push_back(v); }, {}});
    const QFuture<void> start = core->start([] { return QtFuture::makeReadyFuture(); }, {});
    drainEvents();
    mic->say(pcmOf(480, 0));
    ASSERT_TRUE(drain(start));
    EXPECT_EQ(lastEvent(log, QStringLiteral("word-repair.mic.ready")).value("ready_via").toString(),
              "first_frame");
    clock.advance(80);
    mic->say(pcmOf(480, 3277));  // a tenth of full scale: -20 dBFS
    clock.advance(80);
    mic->say(pcmOf(240, -7));
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_DOUBLE_EQ(levels[0], 0.0) << "all-zero samples stay at -160 dBFS";
    EXPECT_NEAR(levels[1], 25.0 / 45.0, 1e-3);

    const QFuture<EngineRecorderStop> stop = stopped(*core);
    ASSERT_EQ(failureText(stop), "");
    EXPECT_EQ(stop.result().promptText, "");
    QFile wav(stop.result().path);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    EXPECT_EQ(bytes.mid(44), pcmOf(480, 0) + pcmOf(480, 3277) + pcmOf(240, -7));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), 2400u);
    EXPECT_DOUBLE_EQ(core->backend().levelDbfs(), -160.0);
}

TEST_F(RecorderCore, BackToBackStartsRunInOrderAndOnlyAStreamingFirstRefusesTheSecond) {
    auto core = make();
    std::vector<QString> order;
    const QFuture<void> first = core->start(
        [&] {
            order.push_back("first");
            return QtFuture::makeReadyFuture();
        },
        {});
    const QFuture<void> second = core->start(
        [&] {
            order.push_back("second");
            return QtFuture::makeReadyFuture();
        },
        {});
    drainEvents();
    EXPECT_EQ(order, std::vector<QString>{"first"}) << "the second waits for the first";
    clock.advance(600);
    ASSERT_TRUE(drain(first));
    drainEvents();
    ASSERT_TRUE(drain(second));
    EXPECT_EQ(order, (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(failureText(first), "");
    EXPECT_EQ(failureText(second), "A word-repair recording is already active.");
    EXPECT_EQ(lastEvent(log, QStringLiteral("word-repair.mic.failed")).value("error").toString(),
              "A word-repair recording is already active.");
    EXPECT_TRUE(core->isRecording()) << "the first take goes on";

    // Once the first has stopped, the next start opens the microphone again.
    ASSERT_EQ(failureText(stopped(*core)), "");
    EXPECT_EQ(failureText(started(*core)), "");
    EXPECT_EQ(mic->opens, 2);
}

TEST_F(RecorderCore, StopWithoutATakeAndCancelWhileIdleLeaveTheBackendAlone) {
    auto core = make();
    int before = 0, after = 0, noActive = 0;
    const QFuture<void> idleCancel = core->cancel({[&] { ++before; }, [&] { ++after; }});
    ASSERT_TRUE(drain(idleCancel));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(mic->stops, 0);

    ASSERT_EQ(failureText(started(*core)), "");
    mic->say(pcmOf(160, 1000));
    ASSERT_TRUE(drain(core->cancel()));
    EXPECT_EQ(mic->stops, 1);
    EXPECT_FALSE(core->currentPath().has_value());
    const QFuture<EngineRecorderStop> stop = stopped(*core, {{}, [&] { ++noActive; }});
    EXPECT_EQ(failureText(stop), "No active recording to stop.");
    EXPECT_EQ(noActive, 1);
    EXPECT_TRUE(QDir(dir.filePath("quindle/word-repair")).entryList(QDir::Files).isEmpty())
        << "a cancelled take writes no file";
}

TEST_F(RecorderCore, TheSameDeviceIsResolvedOnceAndAFailedOpenIsLoggedAndRaised) {
    mic->devices = {{QStringLiteral("usb-1"), QStringLiteral("Desk mic"), AudioInputDeviceKind::usb, {}}};
    auto core = make(QStringLiteral("usb-1"), QStringLiteral("Desk mic"));
    ASSERT_TRUE(drain(core->prewarm()));
    EXPECT_EQ(mic->listings, 1);
    ASSERT_EQ(failureText(started(*core)), "");
    EXPECT_EQ(mic->listings, 1) << "the cached device is reused";
    ASSERT_TRUE(mic->openedOn);
    EXPECT_EQ(mic->openedOn->label, "Desk mic");
    const QVariantMap begin = lastEvent(log, QStringLiteral("word-repair.mic.start"));
    EXPECT_EQ(begin.value("device_cached").toBool(), true);
    EXPECT_EQ(begin.value("mode").toString(), "selected_device");
    EXPECT_EQ(begin.value("device_label").toString(), "Desk mic");
    ASSERT_EQ(failureText(stopped(*core)), "");

    // The device refuses to open: the start fails with its own error, nothing stays set.
    mic->openError = QStringLiteral("Device or resource busy");
    int failures = 0;
    const QFuture<void> refused =
        core->start([] { return QtFuture::makeReadyFuture(); }, QStringLiteral("x"), [&] { ++failures; });
    ASSERT_TRUE(drain(refused));
    EXPECT_EQ(failureText(refused), "Device or resource busy");
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(core->currentPath().has_value());
    EXPECT_FALSE(core->isRecording());
    EXPECT_EQ(lastEvent(log, QStringLiteral("word-repair.mic.failed")).value("error").toString(),
              "Device or resource busy");

    mic->openError.reset();
    mic->permission = false;
    EXPECT_EQ(failureText(started(*core)), "Microphone permission is not granted.");
}

TEST_F(RecorderCore, AStreamErrorDuringTheTakeFailsTheStopAndWritesNothing) {
    auto core = make();
    ASSERT_EQ(failureText(started(*core)), "");
    mic->say(pcmOf(480, 2000));
    mic->fault(QStringLiteral("The input device went away"));
    const QFuture<EngineRecorderStop> stop = stopped(*core);
    EXPECT_EQ(failureText(stop), "The input device went away");
    EXPECT_TRUE(QDir(dir.filePath("quindle/word-repair")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(core->backend().bufferedBytes(), 0u);
    // The next take is clean.
    ASSERT_EQ(failureText(started(*core)), "");
    EXPECT_EQ(failureText(stopped(*core)), "");
}

// A full disk, made real (a 64 KiB tmpfs): a take of 3 s (96 KB) fails its stop as a full disk
// and leaves nothing behind; one that fits is written after it.
TEST_F(RecorderCore, ATakeTheDiskHasNoRoomForFailsItsStopAsAFullDiskAndLeavesNoFile) {
    const testsupport::SmallVolume volume(dir.filePath(QStringLiteral("small")), "64k");
    if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
    takeFolder = volume.path();
    auto core = make();
    ASSERT_EQ(failureText(started(*core)), "");
    for (int i = 0; i < 30; ++i) mic->say(pcmOf(1600, 2000));
    const QFuture<EngineRecorderStop> stop = stopped(*core);
    ASSERT_TRUE(stop.isFinished());
    EXPECT_THROW(QFuture<EngineRecorderStop>(stop).waitForFinished(), DiskFullError);
    EXPECT_TRUE(QDir(takeFolder).entryList(QDir::Files).isEmpty());

    ASSERT_EQ(failureText(started(*core)), "");
    mic->say(pcmOf(1600, 2000));
    EXPECT_EQ(failureText(stopped(*core)), "");
    EXPECT_EQ(QDir(takeFolder).entryList(QDir::Files).size(), 1);
}

TEST_F(RecorderCore, DisposeEndsARunningTakeAndPrewarmAfterItDoesNothing) {
    auto core = make(QStringLiteral("usb-9"));
    ASSERT_EQ(failureText(started(*core)), "");
    const int listings = mic->listings;
    ASSERT_TRUE(drain(core->dispose()));
    EXPECT_TRUE(core->isDisposed());
    EXPECT_FALSE(core->isRecording());
    EXPECT_EQ(mic->stops, 1);
    EXPECT_EQ(mic->disposals, 1);
    ASSERT_TRUE(drain(core->prewarm()));
    EXPECT_EQ(mic->listings, listings);
}

TEST(RecorderQuality, MissingFilesAreOkButNeverAudible) {
    const QString missing = QStringLiteral("/nonexistent/take.wav");
    const QFuture<RecordingQuality> q = EngineRecorderCore::readRecordingQuality(missing);
    const QFuture<bool> audible = EngineRecorderCore::hasAudibleWav(missing);
    ASSERT_TRUE(drain(q) && drain(audible));
    EXPECT_EQ(q.result(), RecordingQuality::ok);
    EXPECT_FALSE(audible.result());
}

TEST(RecorderAmplitude, DbfsMapsOntoTheLiveWaveRange) {
    const struct {
        double db, level;
    } cases[] = {{-160, 0}, {-45, 0}, {-22.5, 0.5}, {0, 1}, {6, 1}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(amplitudeFromDbfs(c.db), c.level) << c.db;
}

}  // namespace
}  // namespace tarvello::app
