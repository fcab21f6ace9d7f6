#include "widgets/take_review/clip_reader.hpp"

#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tarvello::app {
namespace {

// A mono clip whose frame n holds the value n, so every sample read tells which frame it came from.
std::shared_ptr<const PlayableClip> rampClip(int frames, int rate = 1000, int channels = 1) {
    auto clip = std::make_shared<PlayableClip>();
    clip->format.setSampleRate(rate);
    clip->format.setChannelCount(channels);
    clip->format.setSampleFormat(QAudioFormat::Float);
    clip->channels = channels;
    clip->frames = frames;
    std::vector<float> samples;
    for (int f = 0; f < frames; ++f)
        for (int ch = 0; ch < channels; ++ch) samples.push_back(float(f) + 0.5F * float(ch));
    clip->samples =
        QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    return clip;
}

std::vector<float> readFrames(ClipReader& reader, int frames, int channels = 1) {
    std::vector<float> out(std::size_t(frames * channels));
    const qint64 got = reader.read(reinterpret_cast<char*>(out.data()), qint64(out.size() * sizeof(float)));
    out.resize(std::size_t(std::max<qint64>(got, 0)) / sizeof(float));
    return out;
}

// What the output hears: the clip's frames at the asked speed and rate, the line between two
// frames where it falls between them, then silence for as long as it reads.
TEST(ClipReader, FeedsTheClipFromItsFrameAtItsSpeedThenSilence) {
    struct Stretch {
        double speed;
        int frames;
        std::vector<float> heard;
    };
    struct Case {
        const char* name;
        int outputRate;
        double start;
        std::vector<Stretch> stretches;
    };
    const Case cases[] = {
        {"as recorded", 1000, 0, {{1, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}}}},
        {"from a frame", 1000, 7, {{1, 4, {7, 8, 9, 0}}}},
        {"twice as fast", 1000, 0, {{2, 6, {0, 2, 4, 6, 8, 0}}}},
        {"half as fast", 1000, 8, {{0.5, 4, {8, 8.5F, 9, 0}}}},
        {"an output of twice the rate", 2000, 0, {{1, 4, {0, 0.5F, 1, 1.5F}}}},
        {"a speed changed between reads", 1000, 0, {{1, 3, {0, 1, 2}}, {2, 3, {3, 5, 7}}, {1, 3, {9, 0, 0}}}},
    };
    for (const Case& c : cases) {
        ClipReader reader(rampClip(10), c.start, c.stretches.front().speed, c.outputRate);
        for (const Stretch& s : c.stretches) {
            reader.setSpeed(s.speed);
            EXPECT_EQ(readFrames(reader, s.frames), s.heard) << c.name;
        }
    }
}

TEST(ClipReader, KeepsTheChannelsOfAFrameTogether) {
    ClipReader reader(rampClip(3, 1000, 2), 1, 1, 1000);
    EXPECT_EQ(readFrames(reader, 3, 2), (std::vector<float>{1, 1.5F, 2, 2.5F, 0, 0}));
}

TEST(ClipReader, ScalesWhatItReadsByTheVolumeOfTheMoment) {
    ClipReader reader(rampClip(10), 2, 1, 1000);
    reader.setVolume(0.5F);
    EXPECT_EQ(readFrames(reader, 2), (std::vector<float>{1, 1.5F}));
    reader.setVolume(0);
    EXPECT_EQ(readFrames(reader, 2), (std::vector<float>{0, 0}));
    reader.setVolume(1);
    EXPECT_EQ(readFrames(reader, 2), (std::vector<float>{6, 7}));
}

// Where in the clip the output has got to, from how much of its own it has played: the output
// plays what was read a while before, at the speed it was read at.
TEST(ClipReader, TellsTheClipsFrameTheOutputHasPlayedTo) {
    ClipReader reader(rampClip(100), 10, 1, 1000);
    EXPECT_DOUBLE_EQ(reader.playedFrame(0), 10) << "nothing read yet";
    readFrames(reader, 20);  // frames 10 to 29
    reader.setSpeed(2);
    readFrames(reader, 10);  // frames 30 to 48, every other one
    reader.setSpeed(1);
    readFrames(reader, 60);  // frames 50 to 99, then silence

    EXPECT_DOUBLE_EQ(reader.playedFrame(5), 15);
    EXPECT_DOUBLE_EQ(reader.playedFrame(20), 30);
    EXPECT_DOUBLE_EQ(reader.playedFrame(25), 40);
    EXPECT_DOUBLE_EQ(reader.playedFrame(40), 60);
    EXPECT_DOUBLE_EQ(reader.playedFrame(80), 100) << "the silence after the clip is its end";
    EXPECT_DOUBLE_EQ(reader.playedFrame(90), 100);
}

TEST(ClipReader, ReadsAWavFileWholeAndSaysWhyItCannot) {
    QTemporaryDir dir;
    const QString tone = testing::writeFile(dir.filePath("tone.wav"), testing::toneWav(0, 250));
    auto read = readPlayableClip(tone);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PlayableClip>>(read));
    const auto& clip = *std::get<std::shared_ptr<const PlayableClip>>(read);
    EXPECT_EQ(clip.frames, 4000);
    EXPECT_EQ(clip.format.sampleRate(), 16000);
    EXPECT_EQ(clip.channels, 1);

    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no such file
        QString why;
    };
    const Case cases[] = {
        {"missing.wav", {}, QStringLiteral("The audio could not be opened")},
        {"words.wav", QByteArray("no wave at all"), QStringLiteral("The audio could not be read")},
        {"silent.wav", testing::toneWav(0, 0), QStringLiteral("The audio could not be read")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) testing::writeFile(path, c.bytes);
        auto failed = readPlayableClip(path);
        ASSERT_TRUE(std::holds_alternative<QString>(failed)) << c.name;
        EXPECT_EQ(std::get<QString>(failed), c.why) << c.name;
    }
}

}  // namespace
}  // namespace tarvello::app
