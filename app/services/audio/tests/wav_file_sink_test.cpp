// The recorder's file mode: the stream written as a valid 16 kHz mono WAV with the level of each
// 80 ms of audio, and nothing left behind when the stream cannot start.
#include "services/audio/tests/audio_fixture.hpp"
#include "util/wav/wav_utils.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace tarvello::app {
namespace {

using testing::FakeRecorder;

QByteArray tone(int samples, double amplitude) {
    QByteArray out(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(amplitude * 32767 * (i % 2 ? 1 : -1)), out.data() + 2 * i);
    return out;
}

TEST(RecorderFileMode, WritesTheStreamAsAWavAndReportsTheLevelEvery80ms) {
    QTemporaryDir dir;
    auto shared = std::make_shared<FakeRecorder::Shared>();
    FakeRecorder recorder(shared);
    QList<double> levels;
    const QString path = dir.filePath("drill-1.wav");
    QFuture<void> started = recorder.startFile(path, RecordConfig{}, [&](double db) { levels << db; });
    ASSERT_TRUE(testing::spinUntil([&] { return started.isFinished(); }));
    ASSERT_TRUE(recorder.isRecordingFile());
    ASSERT_EQ(shared->emitters.size(), 1u);
    // 200 ms of audio in odd-sized chunks: two full windows of 1280 samples.
    const QByteArray pcm = tone(3200, 0.5) + tone(0, 0);
    shared->emitters[0].chunk(pcm.left(1001));
    shared->emitters[0].chunk(pcm.mid(1001));
    ASSERT_EQ(levels.size(), 2);
    EXPECT_NEAR(levels[0], 20 * std::log10(0.5), 0.1);
    // The end of the take comes out of the source while it stops: it belongs in the file.
    const QByteArray tail = tone(1600, 0.25);
    shared->tailAtStop = tail;
    std::optional<QString> done = recorder.stopFile().result();
    ASSERT_EQ(done, path);
    EXPECT_FALSE(recorder.isRecordingFile());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const WavPcm16 wav = decodeWav(bytes);
    EXPECT_EQ(wav.pcm.size(), pcm.size() + tail.size());
    EXPECT_EQ(wavDurationMs(bytes), 300);
    // A second stop has nothing to finish.
    EXPECT_EQ(recorder.stopFile().result(), std::nullopt);
}

TEST(RecorderFileMode, AStreamThatCannotStartLeavesNoFile) {
    QTemporaryDir dir;
    auto shared = std::make_shared<FakeRecorder::Shared>();
    shared->failStream = true;
    FakeRecorder recorder(shared);
    const QString path = dir.filePath("drill-2.wav");
    QFuture<void> started = recorder.startFile(path, RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return started.isFinished(); }));
    EXPECT_THROW(started.waitForFinished(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(recorder.isRecordingFile());
    // A folder that does not exist fails at once.
    QFuture<void> nowhere = recorder.startFile(dir.filePath("missing/drill-3.wav"), RecordConfig{}, {});
    EXPECT_THROW(nowhere.waitForFinished(), std::runtime_error);
}

}  // namespace
}  // namespace tarvello::app
