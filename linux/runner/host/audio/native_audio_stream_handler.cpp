#include "host/audio/native_audio_stream_handler.hpp"

#include "host/audio/mono_downmixer.hpp"
#include "host/audio/pcm_resampler.hpp"
#include "host/engine/call_arguments.hpp"

#include <QAudioSource>
#include <QIODevice>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tarvello::host {

using channels::MethodResponse;

namespace {
// A running device reads about every 20 ms; this long with nothing read, it may be gone.
constexpr std::chrono::milliseconds kStallCheck{400};
}  // namespace

QString NativeAudioStreamError::message() const {
    switch (kind) {
        case NativeAudioStreamErrorCase::deviceNotFound:
            return "Microphone device not found: " + subject + ".";
        case NativeAudioStreamErrorCase::deviceFormatUnavailable:
            return "Could not read the audio format of: " + subject + ".";
        case NativeAudioStreamErrorCase::cannotAddInput:
            return "Could not add microphone input: " + subject + ".";
        case NativeAudioStreamErrorCase::defaultDeviceMissing:
            return QStringLiteral("No default microphone is available.");
        case NativeAudioStreamErrorCase::cannotAddOutput:
            return QStringLiteral("Could not add microphone output stream.");
    }
    return {};
}

ResolvedInputDevice resolveDevice(const InputDeviceSnapshot& devices, const QString& requestedUid) {
    using E = NativeAudioStreamErrorCase;
    if (!requestedUid.isEmpty()) {
        const auto index = AudioInputDevices::deviceIndex(devices, requestedUid);
        if (!index) throw NativeAudioStreamError{E::deviceNotFound, requestedUid};
        return {*index, false, std::nullopt};
    }
    const auto defaultIndex = devices.defaultUid.isEmpty()
                                  ? std::nullopt
                                  : AudioInputDevices::deviceIndex(devices, devices.defaultUid);
    if (!defaultIndex) throw NativeAudioStreamError{E::defaultDeviceMissing, {}};
    const InputDeviceInfo& fallback = devices.devices[*defaultIndex];
    if (AudioInputDevices::isPhysical(fallback)) return {*defaultIndex, true, std::nullopt};
    const auto physical = AudioInputDevices::preferredPhysicalInputDevice(devices);
    if (!physical) return {*defaultIndex, true, std::nullopt};
    return {*physical, true, fallback.name.isEmpty() ? QStringLiteral("microphone") : fallback.name};
}

// One running device: the Qt source in float at the device's own rate and
// channels, the fold to mono and the resampler, all on the audio thread.
class NativeAudioStreamHandler::Capture {
  public:
    std::unique_ptr<QAudioSource> source;
    // The source deletes its device when the sound server or the device goes away.
    QPointer<QIODevice> io;
    QString uid, name;
    // PulseAudio kills the stream of a source that goes away without Qt telling: a device that
    // has delivered nothing for a while is looked for on the server.
    std::unique_ptr<QTimer> watchdog;
    bool delivered = false;
    std::optional<MonoDownmixer> downmixer;
    std::unique_ptr<PcmResampler> resampler;
    int channels = 1;

    ~Capture() {
        watchdog.reset();
        if (source) source->stop();
    }

    bool deviceIsGone() const {
        const std::optional<PulseServerState> server = readPulseServerState(1000);
        return !server || std::none_of(server->sources.begin(), server->sources.end(),
                                       [this](const PulseSource& s) { return s.name == uid; });
    }

    QByteArray read() {
        if (!io) return {};
        const QByteArray raw = io->readAll();
        if (!raw.isEmpty()) delivered = true;
        const auto frames =
            static_cast<std::size_t>(raw.size()) / (sizeof(float) * static_cast<std::size_t>(channels));
        if (frames == 0) return {};
        const auto* samples = reinterpret_cast<const float*>(raw.constData());
        if (downmixer) return resampler->convert(downmixer->mono(samples, frames).data(), frames);
        return resampler->convert(samples, frames);
    }

    // Everything the source and the resampler still hold, once the device stops delivering.
    QByteArray drain() {
        QByteArray out;
        for (int rounds = 0; rounds < 16; ++rounds) {
            const QByteArray more = read();
            if (more.isEmpty()) break;
            out += more;
        }
        return out + resampler->flush();
    }
};

NativeAudioStreamHandler::NativeAudioStreamHandler() {
    thread_.setObjectName(QStringLiteral("quindle.native-audio"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

NativeAudioStreamHandler::~NativeAudioStreamHandler() {
    QMetaObject::invokeMethod(
        worker_, [this] { stopCapture(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void NativeAudioStreamHandler::handle(const channels::MethodCall& call,
                                      const channels::MethodResult& result) {
    if (call.method == QLatin1String("start")) {
        const CallArguments args(call.arguments);
        const QString uid = args.text("device_id").value_or(QString());
        const double rate = args.number("sample_rate").value_or(16000.0);
        QMetaObject::invokeMethod(worker_, [this, uid, rate, result] { result.respond(start(uid, rate)); });
    } else if (call.method == QLatin1String("stop")) {
        // The listener of the capture being stopped; a listen after this stop is the next capture's.
        channels::EventSink listener;
        {
            std::lock_guard lock(sinkLock_);
            listener = sink_;
        }
        QMetaObject::invokeMethod(worker_, [this, result, listener] {
            // What the device still holds is the end of the take: it goes out before the end of
            // the stream, and both before the answer to the stop.
            if (capture_) {
                const QByteArray rest = capture_->drain();
                if (!rest.isEmpty()) listener.success(rest);
            }
            stopCapture();
            listener.endOfStream();
            result.success(QVariant());
        });
    } else {
        result.notImplemented();
    }
}

void NativeAudioStreamHandler::stopCapture() {
    capture_.reset();
}

MethodResponse NativeAudioStreamHandler::start(const QString& deviceUid, double sampleRate) {
    using E = NativeAudioStreamErrorCase;
    stopCapture();
    try {
        if (!(sampleRate >= 1 && sampleRate <= 768000)) throw NativeAudioStreamError{E::cannotAddOutput, {}};
        const InputDeviceSnapshot devices = AudioInputDevices::snapshot();
        const ResolvedInputDevice resolved = resolveDevice(devices, deviceUid);
        const InputDeviceInfo& info = devices.devices[resolved.index];
        const QString name = info.name.isEmpty() ? QStringLiteral("microphone") : info.name;
        const std::optional<QAudioDevice> device = AudioInputDevices::audioDevice(info.uid);
        if (!device)
            throw NativeAudioStreamError{E::deviceNotFound, deviceUid.isEmpty() ? info.uid : deviceUid};
        if (info.sampleRate <= 0 || info.channels <= 0 || info.channels > 64)
            throw NativeAudioStreamError{E::deviceFormatUnavailable, name};

        auto capture = std::make_unique<Capture>();
        capture->uid = info.uid;
        capture->name = name;
        capture->channels = info.channels;
        capture->downmixer = MonoDownmixer::make(info.channels);
        capture->resampler = PcmResampler::create(info.sampleRate, sampleRate);
        if (!capture->resampler) throw NativeAudioStreamError{E::cannotAddOutput, {}};

        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setSampleRate(info.sampleRate);
        format.setChannelCount(info.channels);
        capture->source = std::make_unique<QAudioSource>(*device, format);
        // About 20 ms per read, near a hardware period; left alone the server hands out seconds at once.
        capture->source->setBufferSize(qsizetype(info.sampleRate / 50) * info.channels *
                                       qsizetype(sizeof(float)));
        capture->io = capture->source->start();
        if (!capture->io || capture->source->error() != QAudio::NoError)
            throw NativeAudioStreamError{E::cannotAddInput, name};
        Capture* raw = capture.get();
        QObject::connect(capture->io, &QIODevice::readyRead, worker_, [this, raw] {
            if (capture_.get() != raw) return;
            const QByteArray pcm = raw->read();
            if (!pcm.isEmpty()) deliver(pcm);
        });
        // A source that stops on its own with an error has lost its device or its server.
        QObject::connect(capture->source.get(), &QAudioSource::stateChanged, worker_,
                         [this, raw](QAudio::State state) {
                             if (capture_.get() != raw || state != QAudio::StoppedState ||
                                 raw->source->error() == QAudio::NoError)
                                 return;
                             lost();
                         });
        capture->watchdog = std::make_unique<QTimer>();
        capture->watchdog->setInterval(kStallCheck);
        QObject::connect(capture->watchdog.get(), &QTimer::timeout, worker_, [this, raw] {
            if (capture_.get() != raw) return;
            if (std::exchange(raw->delivered, false)) return;
            if (raw->deviceIsGone()) lost();
        });
        capture->watchdog->start();
        capture_ = std::move(capture);

        QVariantMap answer{
            {"device_uid", info.uid},
            {"device_label", name},
            {"transport", AudioInputDevices::transportTypeName(info)},
            {"system_default", resolved.isSystemDefault},
            {"input_channels", info.channels},
            {"mono_downmix", capture_->downmixer.has_value()},
        };
        if (resolved.substitutedDefaultLabel)
            answer.insert("substituted_default_label", *resolved.substitutedDefaultLabel);
        return MethodResponse::success(answer);
    } catch (const NativeAudioStreamError& e) {
        return MethodResponse::failure(QStringLiteral("AUDIO_STREAM_START_FAILED"), e.message());
    }
}

void NativeAudioStreamHandler::lost() {
    channels::EventSink sink;
    {
        std::lock_guard lock(sinkLock_);
        sink = sink_;
    }
    // What was read before is the take's: it goes out first, then why the stream ends, then its end.
    const QByteArray rest = capture_->drain();
    if (!rest.isEmpty()) sink.success(rest);
    const QString name = capture_->name;
    stopCapture();
    sink.error(QString::fromLatin1(kDeviceLostCode), "The microphone went away: " + name + ".");
    sink.endOfStream();
}

void NativeAudioStreamHandler::deliver(const QByteArray& pcm) {
    channels::EventSink sink;
    {
        std::lock_guard lock(sinkLock_);
        sink = sink_;
    }
    sink.success(pcm);
}

std::optional<channels::ChannelError> NativeAudioStreamHandler::onListen(const QVariant&,
                                                                         const channels::EventSink& sink) {
    std::lock_guard lock(sinkLock_);
    sink_ = sink;
    return std::nullopt;
}

std::optional<channels::ChannelError> NativeAudioStreamHandler::onCancel(const QVariant&) {
    // Capture goes on; its chunks are dropped until the App listens again.
    std::lock_guard lock(sinkLock_);
    sink_ = {};
    return std::nullopt;
}

}  // namespace tarvello::host
