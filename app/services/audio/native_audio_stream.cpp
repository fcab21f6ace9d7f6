/*
 * Opens the microphone as a stream of chunks, first through the host's channels and, where the
 * host does not implement the start, through a platform recorder. ProductionAudioStreamProvider
 * makes that choice, and LiveMicRecorder wraps it behind permission, listing, start, stop and
 * dispose. Whoever starts a capture gets an AudioStreamHandle whose stop reaches the source that
 * opened it. Two counters keep late calls away from a newer capture: one shared by all native
 * streams, and one in each LiveMicRecorder for starts overtaken by a stop or another start.
 */
#include "services/audio/native_audio_stream.hpp"

#include "channels/event_channel.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/audio/mic_input_status.hpp"

#include <QElapsedTimer>

namespace tarvello::app {

using namespace audio_detail;

namespace {

// Numbers the native capture that may still be stopped. It is shared by all instances because the
// host's stop request names no stream. If one start gets 1 and the next gets 2, stop(1) is ignored
// and stop(2) reaches the host and moves the number to 3.
int gGeneration = 0;

// Copies the elements as they lie in memory, without converting samples: three qint32 values give
// 12 bytes.
template <typename T>
QByteArray bytesOfList(const QVariant& v) {
    const QList<T> list = v.value<QList<T>>();
    return QByteArray(reinterpret_cast<const char*>(list.constData()), list.size() * qsizetype(sizeof(T)));
}

QString typeNameOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QStringLiteral("Null");
        case QMetaType::Bool:
            return QStringLiteral("bool");
        case QMetaType::Int:
        case QMetaType::LongLong:
            return QStringLiteral("int");
        case QMetaType::Double:
            return QStringLiteral("double");
        case QMetaType::QString:
            return QStringLiteral("String");
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return QStringLiteral("List");
        case QMetaType::QVariantMap:
            return QStringLiteral("Map");
        default:
            return QString::fromLatin1(v.typeName());
    }
}

// One event as PCM bytes: a byte array as it is, a typed list over its whole buffer.
std::optional<QByteArray> chunkOf(const QVariant& event) {
    if (event.typeId() == QMetaType::QByteArray) return event.toByteArray();
    // The types are compared exactly, because QVariant would otherwise convert between lists. A
    // plain QVariantList of numbers therefore gives no chunk, and the stream reports it as an
    // error.
    if (event.metaType() == QMetaType::fromType<QList<qint32>>()) return bytesOfList<qint32>(event);
    if (event.metaType() == QMetaType::fromType<QList<qint64>>()) return bytesOfList<qint64>(event);
    if (event.metaType() == QMetaType::fromType<QList<float>>()) return bytesOfList<float>(event);
    if (event.metaType() == QMetaType::fromType<QList<double>>()) return bytesOfList<double>(event);
    return std::nullopt;
}

// A missing key, a null and an empty text all read as none, so callers need a single check.
std::optional<QString> nonEmptyText(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QLatin1String(key));
    if (v.isNull() || !v.isValid()) return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Only a real boolean counts; the number 1 or the text "true" reads as false.
bool isTrue(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QLatin1String(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QString modeOf(bool systemDefault) {
    return systemDefault ? QStringLiteral("system_default") : QStringLiteral("selected_device");
}

}  // namespace

// The label is the one field a reply must have. Without it the result is none, and start still
// hands out its stream but neither logs the device nor publishes it.
std::optional<NativeMacOpenedDevice> NativeMacOpenedDevice::parse(const QVariant& reply) {
    if (reply.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = reply.toMap();
    const auto label = nonEmptyText(map, "device_label");
    if (!label) return std::nullopt;
    NativeMacOpenedDevice d;
    d.deviceLabel = *label;
    d.deviceUid = nonEmptyText(map, "device_uid");
    d.substitutedDefaultLabel = nonEmptyText(map, "substituted_default_label");
    const QVariant transport = map.value(QStringLiteral("transport"));
    if (transport.isValid() && !transport.isNull()) d.transport = transport.toString();
    // A count that is not an integer, such as 2.0, is left unset rather than rounded.
    const QVariant channels = map.value(QStringLiteral("input_channels"));
    if (channels.typeId() == QMetaType::Int || channels.typeId() == QMetaType::LongLong)
        d.inputChannels = channels.toInt();
    d.systemDefault = isTrue(map, "system_default");
    d.monoDownmix = isTrue(map, "mono_downmix");
    return d;
}

// Label, identifier, transport and mode are written in each entry, as null where unknown; the
// remaining fields appear only when they have something to tell.
CaptureLogData NativeMacOpenedDevice::logData() const {
    auto orNull = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    CaptureLogData data{{"device_label", deviceLabel},
                        {"device_uid", orNull(deviceUid)},
                        {"transport", orNull(transport)},
                        {"mode", modeOf(systemDefault)}};
    if (substitutedDefaultLabel) data.append({"replaced_system_default", *substitutedDefaultLabel});
    if (inputChannels) data.append({"input_channels", *inputChannels});
    if (monoDownmix) data.append({"mono_downmix", true});
    return data;
}

// what_ is built by text(), which reads error_ and device_, so both have to be initialised before
// it.
NativeMacAudioOpenException::NativeMacAudioOpenException(channels::ChannelError error,
                                                         std::optional<AudioInputDevice> device)
    : error_(std::move(error)), device_(std::move(device)), what_(text().toStdString()) {}

// The code is shown only when the message is empty: code busy without a device gives "Audio input
// open failed for system default (busy)".
QString NativeMacAudioOpenException::text() const {
    QString out = QStringLiteral("Audio input open failed for ") +
                  (device_ ? device_->label : QStringLiteral("system default"));
    if (!error_.message.isEmpty()) return out + QStringLiteral(": ") + error_.message;
    return out + QStringLiteral(" (") + error_.code + QLatin1Char(')');
}

int NativeMacAudioStream::generation() {
    return gGeneration;
}

// The stream's function captures the host pointer and not this, since the object is often a
// temporary that is gone before the stream is used. The host has to outlive the stream.
ChunkStream NativeMacAudioStream::chunkStream() const {
    channels::BinaryMessenger* host = host_;
    return ChunkStream([host](const ChunkStream::Emitter& feed) {
        auto subscription = std::make_shared<channels::EventSubscription>(
            channels::EventChannel(*host, QString::fromLatin1(kEventsChannel))
                .listen({[feed](const QVariant& event) {
                             if (auto bytes = chunkOf(event)) return feed.chunk(*bytes);
                             feed.error(QStringLiteral("Native audio stream emitted ") + typeNameOf(event) +
                                        QLatin1Char('.'));
                         },
                         [feed](const channels::ChannelError& e) { feed.error(e.code + ": " + e.message); },
                         // The host ends the stream once a stop has drained the device.
                         [feed] { feed.done(); }}));
        return Subscription([subscription] { subscription->cancel(); });
    });
}

QFuture<std::optional<AudioStreamHandle>> NativeMacAudioStream::start(
    const std::optional<AudioInputDevice>& device) {
    ChunkStream stream = chunkStream();
    const QVariantMap args{{"device_id", device ? QVariant(device->id) : QVariant()}, {"sample_rate", 16000}};
    channels::BinaryMessenger* host = host_;
    CaptureLog* log = log_;
    return invokeHost(*host, QString::fromLatin1(kControlChannel), QStringLiteral("start"), args)
        .then([stream, device, host,
               log](const channels::MethodResponse& r) -> std::optional<AudioStreamHandle> {
            // Not implemented is kept apart from an error: none sends the provider on to the
            // platform recorder, while a failed open is thrown and reaches the caller.
            if (r.kind == channels::MethodResponse::Kind::NotImplemented) return std::nullopt;
            if (r.isError()) throw NativeMacAudioOpenException(r.error, device);
            // The number is taken only after the host has opened the device, so a failed start
            // leaves an earlier handle able to stop its stream.
            const int generation = ++gGeneration;
            if (const auto opened = NativeMacOpenedDevice::parse(r.value)) {
                log->log(QStringLiteral("mic.native.opened"), opened->logData());
                setMicInputOpenedDevice(opened->deviceLabel);
            }
            return AudioStreamHandle{stream, [host, log, generation] {
                                         return NativeMacAudioStream(*host, *log).stop(generation);
                                     }};
        });
}

QFuture<void> NativeMacAudioStream::stop(int generation) {
    if (generation != gGeneration) return readyVoid();
    ++gGeneration;  // a second stop through the same handle does nothing
    // A missing handler or a channel error leaves nothing to undo: the stop is best effort.
    return invokeHost(*host_, QString::fromLatin1(kControlChannel), QStringLiteral("stop"))
        .then([](const channels::MethodResponse&) {});
}

CaptureAudioSession& CaptureAudioSession::instance() {
    static CaptureAudioSession session;
    return session;
}

QFuture<void> CaptureAudioSession::warm(const std::optional<AudioInputDevice>& device, const QString&) {
    (void)tvlIsBluetoothInput(device);  // would pick the session's route on a mobile platform
    return readyVoid();
}

CaptureSessionOptions tvlIosCaptureSessionFor(const std::optional<AudioInputDevice>& device) {
    CaptureSessionOptions options;
    options.defaultToSpeaker = true;
    options.allowBluetooth = tvlIsBluetoothInput(device);
    options.allowBluetoothA2dp = true;
    options.recorderManagesSession = false;
    return options;
}

// A native open that fails is passed on and not tried again with the recorder; only an empty
// result leads there. The callback works on a copy of the provider, which may be a temporary, but
// holds the recorder by reference, so the recorder has to live until the start answers.
QFuture<AudioStreamHandle> ProductionAudioStreamProvider::start(const std::optional<AudioInputDevice>& device,
                                                                AudioRecorder& recorder) {
    if (!host_) return startRecorder(device, recorder);
    auto promise = startedPromise<AudioStreamHandle>();
    whenDone(
        NativeMacAudioStream(*host_, *log_).start(device),
        [this_ = *this, promise, device, &recorder](QFuture<std::optional<AudioStreamHandle>> done) mutable {
            if (auto error = failureOf(done)) {
                promise->setException(error);
                promise->finish();
                return;
            }
            if (const auto handle = done.result()) {
                promise->addResult(*handle);
                promise->finish();
                return;
            }
            whenDone(this_.startRecorder(device, recorder),
                     [promise](QFuture<AudioStreamHandle> started) { forward(promise, started); });
        });
    return promise->future();
}

QFuture<AudioStreamHandle> ProductionAudioStreamProvider::startRecorder(
    const std::optional<AudioInputDevice>& device, AudioRecorder& recorder) {
    auto promise = startedPromise<AudioStreamHandle>();
    // Started before warm, so session_ms covers the wait for the session.
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    CaptureLog* log = log_;
    whenDone(CaptureAudioSession::instance().warm(device, QStringLiteral("stream")),
             [promise, watch, device, log, &recorder](QFuture<void>) {
                 const CaptureSessionOptions session = tvlIosCaptureSessionFor(device);
                 log->log(QStringLiteral("mic.audioStreamSource.start"),
                          {{"platform", QStringLiteral("linux")},
                           {"device_id", device ? QVariant(device->id) : QVariant()},
                           {"device_label", device ? QVariant(device->label) : QVariant()},
                           {"mode", modeOf(!device)},
                           {"hfp", session.allowBluetooth},
                           {"session_ms", qint64(watch->elapsed())}});
                 RecordConfig config;
                 config.device = device;
                 config.session = session;
                 whenDone(recorder.startStream(config), [promise, &recorder](QFuture<ChunkStream> started) {
                     if (auto error = failureOf(started)) {
                         promise->setException(error);
                     } else {
                         // The handle stops the recorder by reference and does not own it, so it
                         // must not be used after the recorder is gone.
                         promise->addResult(
                             AudioStreamHandle{started.result(), [&recorder] { return recorder.stop(); }});
                     }
                     promise->finish();
                 });
             });
    return promise->future();
}

QFuture<AudioStreamHandle> AudioStreamSource::start(channels::BinaryMessenger* host,
                                                    const std::optional<AudioInputDevice>& device,
                                                    AudioRecorder& recorder) {
    return ProductionAudioStreamProvider(host).start(device, recorder);
}

LiveMicRecorder::LiveMicRecorder(channels::BinaryMessenger* host, std::unique_ptr<AudioRecorder> platform)
    : host_(host), platform_(std::move(platform)) {}

// Clearing the flag makes a start still under way end its capture when it answers. The running
// capture is stopped here without waiting for the result.
LiveMicRecorder::~LiveMicRecorder() {
    *alive_ = false;
    if (running_) (void)running_->stop();
}

QFuture<bool> LiveMicRecorder::hasPermission() {
    return platform_->hasPermission();
}

QFuture<QList<AudioInputDevice>> LiveMicRecorder::listInputDevices() {
    return AudioInputDevices::listForPicker(host_, *platform_, true);
}

QFuture<ChunkStream> LiveMicRecorder::startStream(const RecordConfig& config) {
    if (running_) (void)std::exchange(running_, std::nullopt)->stop();
    // Each start and each stop takes the next number, so a start knows it was overtaken when
    // starts_ no longer equals its own.
    const int start = ++starts_;
    auto promise = startedPromise<ChunkStream>();
    // The platform recorder lives until its start answers, whatever happens to this one meanwhile.
    whenDone(AudioStreamSource::start(host_, config.device, *platform_),
             [this, alive = alive_, platform = platform_, start, promise](QFuture<AudioStreamHandle> done) {
                 if (auto error = failureOf(done)) {
                     promise->setException(error);
                     return promise->finish();
                 }
                 const AudioStreamHandle handle = done.result();
                 // alive is tested first, since the members may be gone. Start 1 followed by stop
                 // 2 leaves stoppedAt_ equal to starts_, so the late capture is stopped here.
                 // Start 1 followed by start 2 leaves them different, so the first is only
                 // refused.
                 if (!*alive || start != starts_) {
                     // Stopped or gone meanwhile: this capture ends. A newer start replaces it on
                     // its own, and a stop here could end that one.
                     if (!*alive || stoppedAt_ == starts_) (void)handle.stop();
                     promise->setException(
                         std::make_exception_ptr(std::runtime_error("The recording was stopped")));
                     return promise->finish();
                 }
                 running_ = handle;
                 promise->addResult(handle.stream);
                 promise->finish();
             });
    return promise->future();
}

QFuture<void> LiveMicRecorder::stop() {
    // The number advances even when nothing runs yet, which is how a start still waiting for its
    // answer gets cancelled.
    stoppedAt_ = ++starts_;
    if (!running_) return readyVoid();
    return std::exchange(running_, std::nullopt)->stop();
}

// The stop comes first so that no capture is left running on a disposed recorder; the returned
// future follows the platform's dispose alone.
QFuture<void> LiveMicRecorder::dispose() {
    (void)stop();
    return platform_->dispose();
}

}  // namespace tarvello::app
