// The platform recorder over Qt Multimedia: QMediaDevices for the listing and a
// QAudioSource for the PCM stream (on PulseAudio the server converts the device's
// format to the requested one).
#include "services/audio/audio_recorder.hpp"

#include "services/audio/audio_futures.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>

namespace tarvello::app {

using namespace audio_detail;

namespace {

class QtAudioRecorder final : public AudioRecorder {
  public:
    ~QtAudioRecorder() override { close(); }

    QFuture<bool> hasPermission() override {
        // Desktop Linux grants every local client the sound server's inputs.
        return QtFuture::makeReadyFuture(true);
    }

    QFuture<QList<AudioInputDevice>> listInputDevices() override {
        QList<AudioInputDevice> out;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
            QList<int> rates;
            if (d.minimumSampleRate() > 0) rates = {d.minimumSampleRate(), d.maximumSampleRate()};
            const QString id = QString::fromUtf8(d.id());
            out.push_back(AudioInputDevice{id, d.description().isEmpty() ? id : d.description(),
                                           AudioInputDeviceKind::unknown, rates});
        }
        return QtFuture::makeReadyFuture(out);
    }

    QFuture<ChunkStream> startStream(const RecordConfig& config) override {
        close();
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (config.device) {
            bool found = false;
            for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
                if (QString::fromUtf8(d.id()) == config.device->id) {
                    device = d;
                    found = true;
                    break;
                }
            }
            if (!found)
                return QtFuture::makeExceptionalFuture<ChunkStream>(std::make_exception_ptr(
                    std::runtime_error("Microphone device not found: " + config.device->id.toStdString())));
        }
        if (device.isNull())
            return QtFuture::makeExceptionalFuture<ChunkStream>(
                std::make_exception_ptr(std::runtime_error("No default input device")));
        QAudioFormat format;
        format.setSampleRate(config.sampleRate);
        format.setChannelCount(config.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        source_ = new QAudioSource(device, format);
        // About 20 ms per read: left alone, PulseAudio hands audio over in blocks of seconds, and
        // what it still holds when the capture stops never arrives.
        source_->setBufferSize(qsizetype(config.sampleRate / 50) * config.channels * 2);
        ChunkStream::Emitter feed;
        ChunkStream stream = ChunkStream::fedBy(&feed);
        stream_ = stream;  // the stream lives as long as the capture
        QIODevice* io = source_->start();
        if (!io || source_->error() != QAudio::NoError) {
            close();
            return QtFuture::makeExceptionalFuture<ChunkStream>(
                std::make_exception_ptr(std::runtime_error("The microphone could not be opened")));
        }
        io_ = io;
        feed_ = feed;
        QObject::connect(io, &QIODevice::readyRead, source_, [io, feed] {
            const QByteArray bytes = io->readAll();
            if (!bytes.isEmpty()) feed.chunk(bytes);
        });
        QObject::connect(source_, &QAudioSource::stateChanged, source_, [this, feed](QAudio::State) {
            if (source_ && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError)
                feed.error(QStringLiteral("Audio input error %1").arg(int(source_->error())));
        });
        return QtFuture::makeReadyFuture(stream);
    }

    QFuture<void> stop() override {
        close();
        return readyVoid();
    }

    QFuture<void> dispose() override { return stop(); }

  private:
    // Qt's PulseAudio input runs the event loop inside its destructor, so the source is
    // deleted on a clean turn of the loop, never inside whatever stopped or deleted the
    // recorder (a widget's destruction, a continuation).
    void close() {
        if (!source_) return;
        QAudioSource* source = std::exchange(source_, nullptr);
        if (QIODevice* io = std::exchange(io_, nullptr)) {
            // What the source holds when the capture stops is the end of the take.
            const QByteArray rest = io->readAll();
            if (!rest.isEmpty()) feed_.chunk(rest);
            io->disconnect(source);
        }
        feed_.done();
        source->disconnect();
        source->stop();
        source->deleteLater();
        stream_.reset();
    }

    QAudioSource* source_ = nullptr;
    QIODevice* io_ = nullptr;  // the source's
    ChunkStream::Emitter feed_;
    std::optional<ChunkStream> stream_;
};

}  // namespace

std::unique_ptr<AudioRecorder> AudioRecorder::create() {
    return std::make_unique<QtAudioRecorder>();
}

}  // namespace tarvello::app
