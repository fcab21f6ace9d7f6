#include "fake_engine_host.hpp"

#include "engine/client/engine_errors.hpp"

#include <QCoreApplication>

namespace tarvello::app::testing {

using nlohmann::json;

void pump(int rounds) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

json engineResult(const QString& transcript) {
    return json{{"transcript", transcript.toStdString()},
                {"actual_ipa", "həloʊ"},
                {"actual_word_ipas", {"həloʊ", "wɜːld"}},
                {"expected_ipa", "həloʊ wɜːld"},
                {"expected_word_ipas", {"həloʊ", "wɜːld"}},
                {"accent_markers", json::array()},
                {"model_bundle",
                 {{"brand", "tarvello"},
                  {"version", "1"},
                  {"models",
                   {{{"name", "tiny"},
                     {"version", "1"},
                     {"kind", "asr"},
                     {"runtime", "whisper.cpp"},
                     {"status", "ready"}}}}}}};
}

QStringList readyEngine(const json& request) {
    const std::string op = request.value("op", "");
    const json id = request["chunk_id"];
    if (op == "ping")
        return {QString::fromStdString(json{{"chunk_id", id}, {"stable_word_count", 0}}.dump())};
    if (op == "warmup")
        return {QString::fromStdString(json{{"chunk_id", id},
                                            {"result",
                                             {{"warmed", true},
                                              {"warmed_target", request.value("warmup_target", "all")},
                                              {"model_bundle", engineResult()["model_bundle"]}}}}
                                           .dump())};
    return {QString::fromStdString(
                json{{"chunk_id", id}, {"progress", {{"stage", "scoring"}, {"ordinal", 1}}}}.dump()),
            QString::fromStdString(
                json{{"chunk_id", id}, {"stable_word_count", 2}, {"result", engineResult()}}.dump())};
}

FakeEngineHost::FakeEngineHost()
    : control_(pair_.host(), QStringLiteral("com.orvandel.quindle.stream/control")),
      events_(pair_.host(), QStringLiteral("com.orvandel.quindle.stream/events")) {
    engine = readyEngine;
    events_.setStreamHandler(this);
    decoder_.setMaxThreadCount(1);
    using channels::StandardMethodCodec;
    pair_.host().setMessageHandler(
        control_.name(), [this](const QByteArray& message, const channels::BinaryReply& reply) {
            const channels::MethodResult result(reply);
            const auto decode = [message] { return StandardMethodCodec::decodeMethodCall(message); };
            if (!decodesSendOnAThread ||
                StandardMethodCodec::decodeMethodName(message) != QStringLiteral("send")) {
                channels::MethodCall call;
                try {
                    call = decode();
                } catch (const channels::CodecError& e) {
                    return result.error(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what()));
                }
                return handle(call, result);
            }
            whenDone<channels::MethodCall>(runOffUiThread(decode, &decoder_), &context_,
                                           [this, result](QFuture<channels::MethodCall> decoded) {
                                               if (failureOf(decoded))
                                                   return result.error(QStringLiteral("DECODING_FAILED"),
                                                                       errorText(failureOf(decoded)));
                                               handle(decoded.result(), result);
                                           });
        });
}

void FakeEngineHost::handle(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (call.method == QLatin1String("start")) {
        if (startError) return result.error(startError->first, startError->second);
        lastEnvironment = call.arguments.toMap().value(QStringLiteral("environment")).toMap();
        if (!childRunning) ++starts;
        childRunning = true;
        return result.success();
    }
    if (call.method == QLatin1String("send")) {
        const bool bytes = call.arguments.typeId() == QMetaType::QByteArray;
        if (!bytes && call.arguments.typeId() != QMetaType::QString)
            return result.error(QStringLiteral("BAD_ARGUMENTS"),
                                QStringLiteral("send requires a JSON string argument"));
        if (!childRunning)
            return result.error(QStringLiteral("ENGINE_NOT_STARTED"), QStringLiteral("no engine"));
        if (sendError) return result.error(sendError->first, sendError->second);
        const QByteArray line = bytes ? call.arguments.toByteArray() : call.arguments.toString().toUtf8();
        const json request = readLine ? readLine(line) : json::parse(line.toStdString());
        received.push_back(request);
        result.success();
        for (const QString& line : engine(request)) print(line);
        return;
    }
    if (call.method == QLatin1String("stop")) {
        ++stops;
        if (!stopAnswers) {
            heldStop_ = result;  // never answered
            return;
        }
        const bool ending = std::exchange(childRunning, false);
        if (ending && !endsAfterStopReply) sink_.endOfStream();
        result.success();
        if (ending && endsAfterStopReply) sink_.endOfStream();
        return;
    }
    result.notImplemented();
}

FakeEngineHost::~FakeEngineHost() {
    events_.setStreamHandler(nullptr);
    control_.setMethodCallHandler({});
}

void FakeEngineHost::unregister() {
    control_.setMethodCallHandler({});
}

void FakeEngineHost::exitEngine() {
    childRunning = false;
    sink_.endOfStream();
}

void FakeEngineHost::print(const QString& line) {
    if (sink_.isActive()) {
        sink_.success(line);
    } else {
        held_.append(line);
    }
}

std::vector<QString> FakeEngineHost::receivedOps() const {
    std::vector<QString> ops;
    for (const json& r : received) ops.push_back(QString::fromStdString(r.value("op", "")));
    return ops;
}

std::optional<channels::ChannelError> FakeEngineHost::onListen(const QVariant&,
                                                               const channels::EventSink& sink) {
    sink_ = sink;
    for (const QString& line : std::exchange(held_, {})) sink_.success(line);
    return std::nullopt;
}

std::optional<channels::ChannelError> FakeEngineHost::onCancel(const QVariant&) {
    sink_ = channels::EventSink();
    return std::nullopt;
}

}  // namespace tarvello::app::testing
