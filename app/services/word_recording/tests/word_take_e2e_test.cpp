// One word end to end: a private PulseAudio whose default source hears a null sink that
// paplay feeds with espeak-ng saying one word (then nothing: silence), the host's real
// audio-stream plug-in, the one-word auto-stop on the recorder's levels, and
// `engined` with the engine's scripted recogniser stand-ins analysing the take.
#include "services/word_recording/tests/pulse_word_take.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(WordTakeEndToEnd, OneWordEndsByItselfAndComesBackAnalysedByTheEngine) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    QTemporaryDir dir;
    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log;
    e2e::PulseWordTake take;
    e2e::recordWordFromPulse(take, engine, bridge, log, QStringLiteral("hello"), dir.filePath("word.wav"),
                             "tv_word");
    ASSERT_TRUE(take.failure.isEmpty()) << take.failure.toStdString();
    ASSERT_TRUE(take.reason && take.analysis);
    EXPECT_EQ(take.reason, AutoStopReason::silenceAfterSpeech) << autoStopReasonName(*take.reason);
    EXPECT_LT(take.endedAfterMs, 4000) << "a one-word take ends within a second of the word";
    const WordAttemptAnalysis& analysis = *take.analysis;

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

    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
