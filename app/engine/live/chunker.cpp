/*
 * Cuts a stream of fixed-size audio frames into WAV chunks at pauses or length limits. Each frame
 * is buffered and counted as speech or silence; once a limit is met, emitOrSkip either has
 * cutChunk build a chunk or drops the buffer for lack of speech. A sent chunk leaves its last part
 * behind as the overlap that opens the next one. Audio short of a limit stays buffered until
 * flushResult is called, so a take has to end with it.
 */
#include "engine/live/chunker.hpp"

#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {

// Compares the root mean square of the 16-bit samples with the threshold, which itself counts as
// speech: samples alternating between 60 and -60 give exactly 60. An empty frame returns early,
// before the division by its sample count.
bool EnergyVad::isSpeech(const QByteArray& frame) const {
    const qsizetype n = frame.size() / 2;
    if (n == 0) return false;
    const auto* bytes = reinterpret_cast<const uchar*>(frame.constData());
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double sample = qFromLittleEndian<qint16>(bytes + 2 * i);
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(n)) >= threshold_;
}

StreamingChunker::StreamingChunker(int chunkHardCapMs, int chunkMaxMs, int chunkMinMs, int overlapMs,
                                   EnergyVad vad)
    : hardCapMs_(chunkHardCapMs),
      maxMs_(chunkMaxMs),
      minMs_(chunkMinMs),
      overlapMs_(overlapMs),
      minFrames_(chunkMinMs / kLiveFrameMs),
      hardCapFrames_(chunkHardCapMs / kLiveFrameMs),
      maxFrames_(chunkMaxMs / kLiveFrameMs),
      overlapFrames_(overlapMs / kLiveFrameMs),
      vad_(vad) {}

ChunkerResult StreamingChunker::feedResult(const QByteArray& frame) {
    // A frame of the wrong size skips the energy measurement and goes straight to the call that
    // throws for it.
    if (frame.size() != kLiveFrameBytes) return feedClassifiedResult(frame, false);
    return feedClassifiedResult(frame, vad_.isSpeech(frame));
}

ChunkerResult StreamingChunker::feedClassifiedResult(const QByteArray& frame, bool isSpeech) {
    // Thrown before anything is stored, so a rejected frame leaves the buffer and counters as they
    // were.
    if (frame.size() != kLiveFrameBytes) {
        throw ArgumentError(QStringLiteral("frame"),
                            QStringLiteral("frame size mismatch: expected %1 bytes (%2 ms at %3 Hz), got %4")
                                .arg(kLiveFrameBytes)
                                .arg(kLiveFrameMs)
                                .arg(kLiveSampleRate)
                                .arg(frame.size()),
                            frame.size());
    }
    frames_.append(frame);
    if (isSpeech) {
        silenceRun_ = 0;
        ++speechFrames_;
    } else {
        ++silenceRun_;
    }
    const auto count = static_cast<int>(frames_.size());
    // Past the minimum, a long enough run of silence ends the chunk; the hard cap ends it without
    // a pause, but not below the minimum. With a minimum of 3000 ms and a cap of 2400 ms, a cut
    // without a pause comes at 3000. The maximum applies regardless of the other two.
    if (count >= maxFrames_ || (count >= hardCapFrames_ && count >= minFrames_) ||
        (count >= minFrames_ && silenceRun_ >= kPauseFrames)) {
        return emitOrSkip(false);
    }
    return {};
}

ChunkerResult StreamingChunker::flushResult() {
    if (frames_.isEmpty()) return {};
    return emitOrSkip(true);
}

ChunkerResult StreamingChunker::emitOrSkip(bool isFinal) {
    const auto count = static_cast<int>(frames_.size());
    // The end of a take needs a set amount of speech, however long the rest is, while a chunk in
    // the middle needs a share of its frames. `count` is above zero here, as both callers make
    // sure of a frame first.
    const bool send = isFinal ? speechFrames_ * kLiveFrameMs >= kMinFinalSpeechMs
                              : static_cast<double>(speechFrames_) / count >= kMinSpeechShare;
    if (send) return ChunkerResult{cutChunk(isFinal), 0};
    resetBuffer();
    // The dropped length is returned so that the caller can account for audio that yields no
    // chunk.
    return ChunkerResult{std::nullopt, count * kLiveFrameMs};
}

AudioChunk StreamingChunker::cutChunk(bool isFinal) {
    const auto count = static_cast<int>(frames_.size());
    const qsizetype newBytes = static_cast<qsizetype>(count) * kLiveFrameBytes;
    // Copied first, because the members are overwritten below while the overlap of this chunk is
    // still needed.
    const qsizetype tailBytes = tailLength_;
    // One allocation for header, tail and new audio; the new audio is read back from it.
    QByteArray wav = wavHeader(0, kLiveSampleRate);
    wav.reserve(44 + tailBytes + newBytes);
    wav.append(tailOwner_.constData() + tailOffset_, tailLength_);
    for (const QByteArray& frame : frames_) wav.append(frame);
    const int dataBytes = static_cast<int>(tailBytes + newBytes);
    // The header was written for zero bytes, so both sizes are patched once the length is known:
    // 1000 bytes of audio give 1036 at offset 4 and 1000 at offset 40.
    qToLittleEndian<quint32>(36 + dataBytes, wav.data() + 4);
    qToLittleEndian<quint32>(dataBytes, wav.data() + 40);
    const int overlapMs = static_cast<int>(tailBytes / kLiveFrameBytes) * kLiveFrameMs;

    if (isFinal) {
        // The take is over, so nothing of it may open the next one.
        tailOwner_.clear();
        tailOffset_ = tailLength_ = 0;
    } else if (overlapFrames_ > 0) {
        // Limited to the new audio, so a tail never reaches back into the overlap this chunk began
        // with.
        const qsizetype want = static_cast<qsizetype>(overlapFrames_) * kLiveFrameBytes;
        // A view on the chunk's own (implicitly shared) buffer rather than a copy.
        tailLength_ = std::min(want, newBytes);
        tailOwner_ = wav;
        tailOffset_ = wav.size() - tailLength_;
    }
    resetBuffer();
    // The duration covers the new audio alone; the overlap is reported separately.
    return AudioChunk{wav, count * kLiveFrameMs, isFinal, overlapMs};
}

// Leaves the overlap tail alone, since cutChunk has just set it for the next chunk.
void StreamingChunker::resetBuffer() {
    frames_.clear();
    speechFrames_ = 0;
    silenceRun_ = 0;
}

StreamingChunker buildTakeChunker(bool scriptMode, CaptureLog& log) {
    const ModelConfig::Phoneme& phoneme = ModelConfig::active().phoneme;
    int minMs = phoneme.chunkMinMs;
    int hardCapMs = phoneme.chunkHardCapMs;
    int maxMs = phoneme.chunkMaxMs;
    if (scriptMode) {
        minMs = std::min(minMs, 1800);
        // The order matters: each limit is held at or above the one already lowered. A configured
        // minimum of 3000 and cap of 1500 become 1800 and 1800.
        hardCapMs = std::max(minMs, std::min(hardCapMs, 2400));
        maxMs = std::max(hardCapMs, std::min(maxMs, 3600));
    }
    log.log(QStringLiteral("karaoke.chunker.config"), {{QStringLiteral("script_mode"), scriptMode},
                                                       {QStringLiteral("min_ms"), minMs},
                                                       {QStringLiteral("hard_cap_ms"), hardCapMs},
                                                       {QStringLiteral("max_ms"), maxMs},
                                                       {QStringLiteral("overlap_ms"), phoneme.overlapMs}});
    // The constructor takes the hard cap first and the minimum third. All are plain ints, so a
    // swap would still compile.
    return StreamingChunker(hardCapMs, maxMs, minMs, phoneme.overlapMs, EnergyVad(60.0));
}

}  // namespace tarvello::app
