#include "screens/gates/first_launch_labels.hpp"

#include "l10n/app_localizations.hpp"
#include "state/app_version.hpp"

#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

std::optional<int> firstLaunchPercent(std::optional<double> fraction) {
    if (!fraction || std::isnan(*fraction)) return std::nullopt;
    return static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * 100.0));
}

std::optional<int> firstLaunchPercent(const FirstLaunchStatus& status) {
    return firstLaunchPercent(status.fraction);
}

QString firstLaunchDownloadingLabel(const AppLocalizations& texts, std::optional<RuntimeModelKind> kind) {
    if (kind == RuntimeModelKind::phoneme) return texts.setupDownloadingPronunciation();
    if (kind == RuntimeModelKind::asr) return texts.setupDownloadingSpeech();
    return texts.setupDownloadingGeneric();
}

QString firstLaunchModelLabel(const AppLocalizations& texts, RuntimeModelKind kind) {
    if (kind == RuntimeModelKind::phoneme) return texts.setupModelPronunciation();
    if (kind == RuntimeModelKind::asr) return texts.engineAsr();
    return texts.setupDownloadingGeneric();
}

std::optional<QString> warmupRowStateLabel(const AppLocalizations& texts,
                                           const ModelDownloadProgress& model) {
    if (model.failed) return texts.engineRuntimeModelFailed();
    if (model.ready || model.stage == WarmupModelStage::ready) return texts.engineStatusReady();
    if (model.stage) {
        switch (*model.stage) {
            case WarmupModelStage::optimizing:
                return texts.setupModelOptimizing();
            case WarmupModelStage::loading:
                return texts.setupModelLoading();
            case WarmupModelStage::unpacking:
            case WarmupModelStage::ready:
                return texts.setupModelUnpacking();
        }
    }
    if (model.starting) return texts.setupModelStarting();
    if (model.warming || model.downloaded) return texts.setupModelUnpacking();
    return std::nullopt;
}

std::optional<QString> warmupNote(const AppLocalizations& texts, WarmupContext context) {
    switch (context) {
        case WarmupContext::firstInstall:
            return texts.warmupNoteFirstInstall();
        case WarmupContext::afterUpdate:
            return texts.warmupNoteAfterUpdate();
        case WarmupContext::returning:
            break;
    }
    return std::nullopt;
}

bool warmupModelDone(const ModelDownloadProgress& model) {
    return model.ready || model.stage == WarmupModelStage::ready;
}

std::optional<double> warmupProgressOf(const QList<ModelDownloadProgress>& models) {
    const bool any = std::any_of(models.begin(), models.end(), [](const ModelDownloadProgress& m) {
        return m.ready || m.stage.has_value();
    });
    if (models.isEmpty() || !any) return std::nullopt;
    int points = 0;
    for (const ModelDownloadProgress& m : models) {
        if (m.ready || m.stage == WarmupModelStage::ready)
            points += 3;
        else if (m.stage == WarmupModelStage::optimizing)
            points += 2;
        else if (m.stage == WarmupModelStage::loading)
            points += 1;
    }
    return static_cast<double>(points) / (3.0 * static_cast<double>(models.size()));
}

std::optional<ModelDownloadProgress> warmupCurrentOf(const QList<ModelDownloadProgress>& models) {
    for (const ModelDownloadProgress& m : models)
        if (!warmupModelDone(m)) return m;
    return std::nullopt;
}

QString formatSetupBytes(const QString& localeName, qint64 bytes) {
    const double gb = static_cast<double>(bytes) / 1073741824.0;
    return l10n::byteAmount(localeName, gb, l10n::ByteUnit::gigabyte, gb >= 1.0 ? 1 : 2);
}

namespace {

// Megabytes and gigabytes as the size labels print them; a model file below a megabyte (a
// vocabulary, a voice's configuration) in kilobytes rather than as "0 MB".
QString rowBytesLabel(const QString& localeName, qint64 bytes) {
    if (bytes < 1048576)
        return l10n::byteAmount(localeName, static_cast<double>((bytes + 512) / 1024),
                                l10n::ByteUnit::kilobyte, 0);
    return approxByteSizeLabel(localeName, bytes);
}

}  // namespace

ModelRowLook modelRowLook(const AppLocalizations& texts, const ModelDownloadProgress& model) {
    const std::optional<int> percent = firstLaunchPercent(model.fraction);
    const bool inProgress = (model.downloaded && !model.ready) || model.warming || model.starting;
    ModelRowLook look;
    if (model.ready)
        look.accent = kSetupGreen;
    else if (model.failed)
        look.accent = kSetupRed;
    else if (inProgress)
        look.accent = kSetupAmber;
    if (auto word = warmupRowStateLabel(texts, model))
        look.state = *word;
    else if (percent && *percent >= 1)
        look.state = QString::number(*percent) + u'%';
    else if (!model.fraction && model.receivedBytes >= 1)
        // A source that publishes no size still shows that bytes arrive.
        look.state = approxByteSizeLabel(texts.localeName(), model.receivedBytes);
    else
        look.state = texts.shortcutsWaiting();
    if (model.totalBytes > 0) {
        const bool arriving = model.receivedBytes > 0 && !model.downloaded && !model.ready;
        const QString& locale = texts.localeName();
        look.bytes = arriving ? rowBytesLabel(locale, std::min(model.receivedBytes, model.totalBytes)) +
                                    QStringLiteral(" / ") + rowBytesLabel(locale, model.totalBytes)
                              : texts.setupModelSizeHint(formatSetupBytes(locale, model.totalBytes));
    }
    if (model.ready || inProgress)
        look.barValue = 1.0;
    else if (model.fraction)
        look.barValue = std::clamp(*model.fraction, 0.0, 1.0);
    return look;
}

bool provisioningBlocks(const FirstLaunchStatus& status) {
    if (status.modelsPresent) return false;
    return status.phase == FirstLaunchPhase::downloading || status.phase == FirstLaunchPhase::failed ||
           status.phase == FirstLaunchPhase::offline;
}

QString buildProvisioningDebugInfo(const FirstLaunchStatus& status, const QList<CaptureLogEntry>& log) {
    QString text = QStringLiteral("Tarvello diagnostics\n");
    text += QStringLiteral("app: ") + AppVersion::current().crashReportRelease() + u'\n';
    const QString os = QSysInfo::prettyProductName();
    text += QStringLiteral("platform: ") +
            (os.isEmpty() ? QStringLiteral("linux") : QStringLiteral("linux ") + os) + u'\n';
    text += QStringLiteral("phase: ") + firstLaunchPhaseName(status.phase) + u'\n';
    text += QStringLiteral("modelsPresent: ") +
            (status.modelsPresent ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
    if (status.kind) text += QStringLiteral("currentItem: ") + runtimeModelKindName(*status.kind) + u'\n';
    if (status.bytesTotal > 0)
        text += QStringLiteral("bytes: %1/%2\n").arg(status.bytesReceived).arg(status.bytesTotal);
    if (status.error) text += QStringLiteral("error: ") + status.errorText() + u'\n';
    return text + recentCaptureLogText(log);
}

QString dependencyComponentName(DependencyComponent component) {
    switch (component) {
        case DependencyComponent::nativeRuntime:
            return QStringLiteral("nativeRuntime");
        case DependencyComponent::engineBinary:
            return QStringLiteral("engineBinary");
        case DependencyComponent::mandatoryAsset:
            return QStringLiteral("mandatoryAsset");
    }
    return QStringLiteral("nativeRuntime");
}

QString dependencyComponentLabel(const AppLocalizations& texts, DependencyComponent component) {
    switch (component) {
        case DependencyComponent::nativeRuntime:
            return texts.dependencyComponentRuntime();
        case DependencyComponent::engineBinary:
            return texts.dependencyComponentEngine();
        case DependencyComponent::mandatoryAsset:
            return texts.dependencyComponentAsset();
    }
    return texts.dependencyComponentRuntime();
}

QString buildDependencyDebugInfo(const DependencyFailure& failure, const std::optional<QString>& logPath,
                                 const QList<CaptureLogEntry>& log) {
    QString text = QStringLiteral("Tarvello — engine dependency failure\n");
    text += QStringLiteral("component: ") + dependencyComponentName(failure.component) + u'\n';
    text += QStringLiteral("cause: ") + failure.detail + u'\n';
    if (logPath) text += QStringLiteral("log: ") + *logPath + u'\n';
    return text + recentCaptureLogText(log);
}

QString engineWarmupStateName(EngineWarmupState state) {
    return toString(state).section(u'.', -1);
}

QString warmupStatusSignature(const FirstLaunchStatus& status, EngineWarmupState warmup) {
    const auto orNull = [](const std::optional<QString>& s) { return s.value_or(QStringLiteral("null")); };
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList models;
    for (const ModelDownloadProgress& m : status.models) {
        models << QStringList{runtimeModelKindName(m.kind),
                              m.fraction ? QString::number(*m.fraction, 'f', 2) : QStringLiteral("null"),
                              m.stage ? toString(*m.stage) : QStringLiteral("null"),
                              flag(m.starting),
                              flag(m.warming),
                              flag(m.ready),
                              flag(m.downloaded),
                              flag(m.failed)}
                      .join(u':');
    }
    const std::optional<int> percent = firstLaunchPercent(status);
    return QStringList{firstLaunchPhaseName(status.phase),
                       percent ? QString::number(*percent) : QStringLiteral("null"),
                       orNull(status.kind ? std::optional(runtimeModelKindName(*status.kind)) : std::nullopt),
                       engineWarmupStateName(warmup), models.join(u',')}
        .join(u'|');
}

}  // namespace tarvello::app
