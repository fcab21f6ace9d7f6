// One synthesis with the eSpeak NG system voice and one stretch of its audio, by the real
// engined that the host's engine plug-in runs, over the real channel layer.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include "reference_fakes.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;

namespace {

struct WavFacts {
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0, dataBytes = 0;
};

// The fmt and data chunks of a RIFF WAVE file.
std::optional<WavFacts> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    char tag[4];
    quint32 size = 0;
    if (in.readRawData(tag, 4) != 4 || QByteArray(tag, 4) != "RIFF") return std::nullopt;
    in >> size;
    if (in.readRawData(tag, 4) != 4 || QByteArray(tag, 4) != "WAVE") return std::nullopt;
    WavFacts facts;
    while (!in.atEnd()) {
        if (in.readRawData(tag, 4) != 4) break;
        in >> size;
        const QByteArray id(tag, 4);
        if (id == "fmt ") {
            quint32 byteRate = 0;
            quint16 align = 0;
            in >> facts.format >> facts.channels >> facts.rate >> byteRate >> align >> facts.bits;
            in.skipRawData(static_cast<int>(size) - 16);
        } else if (id == "data") {
            facts.dataBytes = size;
            return facts;
        } else {
            in.skipRawData(static_cast<int>(size + (size & 1)));
        }
    }
    return std::nullopt;
}

TEST(ReferenceAudioEndToEnd, SynthesisesAndStretchesThroughTheHost) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());

    e2e::EnginedProcess engine;
    CaptureLog log([] { return std::int64_t{0}; });

    const auto synthesizer = NativeSynthesizer::native(engine.app(), log);
    RenderArgs args;
    args.text = "hello world, this is a reference sentence";
    args.locale = "en-US";
    args.ttsModelId = "automatic";
    QFuture<SynthesizeResponse> rendered = synthesizer->render(args);
    ASSERT_TRUE(settle(rendered, 60'000));
    ASSERT_FALSE(failureOf(rendered)) << failureText(failureOf(rendered));
    const SynthesizeResponse response = rendered.result();
    // The platform voice here is eSpeak NG, named by its voice file ("gmw/en-US").
    EXPECT_EQ(response.nativeBackend, "system");
    EXPECT_TRUE(response.voiceId && response.voiceId->endsWith("en-US"))
        << response.voiceId.value_or("-").toStdString();
    const auto wav = readWav(response.wavPath);
    ASSERT_TRUE(wav) << response.wavPath.toStdString();
    EXPECT_EQ(wav->format, 1);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->bits, 16);
    EXPECT_EQ(wav->rate, 16000u);
    const int dataMs = static_cast<int>(wav->dataBytes / 32);
    EXPECT_GT(dataMs, 800);
    EXPECT_NEAR(response.durationMs, dataMs, 30);

    const auto stretcher = AudioStretcher::native(engine.app());
    QFuture<std::optional<StretchedClip>> stretched = stretcher->stretch(response.wavPath, 2.0);
    ASSERT_TRUE(settle(stretched, 60'000));
    const std::optional<StretchedClip> clip = stretched.result();
    ASSERT_TRUE(clip);
    const auto slow = readWav(clip->wavPath);
    ASSERT_TRUE(slow) << clip->wavPath.toStdString();
    EXPECT_EQ(slow->rate, 16000u);
    EXPECT_EQ(slow->channels, 1);
    const int slowMs = static_cast<int>(slow->dataBytes / 32);
    EXPECT_NEAR(slowMs, 2 * dataMs, dataMs / 10);
    EXPECT_NEAR(clip->durationMs, slowMs, 30);
}

}  // namespace
