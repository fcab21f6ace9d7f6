#pragma once

// Cuts a take's microphone PCM (16 kHz, 16-bit mono) into 30 ms frames, tells speech from
// silence by frame energy and closes voiced, overlapping WAV chunks for live analysis.

#include <QByteArray>
#include <QList>
#include <optional>

namespace tarvello::app {

class CaptureLog;

inline constexpr int kLiveSampleRate = 16000;
inline constexpr int kLiveFrameMs = 30;
inline constexpr int kLiveFrameSamples = 480;
inline constexpr int kLiveFrameBytes = 960;

struct AudioChunk {
    QByteArray wavBytes;  // 44-byte header, the overlap tail, then the chunk's new frames
    int audioMs = 0;      // the new audio only
    bool isFinal = false;
    int overlapMs = 0;  // the prepended tail
    bool operator==(const AudioChunk&) const = default;
};

// At most one of the two is set.
struct ChunkerResult {
    std::optional<AudioChunk> chunk;
    int skippedMs = 0;
    bool operator==(const ChunkerResult&) const = default;
};

class EnergyVad {
  public:
    explicit EnergyVad(double threshold = 60.0) : threshold_(threshold) {}
    double threshold() const { return threshold_; }
    // Root mean square of the little-endian samples against the threshold.
    bool isSpeech(const QByteArray& frame) const;

  private:
    double threshold_;
};

class StreamingChunker {
  public:
    static constexpr double kMinSpeechShare = 0.15;
    static constexpr int kMinFinalSpeechMs = 120;
    static constexpr int kPauseFrames = 20;

    StreamingChunker(int chunkHardCapMs, int chunkMaxMs, int chunkMinMs, int overlapMs,
                     EnergyVad vad = EnergyVad());

    // Throws ArgumentError for a frame that is not 960 bytes; nothing changes then.
    ChunkerResult feedResult(const QByteArray& frame);
    ChunkerResult feedClassifiedResult(const QByteArray& frame, bool isSpeech);
    // Ends the take: a chunk it returns is final.
    ChunkerResult flushResult();

    int overlapMs() const { return overlapMs_; }
    int chunkMinMs() const { return minMs_; }
    int chunkHardCapMs() const { return hardCapMs_; }
    int chunkMaxMs() const { return maxMs_; }
    const EnergyVad& vad() const { return vad_; }

  private:
    ChunkerResult emitOrSkip(bool isFinal);
    AudioChunk cutChunk(bool isFinal);
    void resetBuffer();

    int hardCapMs_, maxMs_, minMs_, overlapMs_;
    int minFrames_, hardCapFrames_, maxFrames_, overlapFrames_;
    EnergyVad vad_;
    QList<QByteArray> frames_;  // shared with the caller's buffers until a chunk is cut
    int speechFrames_ = 0;
    int silenceRun_ = 0;
    // The overlap tail: a range of the last sent chunk's WAV.
    QByteArray tailOwner_;
    qsizetype tailOffset_ = 0;
    qsizetype tailLength_ = 0;
};

// The chunker of one take from the active model composition's phoneme section, with
// tighter limits in script mode; logs the chosen limits. Throws StateError before the
// composition is loaded (nothing logged then).
StreamingChunker buildTakeChunker(bool scriptMode, CaptureLog& log);

}  // namespace tarvello::app
