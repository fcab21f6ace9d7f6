/*
 * Tests the microphone path at two levels. The first tests feed made-up devices and samples
 * straight to the listing, device choice, downmix and resampling code, and need no sound server.
 * The later ones register the engine plug-in on the host end of a messenger pair, call it from the
 * App end, and capture from the sources of a private PulseAudio server. Captured PCM is judged by
 * level and zero crossings, not sample by sample, and the last two tests point PULSE_SERVER at
 * sockets that cannot serve.
 */
#include "../channel_fixture.hpp"
#include "host/audio/audio_input_devices.hpp"
#include "host/audio/mono_downmixer.hpp"
#include "host/audio/native_audio_stream_handler.hpp"
#include "host/audio/pcm_resampler.hpp"
#include "host/audio/pulse_device_watcher.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <pulse/def.h>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <thread>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

InputDeviceInfo device(const QString& uid, const QString& name, std::optional<std::uint32_t> transport) {
    return InputDeviceInfo{uid, name, transport, 1, 48000, true};
}

// The phase starts at zero on each call, so two tones made by separate calls do not join smoothly
// unless the first ends on a whole cycle.
std::vector<float> sine(std::size_t frames, double rate, double hz, double amplitude) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

// Decodes 16-bit little-endian samples whatever the byte order of the machine; an odd last byte is
// dropped by the division.
std::vector<qint16> samplesOf(const QByteArray& pcm) {
    std::vector<qint16> out(std::size_t(pcm.size() / 2));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = qFromLittleEndian<qint16>(pcm.constData() + i * 2);
    return out;
}

// Level over [from, to) on a scale where full range is 1, so a sine of amplitude 0.5 gives about
// 0.354. An empty or reversed range gives 0 rather than a division by zero.
double rms(const std::vector<qint16>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0;
}

}  // namespace

TEST(AudioInputDevices, TransportTypesFromPulseAudioProperties) {
    struct Case {
        PulseSource source;
        const char* name;
    };
    // The rows that overlap fix the precedence: an internal form factor turns a USB source into a
    // built-in one, the bluez5 API is enough without a bus, and a monitor is virtual even on PCI
    // hardware.
    const Case cases[] = {
        {{.hardware = true, .bus = "pci"}, "bltn"},
        {{.hardware = true, .bus = "usb"}, "usb"},
        {{.hardware = true, .bus = "usb", .formFactor = "internal"}, "bltn"},
        {{.hardware = true, .bus = "bluetooth", .api = "bluez5"}, "blue"},
        {{.hardware = true, .api = "bluez5"}, "blue"},
        {{.hardware = true, .bus = "firewire"}, "1394"},
        {{.hardware = false}, "virt"},
        {{.hardware = true, .monitor = true, .bus = "pci"}, "virt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioInputDevices::transportTypeName(device("x", "x", transportCode(c.source))), c.name);
    }
    // A device with no transport at all is told apart from a virtual one.
    EXPECT_EQ(AudioInputDevices::transportTypeName(device("x", "x", std::nullopt)), "unknown");
}

TEST(AudioInputDevices, ListSkipsOutputsAndRepeatsAndSortsByLabelWithoutCase) {
    InputDeviceSnapshot s;
    // Five of the eight devices survive. The speaker has no input, the second "u-b1" repeats an
    // identifier and loses to the first, and the one with an empty identifier is dropped, while an
    // empty name only falls back to the identifier. "Bravo" and "bravo" are equal without case, so
    // u-b1 before u-b2 matches both the input order and the identifier order.
    s.devices = {device("u-zeta", "zeta", kTransportUsb),
                 device("u-b1", "Bravo", kTransportUsb),
                 device("u-speaker", "Aardvark speaker", kTransportBuiltIn),
                 device("u-b2", "bravo", kTransportUsb),
                 device("u-b1", "Bravo again", kTransportUsb),
                 device("", "no uid", kTransportUsb),
                 device("u-noname", "", kTransportUsb),
                 device("u-alpha", "alpha", kTransportUsb)};
    // Index 2 is the speaker; its label would sort first, so a missing filter would show at the
    // head of the list.
    s.devices[2].hasInput = false;
    QStringList got;
    for (const QVariant& v : AudioInputDevices::list(s))
        got << v.toMap()["id"].toString() + "=" + v.toMap()["label"].toString();
    EXPECT_EQ(got,
              QStringList({"u-alpha=alpha", "u-b1=Bravo", "u-b2=bravo", "u-noname=u-noname", "u-zeta=zeta"}));
}

// An empty identifier asks for the system default. Only a virtual default is swapped for a
// physical input, and the swap still reports itself as the system default, with the label of the
// device it replaced.
TEST(AudioInputDevices, ResolutionPrefersBuiltInOverAVirtualDefault) {
    InputDeviceSnapshot s;
    s.devices = {device("usb", "USB mic", kTransportUsb), device("virt", "Loopback", kTransportVirtual),
                 device("bltn", "Built-in mic", kTransportBuiltIn)};
    s.defaultUid = "virt";
    ResolvedInputDevice r = resolveDevice(s, "");
    // The built-in microphone at index 2 wins over the USB one at index 0, so list order does not
    // decide.
    EXPECT_EQ(r.index, 2u);
    EXPECT_TRUE(r.isSystemDefault);
    EXPECT_EQ(r.substitutedDefaultLabel, std::optional<QString>("Loopback"));

    s.defaultUid = "usb";  // a physical default is taken as it is
    r = resolveDevice(s, "");
    EXPECT_EQ(r.index, 0u);
    EXPECT_FALSE(r.substitutedDefaultLabel);

    r = resolveDevice(s, "virt");  // an asked-for device is never replaced
    EXPECT_EQ(r.index, 1u);
    EXPECT_FALSE(r.isSystemDefault);

    // The later element goes first: erasing the front one before it would leave begin() + 2 at the
    // end of the vector, which must not be erased. Only the virtual device is left.
    s.devices.erase(s.devices.begin() + 2);
    s.devices.erase(s.devices.begin());
    s.defaultUid = "virt";  // only virtual inputs: the default itself
    r = resolveDevice(s, "");
    EXPECT_EQ(r.index, 0u);
    EXPECT_FALSE(r.substitutedDefaultLabel);
    EXPECT_FALSE(AudioInputDevices::preferredPhysicalInputDevice(s));

    // Returns an empty text when nothing is thrown, so a call that wrongly succeeds fails the
    // comparison.
    const auto messageOf = [&](const QString& uid) {
        try {
            resolveDevice(s, uid);
        } catch (const NativeAudioStreamError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf("nope"), "Microphone device not found: nope.");
    s.defaultUid.clear();
    EXPECT_EQ(messageOf(""), "No default microphone is available.");
}

// A channel joins the average once it has carried a non-zero sample and then stays in it. With
// channel 1 silent, 0.5 passes unchanged; then (0.5 + 0.25) / 2 = 0.375; after that the first
// input gives (0.5 + 0) / 2 = 0.25.
TEST(MonoDownmixer, SilentChannelsStayOutOfTheAverageUntilTheyCarrySignal) {
    EXPECT_FALSE(MonoDownmixer::make(1));
    EXPECT_FALSE(MonoDownmixer::make(65));
    auto mixer = MonoDownmixer::make(2);
    ASSERT_TRUE(mixer);
    const float left[] = {0.5f, 0.0f, -0.5f, 0.0f};
    EXPECT_EQ(mixer->mono(left, 2), std::vector<float>({0.5f, -0.5f}));
    const float both[] = {0.5f, 0.25f};
    EXPECT_EQ(mixer->mono(both, 1), std::vector<float>({0.375f}));
    EXPECT_EQ(mixer->mono(left, 2), std::vector<float>({0.25f, -0.25f}));  // channel 1 stays averaged in
    // A NaN counts as signal too: it sits in channel 3 of the single frame, so bit 3 of the mask
    // is set.
    const float nan[] = {0.0f, 0.0f, 0.0f, std::nanf("")};
    auto fresh = MonoDownmixer::make(4);
    fresh->mono(nan, 1);
    EXPECT_EQ(fresh->liveMask(), 0b1000u);
}

TEST(PcmResampler, ConvertsRateAndKeepsLevelAcrossChunks) {
    auto r = PcmResampler::create(48000, 16000);
    ASSERT_TRUE(r);
    EXPECT_FALSE(PcmResampler::create(0, 16000));
    const std::vector<float> in = sine(48000, 48000, 440, 0.5);
    std::vector<qint16> out;
    // One second goes in as 100 chunks of 480 frames through the same resampler, so state lost
    // between chunks would disturb the level measured below.
    for (std::size_t at = 0; at < in.size(); at += 480) {
        const auto chunk = samplesOf(r->convert(in.data() + at, 480));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    EXPECT_NEAR(double(out.size()), 16000, 500);  // less the filter's delay
    // The first 2000 samples are left out so that the filter's start does not pull the level down;
    // a sine's level is its amplitude divided by the square root of two.
    EXPECT_NEAR(rms(out, 2000, out.size()), 0.5 / std::sqrt(2.0), 0.01);
    const std::vector<float> silence(4800, 0.0f);
    for (qint16 s : samplesOf(r->convert(silence.data(), silence.size()))) (void)s;
    // A fresh resampler holds no earlier signal, so silence must come out as exact zeros.
    auto quiet = PcmResampler::create(16000, 16000);
    for (qint16 s : samplesOf(quiet->convert(silence.data(), silence.size()))) EXPECT_EQ(s, 0);
}

namespace {

// The messenger pair comes from the base class, which is built before the members, so the registry
// can take its host end here.
struct AudioFixture : AppSide {
    channels::PluginRegistry registry{pair.host()};
    AudioFixture() { QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin")); }
    channels::MethodResponse control(const QString& method, const QVariant& args = {}) {
        return call(NativeAudioStreamHandler::kControlChannel, method, args);
    }
};

// The callbacks capture this, so a Chunks object must stay where it is while events can still
// arrive.
struct Chunks {
    QByteArray pcm;
    int count = 0;
    QStringList errors;
    bool ended = false;
    channels::EventSubscription subscription;
    void listen(channels::BinaryMessenger& m) {
        subscription =
            channels::EventChannel(m, NativeAudioStreamHandler::kEventsChannel)
                .listen({[this](const QVariant& v) {
                             pcm += v.toByteArray();
                             ++count;
                         },
                         [this](const channels::ChannelError& e) { errors << e.code + ' ' + e.message; },
                         [this] { ended = true; }});
    }
};

// Counts sign changes, with zero taken as positive. A sine changes sign twice per cycle, so 440 Hz
// gives about 880 a second and callers halve the count.
int zeroCrossings(const std::vector<qint16>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

}  // namespace

TEST(InputDevicesOnPulseAudio, ListedSortedAndChangesAreAnnounced) {
    TV_REQUIRE_PULSE();
    AudioFixture f;
    const QVariantList list =
        f.call(QuindleEnginePlugin::kEngineChannel, "listInputAudioDevices").value.toList();
    QStringList ids, labels;
    for (const QVariant& v : list) {
        ids << v.toMap()["id"].toString();
        labels << v.toMap()["label"].toString();
    }
    EXPECT_TRUE(ids.contains(PrivatePulse::kSine)) << ids.join(",").toStdString();
    EXPECT_TRUE(ids.contains(PrivatePulse::kStereo));
    QStringList sorted = labels;
    // The sort is stable and uses the lower-case label, so labels that compare equal keep the
    // order they were reported in and cannot fail the check by themselves.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    EXPECT_EQ(labels, sorted);
    const InputDeviceSnapshot snapshot = AudioInputDevices::snapshot();
    for (const InputDeviceInfo& d : snapshot.devices)
        EXPECT_EQ(AudioInputDevices::transportTypeName(d), "virt") << d.uid.toStdString();

    int events = 0;
    bool allTrue = true;
    channels::EventSubscription sub =
        channels::EventChannel(f.pair.app(), "com.orvandel.quindle.input_devices/events")
            .listen({[&](const QVariant& v) {
                ++events;
                allTrue = allTrue && v == QVariant(true);
            }});
    spinFor(200);
    // Events that came from subscribing itself have had 200 ms to arrive and are forgotten, so the
    // next one counted belongs to the new source.
    events = 0;
    bool ok = false;
    // pactl prints the index of the loaded module, which is what unload-module needs later;
    // trimming removes the line end.
    const QString module =
        privatePulse()->pactl({"load-module", "module-null-source", "source_name=tv_extra"}, &ok).trimmed();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(spinUntil([&] { return events > 0; }, 5000)) << "no event for a new source";
    // The event carries no device data, only true, so the new source is looked for in a snapshot
    // of its own.
    EXPECT_TRUE(spinUntil([&] {
        return AudioInputDevices::deviceIndex(AudioInputDevices::snapshot(), "tv_extra").has_value();
    }));
    events = 0;
    privatePulse()->pactl({"unload-module", module}, &ok);
    EXPECT_TRUE(spinUntil([&] { return events > 0; }, 5000)) << "no event for a removed source";
    EXPECT_TRUE(allTrue);
    sub.cancel();
    spinFor(100);
    events = 0;
    const QString again =
        privatePulse()->pactl({"load-module", "module-null-source", "source_name=tv_extra2"}, &ok).trimmed();
    // Nothing can be waited for when no event is expected, so the test gives a stray one half a
    // second to show up.
    spinFor(500);
    EXPECT_EQ(events, 0) << "events after cancel";
    privatePulse()->pactl({"unload-module", again});
}

// Runs one capture from start to stop on the default source, with a listener replaced halfway.
TEST(NativeAudioStream, SineSourceArrivesAs16kMonoPcm) {
    TV_REQUIRE_PULSE();
    AudioFixture f;
    Chunks chunks;
    chunks.listen(f.pair.app());
    const channels::MethodResponse started = f.control("start");
    ASSERT_TRUE(started.isSuccess()) << started.error.message.toStdString();
    const QVariantMap info = started.value.toMap();
    EXPECT_EQ(info["device_uid"], QVariant(PrivatePulse::kSine));
    EXPECT_EQ(info["device_label"], QVariant("Sine source at 440 Hz"));
    EXPECT_EQ(info["transport"], QVariant("virt"));
    EXPECT_EQ(info["system_default"], QVariant(true));
    EXPECT_EQ(info["input_channels"], QVariant(1));
    EXPECT_EQ(info["mono_downmix"], QVariant(false));
    EXPECT_FALSE(info.contains("substituted_default_label"));

    // One second of output: 16000 samples of two bytes each.
    ASSERT_TRUE(spinUntil([&] { return chunks.pcm.size() >= 16000 * 2; }, 8000)) << chunks.pcm.size();
    // Cancelling the listener drops the chunks but does not stop the device.
    chunks.subscription.cancel();
    spinFor(100);
    // Fixes the audio received up to the cancel; it is put back before the analysis, so anything
    // added afterwards cannot change the measured tone.
    const QByteArray kept = chunks.pcm;
    Chunks again;
    again.listen(f.pair.app());
    EXPECT_TRUE(spinUntil([&] { return again.count > 0; }, 8000)) << "capture stopped with the listener";
    EXPECT_TRUE(f.control("stop").isSuccess());
    chunks.pcm = kept;
    const auto s = samplesOf(chunks.pcm);
    // Skips the first 0.1 s, where the start of the capture could disturb level and frequency.
    const std::size_t from = 1600, to = s.size();
    EXPECT_NEAR(rms(s, from, to), 0.5 / std::sqrt(2.0), 0.05);
    const double seconds = double(to - from) / 16000.0;
    EXPECT_NEAR(zeroCrossings(s, from, to) / 2.0 / seconds, 440, 15);

    spinFor(200);
    // Chunks already on their way when stop was answered get 200 ms to land before the count is
    // taken.
    const int after = again.count;
    spinFor(300);
    EXPECT_EQ(again.count, after) << "chunks after stop";
    EXPECT_EQ(f.control("stop").value, QVariant());  // stopping when nothing runs
}

TEST(NativeAudioStream, StartErrorsAndArgumentDefaults) {
    TV_REQUIRE_PULSE();
    AudioFixture f;
    expectError(f.control("start", QVariantMap{{"device_id", "no-such-mic"}}), "AUDIO_STREAM_START_FAILED",
                "Microphone device not found: no-such-mic.");
    // An empty device identifier means the default device, and a sample rate that is no number
    // does not make the start fail.
    const channels::MethodResponse blank =
        f.control("start", QVariantMap{{"device_id", ""}, {"sample_rate", "fast"}});
    ASSERT_TRUE(blank.isSuccess());
    EXPECT_EQ(blank.value.toMap()["device_uid"], QVariant(PrivatePulse::kSine));
    EXPECT_TRUE(f.control("stop").isSuccess());
    EXPECT_TRUE(f.control("pause").kind == channels::MethodResponse::Kind::NotImplemented);
}

// A device that goes away mid-capture (a headset switched off): what was read is delivered, the
// stream ends with the device-lost error, and the stop that follows finds nothing to read.
TEST(NativeAudioStream, ADeviceThatGoesAwayEndsTheStreamWithItsAudioKept) {
    TV_REQUIRE_PULSE();
    AudioFixture f;
    bool ok = false;
    const QString module =
        privatePulse()->pactl({"load-module", "module-sine-source", "source_name=tv_headset"}, &ok).trimmed();
    ASSERT_TRUE(ok);
    Chunks chunks;
    chunks.listen(f.pair.app());
    // The start call is itself the polled condition: a refused attempt is simply made again, for
    // up to 8 seconds, until the freshly loaded source can be opened.
    ASSERT_TRUE(spinUntil(
        [&] {
            return f.control("start", QVariantMap{{"device_id", "tv_headset"}}).isSuccess();
        },
        8000));
    ASSERT_TRUE(spinUntil([&] { return chunks.pcm.size() >= 8000 * 2; }, 8000)) << chunks.pcm.size();
    // Unloading the module removes the source while it is being read, after at least half a second
    // of audio has arrived.
    privatePulse()->pactl({"unload-module", module}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(spinUntil([&] { return chunks.ended; }, 8000)) << "the stream did not end";
    // The loss is reported exactly once, next to the end of the stream.
    ASSERT_EQ(chunks.errors.size(), 1);
    EXPECT_TRUE(chunks.errors[0].startsWith(NativeAudioStreamHandler::kDeviceLostCode))
        << chunks.errors[0].toStdString();
    EXPECT_GE(chunks.pcm.size(), 8000 * 2) << "the audio read before was kept";
    EXPECT_TRUE(f.control("stop").isSuccess());
    // The next capture opens as usual.
    Chunks next;
    next.listen(f.pair.app());
    ASSERT_TRUE(f.control("start").isSuccess());
    EXPECT_TRUE(spinUntil([&] { return next.count > 0; }, 8000));
    EXPECT_TRUE(f.control("stop").isSuccess());
}

// Checks the downmix rule on a real two-channel capture by comparing the level before and after
// the right channel has carried signal.
TEST(NativeAudioStream, TwoChannelSourceFoldsLiveChannelsToMono) {
    TV_REQUIRE_PULSE();
    AudioFixture f;
    Chunks chunks;
    chunks.listen(f.pair.app());
    const channels::MethodResponse started =
        f.control("start", QVariantMap{{"device_id", PrivatePulse::kStereo}, {"sample_rate", 16000}});
    ASSERT_TRUE(started.isSuccess()) << started.error.message.toStdString();
    EXPECT_EQ(started.value.toMap()["input_channels"], QVariant(2));
    EXPECT_EQ(started.value.toMap()["mono_downmix"], QVariant(true));
    EXPECT_EQ(started.value.toMap()["system_default"], QVariant(false));

    QFile fifo(privatePulse()->stereoFifo());
    // Unbuffered, so each write reaches the pipe at once instead of waiting in the QFile.
    ASSERT_TRUE(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Writes left and right floats in turn; without the right channel its samples stay at exact
    // zero, which is what keeps that channel out of the average.
    const auto write = [&](double seconds, bool right) {
        const auto frames = std::size_t(seconds * PrivatePulse::kStereoRate);
        const std::vector<float> tone = sine(frames, PrivatePulse::kStereoRate, 440, 0.5);
        std::vector<float> interleaved(frames * 2, 0.0f);
        for (std::size_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = tone[i];
            if (right) interleaved[2 * i + 1] = tone[i];
        }
        fifo.write(reinterpret_cast<const char*>(interleaved.data()),
                   qint64(interleaved.size() * sizeof(float)));
    };
    write(1.0, false);  // the left channel only: full level
    ASSERT_TRUE(spinUntil([&] { return chunks.pcm.size() >= 14000 * 2; }, 8000)) << chunks.pcm.size();
    // This is how much had arrived when the wait ended, not the exact end of the first tone: up to
    // about 2000 of its 16000 samples may still follow.
    const std::size_t phaseOne = std::size_t(chunks.pcm.size() / 2);
    write(0.05, true);  // the right channel carries signal once...
    write(1.0, false);  // ...so from now on the two are averaged
    ASSERT_TRUE(spinUntil([&] { return std::size_t(chunks.pcm.size() / 2) >= phaseOne + 14000; }, 8000));
    EXPECT_TRUE(f.control("stop").isSuccess());
    EXPECT_GE(chunks.count, 2);  // one event per device read, not one blob for the whole take
    const auto s = samplesOf(chunks.pcm);
    // The margins keep the window clear of the start and of the change.
    EXPECT_NEAR(rms(s, 2000, phaseOne - 1000), 0.354, 0.04);
    // Starting 3000 samples on leaves room for the 2000 that may remain and the 800 of the short
    // burst. The right channel is silent again but still averaged in, so amplitude 0.5 becomes
    // 0.25 and the level 0.177, half of the first phase.
    EXPECT_NEAR(rms(s, phaseOne + 3000, phaseOne + 13000), 0.177, 0.03);
}

TEST(InputDevicesOnPulseAudio, ListeningWithoutAServerIsRefused) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tarvello-test/pulse");
    AppSide app;
    channels::PluginRegistry registry{app.pair.host()};
    QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
    std::optional<channels::ChannelError> refused;
    channels::EventCallbacks callbacks;
    callbacks.onError = [&](const channels::ChannelError& e) { refused = e; };
    // The callback writes to a local by reference, so that local is declared before the
    // subscription and outlives it.
    channels::EventSubscription sub =
        channels::EventChannel(app.pair.app(), "com.orvandel.quindle.input_devices/events").listen(callbacks);
    EXPECT_TRUE(spinUntil([&] { return refused.has_value(); }));
    // Restored before the ASSERT, which returns from the test on failure and would otherwise leave
    // the bad address to later tests.
    qputenv("PULSE_SERVER", saved);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, "INPUT_DEVICE_LISTENER_FAILED");
    // Only the start of the message is compared, because an error number follows it.
    EXPECT_TRUE(refused->message.startsWith("Could not observe audio device changes (OSStatus "))
        << refused->message.toStdString();
}

TEST(InputDevicesOnPulseAudio, AServerThatNeverAnswersRunsOutTheWatchersDeadline) {
    // Takes connections into its backlog and never says a word.
    QTemporaryDir dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath("native")));
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + silent.fullServerName()).toUtf8());
    PulseDeviceWatcher watcher;
    // The 200 ms limit has to end the start by itself: the socket accepts the connection, so there
    // is no connect error to cut the wait short.
    const std::optional<int> failed = watcher.start([] {}, 200);
    qputenv("PULSE_SERVER", saved);
    EXPECT_EQ(failed, std::optional<int>(PA_ERR_TIMEOUT));
}
