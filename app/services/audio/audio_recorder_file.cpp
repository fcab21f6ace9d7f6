// The recorder's file mode: the PCM stream written into a WAV as it arrives, the level of
// every window of samples reported in dBFS.
#include "services/audio/audio_recorder.hpp"

#include "services/audio/audio_futures.hpp"
#include "util/wav/wav_utils.hpp"

#include <QPromise>
#include <QtEndian>

#include <cmath>

namespace tarvello::app {

using namespace audio_detail;

WavFileSink::WavFileSink(const QString& path, int sampleRate, int channels,
                         std::chrono::milliseconds levelWindow, std::function<void(double dbfs)> onLevel)
    : file_(path),
      sampleRate_(sampleRate),
      channels_(std::max(1, channels)),
      windowSamples_(std::max<std::int64_t>(
          1, std::int64_t(sampleRate) * std::max(1, channels) * levelWindow.count() / 1000)),
      onLevel_(std::move(onLevel)) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    if (file_.write(wavHeader(0, std::uint32_t(sampleRate_), 16, channels_)) != 44) file_.close();
}

WavFileSink::~WavFileSink() {
    (void)finish();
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
    if (file_.write(pcm) != pcm.size()) return;
    dataBytes_ += pcm.size();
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
    if (finished_)
        return file_.fileName().isEmpty() ? std::nullopt : std::optional<QString>(file_.fileName());
    finished_ = true;
    if (!file_.isOpen()) return std::nullopt;
    const QByteArray header = wavHeader(std::uint32_t(dataBytes_), std::uint32_t(sampleRate_), 16, channels_);
    const bool ok = file_.seek(0) && file_.write(header) == header.size() && file_.flush();
    file_.close();
    if (!ok) {
        file_.remove();
        return std::nullopt;
    }
    return file_.fileName();
}

AudioRecorder::~AudioRecorder() = default;

QFuture<void> AudioRecorder::startFile(const QString& path, const RecordConfig& config,
                                       std::function<void(double dbfs)> onLevel,
                                       std::chrono::milliseconds levelInterval) {
    chunks_ = {};
    sink_.reset();
    auto sink = std::make_unique<WavFileSink>(path, config.sampleRate, config.channels, levelInterval,
                                              std::move(onLevel));
    if (!sink->isOpen())
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(
            std::runtime_error("The take file could not be created: " + sink->errorString().toStdString())));
    QFuture<ChunkStream> starting;
    try {
        starting = startStream(config);
    } catch (...) {
        starting = QtFuture::makeExceptionalFuture<ChunkStream>(std::current_exception());
    }
    // Only the sink that is current when the stream starts is fed.
    WavFileSink* raw = sink.get();
    sink_ = std::move(sink);
    QPromise<void> promise;
    QFuture<void> out = promise.future();
    auto shared = std::make_shared<QPromise<void>>(std::move(promise));
    shared->start();
    starting.then(QtFuture::Launch::Sync, [this, raw, shared, path](QFuture<ChunkStream> done) {
        try {
            ChunkStream stream = done.result();
            if (sink_.get() == raw) fileStream_ = stream;
            if (sink_.get() == raw)
                chunks_ = stream.listen(
                    {.onChunk = [raw](const QByteArray& bytes) { raw->write(bytes); }, .onError = {}});
        } catch (...) {
            if (sink_.get() == raw) {
                sink_.reset();
                QFile::remove(path);
            }
            shared->setException(std::current_exception());
        }
        shared->finish();
    });
    return out;
}

QFuture<std::optional<QString>> AudioRecorder::stopFile() {
    std::unique_ptr<WavFileSink> sink = std::move(sink_);
    // The source hands over what it still holds while it stops (on a busy machine, seconds of
    // the take's end), so the file listens until then.
    QFuture<void> stopping;
    try {
        stopping = stop();
    } catch (...) {
        stopping = readyVoid();
    }
    chunks_ = {};
    fileStream_.reset();
    std::optional<QString> path = sink ? sink->finish() : std::nullopt;
    return QtFuture::makeReadyFuture(path);
}

}  // namespace tarvello::app
