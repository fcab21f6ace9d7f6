#include "host/engine/quindle_engine_plugin.hpp"

#include "channels/event_channel.hpp"
#include "host/audio/audio_bridges.hpp"
#include "host/engine/call_arguments.hpp"
#include "host/engine/child_process.hpp"
#include "host/engine/coaching_runs.hpp"
#include "host/engine/engine_environment.hpp"
#include "host/engine/one_shot_runs.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <csignal>

namespace tarvello::host {

using channels::MethodCall;
using channels::MethodResponse;
using channels::MethodResult;

namespace {

void badArguments(const MethodResult& result, const QString& message) {
    result.error(QStringLiteral("BAD_ARGUMENTS"), message);
}

}  // namespace

void QuindleEnginePlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<QuindleEnginePlugin>());
    channels::BinaryMessenger& messenger = registrar.messenger();
    QuindleEnginePlugin* self = &plugin;
    channels::MethodChannel(messenger, kEngineChannel)
        .setMethodCallHandler(
            [self](const MethodCall& call, const MethodResult& result) { self->handle(call, result); });
    StreamSessionHandler* stream = plugin.streamHandler_.get();
    messenger.setMessageHandler(kStreamControlChannel,
                                [stream](const QByteArray& message, const channels::BinaryReply& reply) {
                                    stream->handleMessage(message, reply);
                                });
    channels::EventChannel(messenger, kStreamEventsChannel).setStreamHandler(stream);
    registerAudioBridges(registrar, plugin);
}

QuindleEnginePlugin::QuindleEnginePlugin(StreamTimings streamTimings)
    : streamHandler_(std::make_unique<StreamSessionHandler>(streamTimings)),
      listInputDevices_([] { return QVariantList(); }) {
    enginePool_.setMaxThreadCount(16);
    utilityPool_.setMaxThreadCount(1);
}

QuindleEnginePlugin::~QuindleEnginePlugin() {
    // Nobody waits for the runs still going when the host ends: stop their children.
    signalRunningChildren(SIGTERM);
    if (!enginePool_.waitForDone(3000)) {
        signalRunningChildren(SIGKILL);
        enginePool_.waitForDone(5000);
    }
    utilityPool_.waitForDone(5000);
}

void QuindleEnginePlugin::runOnPool(std::function<MethodResponse()> work, const MethodResult& result) {
    enginePool_.start([work = std::move(work), result] { result.respond(work()); });
}

void QuindleEnginePlugin::handle(const MethodCall& call, const MethodResult& result) {
    const QString& m = call.method;
    const CallArguments args(call.arguments);

    if (m == QLatin1String("espeakProbe")) {
        const auto text = args.text("text");
        if (!text || text->trimmed().isEmpty()) return badArguments(result, "espeakProbe requires text");
        const QString language = args.text("language").value_or("en-US");
        runOnPool([t = *text, language] { return runEspeakProbe(t, language); }, result);
    } else if (m == QLatin1String("analyze")) {
        const auto audioPath = args.text("audio_path");
        if (!audioPath) return badArguments(result, "analyze requires audio_path");
        AnalyzeRequest request;
        request.audioPath = *audioPath;
        request.includeGrammar = args.boolean("include_grammar").value_or(true);
        request.languageCode = args.text("language_code").value_or("en-US");
        request.targetText = args.text("target_text");
        request.targetPronunciations = args.textList("target_pronunciations");
        request.denoiseLevel = args.integer("denoise_level").value_or(0);
        request.highPassHz = args.number("high_pass_hz");
        request.detectLanguage = args.boolean("detect_language").value_or(false);
        request.skipAsr = args.boolean("skip_asr").value_or(false);
        request.environment = environmentOverrides(call.arguments);
        runOnPool([request] { return runAnalyze(request); }, result);
    } else if (m == QLatin1String("summariseText") || m == QLatin1String("generatePracticeText")) {
        const bool summarise = m == QLatin1String("summariseText");
        if (!(summarise ? args.text("text") : args.text("prompt")))
            return badArguments(
                result, summarise ? "summariseText requires text" : "generatePracticeText requires prompt");
        // No on-device language model on this platform: the generators have no text to give.
        result.success(QVariant());
    } else if (m == QLatin1String("synthesize")) {
        if (!args.isMap() || !args.text("text") || !args.text("locale"))
            return badArguments(result, "synthesize requires text and locale");
        runOnPool([request = args.map()] { return runSynthesize(request); }, result);
    } else if (m == QLatin1String("stretchWav")) {
        const auto wavPath = args.text("wav_path");
        const auto factor = args.number("factor");
        if (!wavPath || !factor) return badArguments(result, "stretchWav requires wav_path and factor");
        runOnPool(
            [w = *wavPath, f = *factor, out = args.text("out_path")] { return runStretchWav(w, f, out); },
            result);
    } else if (m == QLatin1String("previewDenoise")) {
        const auto audioPath = args.text("audio_path");
        if (!audioPath) return badArguments(result, "previewDenoise requires audio_path");
        const qint64 level = args.integer("denoise_level").value_or(0);
        runOnPool([a = *audioPath, level,
                   env = environmentOverrides(call.arguments)] { return runDenoisePreview(a, level, env); },
                  result);
    } else if (m == QLatin1String("coachingAvailable")) {
        runOnPool([] { return MethodResponse::success(runCoachingAvailable()); }, result);
    } else if (m == QLatin1String("coachingAvailability")) {
        runOnPool([] { return MethodResponse::success(runCoachingAvailability()); }, result);
    } else if (m == QLatin1String("generateCoaching")) {
        const auto evidence = args.text("evidence");
        if (!evidence) return badArguments(result, "generateCoaching requires evidence JSON");
        runOnPool([e = *evidence] { return MethodResponse::success(runGenerateCoaching(e)); }, result);
    } else if (m == QLatin1String("listInputAudioDevices")) {
        utilityPool_.start([lister = listInputDevices_, result] {
            const QVariantList devices = lister();
            // Answered from the UI thread, as the device list's own events are.
            QMetaObject::invokeMethod(QCoreApplication::instance(),
                                      [devices, result] { result.success(devices); });
        });
    } else {
        result.notImplemented();
    }
}

}  // namespace tarvello::host
