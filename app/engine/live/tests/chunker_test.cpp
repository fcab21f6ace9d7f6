// The chunker's frame intake, closing rules, speech share, flush, overlap tail and WAV
// framing, the energy voice test and the take configuration.
#include <gtest/gtest.h>
#include <QtEndian>

#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/live/chunker.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

// A frame whose every sample is `value` (a recognisable fill for overlap checks).
QByteArray frameOf(qint16 value) {
    QByteArray frame(kLiveFrameBytes, '\0');
    // Samples are 16-bit, so sample i starts at byte 2 * i; writing them as little endian gives
    // the same bytes on any host.
    for (int i = 0; i < kLiveFrameSamples; ++i) qToLittleEndian<qint16>(value, frame.data() + 2 * i);
    return frame;
}

// Feeds frames by a pattern: 'S' speech, '.' silence; the result of each frame.
std::vector<ChunkerResult> feed(StreamingChunker& chunker, const std::string& pattern, qint16 fill = 1000) {
    // The speech verdict comes from the pattern and not from the samples, so a '.' frame counts as
    // silence even at fill 1000. Result i belongs to frame i + 1.
    std::vector<ChunkerResult> out;
    for (char c : pattern) out.push_back(chunker.feedClassifiedResult(frameOf(fill), c == 'S'));
    return out;
}

// A chunk thrown away for too little speech is also a closing: it carries no chunk, only a
// skippedMs above 0. The frame number returned is 1-based.
int firstClosing(const std::vector<ChunkerResult>& results) {
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].chunk || results[i].skippedMs > 0) return static_cast<int>(i) + 1;
    return -1;
}

std::string rep(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

TEST(StreamingChunker, ClosesByMinimumPauseHardCapAndMax) {
    struct Case {
        const char* name;
        int minMs, hardCapMs, maxMs;
        std::string pattern;
        int closesAt;  // frame number, -1 when still open
    };
    // A frame lasts 30 ms, so 1800 ms is 60 frames. In the third row frame 60 falls inside speech,
    // so the minimum alone does not close; speech ends at frame 71 and the 20th silent frame, a
    // pause of 600 ms, closes at 91. In the fourth row speech runs on until the cap of 3000 ms
    // closes at 100.
    const Case cases[] = {
        {"pause before the minimum keeps it open", 1800, 3600, 6000, rep('S', 20) + rep('.', 20), -1},
        {"silence going on closes at the minimum", 1800, 3600, 6000, rep('S', 20) + rep('.', 40), 60},
        {"speech resumes: closes at the next pause", 1800, 3600, 6000,
         rep('S', 20) + rep('.', 20) + "S" + rep('S', 30) + rep('.', 20), 91},
        {"speech resumes: closes at the hard cap", 1800, 3000, 6000,
         rep('S', 20) + rep('.', 20) + rep('S', 80), 100},
        {"max frames close below the minimum", 3000, 6000, 600, rep('S', 25), 20},
        {"hard cap waits for the minimum", 1800, 300, 6000, rep('S', 70), 60},
    };
    for (const Case& c : cases) {
        // The constructor takes hard cap, maximum, minimum, overlap, which is not the order of the
        // Case fields; swapped integers would still compile.
        StreamingChunker chunker(c.hardCapMs, c.maxMs, c.minMs, 0);
        EXPECT_EQ(firstClosing(feed(chunker, c.pattern)), c.closesAt) << c.name;
    }
}

TEST(StreamingChunker, SpeechShareDecidesSendOrSkip) {
    StreamingChunker chunker(3600, 6000, 1800, 0);
    // 8 of 60 speech frames (0.133): skipped, and the counters restart.
    auto results = feed(chunker, rep('S', 8) + rep('.', 52));
    ASSERT_FALSE(results.back().chunk);
    EXPECT_EQ(results.back().skippedMs, 1800);
    // 9 of 60 (0.15): sent, whole 1800 ms, not final, no tail before it.
    results = feed(chunker, rep('S', 9) + rep('.', 51));
    // The second batch counts from frame 1 again: frames left over from the skipped chunk would
    // move this closing away from 60.
    ASSERT_EQ(firstClosing(results), 60);
    ASSERT_TRUE(results.back().chunk);
    EXPECT_EQ(results.back().skippedMs, 0);
    EXPECT_EQ(results.back().chunk->audioMs, 1800);
    EXPECT_FALSE(results.back().chunk->isFinal);
    EXPECT_EQ(results.back().chunk->overlapMs, 0);
    EXPECT_EQ(results.back().chunk->wavBytes.size(), 44 + 60 * kLiveFrameBytes);
}

TEST(StreamingChunker, FlushSendsFinalChunkOnlyWithEnoughSpeech) {
    StreamingChunker chunker(3600, 6000, 1800, 0);
    EXPECT_EQ(chunker.flushResult(), ChunkerResult{});

    // 3 of 10 frames are a share of 0.3, well above the 0.15 that is enough for a chunk closed by
    // feeding, so a flush applies a stricter bar; here it lies between 3 and 4 speech frames.
    feed(chunker, rep('S', 3) + rep('.', 7));
    const ChunkerResult few = chunker.flushResult();
    EXPECT_FALSE(few.chunk);
    EXPECT_EQ(few.skippedMs, 300);

    feed(chunker, rep('S', 4) + rep('.', 6));
    const ChunkerResult enough = chunker.flushResult();
    ASSERT_TRUE(enough.chunk);
    EXPECT_TRUE(enough.chunk->isFinal);
    EXPECT_EQ(enough.chunk->audioMs, 300);
    EXPECT_EQ(chunker.flushResult(), ChunkerResult{});  // nothing left
}

TEST(StreamingChunker, OverlapTailPrependsLastAudioOfPreviousSentChunk) {
    // 500 ms overlap: 16 frames, 15360 bytes, reported as 480 ms.
    StreamingChunker chunker(1800, 6000, 1800, 500);
    // Each frame is filled with its own index, so a tail cut from the wrong place would differ:
    // the last 16 frames carry 44 to 59. Frame 60 closes in mid-speech because hard cap and
    // minimum are both 1800 ms.
    for (int i = 0; i < 59; ++i) chunker.feedClassifiedResult(frameOf(static_cast<qint16>(i)), true);
    const ChunkerResult first = chunker.feedClassifiedResult(frameOf(59), true);
    ASSERT_TRUE(first.chunk);
    EXPECT_EQ(first.chunk->overlapMs, 0);

    // A skipped chunk in between leaves the tail alone.
    EXPECT_EQ(feed(chunker, rep('.', 60)).back().skippedMs, 1800);

    const ChunkerResult second = feed(chunker, rep('S', 60), 7).back();
    ASSERT_TRUE(second.chunk);
    EXPECT_EQ(second.chunk->overlapMs, 480);
    EXPECT_EQ(second.chunk->audioMs, 1800);
    const QByteArray& wav = second.chunk->wavBytes;
    ASSERT_EQ(wav.size(), 44 + 15360 + 60 * kLiveFrameBytes);
    EXPECT_EQ(wav.mid(44, 15360), first.chunk->wavBytes.right(15360));
    EXPECT_EQ(wav.mid(44 + 15360, kLiveFrameBytes), frameOf(7));
    // Both size fields of the WAV header have to include the tail: the data size at offset 40 is
    // 72960, and the RIFF size at offset 4 is 72996, which leaves out the first 8 bytes.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), static_cast<quint32>(wav.size() - 44));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), static_cast<quint32>(wav.size() - 8));

    // A chunk shorter than the overlap becomes the whole tail; a final chunk ends it.
    feed(chunker, rep('S', 5));
    const ChunkerResult shortFinal = chunker.flushResult();
    ASSERT_TRUE(shortFinal.chunk);
    EXPECT_EQ(shortFinal.chunk->overlapMs, 480);
    // The final chunk had audio to pass on, yet the next one starts without a tail: audio after a
    // flush is not joined to audio from before it.
    const ChunkerResult afterFinal = feed(chunker, rep('S', 60)).back();
    ASSERT_TRUE(afterFinal.chunk);
    EXPECT_EQ(afterFinal.chunk->overlapMs, 0);
    feed(chunker, rep('S', 10), 3);
    const ChunkerResult next = chunker.flushResult();
    ASSERT_TRUE(next.chunk);
    EXPECT_EQ(next.chunk->overlapMs, 480);

    // Ten frames close a chunk here, 300 ms against an overlap of up to 480 ms, so the tail holds
    // just those ten.
    StreamingChunker shortChunks(300, 6000, 300, 500);
    EXPECT_TRUE(feed(shortChunks, rep('S', 10), 5).back().chunk);
    const ChunkerResult withShortTail = feed(shortChunks, rep('S', 10), 6).back();
    ASSERT_TRUE(withShortTail.chunk);
    EXPECT_EQ(withShortTail.chunk->overlapMs, 300);
    EXPECT_EQ(withShortTail.chunk->wavBytes.mid(44, 10 * kLiveFrameBytes), frameOf(5).repeated(10));
}

TEST(StreamingChunker, WrongFrameSizeFailsAndChangesNothing) {
    StreamingChunker chunker(1800, 6000, 1800, 0);
    // 59 frames leave the chunk one short of closing, so a single wrongly counted frame would
    // show.
    feed(chunker, rep('S', 59));
    for (int size : {959, 961, 0}) {
        try {
            chunker.feedResult(QByteArray(size, '\x10'));
            ADD_FAILURE() << size << " bytes were taken";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("frame size mismatch: expected 960 bytes (30 ms at 16000 Hz), got %1")
                          .arg(size));
        }
    }
    // The 60th good frame closes the chunk as if the bad ones never came.
    const ChunkerResult closed = chunker.feedClassifiedResult(frameOf(1), true);
    ASSERT_TRUE(closed.chunk);
    EXPECT_EQ(closed.chunk->audioMs, 1800);
}

TEST(EnergyVad, RmsAtLeastThresholdIsSpeech) {
    const EnergyVad vad;
    // Samples of +60 and -60 average to 0 but have an RMS of 60, so a plain mean would call this
    // frame silent. It also sits exactly on the threshold.
    QByteArray alternating(kLiveFrameBytes, '\0');
    for (int i = 0; i < kLiveFrameSamples; ++i)
        qToLittleEndian<qint16>(i % 2 ? -60 : 60, alternating.data() + 2 * i);
    QByteArray justBelow = frameOf(59);
    EXPECT_FALSE(vad.isSpeech(QByteArray(kLiveFrameBytes, '\0')));
    EXPECT_TRUE(vad.isSpeech(alternating));
    EXPECT_FALSE(vad.isSpeech(justBelow));
    EXPECT_FALSE(vad.isSpeech(QByteArray(1, '\x7f')));
    // The square of -32768 is 2^30, and two of them already exceed a signed 32-bit sum, so this
    // frame needs a wider accumulator.
    EXPECT_TRUE(vad.isSpeech(frameOf(-32768)));

    StreamingChunker chunker(1800, 6000, 1800, 0);
    // feedResult uses the chunker's own voice test. Had it judged these frames silent, the 60th
    // would have closed as a skip without a chunk.
    for (int i = 0; i < 59; ++i) ASSERT_FALSE(chunker.feedResult(alternating).chunk);
    EXPECT_TRUE(chunker.feedResult(alternating).chunk);
}

TEST(BuildTakeChunker, ScriptModeTightensLimitsAndLogsThem) {
    // The active configuration is shared by the whole process, so it is cleared first and again at
    // the end to keep tests independent of each other.
    ModelConfig::setActive(std::nullopt);
    CaptureLog log([] { return std::int64_t{0}; });
    EXPECT_THROW(buildTakeChunker(false, log), StateError);
    EXPECT_TRUE(log.snapshot().isEmpty());

    ModelConfig config;
    config.phoneme.chunkMinMs = 2500;
    config.phoneme.chunkHardCapMs = 2000;
    config.phoneme.chunkMaxMs = 3000;
    config.phoneme.overlapMs = 450;
    ModelConfig::setActive(config);
    struct Case {
        bool script;
        int min, hardCap, max;
    };
    // Script mode takes the smaller of the configured value and its own limit: the minimum of 2500
    // becomes 1800, while 2000 and 3000 lie under their limits and stay. Free speech keeps all
    // three, even with the hard cap below the minimum.
    for (const Case& c : {Case{true, 1800, 2000, 3000}, Case{false, 2500, 2000, 3000}}) {
        const StreamingChunker chunker = buildTakeChunker(c.script, log);
        EXPECT_EQ(chunker.chunkMinMs(), c.min);
        EXPECT_EQ(chunker.chunkHardCapMs(), c.hardCap);
        EXPECT_EQ(chunker.chunkMaxMs(), c.max);
        EXPECT_EQ(chunker.overlapMs(), 450);
        EXPECT_EQ(chunker.vad().threshold(), 60.0);
        // Both passes write to one log and the second expects its own script_mode here, so the
        // first entry of a snapshot is the newest.
        const CaptureLogEntry entry = log.snapshot().first();
        EXPECT_EQ(entry.event, "karaoke.chunker.config");
        EXPECT_EQ(entry.data, (CaptureLogData{{"script_mode", c.script},
                                              {"min_ms", c.min},
                                              {"hard_cap_ms", c.hardCap},
                                              {"max_ms", c.max},
                                              {"overlap_ms", 450}}));
    }
    // Values on the other side of the limits: 9000 is cut to 2400 and 3600, while a minimum of
    // 1000 is not raised to 1800.
    config.phoneme.chunkMinMs = 1000;
    config.phoneme.chunkHardCapMs = 9000;
    config.phoneme.chunkMaxMs = 9000;
    ModelConfig::setActive(config);
    const StreamingChunker wide = buildTakeChunker(true, log);
    EXPECT_EQ(wide.chunkMinMs(), 1000);
    EXPECT_EQ(wide.chunkHardCapMs(), 2400);
    EXPECT_EQ(wide.chunkMaxMs(), 3600);
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
