#pragma once
// The engine channel's one-shot runs: one engined child per call, fed a request,
// its output turned into the reply. Each blocks its (worker) thread until the
// child ends and answers exactly once.
#include "channels/method_codec.hpp"
#include "host/system/host_layout.hpp"

#include <QStringList>
#include <chrono>
#include <optional>

namespace tarvello::host {

using channels::MethodResponse;

struct AnalyzeRequest {
    QString audioPath;
    bool includeGrammar = true;
    QString languageCode = QStringLiteral("en-US");
    std::optional<QString> targetText;
    std::optional<QStringList> targetPronunciations;
    qint64 denoiseLevel = 0;
    std::optional<double> highPassHz;
    bool detectLanguage = false;
    bool skipAsr = false;
    Environment environment;
};

// The engined argument list of an analysis.
QStringList analyzeArguments(const AnalyzeRequest& request);

MethodResponse runAnalyze(const AnalyzeRequest& request);
MethodResponse runEspeakProbe(const QString& text, const QString& languageCode);
MethodResponse runSynthesize(const QVariantMap& request);
MethodResponse runStretchWav(const QString& wavPath, double factor, const std::optional<QString>& outPath);
MethodResponse runDenoisePreview(const QString& audioPath, qint64 denoiseLevel,
                                 const Environment& environment);

// The synthesis reply: stdout unchanged, or with "native_stderr" added when the
// child wrote to stderr and stdout is a JSON object.
QString augmentSynthResponse(const QString& stdoutText, const QString& trimmedStderr);

// No engine run may hold a worker thread forever: a child still running after
// this is terminated and its run fails.
inline constexpr std::chrono::minutes kOneShotSafetyLimit{30};

}  // namespace tarvello::host
