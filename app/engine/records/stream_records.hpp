#pragma once

// One line of the engine's stream protocol each way: the request the App writes to the
// engine's stdin, and the reply lines it reads back.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/records/analyze_response.hpp"

namespace tarvello::app {

struct StreamRequest {
    QString chunkId;
    QString op;                          // "analyze", "warmup" or "ping"
    std::optional<QByteArray> audioB64;  // standard base64 of a whole WAV file
    int sessionWordOffset = 0;
    bool isFinal = false;
    std::optional<QString> transcriptWindow;
    int audioOffsetMs = 0;
    QString languageCode = QStringLiteral("en-US");
    std::optional<QString> targetText;
    std::optional<QStringList> targetPronunciations;
    int denoiseLevel = 0;
    std::optional<double> highPassHz;
    int edgeMs = 0;
    bool detectLanguage = false;
    bool skipAsr = false;
    int targetScoredStartWord = 0;
    bool oneShot = false;
    std::optional<nlohmann::json> liveContext;
    std::optional<QString> warmupTarget;

    // Keys in the order the engine's peers expect; optional keys only when set, `one_shot`
    // only when true.
    nlohmann::ordered_json toJson() const;
    QByteArray toJsonLine() const;  // the JSON text without a newline
    QString toString() const;
    bool operator==(const StreamRequest&) const = default;
};

struct EngineError {
    QString code;  // the engine's lower-case code, e.g. "bad_request"
    QString message;

    static EngineError fromJson(const nlohmann::json& object);
    nlohmann::ordered_json toJson() const;
    QString toString() const;  // EngineError(code: ..., message: ...)
    bool operator==(const EngineError&) const = default;
};

struct StreamResponse {
    QString chunkId;
    std::optional<AnalyzeResponse> result;
    int stableWordCount = 0;
    std::optional<EngineError> error;

    // Throws JsonTypeError without a text chunk_id, or for a result or error of the wrong shape.
    static StreamResponse fromJson(const nlohmann::json& object);
    // The same from a line the caller gives away: the result's untyped members are moved.
    static StreamResponse fromJson(nlohmann::json&& object);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const StreamResponse&) const = default;

  private:
    static StreamResponse read(const nlohmann::json& object, nlohmann::json* owned);
};

}  // namespace tarvello::app
