// The recorder's file mode: the stream written as a valid 16 kHz mono WAV with the level of each
// 80 ms of audio, and nothing left behind when the stream cannot start.
#include "services/audio/tests/audio_fixture.hpp"
#include "testsupport/volume/small_volume.hpp"
#include "util/core/disk_full.hpp"
#include "util/wav/wav_utils.hpp"

#include <QDir>
#include <QElapsedTimer>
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
    std::optional<QString> done = testing::await(recorder.stopFile());
    ASSERT_EQ(done, path);
    EXPECT_FALSE(recorder.isRecordingFile());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const WavPcm16 wav = decodeWav(bytes);
    EXPECT_EQ(wav.pcm.size(), pcm.size() + tail.size());
    EXPECT_EQ(wavDurationMs(bytes), 300);
    // A second stop has nothing to finish.
    EXPECT_EQ(testing::await(recorder.stopFile()), std::nullopt);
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
    EXPECT_FALSE(QFile::exists(WavFileSink::partialPath(path)));
    EXPECT_FALSE(recorder.isRecordingFile());
    // A folder that does not exist fails at once.
    QFuture<void> nowhere = recorder.startFile(dir.filePath("missing/drill-3.wav"), RecordConfig{}, {});
    EXPECT_THROW(nowhere.waitForFinished(), std::runtime_error);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a process killed between two chunks leaves: the file as it is on disk then.
TEST(RecorderFileMode, AKilledTakeIsAValidWavOfWhatWasHeardUnderThePartialName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("drill-4.wav");
    const QString partial = WavFileSink::partialPath(path);
    WavFileSink sink(path, 16000, 1, std::chrono::milliseconds(80), {});
    ASSERT_TRUE(sink.isOpen());
    EXPECT_FALSE(QFile::exists(path));              // no row can name a take that is still recording
    EXPECT_EQ(wavDurationMs(readAll(partial)), 0);  // before any audio: a header of no data
    const QByteArray pcm = tone(16000, 0.3);
    qint64 written = 0;
    // Chunks of the sizes a device read gives, an odd one among them.
    for (int size : {640, 3200, 1281, 8000, 6399, 3200, 640}) {
        sink.write(pcm.left(size));
        written += size;
        const QByteArray copy = readAll(partial);
        SCOPED_TRACE(written);
        ASSERT_NO_THROW((void)decodeWav(copy));
        EXPECT_EQ(decodeWav(copy).pcm.size(), written / 2 * 2);  // all of it but an odd byte
        EXPECT_EQ(qFromLittleEndian<quint32>(copy.constData() + 4), quint32(copy.size() - 8));
    }
    ASSERT_EQ(sink.finish(), path);
    EXPECT_FALSE(QFile::exists(partial));
    const QByteArray done = readAll(path);
    EXPECT_EQ(decodeWav(done).pcm.size(), written / 2 * 2);
}

TEST(RecorderFileMode, TheFileClosesOnlyAfterTheSourceHandedOverTheEndOfTheTake) {
    QTemporaryDir dir;
    auto shared = std::make_shared<FakeRecorder::Shared>();
    shared->holdStop = true;
    FakeRecorder recorder(shared);
    const QString path = dir.filePath("drill-5.wav");
    QFuture<void> started = recorder.startFile(path, RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return started.isFinished(); }));
    const QByteArray head = tone(8000, 0.5), late = tone(4000, 0.4), after = tone(800, 0.1);
    shared->emitters[0].chunk(head);
    QFuture<std::optional<QString>> stopped = recorder.stopFile();
    EXPECT_FALSE(recorder.isRecordingFile());
    // The source is still handing over what it held: the file stays open for it.
    testing::spin();
    EXPECT_FALSE(stopped.isFinished());
    shared->emitters[0].chunk(late);
    shared->emitters[0].done();
    ASSERT_TRUE(testing::spinUntil([&] { return stopped.isFinished(); }));
    EXPECT_EQ(stopped.result(), path);
    shared->emitters[0].chunk(after);  // after its end: not this take's
    for (auto& held : shared->heldStops) held->finish();
    testing::spin();
    EXPECT_EQ(decodeWav(readAll(path)).pcm.size(), head.size() + late.size());

    // A source that never marks its end: the completed stop closes the file.
    FakeRecorder plain(std::make_shared<FakeRecorder::Shared>());
    plain.s->holdStop = true;
    const QString other = dir.filePath("drill-6.wav");
    QFuture<void> again = plain.startFile(other, RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return again.isFinished(); }));
    plain.s->emitters[0].chunk(head);
    QFuture<std::optional<QString>> closing = plain.stopFile();
    plain.s->emitters[0].chunk(late);
    testing::spin();
    EXPECT_FALSE(closing.isFinished());
    plain.s->heldStops[0]->finish();
    ASSERT_TRUE(testing::spinUntil([&] { return closing.isFinished(); }));
    EXPECT_EQ(closing.result(), other);
    EXPECT_EQ(decodeWav(readAll(other)).pcm.size(), head.size() + late.size());
}

// A device takes a moment to open and a sound server hands audio over some time after it was
// heard: the take runs from the source's first audio, and its source stops only once the file
// holds what it heard until the stop.
TEST(RecorderFileMode, TheTakeRunsFromTheFirstAudioAndKeepsWhatWasHeardBeforeTheStop) {
    QTemporaryDir dir;
    auto shared = std::make_shared<FakeRecorder::Shared>();
    FakeRecorder recorder(shared);
    const QString path = dir.filePath("drill-7.wav");
    QFuture<void> started = recorder.startFile(path, RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return !shared->emitters.empty(); }));
    testing::spin();
    EXPECT_FALSE(started.isFinished()) << "recording before the device delivers";
    shared->emitters[0].chunk(tone(1600, 0.5));
    ASSERT_TRUE(testing::spinUntil([&] { return started.isFinished(); }));

    // 300 ms on, the server has handed over 100 ms: the rest is still on its way.
    QElapsedTimer ran;
    ran.start();
    ASSERT_TRUE(testing::spinUntil([&] { return ran.elapsed() >= 300; }));
    QFuture<std::optional<QString>> stopped = recorder.stopFile();
    EXPECT_GE(recorder.lastFileSourceRan(), std::chrono::milliseconds(300));
    testing::spin();
    EXPECT_EQ(shared->stops, 0) << "stopped before the audio it heard came in";
    const qint64 heard = recorder.lastFileSourceRan().count();
    shared->emitters[0].chunk(tone(int(heard * 16) - 1600, 0.5));
    EXPECT_EQ(shared->stops, 1);
    ASSERT_TRUE(testing::spinUntil([&] { return stopped.isFinished(); }));
    EXPECT_EQ(stopped.result(), path);
    EXPECT_EQ(wavDurationMs(readAll(path)), heard);

    // A take thrown away stops its source at once.
    QFuture<void> again = recorder.startFile(dir.filePath("drill-8.wav"), RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return shared->emitters.size() == 2; }));
    shared->emitters[1].chunk(tone(160, 0.5));
    ASSERT_TRUE(testing::spinUntil([&] { return again.isFinished(); }));
    ran.restart();
    ASSERT_TRUE(testing::spinUntil([&] { return ran.elapsed() >= 200; }));
    (void)recorder.stopFile(false);
    EXPECT_EQ(shared->stops, 2);
}

// A full disk, made real (a 64 KiB tmpfs): a take the volume has no room for fails as a full
// disk and leaves no file, whether the volume filled during the take or was full before it.
TEST(RecorderFileMode, ATakeTheDiskHasNoRoomForFailsAsAFullDiskAndLeavesNoFile) {
    QTemporaryDir dir;
    const testsupport::SmallVolume volume(dir.filePath("small"), "64k");
    if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
    const QDir folder(volume.path());
    const auto filesOf = [&](const char* take) {
        return folder.entryList({QString::fromLatin1(take) + "*"}, QDir::Files);
    };
    auto shared = std::make_shared<FakeRecorder::Shared>();
    FakeRecorder recorder(shared);
    // Records `chunks` of 100 ms into `take`; whether its start went well.
    const auto record = [&](const char* take, int chunks) {
        const std::size_t opened = shared->emitters.size();
        QFuture<void> started = recorder.startFile(folder.filePath(take), RecordConfig{}, {});
        if (!testing::spinUntil([&] { return shared->emitters.size() > opened; })) return false;
        testing::spin();
        for (int i = 0; i < chunks; ++i) shared->emitters.back().chunk(tone(1600, 0.5));
        return testing::spinUntil([&] { return started.isFinished(); }) && !audio_detail::failureOf(started);
    };

    // 3 s of audio, 96 KB: the volume fills during the take.
    ASSERT_TRUE(record("drill-1.wav", 30));
    QFuture<std::optional<QString>> stopped = recorder.stopFile();
    ASSERT_TRUE(testing::spinUntil([&] { return stopped.isFinished(); }));
    EXPECT_THROW(stopped.waitForFinished(), DiskFullError);
    EXPECT_TRUE(filesOf("drill-1").isEmpty()) << "a torn take was left";

    // The failed take gave its room back: one that fits is written.
    ASSERT_TRUE(record("drill-2.wav", 10));
    stopped = recorder.stopFile();
    ASSERT_TRUE(testing::spinUntil([&] { return stopped.isFinished(); }));
    EXPECT_EQ(stopped.result(), folder.filePath("drill-2.wav"));

    // Full before the take: its file cannot even hold its header.
    volume.fill();
    QFuture<void> refused = recorder.startFile(folder.filePath("drill-3.wav"), RecordConfig{}, {});
    ASSERT_TRUE(testing::spinUntil([&] { return refused.isFinished(); }));
    EXPECT_THROW(refused.waitForFinished(), DiskFullError);
    EXPECT_TRUE(filesOf("drill-3").isEmpty());
    EXPECT_FALSE(recorder.isRecordingFile());
}

}  // namespace
}  // namespace tarvello::app
