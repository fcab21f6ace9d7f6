/*
 * Switches the engine to another pair of speech-recognition variant and phoneme precision through
 * a chain of futures. One shared Change record travels through the callbacks:
 * selectModelComposition activates and stores the new pair, ensureFiles fetches what is missing,
 * and restart brings the engine up and checks its warm-up. A failed download, restart or warm-up
 * leads into rollBack and finishRollback, which end the same future as a success does. Selecting
 * does not queue by itself; callers that need changes in order wrap the call in
 * queueModelComposition.
 */
#include "screens/engine_settings/model_composition_switch.hpp"

#include <QDebug>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/transport_cache.hpp"
#include "services/models/first_launch_setup.hpp"
#include "services/models/model_catalog.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "services/settings/settings_store.hpp"

namespace tarvello::app {

namespace {

const ModelConfig& configOrThrow() {
    if (!ModelConfigs::loaded()) throw StateError(QStringLiteral("The model configuration is not loaded."));
    return ModelConfig::active();
}

// Runs `f`, turning a throw into a failed future.
QFuture<void> guarded(const std::function<QFuture<void>()>& f) {
    // A hook can throw before it has a future to return, and calling an empty std::function throws
    // too; both reach the caller as a failed future, so one failure check covers them.
    try {
        return f();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

// State of one change, kept alive by the shared_ptr that each pending callback captures. The
// fields ending in 0 hold the composition to return to; the store is only pointed to, not owned.
struct Change {
    SettingsStore* store;
    QString variant, precision, variant0, precision0;
    ModelCompositionHooks hooks;
    Completer<void> done;
};

void finishRollback(const std::shared_ptr<Change>& c) {
    // A failure of this second restart is logged and goes no further: there is nothing left to
    // fall back to, and the future completes normally so that whoever waits on it is released.
    whenDone<void>(guarded(c->hooks.restartEngine), processContext(), [c](QFuture<void> f) {
        if (const auto error = failureOf(f))
            c->hooks.log(QStringLiteral("settings.model_composition.rollback.failed"),
                         {{QStringLiteral("err"), errorText(error)}});
        c->done.complete();
    });
}

void rollBack(const std::shared_ptr<Change>& c, std::exception_ptr error) {
    const QString text = errorText(error);
    // A throw while reactivating is swallowed so that the old pair is still stored, the failure
    // logged and the engine restarted.
    try {
        c->hooks.activate(c->variant0, c->precision0);
    } catch (...) {
    }
    // Activation comes first because the live persist hook stores the id of the active pack. Mind
    // the argument order: activate takes (variant, precision) but persist takes (precision,
    // variant), and as both are strings the compiler would not notice a swap.
    whenDone<void>(guarded([c] { return c->hooks.persist(c->precision0, c->variant0); }), processContext(),
                   [c, text](QFuture<void>) {
                       // The log names the attempted pair, not the restored one.
                       c->hooks.log(QStringLiteral("settings.model_composition.change.failed"),
                                    {{QStringLiteral("phoneme"), c->precision},
                                     {QStringLiteral("asr"), c->variant},
                                     {QStringLiteral("err"), text}});
                       qWarning().noquote() << "settings.model_composition.change.failed: " + text;
                       finishRollback(c);
                   });
}

void restart(const std::shared_ptr<Change>& c) {
    whenDone<void>(guarded(c->hooks.restartEngine), processContext(), [c](QFuture<void> f) {
        if (const auto error = failureOf(f)) return rollBack(c, error);
        // A restart can finish without error although the models did not warm, so the state is
        // read once the restart has ended. Only `failed` counts as a failure.
        if (c->hooks.warmupState() == EngineWarmupState::failed) {
            const QString message = QStringLiteral("engine warmup failed for phoneme=\"%1\" asr=\"%2\": %3")
                                        .arg(c->precision, c->variant, c->hooks.warmupDetail());
            return rollBack(c, std::make_exception_ptr(StateError(message)));
        }
        c->done.complete();
    });
}

// The missing default files, phoneme first, then speech recognition.
void ensureFiles(const std::shared_ptr<Change>& c, QList<RuntimeModelKind> kinds) {
    // Works through the list by recursion, each call shortening its own copy: {phoneme, asr}, then
    // {asr}, then an empty list, which leads to the restart. A kind that was just downloaded is
    // not asked about again.
    if (kinds.isEmpty()) return restart(c);
    const RuntimeModelKind kind = kinds.takeFirst();
    QFuture<bool> ready;
    // `guarded` only handles futures without a value, so a throw from this bool question is caught
    // by hand.
    try {
        ready = c->hooks.packModelReady(kind);
    } catch (...) {
        return rollBack(c, std::current_exception());
    }
    whenDone<bool>(ready, processContext(), [c, kind, kinds](QFuture<bool> f) {
        if (const auto error = failureOf(f)) return rollBack(c, error);
        if (f.result()) return ensureFiles(c, kinds);
        whenDone<void>(guarded([c, kind] { return c->hooks.downloadPackModel(kind); }), processContext(),
                       [c, kinds](QFuture<void> d) {
                           if (const auto error = failureOf(d)) return rollBack(c, error);
                           ensureFiles(c, kinds);
                       });
    });
}

// The shared controller's manager follows the composition active at each question.
RuntimeSpeechModelManager& activeManager() {
    (void)configOrThrow();
    return RuntimeSpeechModelDownloadController::instance().manager();
}

}  // namespace

ModelCompositionHooks ModelCompositionHooks::live(SettingsStore& store) {
    ModelCompositionHooks h;
    h.activate = [](const QString& v, const QString& p) { ModelConfigs::activateComposition(v, p); };
    // The store is captured by reference and must outlive these hooks and any change still running
    // with them.
    h.persist = [&store](const QString& precision, const QString& variant) -> QFuture<void> {
        if (const auto& writer = FirstLaunchSetup::persistComposition()) return writer(precision, variant);
        (void)store.setPhonemePrecision(precision);
        (void)store.setAsrVariant(variant);
        // The id comes from the active configuration, so the new composition has to be activated
        // before this runs.
        return store.setModelPackId(ModelConfig::active().id);
    };
    h.packModelReady = [](RuntimeModelKind kind) {
        auto& manager = activeManager();
        const auto artifact = manager.defaultArtifact(kind);
        // A kind without a default artefact counts as ready, so the switch does not wait for a
        // file that does not exist.
        return QtFuture::makeReadyFuture(!artifact || manager.isReady(*artifact));
    };
    h.downloadPackModel = [](RuntimeModelKind kind) -> QFuture<void> {
        const auto artifact = activeManager().defaultArtifact(kind);
        if (!artifact) return doneFuture();
        return RuntimeSpeechModelDownloadController::instance().download(*artifact);
    };
    h.restartEngine = [] { return TransportCache::instance().reconfigureForActiveModelPack(); };
    h.warmupState = [] { return EngineState::instance().engineWarmupState.value(); };
    h.warmupDetail = [] { return EngineState::instance().engineWarmupDetail.value(); };
    h.log = [](const QString& event, const CaptureLogData& data) { CaptureLog::instance().log(event, data); };
    return h;
}

QString currentAsrVariant(const SettingsStore& store) {
    const QString stored = store.asrVariant.value().trimmed();
    // A value of blanks only counts as not stored. The catalogue is consulted only in that case,
    // so a stored variant is returned even when no configuration is loaded.
    return stored.isEmpty() ? ModelConfigs::asrVariantForConfig(configOrThrow()) : stored;
}

QString currentPhonemePrecision(const SettingsStore& store) {
    const QString stored = store.phonemePrecision.value().trimmed();
    return stored.isEmpty() ? configOrThrow().phoneme.precision : stored;
}

QFuture<void> selectModelComposition(SettingsStore& store, const QString& variant, const QString& precision,
                                     ModelCompositionHooks hooks) {
    auto c = std::make_shared<Change>();
    c->store = &store;
    c->variant = variant;
    c->precision = precision;
    c->hooks = std::move(hooks);
    try {
        // Read before activating: with nothing stored, these fall back to the active
        // configuration, which after activation would already be the new pair and leave nothing to
        // roll back to.
        c->precision0 = currentPhonemePrecision(store);
        c->variant0 = currentAsrVariant(store);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // Compares with the effective values, so picking "fp16" while nothing is stored and the active
    // configuration has "fp16" calls no hook and writes nothing.
    if (c->precision == c->precision0 && c->variant == c->variant0) return doneFuture();
    try {
        // If activation throws, nothing has been stored and the engine has not been touched, so
        // the error is returned as a failed future without a rollback.
        c->hooks.activate(variant, precision);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    whenDone<void>(guarded([c] { return c->hooks.persist(c->precision, c->variant); }), processContext(),
                   [c](QFuture<void>) {
                       ensureFiles(c, {RuntimeModelKind::phoneme, RuntimeModelKind::asr});
                   });
    return c->done.future();
}

QFuture<void> selectPhonemeModelForSettings(SettingsStore& store, const QString& precision,
                                            ModelCompositionHooks hooks) {
    QString variant;
    try {
        // The half that is not being changed is read when this is called. Inside a queued step it
        // therefore reflects what the changes before it left behind.
        variant = currentAsrVariant(store);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return selectModelComposition(store, variant, precision, std::move(hooks));
}

QFuture<void> selectAsrModelForSettings(SettingsStore& store, const QString& variant,
                                        ModelCompositionHooks hooks) {
    QString precision;
    try {
        precision = currentPhonemePrecision(store);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return selectModelComposition(store, variant, precision, std::move(hooks));
}

QFuture<void> queueModelComposition(std::function<QFuture<void>()> step) {
    // The end of the queue: each call waits on the current tail and puts its own future in its
    // place. No lock protects it, so calls belong on one thread.
    static QFuture<void> tail = doneFuture();
    Completer<void> next;
    whenDone<void>(tail, processContext(), [step = std::move(step), next](QFuture<void>) {
        // `next` completes whatever the step's outcome, even when the step throws; otherwise every
        // later change would wait forever. The step's error is therefore not visible in the
        // returned future.
        whenDone<void>(guarded(step), processContext(), [next](QFuture<void>) { next.complete(); });
    });
    tail = next.future();
    return tail;
}

}  // namespace tarvello::app
