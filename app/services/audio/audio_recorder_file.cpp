// The recorder's file mode: the PCM stream written into a WAV as it arrives, the level of
// every window of samples reported in dBFS.
#include "services/audio/audio_recorder.hpp"

#include "services/audio/audio_futures.hpp"
#include "util/core/disk_full.hpp"
#include "util/wav/wav_utils.hpp"

#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

namespace tarvello::app {

using namespace audio_detail;

WavFileSink::WavFileSink(const QString& path, int sampleRate, int channels,
                         std::chrono::milliseconds levelWindow, std::function<void(double dbfs)> onLevel)
    : path_(path),
      file_(partialPath(path)),
      sampleRate_(sampleRate),
      channels_(std::max(1, channels)),
      windowSamples_(std::max<std::int64_t>(
          1, std::int64_t(sampleRate) * std::max(1, channels) * levelWindow.count() / 1000)),
      onLevel_(std::move(onLevel)) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    if (file_.write(wavHeader(0, std::uint32_t(sampleRate_), 16, channels_)) != 44 || !file_.flush())
        failWrite(44);
}

void WavFileSink::failWrite(qint64 bytes) {
    const std::string why = file_.errorString().toStdString();
    file_.close();
    file_.remove();
    try {
        throwIfNoRoomFor(path_, bytes, why);
        throw std::runtime_error("Cannot write " + partialPath(path_).toStdString() + ": " + why);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

WavFileSink::~WavFileSink() {
    (void)finish();
}

bool WavFileSink::patchHeader() {
    // The data reaches the file before the header that counts it, so the header never claims
    // more than is there.
    if (!file_.flush()) return false;
    const QByteArray header = wavHeader(std::uint32_t(dataBytes_), std::uint32_t(sampleRate_), 16, channels_);
    const qint64 end = 44 + dataBytes_;
    if (!file_.seek(0) || file_.write(header) != header.size() || !file_.flush() || !file_.seek(end))
        return false;
    return true;
}

void WavFileSink::write(const QByteArray& chunk) {
    if (finished_ || !file_.isOpen()) return;
    QByteArray pcm = carry_ + chunk;
    carry_.clear();
    if (pcm.size() % 2) {
        carry_ = pcm.right(1);
        pcm.chop(1);
    }
    if (pcm.isEmpty()) return;
    if (dataBytes_ + pcm.size() > std::int64_t(0xFFFFFFFFu) - 36) return;  // past what a WAV can count
    // After every chunk (tens of milliseconds): a killed take then holds, to the strict reader
    // too, all it heard but the chunk in flight. A take that no longer fits ends here: a file
    // with a hole in the middle of the sentence is no take.
    const qint64 needed = 44 + dataBytes_ + pcm.size();
    if (file_.write(pcm) != pcm.size()) return failWrite(needed);
    dataBytes_ += pcm.size();
    if (!patchHeader()) return failWrite(needed);
    const auto* samples = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const double v = qFromLittleEndian<qint16>(samples + i) / 32768.0;
        sumSquares_ += v * v;
        if (++inWindow_ < windowSamples_) continue;
        const double rms = std::sqrt(sumSquares_ / double(inWindow_));
        sumSquares_ = 0;
        inWindow_ = 0;
        if (onLevel_) onLevel_(rms > 1e-8 ? 20.0 * std::log10(rms) : -160.0);
    }
}

std::optional<QString> WavFileSink::finish() {
    if (finished_) return finishedPath_;
    finished_ = true;
    if (!file_.isOpen()) return std::nullopt;
    const bool written = patchHeader();
    file_.close();
    // An earlier file of the same name is an older take's leftover: the new take replaces it.
    const bool named = written && (!QFile::exists(path_) || QFile::remove(path_)) && file_.rename(path_);
    if (!named) {
        QFile::remove(partialPath(path_));
        return std::nullopt;
    }
    finishedPath_ = path_;
    return finishedPath_;
}

void WavFileSink::discard() {
    if (finished_) return;
    finished_ = true;
    if (file_.isOpen()) file_.close();
    QFile::remove(partialPath(path_));
}

// One file recording, shared by the recorder and the continuations that outlive a stop.
struct AudioRecorder::FileTake {
    std::unique_ptr<WavFileSink> sink;  // declared before the subscription, which feeds it
    std::optional<ChunkStream> stream;  // the stream lives as long as the file recording
    Subscription chunks;
    bool failed = false;          // the stream did not start
    bool stopping = false;        // stopFile ran
    bool sourceEnded = false;     // the stream's end came
    QElapsedTimer sourceRunning;  // since the source first delivered audio
    double bytesPerMs = 32;
    std::shared_ptr<QPromise<void>> started;  // until the source first delivers audio
    std::int64_t tailDue = -1;                // the bytes the file holds once the tail is in
    std::function<void()> stopSource;         // stops the source once its tail is in
    std::shared_ptr<QPromise<std::optional<QString>>> done;
    std::function<void()> firstAudio;  // until the first chunk of audio
    std::function<void()> micLost;     // until the microphone goes away

    // The source delivers audio (or has been given its time to): the take runs from here.
    void heard() {
        if (!sourceRunning.isValid()) sourceRunning.start();
        if (const auto p = std::exchange(started, nullptr)) p->finish();
    }
    void chunk(const QByteArray& bytes) {
        sink->write(bytes);
        heard();
        if (!bytes.isEmpty())
            if (const auto first = std::exchange(firstAudio, nullptr)) first();
        if (tailDue >= 0 && sink->dataBytes() >= tailDue) tailIn();
    }
    void tailIn() {
        if (const auto stop = std::exchange(stopSource, nullptr)) stop();
    }
    void sourceEnd() {
        sourceEnded = true;
        tailIn();
        if (stopping) end();
    }
    void end() {
        if (!done) return;
        const auto promise = std::exchange(done, nullptr);
        chunks.reset();
        stream.reset();
        std::optional<QString> path = sink ? sink->finish() : std::nullopt;
        if (sink && sink->failure())
            promise->setException(sink->failure());
        else
            promise->addResult(path);
        promise->finish();
    }
};

AudioRecorder::AudioRecorder() = default;

AudioRecorder::~AudioRecorder() {
    *alive_ = false;
}

bool AudioRecorder::isRecordingFile() const {
    return file_ && !file_->failed && !file_->stopping;
}

QFuture<void> AudioRecorder::startFile(const QString& path, const RecordConfig& config,
                                       std::function<void(double dbfs)> onLevel,
                                       std::chrono::milliseconds levelInterval,
                                       std::function<void()> onFirstAudio, std::function<void()> onMicLost) {
    if (file_ && !file_->stopping && file_->sink) file_->sink->discard();
    file_.reset();
    // A take still waiting for its tail ends now: its source is about to serve this one.
    if (const auto tailing = tailing_.lock()) tailing->tailIn();
    auto take = std::make_shared<FileTake>();
    take->sink = std::make_unique<WavFileSink>(path, config.sampleRate, config.channels, levelInterval,
                                               std::move(onLevel));
    take->bytesPerMs = config.sampleRate * config.channels * 2 / 1000.0;
    take->firstAudio = std::move(onFirstAudio);
    take->micLost = std::move(onMicLost);
    if (!take->sink->isOpen())
        return QtFuture::makeExceptionalFuture(
            take->sink->failure()
                ? take->sink->failure()
                : std::make_exception_ptr(std::runtime_error("The take file could not be created: " +
                                                             take->sink->errorString().toStdString())));
    QFuture<ChunkStream> starting;
    try {
        starting = startStream(config);
    } catch (...) {
        starting = QtFuture::makeExceptionalFuture<ChunkStream>(std::current_exception());
    }
    // Only the take that is current when the stream starts is fed.
    file_ = take;
    std::weak_ptr<FileTake> weak = take;
    auto shared = startedPromise<void>();
    QFuture<void> out = shared->future();
    starting.then(QtFuture::Launch::Sync, [weak, shared](QFuture<ChunkStream> done) {
        const std::shared_ptr<FileTake> take = weak.lock();
        try {
            ChunkStream stream = done.result();
            if (take && !take->stopping) {
                take->stream = stream;
                // The take starts once the device delivers: a device takes a moment to open, and
                // a learner who starts speaking at "recording" must not lose a word to it.
                take->started = shared;
                take->chunks =
                    stream.listen({.onChunk =
                                       [weak](const QByteArray& bytes) {
                                           if (const auto t = weak.lock()) t->chunk(bytes);
                                       },
                                   .onError =
                                       [weak](const QString& error) {
                                           const auto t = weak.lock();
                                           if (!t || !isMicLost(error)) return;
                                           if (const auto lost = std::exchange(t->micLost, nullptr)) lost();
                                       },
                                   .onDone =
                                       [weak] {
                                           if (const auto t = weak.lock()) t->sourceEnd();
                                       }});
                QTimer::singleShot(kFirstAudioWait, [weak] {
                    if (const auto t = weak.lock(); t && t->started) t->heard();
                });
                return;
            }
        } catch (...) {
            if (take && !take->stopping) {
                take->failed = true;
                take->sink->discard();
            }
            shared->setException(std::current_exception());
        }
        shared->finish();
    });
    return out;
}

QFuture<std::optional<QString>> AudioRecorder::stopFile(bool waitForTail) {
    std::shared_ptr<FileTake> take = std::exchange(file_, nullptr);
    if (take && (take->failed || take->stopping)) take.reset();
    if (!take) {
        try {
            (void)stop();
        } catch (...) {
        }
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
    lastSourceRan_ =
        std::chrono::milliseconds(take->sourceRunning.isValid() ? take->sourceRunning.elapsed() : 0);
    take->stopping = true;
    take->done = startedPromise<std::optional<QString>>();
    if (const auto p = std::exchange(take->started, nullptr)) p->finish();
    const QFuture<std::optional<QString>> pending = take->done->future();
    take->stopSource = [this, alive = alive_, take] {
        if (!*alive) return take->end();
        QFuture<void> stopping;
        try {
            stopping = stop();
        } catch (...) {
            stopping = readyVoid();
        }
        // A stream that never started, or one that has ended already, has nothing more to give.
        if (!take->stream || take->sourceEnded) take->end();
        // A source that does not mark its end has handed everything over once its stop completes.
        whenDone(stopping, [take](QFuture<void>) { take->end(); });
    };
    // What the source heard before the stop may still be on its way (a sound server hands audio
    // over some time after it was heard): the source runs on until the file holds all of it.
    const std::int64_t due = std::int64_t((lastSourceRan_ - kTailSlack).count() * take->bytesPerMs) / 2 * 2;
    if (waitForTail && take->stream && !take->sourceEnded && take->sink && !take->sink->failure() &&
        take->sink->dataBytes() < due) {
        take->tailDue = due;
        tailing_ = take;
        std::weak_ptr<FileTake> weak = take;
        QTimer::singleShot(kTailWait, [weak] {
            if (const auto t = weak.lock()) t->tailIn();
        });
    } else {
        take->tailIn();
    }
    return pending;
}

}  // namespace tarvello::app
