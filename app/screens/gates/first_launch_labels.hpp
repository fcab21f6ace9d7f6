#pragma once

// The words every view uses for the first-launch set-up's progress (percent, the model
// being fetched, each model's state, the warm-up headline and note), the overall
// warm-up fraction, and the diagnostics texts the support actions copy.

#include "l10n/app_localizations.hpp"
#include "services/health/dependency_health.hpp"
#include "services/models/first_launch_setup.hpp"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace tarvello::app {

// Whole percent of the status's fraction (clamped to 0..1, halves away from zero).
std::optional<int> firstLaunchPercent(const FirstLaunchStatus& status);
std::optional<int> firstLaunchPercent(std::optional<double> fraction);
QString firstLaunchDownloadingLabel(const AppLocalizations& texts, std::optional<RuntimeModelKind> kind);
QString firstLaunchModelLabel(const AppLocalizations& texts, RuntimeModelKind kind);
// The state word of one model, or none.
std::optional<QString> warmupRowStateLabel(const AppLocalizations& texts, const ModelDownloadProgress& model);
// None for a returning launch.
std::optional<QString> warmupNote(const AppLocalizations& texts, WarmupContext context);

// Overall warm-up fraction (none: indeterminate) and the first model not yet done.
std::optional<double> warmupProgressOf(const QList<ModelDownloadProgress>& models);
std::optional<ModelDownloadProgress> warmupCurrentOf(const QList<ModelDownloadProgress>& models);
bool warmupModelDone(const ModelDownloadProgress& model);

// "0.68 GB", "1.5 GB".
QString formatSetupBytes(const QString& localeName, qint64 bytes);

// What the provisioning screen's progress row shows for one model.
struct ModelRowLook {
    QString state;
    // Under the model's name: "~0.59 GB" before any byte arrived, then what arrived of
    // the size ("255 MB / 606 MB"); empty when the manifest gives no size.
    QString bytes;
    double barValue = 0;
    std::optional<QRgb> accent;  // none: the theme's default
};
ModelRowLook modelRowLook(const AppLocalizations& texts, const ModelDownloadProgress& model);

// Whether the provisioning screen stands in front of the gate's child.
bool provisioningBlocks(const FirstLaunchStatus& status);

// The text copied for support; `log` is the capture log's snapshot, newest first.
QString buildProvisioningDebugInfo(const FirstLaunchStatus& status, const QList<CaptureLogEntry>& log);
QString buildDependencyDebugInfo(const DependencyFailure& failure, const std::optional<QString>& logPath,
                                 const QList<CaptureLogEntry>& log);
QString dependencyComponentLabel(const AppLocalizations& texts, DependencyComponent component);
// "nativeRuntime", "engineBinary", "mandatoryAsset".
QString dependencyComponentName(DependencyComponent component);

// "idle", "running", "ready", "failed".
QString engineWarmupStateName(EngineWarmupState state);

// One text that changes whenever anything visible about the set-up changes.
QString warmupStatusSignature(const FirstLaunchStatus& status, EngineWarmupState warmup);

inline constexpr QRgb kSetupGreen = 0xFF16D488;
inline constexpr QRgb kSetupRed = 0xFFFF5B5B;
inline constexpr QRgb kSetupAmber = 0xFFF0B429;

}  // namespace tarvello::app
