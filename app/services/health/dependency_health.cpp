#include "services/health/dependency_health.hpp"

#include <QRegularExpression>

#include <array>

namespace tarvello::app {
namespace {

// The error texts of failures that need a repair of the installation. The Linux forms of
// the same failures are here too: a libonnxruntime.so that dlopen cannot find, eSpeak NG's
// espeak-ng-data folder, a missing engined program.
constexpr std::array kHardFailureMarkers{
    "onnxruntime",
    "onnxruntime_unavailable",
    "libonnxruntime",
    "ortgetapibase",
    "coreml_runtime_unavailable",
    "espeak",
    "phontab",
    "espeak-ng-data",
    "dlopen",
    "library not loaded",
    "image not found",
    "symbol not found",
    "loadlibrary",
    "engine_missing",
    "engined not found",
    "plugin is not registered",
    "cannot open shared object file",
    "undefined symbol",
};

// A path to a model file or folder names a model, not a component: the phoneme model's folder
// "wav2vec2-lv-60-espeak-cv-ft.onnx.fp16" is named for eSpeak's phone set and is no eSpeak NG
// data, and a model the App fetches is never cured by reinstalling. Such paths are not matched.
QString withoutModelPaths(const QString& lower) {
    static const QRegularExpression path(QStringLiteral(R"((?:~|/)[^\s"'`,;()\[\]]*)"));
    QString out;
    qsizetype from = 0;
    for (auto it = path.globalMatch(lower); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString p = m.captured();
        const bool model = p.contains(QLatin1String(".onnx")) || p.contains(QLatin1String(".bin")) ||
                           p.contains(QLatin1String(".gguf")) || p.contains(QLatin1String("models--")) ||
                           p.contains(QLatin1String("/quindle/"));
        if (!model) continue;
        out += lower.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
    }
    return out + lower.mid(from);
}

bool containsAny(const QString& lower, std::initializer_list<const char*> markers) {
    for (const char* marker : markers)
        if (lower.contains(QLatin1String(marker))) return true;
    return false;
}

}  // namespace

QString toString(DependencyComponent component) {
    switch (component) {
        case DependencyComponent::nativeRuntime:
            return QStringLiteral("DependencyComponent.nativeRuntime");
        case DependencyComponent::engineBinary:
            return QStringLiteral("DependencyComponent.engineBinary");
        case DependencyComponent::mandatoryAsset:
            return QStringLiteral("DependencyComponent.mandatoryAsset");
    }
    return {};
}

QString DependencyFailure::toString() const {
    const QString name = tarvello::app::toString(component).section(QLatin1Char('.'), 1);
    return QStringLiteral("DependencyFailure(") + name + QStringLiteral(", ") + detail + QStringLiteral(")");
}

DependencyHealthCheck::DependencyHealthCheck(CurrentStatus current, ListenStatus listen)
    : current_(std::move(current)), listen_(std::move(listen)) {}

bool DependencyHealthCheck::isHardDependencyFailure(const QString& text) {
    const QString lower = withoutModelPaths(text.toLower());
    for (const char* marker : kHardFailureMarkers)
        if (lower.contains(QLatin1String(marker))) return true;
    return false;
}

DependencyComponent DependencyHealthCheck::componentForDetail(const QString& detail) {
    const QString lower = withoutModelPaths(detail.toLower());
    if (containsAny(lower, {"engine_missing", "engined not found", "plugin is not registered"}))
        return DependencyComponent::engineBinary;
    if (containsAny(lower, {"espeak", "phontab"})) return DependencyComponent::mandatoryAsset;
    return DependencyComponent::nativeRuntime;
}

std::optional<DependencyFailure> DependencyHealthCheck::classify(const SetupStatusView& setup) {
    if (!setup.failed || !setup.modelsPresent) return std::nullopt;
    const QString detail = setup.error.value_or(QString());
    if (!isHardDependencyFailure(detail)) return std::nullopt;
    return DependencyFailure{componentForDetail(detail), detail};
}

void DependencyHealthCheck::start() {
    evaluate();
    if (listening_ || !listen_) return;
    listening_ = true;
    subscription_ = listen_([this] { evaluate(); });
}

void DependencyHealthCheck::evaluate() {
    const std::optional<DependencyFailure> failure = current_ ? classify(current_()) : std::nullopt;
    // Notifier::set publishes only a status that differs from the one shown.
    status.set(DependencyHealthStatus{failure});
}

}  // namespace tarvello::app
