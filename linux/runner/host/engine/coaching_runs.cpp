#include "host/engine/coaching_runs.hpp"

#include "host/engine/child_process.hpp"
#include "host/engine/engine_environment.hpp"
#include "host/engine/engined_cli.hpp"

#include <optional>

namespace tarvello::host {
namespace {

// The trimmed stdout of a run that exited 0 with UTF-8 output, else nothing.
std::optional<QString> coachingRun(const QString& option, std::optional<QByteArray> stdinData,
                                   const CoachingLimits& limits) {
    const QString path = EnginedCli::resolve();
    if (!isExecutableFile(path)) return std::nullopt;
    ChildSpec spec;
    spec.program = path;
    spec.arguments = {option};
    spec.environment = engineChildEnvironment({});
    spec.stdinData = std::move(stdinData);
    spec.timeLimit = limits.timeLimit;
    spec.killGrace = limits.killGrace;
    const ChildOutcome out = runChild(spec);
    if (!out.launched || out.status != 0) return std::nullopt;
    const auto text = utf8(out.stdoutBytes);
    if (!text) return std::nullopt;
    return text->trimmed();
}

}  // namespace

bool runCoachingAvailable(const CoachingLimits& limits) {
    return coachingRun(QStringLiteral("--coaching-available"), std::nullopt, limits) ==
           QStringLiteral("true");
}

QString runCoachingAvailability(const CoachingLimits& limits) {
    const auto word = coachingRun(QStringLiteral("--coaching-availability"), std::nullopt, limits);
    return word && !word->isEmpty() ? *word : QStringLiteral("device_not_eligible");
}

QString runGenerateCoaching(const QString& evidenceJson, const CoachingLimits& limits) {
    const auto json = coachingRun(QStringLiteral("--generate-coaching-json"), evidenceJson.toUtf8(), limits);
    return json && !json->isEmpty() ? *json : QStringLiteral("{\"available\":false}");
}

}  // namespace tarvello::host
