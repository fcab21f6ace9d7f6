#include "host/engine/child_process.hpp"

#include <QFile>
#include <QStringDecoder>

#include <string>
#include <vector>

#include "common/child_process.hpp"

namespace tarvello::host {

void signalRunningChildren(int signal) {
    common::signalRunningChildren(signal);
}

void ignoreSigpipe() {
    common::ignoreSigpipe();
}

ChildOutcome runChild(const ChildSpec& spec) {
    common::ChildRunSpec run;
    run.program = QFile::encodeName(spec.program).toStdString();
    for (const QString& argument : spec.arguments) run.arguments.push_back(argument.toStdString());
    std::vector<std::string> environment;
    for (auto it = spec.environment.cbegin(); it != spec.environment.cend(); ++it)
        environment.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());
    run.environment = std::move(environment);
    if (spec.stdinData) run.standardInput = spec.stdinData->toStdString();
    run.timeLimit = spec.timeLimit;
    run.killGrace = spec.killGrace;

    const common::ChildRunOutcome outcome = common::runChildToEnd(run);
    ChildOutcome result;
    result.launched = outcome.started;
    result.launchError = QString::fromLocal8Bit(outcome.startError);
    result.status = outcome.exitStatus;
    result.timedOut = outcome.timedOut;
    result.stdoutBytes = QByteArray::fromStdString(outcome.standardOutput);
    result.stderrBytes = QByteArray::fromStdString(outcome.standardError);
    return result;
}

std::optional<QString> utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return s;
}

}  // namespace tarvello::host
