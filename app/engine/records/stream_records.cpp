/*
 * Turns stream requests into JSON text for the engine and its reply objects back into records. A
 * request goes out through toJson and then toJsonLine, which flattens it to one line. A reply
 * comes in through one of two fromJson overloads, and both end in the same private read, which
 * differs only in whether it may move the result out of the caller's object. Readers throw
 * JsonTypeError on the wrong shape instead of returning a half-filled record. The toString methods
 * give a text form of the same fields.
 */
#include "engine/records/stream_records.hpp"

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {

// Quotes a present value, so that the text null (printed "null") can be told from an absent one
// (printed null).
QString optionalText(const std::optional<QString>& text) {
    return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("null");
}

}  // namespace

// ordered_json keeps insertion order, so the order of these statements is the key order on the
// wire. Moving a line changes the output.
nlohmann::ordered_json StreamRequest::toJson() const {
    nlohmann::ordered_json out;
    out["chunk_id"] = chunkId.toStdString();
    out["op"] = op.toStdString();
    // The size is passed along, so the copy doesn't depend on a terminating zero.
    if (audioB64)
        out["audio_b64"] = std::string(audioB64->constData(), static_cast<std::size_t>(audioB64->size()));
    out["session_word_offset"] = sessionWordOffset;
    out["is_final"] = isFinal;
    if (transcriptWindow) out["transcript_window"] = transcriptWindow->toStdString();
    out["audio_offset_ms"] = audioOffsetMs;
    out["language_code"] = languageCode.toStdString();
    if (targetText) out["target_text"] = targetText->toStdString();
    if (targetPronunciations) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& text : *targetPronunciations) list.push_back(text.toStdString());
        out["target_pronunciations"] = std::move(list);
    }
    out["denoise_level"] = denoiseLevel;
    if (highPassHz) out["high_pass_hz"] = *highPassHz;
    out["edge_ms"] = edgeMs;
    out["detect_language"] = detectLanguage;
    out["skip_asr"] = skipAsr;
    out["target_scored_start_word"] = targetScoredStartWord;
    if (oneShot) out["one_shot"] = true;
    // The nested value comes from a plain json, which sorts its keys, so inside live_context they
    // appear in alphabetical order and not in insertion order.
    if (liveContext) out["live_context"] = *liveContext;
    if (warmupTarget) out["warmup_target"] = warmupTarget->toStdString();
    return out;
}

// dump without an indent writes no line breaks and escapes those inside strings, so a target text
// of several lines still makes a single line.
QByteArray StreamRequest::toJsonLine() const {
    const std::string text = toJson().dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString StreamRequest::toString() const {
    const QString pronunciations =
        targetPronunciations ? QStringLiteral("[%1]").arg(targetPronunciations->join(QStringLiteral(", ")))
                             : QStringLiteral("null");
    // Each arg call fills the lowest-numbered markers still left, so the calls must follow the
    // field order: the first takes %1 to %3, and sessionWordOffset then lands in %4. A new field
    // needs its marker and its argument at the same position.
    return QStringLiteral(
               "StreamRequest(chunkId: %1, op: %2, audioB64: %3, sessionWordOffset: %4, isFinal: %5, "
               "transcriptWindow: %6, audioOffsetMs: %7, languageCode: %8, targetText: %9, "
               "targetPronunciations: %10, denoiseLevel: %11, highPassHz: %12, edgeMs: %13, "
               "detectLanguage: %14, skipAsr: %15, targetScoredStartWord: %16, oneShot: %17, "
               "liveContext: %18, warmupTarget: %19)")
        .arg(chunkId, op, audioB64 ? QString::fromLatin1(*audioB64) : QStringLiteral("null"))
        .arg(sessionWordOffset)
        .arg(isFinal ? "true" : "false", optionalText(transcriptWindow))
        .arg(audioOffsetMs)
        .arg(languageCode, optionalText(targetText), pronunciations)
        .arg(denoiseLevel)
        .arg(highPassHz ? QString::number(*highPassHz) : QStringLiteral("null"))
        .arg(edgeMs)
        .arg(detectLanguage ? "true" : "false", skipAsr ? "true" : "false")
        .arg(targetScoredStartWord)
        .arg(oneShot ? "true" : "false",
             liveContext ? QString::fromStdString(liveContext->dump()) : QStringLiteral("null"),
             optionalText(warmupTarget));
}

// Both keys must be there, but an empty text passes, since presence is what is tested.
EngineError EngineError::fromJson(const nlohmann::json& object) {
    std::optional<QString> code = readText(object, "code");
    std::optional<QString> message = readText(object, "message");
    if (!code || !message)
        throw JsonTypeError(QStringLiteral("an engine error needs \"code\" and \"message\""));
    return EngineError{*code, *message};
}

nlohmann::ordered_json EngineError::toJson() const {
    nlohmann::ordered_json out;
    out["code"] = code.toStdString();
    out["message"] = message.toStdString();
    return out;
}

QString EngineError::toString() const {
    return QStringLiteral("EngineError(code: %1, message: %2)").arg(code, message);
}

StreamResponse StreamResponse::fromJson(const nlohmann::json& object) {
    return read(object, nullptr);
}

// Inside the function the named parameter is an lvalue, so its address can be taken. It is passed
// twice, once for reading and once as permission to move.
StreamResponse StreamResponse::fromJson(nlohmann::json&& object) {
    return read(object, &object);
}

// owned is either null or points to the same value as object. Null means that the result is
// copied.
StreamResponse StreamResponse::read(const nlohmann::json& object, nlohmann::json* owned) {
    StreamResponse response;
    std::optional<QString> chunkId = readText(object, "chunk_id");
    if (!chunkId) throw JsonTypeError(QStringLiteral("a stream response needs a text \"chunk_id\""));
    response.chunkId = *chunkId;
    if (const nlohmann::json* result = jsonMember(object, "result")) {
        if (!result->is_object()) throw JsonTypeError(QStringLiteral("\"result\" must be an object"));
        // The kind was checked just above, so the member exists and the non-const operator[]
        // inserts nothing. The move may empty that member, so result must not be read after this.
        // The count and the error are separate members and stay readable.
        response.result = owned != nullptr
                              ? AnalyzeResponse::fromEngineJson(std::move((*owned)["result"]), true)
                              : AnalyzeResponse::fromEngineJson(*result, true);
    }
    response.stableWordCount = readTruncatedInt(object, "stable_word_count").value_or(0);
    if (const nlohmann::json* error = jsonMember(object, "error")) {
        if (!error->is_object()) throw JsonTypeError(QStringLiteral("\"error\" must be an object"));
        response.error = EngineError::fromJson(*error);
    }
    return response;
}

// Writes all four keys every time, with null for an absent result or error, unlike the request,
// which leaves unset keys out.
nlohmann::ordered_json StreamResponse::toJson() const {
    nlohmann::ordered_json out;
    out["chunk_id"] = chunkId.toStdString();
    out["result"] = result ? result->toJson() : nlohmann::ordered_json();
    out["stable_word_count"] = stableWordCount;
    out["error"] = error ? error->toJson() : nlohmann::ordered_json();
    return out;
}

QString StreamResponse::toString() const {
    return QStringLiteral("StreamResponse(chunkId: %1, result: %2, stableWordCount: %3, error: %4)")
        .arg(chunkId, result ? QString::fromStdString(result->toJson().dump()) : QStringLiteral("null"))
        .arg(stableWordCount)
        .arg(error ? error->toString() : QStringLiteral("null"));
}

}  // namespace tarvello::app
