/*
 * Runs microphone capture against a fake host that has one channel for start and stop calls and
 * another for the audio itself. A test scripts the reply to start, pushes chunks through the
 * host's event sink, and then checks the counted calls, the log and the shared input status. Later
 * tests put a live recorder on top, which writes file takes and turns to a platform recorder where
 * the host offers no native capture. The capture generation is static and carries over between
 * tests, so it is compared with an earlier reading, not with a fixed number.
 */
#include "services/audio/native_audio_stream.hpp"

#include "audio_fixture.hpp"
#include "services/audio/mic_input_status.hpp"
#include "util/wav/wav_utils.hpp"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using namespace testing;
using R = channels::MethodResponse;

const QString kControl = NativeMacAudioStream::kControlChannel;
const QString kEvents = NativeMacAudioStream::kEventsChannel;

// Each call builds a new map, so a test can remove or blank one key without touching the reply
// other tests start from.
QVariantMap openedReply() {
    return {{"device_uid", "tv_sine"},
            {"device_label", "Sine source"},
            {"transport", "virt"},
            {"system_default", true},
            {"input_channels", 2},
            {"mono_downmix", true},
            {"substituted_default_label", "Monitor"}};
}

struct NativeStreamTest : ::testing::Test {
    FakeHost host;
    CaptureLog log{[] { return std::int64_t{0}; }};
    NativeMacAudioStream native{*host.app(), log};
    // The handler reads this at the time of each call, so a test can change the host's answer
    // between two starts.
    R startReply = R::success(openedReply());

    void SetUp() override {
        host.answer(kControl, [this](const channels::MethodCall& call) {
            return call.method == "start" ? startReply : R::success();
        });
        host.serveEvents(kEvents);
        setMicInputSystemDefault();
    }
    AudioStreamHandle start(const std::optional<AudioInputDevice>& device = std::nullopt) {
        auto handle = await(native.start(device));
        // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
        // After a failure the test goes on with an empty handle.
        EXPECT_TRUE(handle.has_value());
        return handle.value_or(AudioStreamHandle{});
    }
    QStringList events() const {
        QStringList out;
        // Snapshots run from newest to oldest; prepending turns them into the order in which
        // things happened.
        for (const CaptureLogEntry& e : log.snapshot()) out.prepend(e.event);
        return out;
    }
};

TEST_F(NativeStreamTest, StartSendsTheDeviceAndReportsTheOpenedOne) {
    const int before = NativeMacAudioStream::generation();
    start();
    EXPECT_EQ(NativeMacAudioStream::generation(), before + 1);
    ASSERT_EQ(host.calls.size(), 1u);
    const QVariantMap args = host.calls[0].second.arguments.toMap();
    // The system default is sent as an explicit null. The key is checked separately because
    // looking up a missing key in the map would give a null value as well.
    EXPECT_TRUE(args.contains("device_id"));
    EXPECT_TRUE(args["device_id"].isNull());
    EXPECT_EQ(args["sample_rate"], QVariant(16000));

    const CaptureLogEntry opened = log.snapshot().front();
    EXPECT_EQ(opened.event, "mic.native.opened");
    // The data is a list of pairs, so the order of the keys is compared too. The mode comes from
    // the system_default flag, and the replaced default from substituted_default_label.
    EXPECT_EQ(opened.data, (CaptureLogData{{"device_label", "Sine source"},
                                           {"device_uid", "tv_sine"},
                                           {"transport", "virt"},
                                           {"mode", "system_default"},
                                           {"replaced_system_default", "Monitor"},
                                           {"input_channels", 2},
                                           {"mono_downmix", true}}));
    // The status names the device that was really opened, even though the caller asked for no
    // particular one.
    EXPECT_EQ(micInputStatus().value(), (MicInputStatusSnapshot{MicInputStatus::systemDefault, std::nullopt,
                                                                std::nullopt, "Sine source"}));

    start(AudioInputDevice{"usb-1", "USB Mic", AudioInputDeviceKind::usb, {}});
    EXPECT_EQ(host.calls.back().second.arguments.toMap()["device_id"], QVariant("usb-1"));
}

TEST_F(NativeStreamTest, OpenedDeviceReplies) {
    struct Case {
        const char* name;
        QVariant reply;
        std::optional<NativeMacOpenedDevice> expected;
    };
    QVariantMap noLabel = openedReply();
    noLabel.remove("device_label");
    QVariantMap emptyLabel = openedReply();
    emptyLabel["device_label"] = "";
    // Values of the wrong kind are not converted: the text 2 gives no channel count, and the text
    // true and the number 1 both read as false. QVariant would convert them if asked, so the
    // parser has to look at the type first. Empty texts count as missing.
    const QVariantMap loose{{"device_label", "Mic"}, {"device_uid", ""},
                            {"input_channels", "2"}, {"system_default", "true"},
                            {"mono_downmix", 1},     {"substituted_default_label", ""}};
    const Case cases[] = {
        {"full", openedReply(),
         NativeMacOpenedDevice{"Sine source", "tv_sine", "virt", true, 2, true, "Monitor"}},
        {"no label", noLabel, std::nullopt},
        {"empty label", emptyLabel, std::nullopt},
        {"not a map", QVariant("Mic"), std::nullopt},
        {"loose kinds", loose,
         NativeMacOpenedDevice{"Mic", std::nullopt, std::nullopt, false, std::nullopt, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NativeMacOpenedDevice::parse(c.reply), c.expected);
    }
    // Identifier and transport stay in the log as nulls when unknown, whereas the replaced
    // default, the channel count and the downmix flag are left out when there is nothing to tell.
    EXPECT_EQ(NativeMacOpenedDevice::parse(loose)->logData(), (CaptureLogData{{"device_label", "Mic"},
                                                                              {"device_uid", QVariant()},
                                                                              {"transport", QVariant()},
                                                                              {"mode", "selected_device"}}));

    // A reply without a label still gives a working handle, but no report.
    startReply = R::success(noLabel);
    // Taken before the start, to show that a reply that cannot be parsed leaves the status as it
    // was.
    const MicInputStatusSnapshot status = micInputStatus().value();
    const AudioStreamHandle handle = start();
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(micInputStatus().value(), status);
    await(handle.stop());
    EXPECT_EQ(host.count("stop"), 1);
}

// A handle stops the host only while its own capture is the newest, and only once. The stop count
// therefore goes from 1 for a, past the outdated first handle, to 2 for second, and to 3 for
// running after a refused start.
TEST_F(NativeStreamTest, AStaleHandleNeverStopsTheNewerCapture) {
    const AudioStreamHandle a = start();
    await(a.stop());
    await(a.stop());
    EXPECT_EQ(host.count("stop"), 1) << "a second stop through one handle";

    const AudioStreamHandle first = start();
    const AudioStreamHandle second = start();
    await(first.stop());
    EXPECT_EQ(host.count("stop"), 1) << "the older handle stopped the newer capture";
    await(second.stop());
    EXPECT_EQ(host.count("stop"), 2);

    // A refused start leaves the generation alone: the running handle still stops.
    const AudioStreamHandle running = start();
    startReply = R::failure("AUDIO_STREAM_START_FAILED", "Microphone device not found: usb-9.");
    // Read after the running capture has started and before the refusal, since a generation raised
    // by the refused start would make the running handle look outdated and its stop would do
    // nothing.
    const int generation = NativeMacAudioStream::generation();
    const AudioInputDevice usb{"usb-9", "USB Mic", AudioInputDeviceKind::unknown, {}};
    // Caught by hand because the text, the device and the host's error code are all examined.
    try {
        await(native.start(usb));
        FAIL() << "no exception";
    } catch (const NativeMacAudioOpenException& e) {
        EXPECT_EQ(e.text(), "Audio input open failed for USB Mic: Microphone device not found: usb-9.");
        EXPECT_EQ(e.device(), usb);
        EXPECT_EQ(e.error().code, "AUDIO_STREAM_START_FAILED");
    }
    EXPECT_EQ(NativeMacAudioStream::generation(), generation);
    await(running.stop());
    EXPECT_EQ(host.count("stop"), 3);

    // With an empty host message the error code is shown in brackets instead, and a missing device
    // is called the system default.
    EXPECT_EQ(NativeMacAudioOpenException({"AUDIO_STREAM_START_FAILED", "", {}}, std::nullopt).text(),
              "Audio input open failed for system default (AUDIO_STREAM_START_FAILED)");
    // A stop the host answers with an error is still done.
    startReply = R::success(openedReply());
    const AudioStreamHandle last = start();
    // Replaces the handler once the capture is running, so only the stop gets the error.
    host.answer(kControl, [](const channels::MethodCall&) { return R::failure("X", "no"); });
    EXPECT_NO_THROW(await(last.stop()));
}

TEST_F(NativeStreamTest, ChunksFlowOnlyWhileSomeoneListens) {
    const AudioStreamHandle handle = start();
    spin();
    EXPECT_EQ(host.listens, 0) << "listened before anyone subscribed";
    // Declared ahead of the subscriptions, whose callbacks refer to them, so they are destroyed
    // later.
    QList<QByteArray> a, b;
    QStringList errors;
    Subscription first =
        handle.stream.listen({[&](const QByteArray& x) { a << x; }, [&](const QString& e) { errors << e; }});
    // This listener passes no error handler, so the bad event further down must be handled without
    // calling one.
    Subscription second = handle.stream.listen({[&](const QByteArray& x) { b << x; }, {}});
    ASSERT_TRUE(spinUntil([&] { return host.sink.has_value(); }));
    EXPECT_EQ(host.listens, 1);
    host.sink->success(QByteArray("\x01\x02", 2));
    // A list of 32-bit integers is taken as raw bytes with the low byte first: 0x04030201 arrives
    // as the four bytes 01 02 03 04.
    host.sink->success(QVariant::fromValue(QList<qint32>{0x04030201}));
    // Text is not audio: it becomes an error for the listeners, and the chunk sent after it still
    // arrives.
    host.sink->success(QString("oops"));
    host.sink->success(QByteArray("\x05\x06", 2));
    ASSERT_TRUE(spinUntil([&] { return a.size() == 3; }));
    EXPECT_EQ(a, (QList<QByteArray>{QByteArray("\x01\x02", 2), QByteArray("\x01\x02\x03\x04", 4),
                                    QByteArray("\x05\x06", 2)}));
    EXPECT_EQ(b, a);
    EXPECT_EQ(errors, QStringList{"Native audio stream emitted String."});

    // Both listeners share one host subscription. Dropping the first must not cancel it, as the
    // second still needs the chunks; dropping the last one does.
    first.reset();
    spin();
    EXPECT_EQ(host.cancels, 0);
    second.reset();
    ASSERT_TRUE(spinUntil([&] { return host.cancels == 1; }));
    await(handle.stop());
}

TEST(AudioStreamSourceFallback, RecorderStreamsWhereTheHostHasNoNativeChannel) {
    FakeHost host;  // no handler on the control channel
    FakeRecorder recorder;
    CaptureLog log{[] { return std::int64_t{0}; }};
    const AudioInputDevice headset{"bluez_input.1", "Headset", AudioInputDeviceKind::unknown, {}};
    // The first pass uses the system default, the second a chosen headset. Log and recorder are
    // shared by both, so the checks look at the newest entry, config and emitter.
    for (const auto& device : {std::optional<AudioInputDevice>(), std::optional(headset)}) {
        const AudioStreamHandle handle =
            await(ProductionAudioStreamProvider(host.app(), log).start(device, recorder));
        const CaptureLogEntry entry = log.snapshot().front();
        EXPECT_EQ(entry.event, "mic.audioStreamSource.start");
        // An ASSERT, because the lines below index the entries up to 5.
        ASSERT_EQ(entry.data.size(), 6);
        EXPECT_EQ(entry.data[0], (QPair<QString, QVariant>("platform", "linux")));
        // The identifier and label keys are logged for the system default as well, with null
        // values.
        EXPECT_EQ(entry.data[1].second, device ? QVariant(device->id) : QVariant());
        EXPECT_EQ(entry.data[2].second, device ? QVariant(device->label) : QVariant());
        EXPECT_EQ(entry.data[3].second, device ? "selected_device" : "system_default");
        EXPECT_EQ(entry.data[4], (QPair<QString, QVariant>("hfp", device.has_value())));
        EXPECT_EQ(entry.data[5].first, "session_ms");

        const RecordConfig& config = recorder.s->configs.back();
        EXPECT_EQ(config.sampleRate, 16000);
        EXPECT_EQ(config.channels, 1);
        EXPECT_EQ(config.bitRate, 128000);
        EXPECT_EQ(config.device, device);
        EXPECT_FALSE(config.autoGain || config.echoCancel || config.noiseSuppress);
        EXPECT_EQ(config.session.allowBluetooth, device.has_value());

        QByteArray got;
        Subscription sub = handle.stream.listen({[&](const QByteArray& x) { got += x; }, {}});
        recorder.s->emitters.back().chunk("\x07\x08");
        // Checked without turning the event loop, so a recorder chunk has to reach the listener
        // within the call that emits it.
        EXPECT_EQ(got, "\x07\x08");
        // The count carries over from the pass before, so only its increase shows that this
        // handle's stop reached the recorder.
        const int stops = recorder.s->stops;
        await(handle.stop());
        EXPECT_EQ(recorder.s->stops, stops + 1);
    }
    // Without a host at all the recorder serves too; its failure reaches the caller.
    recorder.s->failStream = true;
    EXPECT_THROW(await(AudioStreamSource::start(nullptr, std::nullopt, recorder)), std::runtime_error);
}

// A file take through the live microphone: the host opens the chosen device, and what it hands
// over while it drains at the stop is still in the file.
TEST_F(NativeStreamTest, AFileTakeRecordsTheHostsCaptureOfTheChosenDeviceToItsEnd) {
    QTemporaryDir dir;
    auto platform = std::make_unique<FakeRecorder>();
    // Taken before the recorder is moved away, as the test has no other way to its record
    // afterwards.
    const std::shared_ptr<FakeRecorder::Shared> platformState = platform->s;
    LiveMicRecorder recorder(host.app(), std::move(platform));
    host.answer(kControl, [this](const channels::MethodCall& call) {
        // The last bytes are pushed before the stop is even answered, so the recorder has to keep
        // listening through the stop until the stream ends. The sink exists only once something
        // listens, hence the check.
        if (call.method == "stop" && host.sink) {
            // At 16000 samples a second, 10 ms is 160 samples, and two bytes for each make 320.
            host.sink->success(QByteArray(320, '\x02'));  // the device's last 10 ms
            host.sink->endOfStream();
        }
        return call.method == "start" ? startReply : R::success();
    });
    RecordConfig config;
    config.device = AudioInputDevice{"tv_speech", "Speech", AudioInputDeviceKind::unknown, {}};
    const QString path = dir.filePath("take.wav");
    await(recorder.startFile(path, config, [](double) {}));
    EXPECT_EQ(host.calls.back().second.arguments.toMap()["device_id"], QVariant("tv_speech"));
    ASSERT_TRUE(spinUntil([&] { return host.sink.has_value(); }));
    host.sink->success(QByteArray(3200, '\x01'));
    // A take grows in a partial file until it is stopped. Waiting for the 44-byte WAV header plus
    // 3200 bytes makes sure that the first chunk is on disk, so the later total tests the drained
    // bytes alone.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(WavFileSink::partialPath(path)).size() >= 44 + 3200; }));

    // The stop answers with the final path, not the partial one, and the file there must be
    // complete by then.
    EXPECT_EQ(await(recorder.stopFile()), std::optional(path));
    EXPECT_EQ(host.count("stop"), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The decoded audio is 3520 bytes: 3200 sent while recording and 320 during the stop.
    EXPECT_EQ(decodeWav(file.readAll()).pcm.size(), 3200 + 320);
    EXPECT_TRUE(platformState->configs.empty()) << "the platform recorder opened a device too";
}

// Where the host has no native capture or device list, the platform recorder serves both, and
// the chosen device reaches it unchanged.
TEST(LiveMicRecorderFallback, ThePlatformRecorderServesWhereTheHostOffersNothing) {
    FakeHost host;
    auto platform = std::make_unique<FakeRecorder>();
    const std::shared_ptr<FakeRecorder::Shared> state = platform->s;
    const AudioInputDevice usb{"usb-1", "USB Mic", AudioInputDeviceKind::unknown, {}};
    state->devices = QList<AudioInputDevice>{usb};
    LiveMicRecorder recorder(host.app(), std::move(platform));
    EXPECT_EQ(await(recorder.listInputDevices()), QList<AudioInputDevice>{usb});
    RecordConfig config;
    config.device = usb;
    (void)await(recorder.startStream(config));
    ASSERT_EQ(state->configs.size(), 1u);
    EXPECT_EQ(state->configs[0].device, std::optional(usb));
    await(recorder.stop());
    EXPECT_EQ(state->stops, 1);

    // The host's list, where it has one, is the one a stored choice is judged by.
    host.answer(AudioInputDevices::kEngineChannel, [](const channels::MethodCall&) {
        return R::success(QVariantList{QVariantMap{{"uid", "tv_speech"}, {"label", "Speech"}}});
    });
    const QList<AudioInputDevice> listed = await(recorder.listInputDevices());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, "tv_speech");
}

// A stop that comes while the host is still opening the device leaves nothing capturing.
TEST_F(NativeStreamTest, AStopBeforeTheHostHasOpenedTheDeviceEndsThatCapture) {
    LiveMicRecorder recorder(host.app(), std::make_unique<FakeRecorder>());
    // Not awaited, so the stop below overtakes the host's answer to this start.
    QFuture<ChunkStream> starting = recorder.startStream({});
    await(recorder.stop());
    // The overtaken start fails instead of handing out a stream that nobody would stop.
    EXPECT_THROW(await(starting), std::runtime_error);
    // The host may already have begun to capture, so it still has to be told to stop. That call
    // can come after the start has failed, which is why the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return host.count("stop") == 1; }));
    EXPECT_EQ(host.count("start"), 1);
}

}  // namespace
}  // namespace tarvello::app
