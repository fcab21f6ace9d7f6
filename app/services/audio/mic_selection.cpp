/*
 * Settles which microphone the stored choice means now and acts on the verdict. judgeMicSelection
 * only compares and returns; micForTake uses its verdict to hand a take a device, and
 * PersistedMicSelection uses it to publish the microphone status. Both write a migrated or gone
 * choice back to the store, micForTake without waiting for the write and validate before it
 * completes. Requests through schedule and device events share one drain, which runs their
 * validations one after another on the latest settings.
 */
#include "services/audio/mic_selection.hpp"

#include "channels/event_channel.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/audio/mic_input_status.hpp"

namespace tarvello::app {

using namespace audio_detail;

// The order of the checks matters. With nothing stored the verdict is systemDefault even when the
// listing failed, and an empty listing is caught before the lookup, where no match would mean that
// the device is gone.
MicSelectionJudgement judgeMicSelection(const std::optional<QList<AudioInputDevice>>& listing,
                                        const std::optional<QString>& storedId,
                                        const std::optional<QString>& storedLabel) {
    if (!storedId || storedId->isEmpty()) return {MicSelectionVerdict::systemDefault, std::nullopt};
    if (!listing || listing->isEmpty()) return {MicSelectionVerdict::unjudged, std::nullopt};
    const auto found = AudioInputDevices::resolveSelectedFromDevices(*listing, *storedId, storedLabel);
    if (!found) return {MicSelectionVerdict::gone, std::nullopt};
    // A missing stored label never equals the found one, so a device matched by its identifier
    // alone counts as migrated and its label gets stored. Identifier a1 with label Desk, found as
    // b7 with label Desk, is migrated too; only a1 with Desk is present.
    const bool same = found->id == *storedId && storedLabel == found->label;
    return {same ? MicSelectionVerdict::present : MicSelectionVerdict::migrated, found};
}

QFuture<std::optional<AudioInputDevice>> micForTake(
    const MicSelectionStore& settings, const std::function<QFuture<QList<AudioInputDevice>>()>& list,
    CaptureLog& log) {
    using Device = std::optional<AudioInputDevice>;
    const std::optional<QString> id = settings.storedId ? settings.storedId() : std::nullopt;
    if (!id || id->isEmpty()) return QtFuture::makeReadyFuture(Device());
    const std::optional<QString> label = settings.storedLabel ? settings.storedLabel() : std::nullopt;
    QFuture<QList<AudioInputDevice>> listing;
    // A list that throws at once becomes a failed future, so it takes the same path as one that
    // fails later: no listing, hence unjudged, and the take gets the device as stored.
    try {
        listing = list();
    } catch (...) {
        auto failed = startedPromise<QList<AudioInputDevice>>();
        failed->setException(std::current_exception());
        failed->finish();
        listing = failed->future();
    }
    auto promise = startedPromise<Device>();
    auto keep = [setMicDevice = settings.setMicDevice, log = &log](const Device& device) {
        if (!setMicDevice) return;
        try {
            (void)setMicDevice(device ? std::optional(device->id) : std::nullopt,
                               device ? std::optional(device->label) : std::nullopt);
        } catch (const std::exception& e) {
            // The take still records; the choice is judged again at the next take.
            log->log(QStringLiteral("mic.selection.store.failed"), {{"err", QString::fromUtf8(e.what())}});
        }
    };
    whenDone(listing, [promise, id, label, keep, log = &log](QFuture<QList<AudioInputDevice>> listed) {
        std::optional<QList<AudioInputDevice>> devices;
        if (!failureOf(listed)) devices = listed.result();
        const MicSelectionJudgement judged = judgeMicSelection(devices, id, label);
        Device device;
        switch (judged.verdict) {
            case MicSelectionVerdict::present:
                device = judged.device;
                break;
            case MicSelectionVerdict::migrated:
                device = judged.device;
                keep(device);
                break;
            case MicSelectionVerdict::gone:
                log->log(QStringLiteral("mic.selection.stale"),
                         {{QStringLiteral("device_id"), *id},
                          {QStringLiteral("device_label"), label.value_or(QString())}});
                setMicInputStale(label && !label->isEmpty() ? *label : *id);
                keep(std::nullopt);
                break;
            case MicSelectionVerdict::unjudged:
                device = AudioInputDevices::unlisted(*id, label);
                break;
            case MicSelectionVerdict::systemDefault:
                break;
        }
        promise->addResult(device);
        promise->finish();
    });
    return promise->future();
}

PersistedMicSelection::PersistedMicSelection(channels::BinaryMessenger* host, RecorderFactory recorders,
                                             CaptureLog& log)
    : host_(host), recorders_(std::move(recorders)), log_(&log) {}

// If A is being validated when B and C arrive, one more run follows with C's settings, and all
// three futures finish together after it.
QFuture<void> PersistedMicSelection::schedule(std::optional<MicSelectionStore> settings) {
    auto promise = startedPromise<void>();
    // The promise joins before drain starts, since a validation with nothing stored is ready at
    // once and may finish the waiting list before drain returns.
    waiting_.push_back(promise);
    latest_ = std::move(settings);
    if (running_) {
        pending_ = true;
    } else {
        running_ = true;
        drain();
    }
    return promise->future();
}

// The settings are copied into the listener and used again for each event. Without a host the
// subscription is empty. The listener checks alive first, because the subscription may outlast
// this object.
Subscription PersistedMicSelection::watchDeviceChanges(std::optional<MicSelectionStore> settings) {
    if (!host_) return {};
    auto alive = alive_;
    auto listening = std::make_shared<channels::EventSubscription>(
        channels::EventChannel(*host_, QString::fromLatin1(kDeviceEventsChannel))
            .listen({[this, alive, settings](const QVariant&) {
                         if (*alive) schedule(settings);
                     },
                     {},
                     {}}));
    return Subscription([listening] { listening->cancel(); });
}

void PersistedMicSelection::drain() {
    pending_ = false;
    auto alive = alive_;
    whenDone(validate(latest_), [this, alive](QFuture<void>) {
        if (!*alive) return;
        // Requests that came in during the run leave running_ set and go round again; the waiting
        // futures stay unfinished until a run ends with none pending.
        if (pending_) return drain();
        running_ = false;
        // running_ is cleared and the list emptied before any promise finishes, so a continuation
        // that calls schedule starts a new drain and adds to a fresh list.
        for (auto& p : std::exchange(waiting_, {})) p->finish();
    });
}

QFuture<void> PersistedMicSelection::validate(const std::optional<MicSelectionStore>& settings) {
    const std::optional<QString> id = settings ? settings->storedId() : std::nullopt;
    const std::optional<QString> label = settings ? settings->storedLabel() : std::nullopt;
    if (!id || id->isEmpty()) {
        setMicInputSystemDefault();
        return readyVoid();
    }
    auto promise = startedPromise<void>();
    // Shared, because the listing uses the recorder by reference and the callbacks below hold it
    // through finish until it is disposed.
    std::shared_ptr<AudioRecorder> recorder(recorders_().release());
    CaptureLog* log = log_;
    // Each way out of the listing's callback has to end here, directly or through failed;
    // otherwise the recorder stays undisposed and the promise unfinished. A failing dispose still
    // completes the promise.
    auto finish = [promise, recorder] {
        whenDone(recorder->dispose(), [promise](QFuture<void>) { promise->finish(); });
    };
    auto failed = [log, finish](const QString& error) {
        log->log(QStringLiteral("mic.selection.validate.failed"), {{"err", error}});
        finish();
    };
    whenDone(
        AudioInputDevices::listForPicker(host_, *recorder, true),
        [=, settings = *settings](QFuture<QList<AudioInputDevice>> listed) {
            std::optional<QList<AudioInputDevice>> devices;
            if (!failureOf(listed)) devices = listed.result();
            if (settings.storedId() != id) return finish();  // the learner chose again meanwhile
            const MicSelectionJudgement j = judgeMicSelection(devices, id, label);
            const QString shown = label.value_or(*id);
            switch (j.verdict) {
                case MicSelectionVerdict::systemDefault:
                    setMicInputSystemDefault();
                    return finish();
                case MicSelectionVerdict::unjudged:
                    setMicInputStatus({MicInputStatus::unknown, shown, std::nullopt, std::nullopt});
                    return finish();
                case MicSelectionVerdict::present:
                    setMicInputOk(j.device->label);
                    return finish();
                case MicSelectionVerdict::gone: {
                    log->log(QStringLiteral("mic.selection.stale.boot"),
                             {{"device_id", *id}, {"device_label", label ? QVariant(*label) : QVariant()}});
                    // The stale status is published before the store is reset, so the missing
                    // device is shown even if the reset fails.
                    setMicInputStale(shown);
                    QFuture<void> reset;
                    try {
                        reset = settings.setMicDevice(std::nullopt, std::nullopt);
                    } catch (const std::exception& e) {
                        return failed(QString::fromUtf8(e.what()));
                    }
                    return whenDone(reset, [failed, finish](QFuture<void> done) {
                        if (auto error = failureOf(done)) return failed(describe(error));
                        finish();
                    });
                }
                case MicSelectionVerdict::migrated: {
                    const AudioInputDevice device = *j.device;
                    log->log(QStringLiteral("mic.selection.migrated.boot"), {{"old_device_id", *id},
                                                                             {"new_device_id", device.id},
                                                                             {"device_label", device.label}});
                    QFuture<void> moved;
                    try {
                        moved = settings.setMicDevice(device.id, device.label);
                    } catch (const std::exception& e) {
                        return failed(QString::fromUtf8(e.what()));
                    }
                    // Here the status waits for the store: it turns ok only once the new
                    // identifier is kept. A failed write is logged and leaves the earlier status
                    // in place.
                    return whenDone(moved, [failed, finish, device](QFuture<void> done) {
                        if (auto error = failureOf(done)) return failed(describe(error));
                        setMicInputOk(device.label);
                        finish();
                    });
                }
            }
        });
    return promise->future();
}

}  // namespace tarvello::app
