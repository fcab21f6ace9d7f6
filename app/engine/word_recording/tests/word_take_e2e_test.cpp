// One word end to end: a private PulseAudio whose default source hears a null sink that
// paplay feeds with espeak-ng saying one word (then nothing: silence), the host's real
// audio-stream plug-in, the one-word auto-stop on the recorder's levels, and
// `engined` with the engine's scripted recogniser stand-ins analysing the take.
#include "engine/word_recording/silence_auto_stop.hpp"
#include "engine/word_recording/word_repair_recorder.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using e2e::spinUntil;

TEST(WordTakeEndToEnd, OneWordEndsByItselfAndComesBackAnalysedByTheEngine) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();

    QTemporaryDir dir;
    const QString speech = dir.filePath("word.wav");
    ASSERT_EQ(e2e::writeSpeechWav(speech, QStringLiteral("hello"), 150), 0);
    ASSERT_TRUE(pulse.addSinkMicrophone("tv_word"));

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log;
    WordRepairRecorderEnvironment env;
    env.host = &engine.app();
    env.analyze = wordRepairAnalyzeWith([&bridge] { return bridge.client; });
    env.log = &log;
    EngineWordRepairRecorder recorder(QStringLiteral("en-US"), std::nullopt, std::nullopt, env);

    const QFuture<void> start = recorder.start({WordRepairPromptKind::isolated, "hello"});
    ASSERT_TRUE(e2e::settle(start, 20'000));
    ASSERT_NO_THROW(QFuture<void>(start).waitForFinished());

    // Armed once the microphone is open; the word starts after that, silence follows.
    std::optional<AutoStopReason> reason;
    SilenceAutoStopController controller(kOneWordAutoStop, [&](AutoStopReason r) { reason = r; });
    QElapsedTimer armed;
    armed.start();
    Subscription levels = recorder.amplitude().listen(
        {[&](double level) { controller.add(std::chrono::milliseconds(armed.elapsed()), level); }, {}});
    QProcess player;
    ASSERT_TRUE(pulse.playWav(player, speech));

    ASSERT_TRUE(spinUntil([&] { return reason.has_value(); }, 10'000)) << "the auto-stop never fired";
    EXPECT_EQ(reason, AutoStopReason::silenceAfterSpeech) << autoStopReasonName(*reason);
    EXPECT_LT(armed.elapsed(), 4000) << "a one-word take ends within a second of the word";
    levels.reset();

    const QFuture<WordAttemptAnalysis> stopped = recorder.stop();
    ASSERT_TRUE(e2e::settle(stopped, 120'000)) << "no analysis";
    WordAttemptAnalysis analysis;
    try {
        analysis = QFuture<WordAttemptAnalysis>(stopped).result();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }

    // The take: "repair-<16 digits>.wav" in the word-repair folder, 16 kHz mono 16-bit.
    const QFileInfo file(QString::fromStdString(analysis.audioPath));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^repair-\\d{16}\\.wav$")).match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    EXPECT_EQ(file.dir().dirName(), "word-repair");
    QFile wav(file.filePath());
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 34), 16u);
    EXPECT_GT(bytes.size() - 44, 16000 * 2 / 2) << "at least half a second of audio";

    // The engine's analysis of the word.
    EXPECT_EQ(analysis.quality, RecordingQuality::ok);
    ASSERT_TRUE(analysis.expectedIpa) << "the target word was not found in the engine's answer";
    EXPECT_FALSE(analysis.expectedIpa->empty());
    EXPECT_FALSE(analysis.phonemes.isEmpty());
    EXPECT_TRUE(analysis.score.has_value());
    for (const auto& [symbol, score] : analysis.phonemeScores)
        EXPECT_TRUE(score >= 0 && score <= 100) << symbol;

    const QList<CaptureLogEntry> entries = log.snapshot();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const CaptureLogEntry& e) { return e.event == "word-repair.mic.ready"; }));

    player.kill();
    player.waitForFinished(3000);
    QFuture<void> disposed = recorder.dispose();
    e2e::settle(disposed, 5000);
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
