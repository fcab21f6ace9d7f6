#include "startup/startup_sequence.hpp"

#include <QDateTime>
#include <QFile>
#include <QPromise>

#include "data/content/training_manifest.hpp"
#include "util/core/then_on.hpp"

#include <exception>
#include <vector>

namespace tarvello::app {

namespace {

QString errorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Calls `done` with the failure (or none) once `future` has finished, on `context`'s thread;
// a cancelled or never-started future counts as finished without failure.
void whenFinished(QObject* context, QFuture<void> future, std::function<void(std::exception_ptr)> done) {
    onFinishedOn(std::move(future), context, [done](QFuture<void> finished) {
        std::exception_ptr failure;
        try {
            finished.waitForFinished();  // rethrows a stored failure
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
    });
}

// Runs a call that may itself throw before it hands back its future.
QFuture<void> guarded(const std::function<QFuture<void>()>& call) {
    if (!call) return QtFuture::makeReadyFuture();
    try {
        return call();
    } catch (...) {
        QPromise<void> p;
        p.start();
        p.setException(std::current_exception());
        p.finish();
        return p.future();
    }
}

}  // namespace

QFuture<std::shared_ptr<SettingsStore>> reloadAccountSettings(AccountReloadHooks hooks, CaptureLog& log,
                                                              QObject* context) {
    using StorePtr = std::shared_ptr<SettingsStore>;
    auto promise = std::make_shared<QPromise<StorePtr>>();
    promise->start();
    QFuture<StorePtr> result = promise->future();
    QFuture<StorePtr> loading;
    try {
        if (!hooks.loadSettings) throw std::runtime_error("no settings loader");
        loading = hooks.loadSettings();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return result;
    }
    onFinishedOn(loading, context, [hooks, promise, context, &log](QFuture<StorePtr> loaded) {
        StorePtr store;
        try {
            loaded.waitForFinished();  // rethrows a stored failure
            if (loaded.resultCount() > 0) store = loaded.result();
            if (!store) throw std::runtime_error("the settings did not load");
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        // The store is in hand: what follows only decides the composition.
        const auto answer = [promise, store, &log](std::exception_ptr failure) {
            if (failure)
                log.log(QStringLiteral("account.switch.reload.failed"), {{"err", errorText(failure)}});
            promise->addResult(store);
            promise->finish();
        };
        const std::optional<QString> packId = store->modelPackId.value();
        whenFinished(context, guarded([hooks, packId] {
                         return hooks.loadModelCatalog ? hooks.loadModelCatalog(packId)
                                                       : QtFuture::makeReadyFuture();
                     }),
                     [hooks, store, context, answer](std::exception_ptr failure) {
                         if (failure) return answer(failure);
                         whenFinished(context, guarded([hooks, store] {
                                          return hooks.applyComposition ? hooks.applyComposition(*store)
                                                                        : QtFuture::makeReadyFuture();
                                      }),
                                      answer);
                     });
    });
    return result;
}

StartupSequence::StartupSequence(StartupHooks hooks, CurrentSettings& settings, CaptureLog& log)
    : h_(std::move(hooks)), settings_(&settings), log_(&log) {}

void StartupSequence::begin(const char* name) {
    steps_ << QString::fromLatin1(name);
    log_->log(QStringLiteral("app.startup.step"), {{"step", QString::fromLatin1(name)}});
}

void StartupSequence::detach(const char* name, const QFuture<void>& task) {
    logDetachedFailure(context_.get(), QString::fromLatin1(name), task, *log_);
}

QFuture<void> loadTrainingManifestForStartup() {
    const QString path = qEnvironmentVariable("TARVELLO_TRAINING_MANIFEST").trimmed();
    AssetLoader loader;
    if (!path.isEmpty()) {
        loader = [path](const QString&) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("Training manifest not readable: " + path.toStdString());
            return file.readAll();
        };
    }
    return TrainingManifestRepository::ensureLoaded(loader).then([](const TrainingManifest&) {});
}

QFuture<StartupOutcome> StartupSequence::run() {
    struct Step {
        const char* name;
        std::function<QFuture<void>()> run;  // awaited; a failure is logged
        // A failure of an install's own reference data or of the stores everything else reads
        // ends the start-up: the app would otherwise run on half of itself. Every other step
        // has a fallback and the sequence goes on.
        bool fatal = false;
    };
    auto outcome = std::make_shared<StartupOutcome>();
    const auto hasSettings = [this] { return settings_->store() != nullptr; };
    const auto call = [](const std::function<void()>& f) {
        return [f]() -> QFuture<void> {
            if (f) f();
            return QtFuture::makeReadyFuture();
        };
    };

    std::vector<Step> steps{
        {"app.start",
         [this] {
             log_->log(
                 QStringLiteral("app.start"),
                 {{"at_utc", h_.nowUtcIso ? h_.nowUtcIso()
                                          : QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
             return QtFuture::makeReadyFuture();
         }},
        {"config",
         [this] {
             QFuture<void> f = guarded(h_.loadConfig);
             auto promise = std::make_shared<QPromise<void>>();
             promise->start();
             whenFinished(context_.get(), f, [this, promise](std::exception_ptr failure) {
                 if (failure) {
                     promise->setException(failure);
                 } else {
                     log_->log(QStringLiteral("app.config.loaded"),
                               {{"id", h_.configId ? h_.configId() : QString()}});
                 }
                 promise->finish();
             });
             return promise->future();
         },
         true},
        {"languages", [this] { return guarded(h_.loadLanguages); }, true},
        {"textgen.offer",
         [this] {
             if (!h_.resolveTextOffer) return QtFuture::makeReadyFuture();
             // A failed decision offers the entry points.
             onOutcomeOn(h_.resolveTextOffer(), context_.get(), [this](std::optional<bool> offered, QString) {
                 log_->log(QStringLiteral("app.textgen.offered"), {{"offered", offered.value_or(true)}});
             });
             return QtFuture::makeReadyFuture();
         }},
        {"training.manifest", [this] { return guarded(h_.loadTrainingManifest); }, true},
        {"curriculum", [this] { return guarded(h_.loadCurriculum); }, true},
        {"preferences", [this] { return guarded(h_.openPreferences); }, true},
        {"account.restore", [this] { return guarded(h_.restoreAccount); }},
        {"coaching", [this] { return guarded(h_.loadCoaching); }},
        {"settings",
         [this] {
             if (!h_.loadSettings) return QtFuture::makeReadyFuture();
             QFuture<std::shared_ptr<SettingsStore>> load;
             try {
                 load = h_.loadSettings();
             } catch (...) {
                 return QtFuture::makeReadyFuture();  // absent settings; nothing is logged here
             }
             auto promise = std::make_shared<QPromise<void>>();
             promise->start();
             onOutcomeOn(load, context_.get(),
                         [this, promise](std::optional<std::shared_ptr<SettingsStore>> store, QString) {
                             if (store) settings_->set(*store);
                             promise->finish();
                         });
             return promise->future();
         }},
        {"model.catalog",
         [this] {
             const auto& s = settings_->store();
             return h_.loadModelCatalog ? guarded([&] {
                 return h_.loadModelCatalog(s ? std::optional(s->modelPackId.value()) : std::nullopt);
             })
                                        : QtFuture::makeReadyFuture();
         },
         true},
        {"model.distribution", [this] { return guarded(h_.loadDistribution); }, true},
        {"model.composition",
         [this, hasSettings] {
             if (!hasSettings() || !h_.applyComposition) return QtFuture::makeReadyFuture();
             return guarded([this] { return h_.applyComposition(*settings_->store()); });
         },
         true},
        {"llm.selection",
         [this] {
             detach("llm.selection", guarded(h_.startLlmSelection));
             return QtFuture::makeReadyFuture();
         }},
        {"mic.validate",
         [this] {
             if (h_.validateMic) h_.validateMic(*settings_);
             return QtFuture::makeReadyFuture();
         }},
        {"mic.device_events",
         [this] {
             if (h_.watchDeviceChanges) h_.watchDeviceChanges(*settings_);
             return QtFuture::makeReadyFuture();
         }},
        {"engine.health", call(h_.bindEngineHealth)},
        {"transport.prime", call(h_.primeTransport)},
        {"first_frame",
         [this, hasSettings] {
             const bool withSettings = hasSettings();
             QFuture<void> voices = withSettings && h_.prepareVoices
                                        ? guarded([this] { return h_.prepareVoices(*settings_); })
                                        : QtFuture::makeReadyFuture();
             auto promise = std::make_shared<QPromise<void>>();
             promise->start();
             whenFinished(context_.get(), voices, [this, promise, withSettings](std::exception_ptr failure) {
                 // Without a model source nothing could ever be downloaded or found on disk.
                 if (failure) {
                     promise->setException(failure);
                     promise->finish();
                     return;
                 }
                 auto afterFrame = [this, withSettings] {
                     if (h_.startHealthCheck) h_.startHealthCheck();
                     if (h_.startFirstLaunchSetup) h_.startFirstLaunchSetup();
                     if (withSettings && h_.startVoiceCoordinator) h_.startVoiceCoordinator();
                 };
                 if (h_.afterFirstFrame)
                     h_.afterFirstFrame(std::move(afterFrame));
                 else
                     afterFrame();
                 promise->finish();
             });
             return promise->future();
         },
         true},
        {"captures.retention",
         [this, outcome] {
             const auto& s = settings_->store();
             outcome->settingsLoaded = s != nullptr;
             outcome->retentionDays = s ? s->keepCapturesDays.value() : kDefaultRetentionDays;
             detach("captures.sweep_stale", guarded(h_.sweepStaleCaptures));
             if (outcome->retentionDays > 0 && h_.deleteStoredCaptureAudio) {
                 const int days = outcome->retentionDays;
                 detach("captures.delete_audio",
                        guarded([this, days] { return h_.deleteStoredCaptureAudio(days); }));
             }
             return QtFuture::makeReadyFuture();
         }},
        {"db.hygiene",
         [this] {
             detach("db.mojibake_hygiene", guarded(h_.mojibakeHygiene));
             detach("sessions.close_unfinished", guarded(h_.closeUnfinishedSessions));
             detach("usage.open", guarded(h_.recordOpen));
             return QtFuture::makeReadyFuture();
         }},
        {"reminders",
         [this, hasSettings] {
             if (hasSettings() && h_.startReminders) h_.startReminders(*settings_);
             return QtFuture::makeReadyFuture();
         }},
        {"account.services",
         [this] {
             QFuture<void> f = guarded(h_.startAccountServices);
             auto promise = std::make_shared<QPromise<void>>();
             promise->start();
             whenFinished(context_.get(), f, [this, promise](std::exception_ptr failure) {
                 if (failure) log_->log(QStringLiteral("account.boot.failed"), {{"err", errorText(failure)}});
                 promise->finish();
             });
             return promise->future();
         }},
    };

    auto promise = std::make_shared<QPromise<StartupOutcome>>();
    promise->start();
    auto list = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, list, next, promise, outcome](std::size_t i) {
        if (i == list->size()) {
            promise->addResult(*outcome);
            promise->finish();
            *next = nullptr;  // ends the cycle through the capture
            return;
        }
        const Step& step = (*list)[i];
        begin(step.name);
        const QString name = QString::fromLatin1(step.name);
        const bool fatal = step.fatal;
        whenFinished(
            context_.get(), guarded(step.run),
            [this, next, promise, i, name, fatal](std::exception_ptr failure) {
                if (failure) {
                    const QString err = errorText(failure);
                    log_->log(QStringLiteral("app.startup.step.failed"),
                              {{"step", name}, {"err", err}, {"fatal", fatal}});
                    if (fatal) {
                        promise->setException(std::make_exception_ptr(StartupStepFailure(name, err)));
                        promise->finish();
                        *next = nullptr;
                        return;
                    }
                }
                (*next)(i + 1);
            });
    };
    (*next)(0);
    return promise->future();
}

}  // namespace tarvello::app
