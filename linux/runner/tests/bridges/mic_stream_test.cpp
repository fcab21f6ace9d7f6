// The App's microphone services over the real host plug-ins and channel layer, against
// a private PulseAudio whose default source is a 440 Hz sine.
#include "../channel_fixture.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "services/audio/audio_input_devices.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_input_status.hpp"
#include "services/audio/mic_meter_controller.hpp"
#include "services/audio/mic_selection.hpp"
#include "services/audio/native_audio_stream.hpp"
#include "services/audio/stage_player.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "util/wav/wav_utils.hpp"

#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

constexpr const char* kSineLabel = "Sine source at 440 Hz";

struct AppOverHost : AppSide {
    channels::PluginRegistry registry{pair.host()};
    std::unique_ptr<app::AudioRecorder> recorder = app::AudioRecorder::create();
    explicit AppOverHost(bool withEnginePlugin = true) {
        if (withEnginePlugin)
            QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
    }
};

// Takes chunks until `bytes` have arrived, through the quality estimator as the live
// take feeds it.
struct Taken {
    QByteArray pcm;
    int chunks = 0;
    int chunksAtEnd = -1;  // how many had come when the stream ended
    app::LiveMicQualityEstimator estimator;
    app::Subscription subscription;
    void listen(const app::ChunkStream& stream) {
        subscription = stream.listen({[this](const QByteArray& b) {
                                          pcm += b;
                                          ++chunks;
                                          estimator.addFrame(b);
                                      },
                                      {},
                                      [this] { chunksAtEnd = chunks; }});
    }
};

}  // namespace

TEST(AppMicrophone, NativeStreamCarriesTheSineAt16kAndTheEstimatorHearsItsLevel) {
    TV_REQUIRE_PULSE();
    AppOverHost side;
    app::setMicInputSystemDefault();
    const app::AudioStreamHandle handle =
        awaitFuture(app::AudioStreamSource::start(&side.pair.app(), std::nullopt, *side.recorder));
    EXPECT_EQ(app::micInputStatus().value().openedDeviceLabel, QString(kSineLabel));

    Taken taken;
    taken.listen(handle.stream);
    ASSERT_TRUE(spinUntil([&] { return taken.pcm.size() >= 2 * 16000 * 2; }, 10000)) << taken.pcm.size();
    // The stop drains the device and ends the stream before it answers.
    QFuture<void> stopping = handle.stop();
    bool endedFirst = false;
    const app::Subscription watch = handle.stream.listen(
        {{}, {}, [&] { endedFirst = taken.chunksAtEnd >= 0 && !stopping.isFinished(); }});
    awaitFuture(stopping);
    EXPECT_GT(taken.chunksAtEnd, 0) << "the stream never ended";
    EXPECT_EQ(taken.chunksAtEnd, taken.chunks);

    // 16 kHz: 440 Hz gives 880 sign changes a second.
    int crossings = 0;
    const qsizetype samples = taken.pcm.size() / 2;
    auto at = [&](qsizetype i) { return qFromLittleEndian<qint16>(taken.pcm.constData() + i * 2); };
    for (qsizetype i = 1601; i < samples; ++i) crossings += (at(i - 1) < 0) != (at(i) < 0);
    EXPECT_NEAR(crossings / (double(samples - 1600) / 16000.0), 880, 30);

    // The source's level is 0.5 at its peak: an RMS of 0.354, about −9 dBFS, steady, so
    // no noise floor can be told.
    const app::LiveMicQualitySnapshot q = taken.estimator.snapshot();
    EXPECT_NEAR(q.level, 0.354, 0.03);
    EXPECT_NEAR(q.levelDbfs(), -9.0, 0.8);
    EXPECT_NEAR(q.peak, 0.5, 0.05);
    EXPECT_EQ(q.quality, app::LiveMicQuality::fair);
    EXPECT_EQ(q.reason, QString("snr_unavailable"));
    EXPECT_EQ(q.snrDb, std::nullopt);

    // Stopped: nothing more arrives.
    spinFor(300);
    const int after = taken.chunks;
    spinFor(300);
    EXPECT_EQ(taken.chunks, after);
    EXPECT_TRUE(endedFirst);
}

TEST(AppMicrophone, HostDeviceListAndTheStoredChoiceFollowTheServer) {
    TV_REQUIRE_PULSE();
    AppOverHost side;
    const QList<app::AudioInputDevice> devices =
        awaitFuture(app::AudioInputDevices::listForPicker(&side.pair.app(), *side.recorder, true));
    QStringList ids;
    for (const auto& d : devices) ids << d.id;
    EXPECT_TRUE(ids.contains(PrivatePulse::kSine)) << ids.join(",").toStdString();

    // A stored choice whose identifier changed is found again by its label.
    const auto chosen = [&](const QString& id, const std::optional<QString>& label) {
        const app::MicSelectionStore store{[id] { return std::optional(id); }, [label] { return label; }, {}};
        return awaitFuture(app::micForTake(store, [&] {
            return app::AudioInputDevices::listForPicker(&side.pair.app(), *side.recorder, true);
        }));
    };
    const auto migrated = chosen("old-sine-id", QString(kSineLabel));
    ASSERT_TRUE(migrated);
    EXPECT_EQ(migrated->id, PrivatePulse::kSine);

    // A source that comes and goes: listed while loaded, gone (not kept) once unloaded.
    bool ok = false;
    const QString module = privatePulse()
                               ->pactl({"load-module", "module-null-source", "source_name=tv_app_extra"}, &ok)
                               .trimmed();
    ASSERT_TRUE(ok);
    auto resolveExtra = [&] { return chosen("tv_app_extra", std::nullopt); };
    EXPECT_TRUE(spinUntil([&] { return resolveExtra().has_value(); }, 5000));
    privatePulse()->pactl({"unload-module", module}, &ok);
    EXPECT_TRUE(spinUntil([&] { return !resolveExtra().has_value(); }, 5000));
}

TEST(AppMicrophone, WithoutTheHostChannelQtMultimediaRecords) {
    TV_REQUIRE_PULSE();
    AppOverHost side(false);  // no engine plug-in: no native audio channel
    const app::AudioStreamHandle handle =
        awaitFuture(app::AudioStreamSource::start(&side.pair.app(), std::nullopt, *side.recorder));
    Taken taken;
    taken.listen(handle.stream);
    ASSERT_TRUE(spinUntil([&] { return taken.pcm.size() >= 16000 * 2; }, 10000)) << taken.pcm.size();
    awaitFuture(handle.stop());
    EXPECT_NEAR(taken.estimator.snapshot().level, 0.354, 0.03);

    // The recorder's own listing names the sine source too.
    const QList<app::AudioInputDevice> listed = awaitFuture(side.recorder->listInputDevices());
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const app::AudioInputDevice& d) { return d.id == PrivatePulse::kSine; }));
}

TEST(AppMicrophone, MeterRestartsOnTheRealStream) {
    TV_REQUIRE_PULSE();
    AppOverHost side;
    app::MicMeterController meter(
        [&] { return std::make_unique<app::RecordPackageMeterRecorder>(&side.pair.app()); });
    int chunks = 0;
    double lastRms = 0;
    QList<std::optional<tarvello::app::MeterFault>> errors;
    app::MicMeterController::Callbacks callbacks{
        [&](const QByteArray& b) {
            ++chunks;
            lastRms = app::computePcm16Rms(b).value_or(0);
        },
        [&](const std::optional<tarvello::app::MeterFault>& e) { errors << e; }};
    const app::AudioInputDevice sine{PrivatePulse::kSine, kSineLabel, app::AudioInputDeviceKind::unknown, {}};
    awaitFuture(meter.start(std::nullopt, callbacks));
    ASSERT_TRUE(spinUntil([&] { return chunks >= 2; }, 10000)) << chunks << " " << errors.size();
    awaitFuture(meter.restart(sine, callbacks));
    chunks = 0;
    ASSERT_TRUE(spinUntil([&] { return chunks >= 2; }, 10000));
    EXPECT_NEAR(lastRms, 0.354, 0.05);
    awaitFuture(meter.dispose());
    spinFor(300);
    const int after = chunks;
    spinFor(300);
    EXPECT_EQ(chunks, after);
    EXPECT_EQ(errors, (QList<std::optional<tarvello::app::MeterFault>>{std::nullopt, std::nullopt}));
}

TEST(AppPlayback, OnePlayerAtATimeOnTheNullSinkAndNoneWhileRecording) {
    TV_REQUIRE_PULSE();
    auto tone = [](double seconds) {
        QByteArray pcm(qsizetype(seconds * 16000) * 2, '\0');
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            qToLittleEndian<qint16>(qint16(8000 * std::sin(double(i) * 0.17)), pcm.data() + i * 2);
        return app::wrapPcmAsWav(pcm);
    };
    auto playingOnTheServer = [] {
        return !privatePulse()->pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty();
    };
    app::AudioStage stage;
    app::StagePlayer a(stage), b(stage);
    ASSERT_TRUE(awaitFuture(a.play(tone(5))));
    EXPECT_TRUE(a.playing().value());
    EXPECT_EQ(stage.owner(), &a);
    EXPECT_TRUE(spinUntil(playingOnTheServer, 5000)) << "nothing reached the sink";

    // A second player stops the first; a short take plays out and gives the stage back.
    ASSERT_TRUE(awaitFuture(b.play(tone(0.3))));
    EXPECT_FALSE(a.playing().value());
    EXPECT_EQ(stage.owner(), &b);
    EXPECT_TRUE(spinUntil([&] { return !b.playing().value(); }, 5000));
    EXPECT_EQ(stage.owner(), nullptr);

    // A recording stops what plays and refuses new players until it ends.
    ASSERT_TRUE(awaitFuture(a.play(tone(5))));
    awaitFuture(stage.beginRecording());
    EXPECT_FALSE(a.playing().value());
    EXPECT_FALSE(awaitFuture(b.play(tone(0.3))));
    EXPECT_FALSE(b.playing().value());
    stage.endRecording();
    EXPECT_TRUE(spinUntil([&] { return !playingOnTheServer(); }, 5000)) << "the stopped output lingers";

    EXPECT_FALSE(awaitFuture(a.play(QByteArray("RIFF not a wave at all, just text........."))));
    EXPECT_EQ(stage.owner(), nullptr);
}

TEST(AppMicrophone, DeviceChangesRevalidateTheStoredChoice) {
    TV_REQUIRE_PULSE();
    AppOverHost side;
    app::CaptureLog log{[] { return std::int64_t{0}; }};
    int validations = 0;
    std::optional<QString> id = QString(PrivatePulse::kSine), label = QString(kSineLabel);
    const app::MicSelectionStore store{[&] {
                                           ++validations;
                                           return id;
                                       },
                                       [&] { return label; },
                                       [&](const std::optional<QString>& i, const std::optional<QString>& l) {
                                           id = i;
                                           label = l;
                                           return QtFuture::makeReadyFuture();
                                       }};
    app::PersistedMicSelection selection(
        &side.pair.app(), [] { return app::AudioRecorder::create(); }, log);
    awaitFuture(selection.schedule(store));
    EXPECT_EQ(app::micInputStatus().value().status, app::MicInputStatus::ok);
    app::Subscription watching = selection.watchDeviceChanges(store);
    spinFor(300);
    const int before = validations;
    bool ok = false;
    const QString module = privatePulse()
                               ->pactl({"load-module", "module-null-source", "source_name=tv_app_watch"}, &ok)
                               .trimmed();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(spinUntil([&] { return validations > before; }, 5000)) << "no validation for a new source";
    spinFor(300);
    const int loaded = validations;
    privatePulse()->pactl({"unload-module", module}, &ok);
    EXPECT_TRUE(spinUntil([&] { return validations > loaded; }, 5000))
        << "no validation for a removed source";
    EXPECT_EQ(id, QString(PrivatePulse::kSine)) << "the present choice was touched";
    watching.reset();
}
