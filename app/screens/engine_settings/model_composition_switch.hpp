#pragma once

// Applying another model composition (speech-recognition variant, phoneme precision) from
// the settings: make it active, store it, fetch the default files of both kinds that are
// missing, restart the engine and wait for its warm-up; any failure on the way puts the
// previous composition back, stores it, restarts the engine on it and logs the failure.
// Changes run strictly one after another.

#include <QFuture>
#include <QString>
#include <functional>

#include "services/models/model_distribution.hpp"
#include "state/engine_state.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {

class SettingsStore;

struct ModelCompositionHooks {
    std::function<void(const QString& variant, const QString& precision)> activate;
    // Stores (precision, variant) with the id of the now active pack.
    std::function<QFuture<void>(const QString& precision, const QString& variant)> persist;
    // Whether the active composition's default artefact of the kind is on disk (true
    // without one), and its download to the end.
    std::function<QFuture<bool>(RuntimeModelKind kind)> packModelReady;
    std::function<QFuture<void>(RuntimeModelKind kind)> downloadPackModel;
    // Stops the running engine and starts and warms one on the active pack.
    std::function<QFuture<void>()> restartEngine;
    std::function<EngineWarmupState()> warmupState;
    std::function<QString()> warmupDetail;
    std::function<void(const QString& event, const CaptureLogData& data)> log;

    // Over the model catalogue, the download controller, the transport cache, the engine
    // state and the capture log; the composition is stored by the first-launch setup's
    // writer, or through the store's setters where none is installed.
    static ModelCompositionHooks live(SettingsStore& store);
};

// The stored value trimmed, or the active configuration's (StateError without a catalogue).
QString currentAsrVariant(const SettingsStore& store);
QString currentPhonemePrecision(const SettingsStore& store);

// Never fails: a failure is rolled back and logged.
QFuture<void> selectModelComposition(SettingsStore& store, const QString& variant, const QString& precision,
                                     ModelCompositionHooks hooks);
QFuture<void> selectPhonemeModelForSettings(SettingsStore& store, const QString& precision,
                                            ModelCompositionHooks hooks);
QFuture<void> selectAsrModelForSettings(SettingsStore& store, const QString& variant,
                                        ModelCompositionHooks hooks);

// Runs `step` once every change queued before it has ended, failed or not; the returned
// future ends with the step.
QFuture<void> queueModelComposition(std::function<QFuture<void>()> step);

}  // namespace tarvello::app
