// The audio panel: microphone picker with reconciliation of the saved device, the live level
// strip, the five-second check, the permission test, denoise, count-in and stored audio.
#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/localization.hpp"
#include "screens/context/check_files.hpp"
#include "screens/practice_settings/panel_parts.hpp"
#include "screens/practice_settings/practice_settings_panels.hpp"
#include "screens/settings/settings_screen.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_input_status.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/context/mic_picker.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>

#include <cmath>

namespace tarvello::app {

using audio_detail::describe;
using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;
using namespace panel_parts;

namespace {

constexpr QRgb kErrorRed = 0xFFFF5B5B;
constexpr QRgb kLevelGreen = 0xFF16D488;

// An empty onPressed is accepted: the busy permission test passes {} so that its button stays in
// the row without an action.
TvButton* outlined(const QString& label, std::function<void()> onPressed, const QString& key) {
    return new TvButton({.onPressed = std::move(onPressed),
                         .label = label,
                         .kind = TvButtonKind::outline,
                         .size = TvButtonSize::sm,
                         .shrinkWrap = true,
                         .key = key});
}

// The key becomes the object name, which gives status texts such as the countdown a stable name
// whatever their wording or language.
TvText* secondary(const QString& text, const QString& key) {
    auto* t =
        new TvText({.text = text, .style = tokens::TvTextStyle{}.withSize(13), .color = onSurfaceVariant()});
    t->setObjectName(key);
    return t;
}

// The device drop-down: opening it asks for a fresh listing.
class DeviceDropDown final : public QComboBox {
  public:
    // May be left empty; showPopup tests it before the call.
    std::function<void()> onOpen;

  protected:
    // The menu is shown before the hook runs, and this order matters. The hook leads straight into
    // rebuildPicker, which refills the box in place only when its view is already visible. Called
    // the other way round, it would replace the box in the middle of its own opening.
    void showPopup() override {
        QComboBox::showPopup();
        if (onOpen) onOpen();
    }
};

// The layout takes the parts over, so the caller must not place or delete them afterwards.
QWidget* rowOf(const std::vector<QWidget*>& parts) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    for (QWidget* p : parts) l->addWidget(p);
    // A stacked row keeps its controls at their own size, from the left.
    l->addStretch(1);
    return w;
}

}  // namespace

// Both retention menus share this list. The closing 0 is not a number of days but the case without
// a limit: keep forever in one menu, remove everything in the other. That is why the label for
// zero is supplied by the caller.
const std::vector<int>& captureRetentionDays() {
    static const std::vector<int> days{1, 2, 4, 7, 14, 30, 60, 90, 120, 180, 365, 0};
    return days;
}

// Picks the largest unit that divides the days evenly, testing from year to day. 365 needs its own
// line because it divides by neither 30 nor 7 and would read as 365 days. 90 gives 3 months and 21
// gives 3 weeks. 14 stays 14 days because weeks begin above 14, and 30 stays 30 days because
// months begin at 60.
QString captureRetentionLabel(const QString& localeName, int days, const QString& forZero) {
    using l10n::TimeUnit;
    const auto amount = [&](int n, TimeUnit unit) {
        return l10n::timeAmount(localeName, n, unit, 0, l10n::UnitWidth::shortForm);
    };
    if (days == 0) return forZero;
    if (days == 365) return amount(1, TimeUnit::year);
    if (days >= 60 && days % 30 == 0) return amount(days / 30, TimeUnit::month);
    if (days > 14 && days % 7 == 0) return amount(days / 7, TimeUnit::week);
    return amount(days, TimeUnit::day);
}

namespace {

// The number of days travels as the item's data, so the choice comes back as an int and does not
// depend on the translated label.
QComboBox* retentionDropDown(const AppLocalizations& t, int value, const QString& forZero,
                             std::function<void(int)> onChosen, const QString& key) {
    std::vector<std::pair<QString, QVariant>> items;
    for (int d : captureRetentionDays())
        items.emplace_back(captureRetentionLabel(t.localeName(), d, forZero), d);
    return dropDown(
        items, value,
        [onChosen = std::move(onChosen)](const QVariant& v) {
            // An invalid value would convert to 0, which here means forever or everything, so it
            // must not reach the callback.
            if (v.isValid()) onChosen(v.toInt());
        },
        key, 180);
}

}  // namespace

// Builds the fixed frame of three cards with empty slots, fills the slots through the rebuild
// methods, then subscribes to the settings and asks for the first device listing. env.settings is
// dereferenced in the initialiser list and must not be null.
AudioPanel::AudioPanel(AudioPanelEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), store_(*env_.settings) {
    setObjectName(QStringLiteral("settings-audio-panel"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    // Makes an empty host for a card and keeps its layout in the given member, so that a later
    // rebuild can swap one row without touching the card or its neighbours.
    auto slot = [](QVBoxLayout*& into) {
        auto* host = new QWidget;
        into = slotIn(host);
        return host;
    };
    // The strip is created once and bound to level_, so new levels reach it through publishLevel
    // without a rebuild of the row.
    auto* levelStrip =
        new viz::Waveform({.barCount = 28, .height = 36, .color = QColor::fromRgba(kLevelGreen)}, level_);
    levelStrip->setObjectName(QStringLiteral("audio-panel-level-strip"));
    levelStrip->setFixedSize(220, 36);
    auto* levelRowHost = new QWidget;
    levelHintSlot_ = slotIn(levelRowHost);
    auto* card1 = new SetCard({.title = t.audioPanelTitle(),
                               .subtitle = t.audioPanelSubtitle(),
                               .key = QStringLiteral("audio-panel-input-card")},
                              {slot(pickerSlot_), levelRowHost, slot(denoiseSlot_), slot(checkSlot_),
                               slot(testSlot_), slot(deviceErrorSlot_)});
    auto* card2 = new SetCard({.title = t.captureCountInTitle(),
                               .subtitle = t.captureCountInSubtitle(),
                               .key = QStringLiteral("audio-panel-count-in-card")},
                              {slot(countInSlot_)});
    auto* card3 = new SetCard({.title = t.storageTitle(),
                               .subtitle = t.storageSubtitle(),
                               .key = QStringLiteral("audio-panel-storage-card")},
                              {slot(storageSlot_)});
    auto *gap1 = new QWidget, *gap2 = new QWidget;
    gap1->setFixedHeight(16);
    gap2->setFixedHeight(16);
    auto* list = new SettingsPanelList({card1, gap1, card2, gap2, card3}, this);
    list->setObjectName(QStringLiteral("settings-audio-panel-list"));
    slotIn(this)->addWidget(list);
    levelStrip_ = levelStrip;

    // Recorder and meter must exist before refreshDevices below: the default listing dereferences
    // the recorder, and the step after the listing starts the meter.
    recorder_ = env_.check.devices.recorder();
    meter_ = std::make_unique<MicMeterController>(env_.check.devices.meterFactory());
    // The picker and the device error are drawn by the first listing.
    rebuildLevelHint();
    rebuildDenoise();
    rebuildCheck();
    rebuildTest();
    rebuildCountIn();
    rebuildStorage();
    // Wraps a rebuild method as a settings listener that runs it through later() instead of inside
    // the notification. A press on a control writes the setting, which notifies this listener;
    // rebuilding at once would replace the control while its own handler is still running.
    const auto again = [this](void (AudioPanel::*fn)()) {
        return [this, fn](auto) { later(this, [this, fn] { (this->*fn)(); }); };
    };
    // The saved device can change through the picker or through the reconciliation after a
    // listing. Both only write the store, and this listener then redraws the picker and moves the
    // meter to the new device.
    subs_.push_back(store_.micDeviceId.listen([this](const std::optional<QString>&) {
        later(this, [this] {
            rebuildPicker();
            onMicDeviceChanged();
        });
    }));
    subs_.push_back(store_.denoiseLevel.listen(again(&AudioPanel::rebuildDenoise)));
    subs_.push_back(store_.countInSeconds.listen(again(&AudioPanel::rebuildCountIn)));
    subs_.push_back(store_.keepCapturesDays.listen(again(&AudioPanel::rebuildStorage)));
    // The meter waits for the first listing so that selectedDevice can resolve the saved id
    // against real devices. The copied alive flag lets the step notice that the panel was
    // destroyed in the meantime, since reading a member would then be invalid.
    whenDone(refreshDevices(), [this, alive = alive_](QFuture<void>) {
        if (*alive && shown()) kickMeter();
    });
}

// Stopping the audio objects is asynchronous, so the destructor does not wait. It marks the panel
// dead, drops the listeners and timers, and hands the player, the meter and the recorder to
// continuations that keep them until their work has ended.
AudioPanel::~AudioPanel() {
    // From here publishLevel and restoreMeter do nothing, and the alive flag cleared next turns
    // back the continuations that are still pending.
    disposed_ = true;
    *alive_ = false;
    subs_.clear();
    cancelCheckTimers();
    chunksSub_.reset();
    if (capture_) {
        // failureOf is called only to take the error out of the future; nobody is left to show it
        // to.
        whenDone(capture_->stop(), [](QFuture<void> done) { (void)failureOf(done); });
        capture_.reset();
    }
    playingSub_.reset();
    if (player_) {
        // The continuation holds a share of the player, so it lives until stop() has finished even
        // though the panel is gone.
        std::shared_ptr<CheckPlayer> player = std::move(player_);
        whenDone(player->stop(), [player](QFuture<void>) {});
    }
    deleteCheckFiles();
    // The meter comes first and the recorder second: the recorder is disposed only after the meter
    // has finished its own dispose. The raw meter pointer is owned by the continuation, which
    // deletes it.
    auto* meter = meter_.release();
    std::shared_ptr<AudioRecorder> recorder = std::move(recorder_);
    whenDone(meter->dispose(), [meter, recorder](QFuture<void>) {
        delete meter;
        if (recorder) whenDone(recorder->dispose(), [recorder](QFuture<void>) {});
    });
}

// ---- devices -----------------------------------------------------------------------------

std::optional<AudioInputDevice> AudioPanel::selectedDevice() const {
    // No saved id, or an empty one, means the system default and gives nullopt. A saved id that
    // the listing does not resolve still gives a device of unknown kind, named by the saved name
    // or else by the id, so callers go on asking for the saved microphone while devices_ is empty.
    const std::optional<QString> id = store_.micDeviceId.value();
    if (!id || id->isEmpty()) return std::nullopt;
    const std::optional<QString> name = store_.micDeviceName.value();
    if (auto found = AudioInputDevices::resolveSelectedFromDevices(devices_, *id, name)) return found;
    return AudioInputDevice{*id, name && !name->isEmpty() ? *name : *id, AudioInputDeviceKind::unknown, {}};
}

// Lists the input devices, reconciles the saved one with the result and redraws the picker. The
// returned future finishes without an error even when the listing fails, because the failure is
// kept in deviceError_ for the row below. Pass showLoading as false to leave the present picker in
// place while the listing runs.
QFuture<void> AudioPanel::refreshDevices(bool showLoading) {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    deviceError_.reset();
    if (showLoading) loading_ = true;
    rebuildPicker();
    rebuildDeviceError();
    QFuture<QList<AudioInputDevice>> listing;
    // A lister that throws at once is turned into a failed future, so both kinds of failure pass
    // through the same continuation.
    try {
        listing = env_.check.devices.listDevices
                      ? env_.check.devices.listDevices()
                      : AudioInputDevices::listForPicker(env_.check.devices.host, *recorder_, true);
    } catch (...) {
        listing = QtFuture::makeExceptionalFuture<QList<AudioInputDevice>>(std::current_exception());
    }
    whenDone(listing, [this, alive = alive_, promise, showLoading](QFuture<QList<AudioInputDevice>> done) {
        if (*alive && shown()) {
            if (showLoading) loading_ = false;
            if (auto error = failureOf(done)) {
                // A failed listing empties the old one, so the picker shows the no-devices text
                // next to the error instead of entries that may be gone.
                devices_.clear();
                deviceError_ = AppLocalizations::of(this).audioPanelDevicesFailed(describe(error));
            } else {
                // devices_ must be assigned before the migration, which resolves the saved id
                // against it.
                devices_ = done.result();
                migrateSelectedDeviceIfNeeded();
            }
            rebuildPicker();
            rebuildDeviceError();
        }
        // Finished outside the check above, so callers waiting on the future continue even when
        // the panel is hidden or destroyed.
        promise->finish();
    });
    return out;
}

// Reconciles the saved microphone with a fresh listing. A match under the same id only updates the
// status, a match under another id rewrites the saved pair, and no match reports the device as
// stale and falls back to the system default.
void AudioPanel::migrateSelectedDeviceIfNeeded() {
    const std::optional<QString> id = store_.micDeviceId.value();
    if (!id || id->isEmpty()) {
        setMicInputSystemDefault();
        return;
    }
    // An empty listing says nothing about the saved device in particular, so the choice is kept
    // rather than cleared.
    if (devices_.isEmpty()) return;
    const std::optional<QString> name = store_.micDeviceName.value();
    const auto found = AudioInputDevices::resolveSelectedFromDevices(devices_, *id, name);
    if (!found) {
        // The stale status names the lost device by its saved name, or by its id when no name was
        // stored.
        setMicInputStale(name && !name->isEmpty() ? *name : *id);
        (void)store_.setMicDevice(std::nullopt, std::nullopt);
        return;
    }
    setMicInputOk(found->label);
    // Written only when the id differs, so an ordinary refresh leaves the setting alone.
    if (found->id != *id) (void)store_.setMicDevice(found->id, found->label);
}

// nullopt stands for the system default. The picker is not redrawn here; that follows from the
// store listener set up in the constructor.
void AudioPanel::chooseDevice(const std::optional<QString>& id) {
    if (!id) {
        setMicInputSystemDefault();
        (void)store_.setMicDevice(std::nullopt, std::nullopt);
        return;
    }
    // The id serves as the label if the device has left devices_ since the menu was filled.
    QString label = *id;
    for (const auto& d : devices_)
        if (d.id == *id) {
            label = d.label;
            break;
        }
    setMicInputOk(label);
    (void)store_.setMicDevice(*id, label);
}

// Behind the refresh button: a listing with the loading mark, then a restart of the meter on the
// device that the listing resolved. Errors of the restart are dropped here, and meter faults reach
// the row through meterCallbacks.
QFuture<void> AudioPanel::refreshDevicesAndMeter() {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    whenDone(refreshDevices(true), [this, alive = alive_, promise](QFuture<void>) {
        // While a check is under way the meter stays stopped, because the check uses the
        // microphone. The check starts the meter again when it ends.
        if (!*alive || !shown() || phase_ != CheckPhase::idle) return promise->finish();
        resetLevel();
        whenDone(meter_->restart(selectedDevice(), meterCallbacks()), [promise](QFuture<void> done) {
            (void)failureOf(done);
            promise->finish();
        });
    });
    return out;
}

// Draws one of three states: a placeholder while loading, a text with the refresh button when
// nothing was found, or the drop-down with the refresh button.
void AudioPanel::rebuildPicker() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* refresh = outlined(
        QStringLiteral("↻"), [this] { (void)refreshDevicesAndMeter(); },
        QStringLiteral("audio-panel-refresh-devices"));
    refresh->setToolTip(t.audioPanelRefreshTooltip());
    QWidget* control = nullptr;
    if (loading_) {
        control = secondary(QStringLiteral("…"), QStringLiteral("audio-panel-devices-loading"));
        // The button was made before the state was known and has no parent yet, so a branch that
        // does not place it must delete it.
        refresh->deleteLater();
    } else if (devices_.isEmpty()) {
        auto* none = new TvText({.text = t.audioPanelNoDevices(),
                                 .style = {tokens::kFamilyMono, 12, 400},
                                 .color = onSurfaceVariant()});
        none->setObjectName(QStringLiteral("audio-panel-no-devices"));
        control = rowOf({none, refresh});
    } else {
        // A listing that arrives while the menu is open refills it in place.
        if (pickerBox_ && pickerBox_->view()->isVisible()) {
            // Returning early keeps the open box, and with it the menu the user is looking at;
            // only its items change.
            refresh->deleteLater();
            return fillDevices(pickerBox_);
        }
        auto* box = new DeviceDropDown;
        box->setObjectName(QStringLiteral("microphone-selector"));
        box->setMaximumWidth(420);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // No loading mark here: it would swap the box for the placeholder under the open menu.
        box->onOpen = [this] { (void)refreshDevices(false); };
        // activated is emitted for a choice by the user and not for setCurrentIndex, so refilling
        // the box in fillDevices never writes the setting back.
        connect(box, &QComboBox::activated, box, [this, box](int index) {
            const QVariant v = box->itemData(index);
            chooseDevice(v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt);
        });
        fillDevices(box);
        pickerBox_ = box;
        control = rowOf({box, refresh});
    }
    // An empty saved id counts as none, as it does in selectedDevice and in the migration.
    const bool saved = store_.micDeviceId.value().has_value() && !store_.micDeviceId.value()->isEmpty();
    replace(pickerSlot_,
            new SetRow({.label = t.audioPanelMicLabel(),
                        .hint = saved ? t.audioPanelMicHintSaved() : t.audioPanelMicHintDefault(),
                        .key = QStringLiteral("audio-panel-mic-row")},
                       control));
}

// Index 0 is the system default and carries a null value, which the activated handler reads as
// nullopt. The devices follow from index 1. If the saved id is not among them, the selection stays
// at 0.
void AudioPanel::fillDevices(QComboBox* box) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const std::optional<QString> saved = store_.micDeviceId.value();
    box->clear();
    box->addItem(t.audioPanelSystemDefaultItem(), QVariant());
    int selected = 0;
    for (const auto& d : devices_) {
        box->addItem(d.label, d.id);
        // The item was just appended, so its index is count() - 1: the second device sits at index
        // 2, after the default.
        if (saved && *saved == d.id) selected = box->count() - 1;
    }
    // The box is limited in width, so the tooltip gives the full name of a long device label.
    for (int i = 0; i < box->count(); ++i) box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
    box->setCurrentIndex(selected);
    box->setAccessibleDescription(box->itemText(selected));
}

void AudioPanel::rebuildDeviceError() {
    if (!deviceError_) return replace(deviceErrorSlot_, nullptr);
    auto* text = new TvText({.text = *deviceError_,
                             .style = tokens::TvTextStyle{}.withSize(13),
                             .color = fixedColor(kErrorRed),
                             .wrap = true});
    text->setObjectName(QStringLiteral("audio-panel-device-error"));
    replace(deviceErrorSlot_, text);
}

// ---- level meter -----------------------------------------------------------------------------

MicMeterController::Callbacks AudioPanel::meterCallbacks() {
    // Bytes need only the alive test here because onMeterBytes makes the shown() test itself.
    return {[this, alive = alive_](const QByteArray& bytes) {
                if (*alive) onMeterBytes(bytes);
            },
            [this, alive = alive_](const std::optional<MeterFault>& error) {
                if (!*alive || !shown()) return;
                // The meter reports a recovery through the same callback with an empty fault,
                // which clears the hint.
                meterError_ =
                    error ? std::optional<QString>(micMeterFaultText(AppLocalizations::of(this), *error))
                          : std::nullopt;
                // Without the reset the strip would stay at the last loudness although no sound
                // arrives any more.
                if (error) resetLevel();
                rebuildLevelHint();
            }};
}

void AudioPanel::kickMeter() {
    whenDone(meter_->start(selectedDevice(), meterCallbacks()),
             [](QFuture<void> done) { (void)failureOf(done); });
}

void AudioPanel::onMicDeviceChanged() {
    // A change during a check is not lost: restoreMeter reads selectedDevice again when the check
    // ends.
    if (!shown() || phase_ != CheckPhase::idle) return;
    resetLevel();
    whenDone(meter_->restart(selectedDevice(), meterCallbacks()),
             [](QFuture<void> done) { (void)failureOf(done); });
}

// Forgets the smoothing and the time of the last publish, so the next chunk starts from zero and
// is shown at once instead of waiting out the spacing.
void AudioPanel::resetLevel() {
    smoothed_ = 0;
    lastPublishMs_.reset();
    publishLevel(0);
}

void AudioPanel::publishLevel(double value) {
    if (disposed_) return;
    // A value that is not finite is shown as silence rather than passed on to the drawing.
    level_.set(std::isfinite(value) ? value : 0.0);
}

// Smooths the loudness of the meter's chunks and publishes it at a limited rate.
void AudioPanel::onMeterBytes(const QByteArray& bytes) {
    if (!shown()) return;
    // Each new chunk weighs 15 percent. From 0, two chunks with an RMS of 0.4 give 0.06 and then
    // 0.111. A chunk without an RMS value leaves the average as it was.
    if (const auto rms = computePcm16Rms(bytes)) smoothed_ = smoothed_ * 0.85 + *rms * 0.15;
    const std::int64_t now = env_.check.devices.clockRef().monotonicMs();
    // Only the publishing is limited. The smoothing above has already taken the chunk in, so
    // skipped updates still count in the next one shown.
    if (lastPublishMs_ && now - *lastPublishMs_ < kPublishSpacingMs) return;
    lastPublishMs_ = now;
    publishLevel(smoothed_);
}

void AudioPanel::rebuildLevelHint() {
    const AppLocalizations& t = AppLocalizations::of(this);
    // The one strip widget moves from row to row. It is detached first so that clearing the slot
    // cannot take it down together with the old row.
    auto* strip = levelStrip_;
    if (strip) strip->setParent(nullptr);
    replace(
        levelHintSlot_,
        new SetRow({.label = t.audioPanelLevelLabel(),
                    .hint = meterError_ ? t.audioPanelLevelErrorHint(*meterError_) : t.audioPanelLevelHint(),
                    .hintColor = meterError_ ? std::optional<QRgb>(kErrorRed) : std::nullopt,
                    .key = QStringLiteral("audio-panel-level-row")},
                   strip));
}

// Starts the meter again after a check, whatever way the check ended. The future finishes normally
// even if the start fails. The null test covers the time after the destructor has released the
// meter.
QFuture<void> AudioPanel::restoreMeter() {
    if (!meter_ || disposed_) return audio_detail::readyVoid();
    resetLevel();
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    whenDone(meter_->start(selectedDevice(), meterCallbacks()), [promise](QFuture<void> done) {
        (void)failureOf(done);
        promise->finish();
    });
    return out;
}

// ---- denoise, test, count-in -------------------------------------------------------------------

void AudioPanel::rebuildDenoise() {
    const AppLocalizations& t = AppLocalizations::of(this);
    // A stored value outside the three options still selects one: 5 becomes 2 and -1 becomes 0.
    // The check clamps in the same way before the denoise preview.
    const int level = std::clamp(store_.denoiseLevel.value(), 0, 2);
    const QString hint = level == 0   ? t.denoiseLevel0Hint()
                         : level == 1 ? t.denoiseLevel1Hint()
                                      : t.denoiseLevel2Hint();
    // A press only writes the setting. The listener on denoiseLevel then redraws the row, which
    // also brings the hint in line with the new level.
    auto* seg = new Segmented<int>(
        {.options = {{0, QStringLiteral("0")}, {1, QStringLiteral("1")}, {2, QStringLiteral("2")}},
         .value = level,
         .onChanged = [this](const int& v) { (void)store_.setDenoiseLevel(v); },
         .key = QStringLiteral("audio-panel-denoise")});
    replace(denoiseSlot_,
            new SetRow(
                {.label = t.denoiseTitle(), .hint = hint, .key = QStringLiteral("audio-panel-denoise-row")},
                seg));
}

void AudioPanel::rebuildTest() {
    const AppLocalizations& t = AppLocalizations::of(this);
    TvButton* button = testing_
                           ? outlined(t.audioPanelTestBusy(), {}, QStringLiteral("audio-panel-test-access"))
                           : outlined(
                                 t.audioPanelTestButton(), [this] { testMicAccess(); },
                                 QStringLiteral("audio-panel-test-access"));
    replace(testSlot_, new SetRow({.label = t.audioPanelTestLabel(),
                                   .hint = t.audioPanelTestHint(),
                                   .key = QStringLiteral("audio-panel-test-row")},
                                  rowOf({button})));
}

// Asks for the microphone permission and reports the answer in a snack bar. No sound is recorded,
// so the meter can go on running.
void AudioPanel::testMicAccess() {
    if (testing_) return;
    testing_ = true;
    rebuildTest();
    QFuture<bool> asking;
    try {
        // As with the listing, a direct throw becomes a failed future and ends in the same message
        // as a later failure.
        asking = recorder_->hasPermission();
    } catch (...) {
        asking = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    whenDone(asking, [this, alive = alive_](QFuture<bool> done) {
        if (!*alive || !shown()) return;
        const AppLocalizations& t = AppLocalizations::of(this);
        if (auto error = failureOf(done))
            message(t.audioPanelMicTestFail(describe(error)), 4000);
        else
            message(done.result() ? t.audioPanelMicOk() : t.audioPanelMicDenied(), 2000);
        // Cleared for success and failure alike; otherwise the button would stay busy and the
        // guard at the top would refuse further tests.
        testing_ = false;
        rebuildTest();
    });
}

void AudioPanel::rebuildCountIn() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* seg =
        new Segmented<double>({.options = {{0.0, t.captureCountInNone()},
                                           {1.5, t.captureCountIn15s()},
                                           {2.0, t.captureCountIn2s()},
                                           {3.0, t.captureCountIn3s()}},
                               .value = store_.countInSeconds.value(),
                               .onChanged = [this](const double& v) { (void)store_.setCountInSeconds(v); },
                               .key = QStringLiteral("audio-panel-count-in")});
    replace(countInSlot_, new SetRow({.label = t.captureCountInLabel(),
                                      .hint = t.captureCountInHint(),
                                      .key = QStringLiteral("audio-panel-count-in-row")},
                                     seg));
}

// ---- storage ----------------------------------------------------------------------------------

void AudioPanel::setCleanupRange(int days) {
    // The range is fixed once a clean-up runs, so the menu cannot show another range than the one
    // being removed.
    if (cleaning_) return;
    cleanupRange_ = days;
    rebuildStorage();
}

// Redraws the whole storage card. The upper menu writes the saved retention setting, while the
// lower one changes only cleanupRange_, which is the range of the next manual clean-up.
void AudioPanel::rebuildStorage() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* host = new QWidget;
    auto* column = slotIn(host);
    const int keep = store_.keepCapturesDays.value();
    column->addWidget(
        new SetRow({.label = t.storageKeepLabel(),
                    .hint = keep > 0 ? t.storageKeepDaysHint() : t.storageKeepForeverHint(),
                    .key = QStringLiteral("audio-panel-keep-row")},
                   retentionDropDown(
                       t, keep, t.storageForever(), [this](int d) { (void)store_.setKeepCapturesDays(d); },
                       QStringLiteral("audio-panel-keep-dropdown"))));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
    column->addWidget(divider);
    auto* controls = new QWidget;
    controls->setMaximumWidth(180);
    auto* stack = slotIn(controls);
    stack->setSpacing(8);
    stack->addWidget(retentionDropDown(
        t, cleanupRange_, t.audioCleanupEverything(), [this](int d) { setCleanupRange(d); },
        QStringLiteral("audio-panel-cleanup-dropdown")));
    // The text takes the place of the button while the clean-up runs, so there is nothing to press
    // twice.
    if (cleaning_)
        stack->addWidget(secondary(t.audioCleanupCleaning(), QStringLiteral("audio-panel-cleaning")));
    else
        stack->addWidget(new TvButton({.onPressed = [this] { (void)cleanUpCaptureAudio(); },
                                       .label = t.audioCleanupCleanUp(),
                                       .kind = TvButtonKind::primary,
                                       .size = TvButtonSize::sm,
                                       .key = QStringLiteral("audio-panel-cleanup")}));
    column->addWidget(new SetRow({.label = t.audioCleanupRemoveOlderLabel(),
                                  .hint = t.audioCleanupHint(),
                                  .key = QStringLiteral("audio-panel-cleanup-row")},
                                 controls));
    replace(storageSlot_, host);
}

// Asks for confirmation, opens the library, deletes the audio and closes the library again. The
// future finishes on each of these ways out, including refusal and failure, and carries no error;
// the user learns the outcome from the snack bar.
QFuture<void> AudioPanel::cleanUpCaptureAudio() {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    if (cleaning_) {
        promise->finish();
        return out;
    }
    const AppLocalizations& t = AppLocalizations::of(this);
    // Copied before the question is asked, so the deletion uses the range named in the dialog even
    // if the menu changes while it is open.
    const int range = cleanupRange_;
    TvConfirmDialog dialog{.title = t.audioCleanupDialogTitle(),
                           .body = range > 0 ? t.audioCleanupDialogBodyOlder(captureRetentionLabel(
                                                   t.localeName(), range, t.audioCleanupEverything()))
                                             : t.audioCleanupDialogBodyAll(),
                           .stayLabel = t.engineRuntimeModelCancel(),
                           .confirmLabel = t.audioCleanupCleanUp(),
                           .confirmKind = TvDialogButtonKind::primary,
                           .tone = TvDialogTone::warning,
                           .key = QStringLiteral("audio-cleanup-dialog")};
    QFuture<bool> asking = env_.confirm ? env_.confirm(this, dialog) : confirmWithTvDialog(this, dialog);
    whenDone(asking, [this, alive = alive_, promise, range](QFuture<bool> answer) {
        // A dialog closed without an answer gives a future with no result, which counts as a
        // refusal. The failure and the count are tested first because result() must not be called
        // in those cases.
        if (!*alive || !shown() || failureOf(answer) || answer.resultCount() == 0 || !answer.result())
            return promise->finish();
        if (!env_.openLibrary) return promise->finish();
        cleaning_ = true;
        rebuildStorage();
        // A holder around the pointer: finish is built before the library is open and must see the
        // library that is stored later. While the holder is empty there is nothing to close.
        auto library = std::make_shared<std::shared_ptr<ErrorLibrary>>();
        // Common exit once the library step has begun. An opened library is closed first, and only
        // then are the message shown, the button brought back and the promise finished. No text
        // means that the panel is gone and nothing is to be said.
        auto finish = [this, alive, promise, library](const std::optional<QString>& text) {
            auto done = [this, alive, promise, text] {
                if (*alive && shown()) {
                    if (text) message(*text, 4000);
                    cleaning_ = false;
                    rebuildStorage();
                }
                promise->finish();
            };
            if (*library) {
                std::shared_ptr<ErrorLibrary> lib = *library;
                // The capture of lib keeps the library alive until close() has completed. The
                // outcome of closing is not looked at, so it does not alter the message.
                whenDone(lib->close(), [lib, done](QFuture<void>) { done(); });
            } else {
                done();
            }
        };
        // The learner reads the sentence; what the library or the disk said goes to the log.
        auto cleanupFailed = [this, finish](const std::exception_ptr& error) {
            logCheck(QStringLiteral("audio.cleanup.failed"), {{QStringLiteral("err"), describe(error)}});
            finish(AppLocalizations::of(this).audioCleanupFailed());
        };
        QFuture<std::shared_ptr<ErrorLibrary>> opening;
        try {
            opening = env_.openLibrary();
        } catch (...) {
            opening =
                QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(std::current_exception());
        }
        whenDone(opening, [this, alive, library, finish, cleanupFailed,
                           range](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            if (auto error = failureOf(opened)) return cleanupFailed(error);
            *library = opened.result();
            // No age means no limit, which matches the 0 entry of the menu. A range of 7 gives an
            // age of 168 hours.
            std::optional<std::chrono::milliseconds> age;
            if (range > 0) age = std::chrono::hours(24) * range;
            whenDone((*library)->deleteCaptureAudio(age),
                     [this, alive, finish, cleanupFailed](QFuture<CaptureAudioCleanupResult> done) {
                         if (auto error = failureOf(done)) return cleanupFailed(error);
                         // The panel may vanish during the deletion; finish is still called,
                         // because the library has to be closed.
                         if (!*alive || !shown()) return finish(std::nullopt);
                         const CaptureAudioCleanupResult r = done.result();
                         // The revision moves only when records were changed, so listeners are not
                         // made to reload for a clean-up that matched nothing.
                         if (r.recordsCleared > 0) {
                             (env_.events ? *env_.events : LibraryEvents::instance()).bumpLibraryRevision();
                             return finish(AppLocalizations::of(this).audioCleanupRemoved(r.filesDeleted,
                                                                                          r.recordsCleared));
                         }
                         finish(AppLocalizations::of(this).audioCleanupNothingMatched());
                     });
        });
    });
    return out;
}

void AudioPanel::message(const QString& text, int ms) {
    TvSnackBar::show(this, text, ms);
}

// ---- the microphone check ------------------------------------------------------------------

QString AudioPanel::checkFolder() const {
    // Both the silent warm-up file and the recordings of the check live in this subfolder.
    const QString base = env_.check.scratchFolder ? env_.check.scratchFolder() : privateScratchFolder();
    return QDir(base).filePath(QStringLiteral("mic-check"));
}

void AudioPanel::logCheck(const QString& event, const CaptureLogData& fields) {
    (env_.check.log ? *env_.check.log : CaptureLog::instance()).log(event, fields);
}

// Draws the row from phase_ and countdown_, so each change of phase must be followed by a call.
// Recording and playing offer a stop button; processing offers none.
void AudioPanel::rebuildCheck() {
    const AppLocalizations& t = AppLocalizations::of(this);
    QWidget* control = nullptr;
    switch (phase_) {
        case CheckPhase::idle:
            control = rowOf({outlined(
                t.audioPanelMicCheckButton(), [this] { runMicCheck(); },
                QStringLiteral("audio-panel-mic-check"))});
            break;
        case CheckPhase::recording:
            control = rowOf({secondary(t.audioPanelMicCheckRecording(countdown_),
                                       QStringLiteral("audio-panel-mic-check-status")),
                             outlined(
                                 t.audioPanelMicCheckStop(), [this] { stopMicCheck(); },
                                 QStringLiteral("audio-panel-mic-check-stop"))});
            break;
        case CheckPhase::processing:
            control = rowOf({secondary(t.audioPanelMicCheckProcessing(),
                                       QStringLiteral("audio-panel-mic-check-status"))});
            break;
        case CheckPhase::playing:
            control = rowOf(
                {secondary(t.audioPanelMicCheckPlaying(), QStringLiteral("audio-panel-mic-check-status")),
                 outlined(
                     t.audioPanelMicCheckStop(), [this] { stopMicCheck(); },
                     QStringLiteral("audio-panel-mic-check-stop"))});
            break;
    }
    replace(checkSlot_, new SetRow({.label = t.audioPanelMicCheckLabel(),
                                    .hint = t.audioPanelMicCheckHint(),
                                    .key = QStringLiteral("audio-panel-mic-check-row")},
                                   control));
}

void AudioPanel::deleteCheckFiles() {
    // The list is emptied before the files are removed, so a path is handled once. The silent
    // warm-up file is never entered in it and stays for later use.
    const std::vector<QString> files = std::exchange(checkFiles_, {});
    for (const QString& f : files)
        if (QFileInfo::exists(f)) QFile::remove(f);
}

// Plays a moment of silence so that the player has been created and has run once before the
// recording is due. This is a help and not a condition: errors are swallowed, and playCheck
// creates the player itself if none exists.
void AudioPanel::prewarmPlayer() {
    if (prewarmed_) return;
    // Set before the work, so a failed attempt is not repeated with the next check.
    prewarmed_ = true;
    try {
        const QString folder = checkFolder();
        ensurePrivateFolder(folder);
        const QString silence = QDir(folder).filePath(QStringLiteral("prewarm-silence.wav"));
        if (!QFileInfo::exists(silence)) {
            QFile file(silence);
            if (!file.open(QIODevice::WriteOnly)) return;
            // 3840 bytes of 16-bit mono are 1920 samples, which last 0.12 seconds at 16000 Hz.
            file.write(wavHeader(3840, 16000, 16, 1) + QByteArray(3840, '\0'));
        }
        if (!player_) player_ = env_.check.players ? env_.check.players() : stageCheckPlayer();
        whenDone(player_->play(silence), [this, alive = alive_](QFuture<bool> done) {
            (void)failureOf(done);
            // If the silence completes late, the real playback may already be running on the same
            // player, and a stop would cut it off.
            if (*alive && player_ && phase_ != CheckPhase::playing)
                whenDone(player_->stop(), [](QFuture<void> d) { (void)failureOf(d); });
        });
    } catch (...) {
    }
}

void AudioPanel::cancelCheckTimers() {
    countdownTimer_.reset();
    stopTimer_.reset();
}

// Ends the capture and throws away what was recorded. finishMicCheckRecording does not use it,
// because that path still needs the chunks.
void AudioPanel::endCapture() {
    // The listener goes first, so bytes that arrive while the stream is stopping cannot refill
    // chunks_.
    chunksSub_.reset();
    if (capture_) {
        whenDone(capture_->stop(), [](QFuture<void> done) { (void)failureOf(done); });
        capture_.reset();
    }
    chunks_.clear();
}

// Ends a check that failed. Timers and capture are released even when the panel is not shown; the
// row, the meter and the message follow only when it is. Files already written stay until the next
// check or the destructor.
void AudioPanel::abortMicCheck(const std::optional<QString>& error) {
    cancelCheckTimers();
    endCapture();
    playingSub_.reset();
    if (!shown()) return;
    phase_ = CheckPhase::idle;
    countdown_ = 0;
    rebuildCheck();
    (void)restoreMeter();
    if (error) message(AppLocalizations::of(this).audioPanelMicTestFail(*error), 4000);
}

// Runs the check through a chain of asynchronous steps: permission, warm-up, meter stop, stream
// start, then the recording. Each step tests again whether the panel still lives and is shown,
// since either can change while it waits. The row is redrawn only when startCheckClock runs.
void AudioPanel::runMicCheck() {
    if (phase_ != CheckPhase::idle || !shown()) return;
    // The phase moves at once so a second press starts nothing.
    phase_ = CheckPhase::recording;
    countdown_ = kCheckSeconds;
    QFuture<bool> asking;
    try {
        asking = recorder_->hasPermission();
    } catch (...) {
        asking = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    whenDone(asking, [this, alive = alive_](QFuture<bool> permission) {
        if (!*alive || !shown()) return;
        if (auto error = failureOf(permission)) return abortMicCheck(describe(error));
        if (!permission.result()) {
            // Nothing has to be undone here: the row still shows the idle button and the meter has
            // not been stopped yet.
            phase_ = CheckPhase::idle;
            countdown_ = 0;
            message(AppLocalizations::of(this).audioPanelMicDenied(), 2000);
            return;
        }
        prewarmPlayer();
        // The stream is started only after the meter has stopped, so the two do not record at the
        // same time.
        whenDone(meter_->stop(), [this, alive](QFuture<void>) {
            if (!*alive || !shown()) return;
            resetLevel();
            // Files of the previous check are removed here and not at its end, so the player may
            // still have them open until now.
            deleteCheckFiles();
            QString path;
            QFuture<AudioStreamHandle> starting;
            try {
                const QString folder = checkFolder();
                ensurePrivateFolder(folder);
                // The time in the name gives each check its own file, so a late step of an earlier
                // check does not meet the new recording under its path.
                path = QDir(folder).filePath(
                    QStringLiteral("mic-check-%1.wav")
                        .arg(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000));
                chunks_.clear();
                starting = env_.check.startStream ? env_.check.startStream(selectedDevice(), *recorder_)
                                                  : AudioStreamSource::start(env_.check.devices.host,
                                                                             selectedDevice(), *recorder_);
            } catch (...) {
                return abortMicCheck(describe(std::current_exception()));
            }
            whenDone(starting, [this, alive, path](QFuture<AudioStreamHandle> started) {
                if (!*alive || !shown()) {
                    // The stream may open after the panel has gone. Nobody else holds the handle
                    // at this point, so it is stopped here or the microphone would stay open. A
                    // failed start has no handle to stop.
                    if (!failureOf(started) && started.resultCount() > 0)
                        whenDone(started.result().stop(), [](QFuture<void> d) { (void)failureOf(d); });
                    return;
                }
                if (auto error = failureOf(started)) return abortMicCheck(describe(error));
                // The check was ended while the device was opening. endCapture could not stop a
                // stream that capture_ did not hold yet, so that is done here.
                if (phase_ != CheckPhase::recording) {
                    whenDone(started.result().stop(), [](QFuture<void> d) { (void)failureOf(d); });
                    return;
                }
                // From here on capture_ owns the stream, and endCapture or the destructor can stop
                // it.
                capture_ = started.result();
                // Shared with the listener, because the finish is only queued when the limit is
                // reached; chunks arriving before it runs must not be added.
                auto full = std::make_shared<bool>(false);
                chunksSub_ = capture_->stream.listen(
                    {[this, path, full](const QByteArray& bytes) {
                         if (phase_ != CheckPhase::recording || !shown() || bytes.isEmpty() || *full) return;
                         // Read before the append, which makes the list non-empty.
                         const bool first = chunks_.isEmpty();
                         // Five seconds of sound end it: a burst after a stall is cut there.
                         if (chunks_.appendWithin(bytes, kCheckSeconds)) {
                             *full = true;
                             // Queued and not called directly: finishing drops chunksSub_, and
                             // that is the subscription whose listener is running now.
                             QTimer::singleShot(0, this, [this, path] { finishMicCheckRecording(path); });
                             return;
                         }
                         // The five seconds count from the first sound, not from the opening
                         // device.
                         if (first) startCheckClock(path);
                         // The strip shows the recording as it comes.
                         if (const auto rms = computePcm16Rms(bytes)) publishLevel(*rms);
                     },
                     {}});
                // Entered before the file is written, so a partly written one is cleaned up too. A
                // path that never became a file is skipped by the existence test.
                checkFiles_.push_back(path);
                // A microphone that sends nothing fails the check after as long.
                startCheckClock(path);
            });
        });
    });
}

// Called twice in a normal check: when the stream opens, as a deadline for a silent device, and at
// the first sound. The second call replaces both timers and sets the countdown back to its full
// value, so a slow device does not shorten the recording.
void AudioPanel::startCheckClock(const QString& path) {
    countdown_ = kCheckSeconds;
    rebuildCheck();
    Clock& clock = env_.check.devices.clockRef();
    countdownTimer_ = clock.startTimer(
        1000,
        [this] {
            // The countdown is for display only and stops at 0; the end of the recording comes
            // from the separate timer below.
            if (countdown_ > 0) --countdown_;
            if (shown()) rebuildCheck();
        },
        true);
    stopTimer_ = clock.startTimer(kCheckSeconds * 1000, [this, path] { finishMicCheckRecording(path); });
}

// Turns the recorded chunks into a file and sends it through the denoise preview to playback. It
// is reached from the stop timer and from the full buffer, whichever comes first.
void AudioPanel::finishMicCheckRecording(const QString& path) {
    cancelCheckTimers();
    resetLevel();
    // The second of the two callers, or one that arrives after a stop, finds another phase and
    // leaves.
    if (phase_ != CheckPhase::recording) return;
    chunksSub_.reset();
    if (capture_) {
        whenDone(capture_->stop(), [](QFuture<void> done) { (void)failureOf(done); });
        capture_.reset();
    }
    // Moving the recording out leaves chunks_ empty for the next check and drops the samples when
    // this method returns.
    const MicCheckRecording recording = std::exchange(chunks_, {});
    if (recording.isEmpty())
        return abortMicCheck(AppLocalizations::of(this).audioPanelMicCheckNothingCaptured());
    try {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        // flush() brings out write errors, such as a full disk, while they can still be reported.
        // The file is closed at the end of this block, before the preview reads it.
        if (!recording.writeTo(file) || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (...) {
        return abortMicCheck(describe(std::current_exception()));
    }
    if (!shown()) return;
    phase_ = CheckPhase::processing;
    rebuildCheck();
    const int level = std::clamp(store_.denoiseLevel.value(), 0, 2);
    logCheck(QStringLiteral("mic.check.denoise.start"),
             {{QStringLiteral("path"), path}, {QStringLiteral("level"), level}});
    QFuture<std::optional<QString>> preview;
    try {
        // Without a preview function a failed future takes its place, so the case runs through the
        // failure path below and ends in playing the plain recording.
        preview = env_.check.previewDenoise
                      ? env_.check.previewDenoise(path, level)
                      : QtFuture::makeExceptionalFuture<std::optional<QString>>(
                            std::make_exception_ptr(std::runtime_error("Denoise preview unavailable")));
    } catch (...) {
        preview = QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
    }
    whenDone(preview, [this, alive = alive_, path](QFuture<std::optional<QString>> done) {
        if (!*alive) return;
        std::optional<QString> processed;
        // A failed denoise does not end the check. It is logged, processed stays empty and the
        // unprocessed recording is played.
        if (auto error = failureOf(done)) {
            logCheck(QStringLiteral("mic.check.denoise.failed"),
                     {{QStringLiteral("path"), path}, {QStringLiteral("error"), describe(error)}});
        } else {
            processed = done.result();
            // An empty path is treated like no result, so playback falls back to the recording.
            if (processed && processed->isEmpty()) processed.reset();
            logCheck(QStringLiteral("mic.check.denoise.done"),
                     {{QStringLiteral("path"), path},
                      {QStringLiteral("processed"), processed.value_or(QString())}});
        }
        // Entered before the phase is tested, so the processed file is cleaned up even if the
        // check ended meanwhile. If the preview returned the same path, it is listed already.
        if (processed && *processed != path) checkFiles_.push_back(*processed);
        if (!shown() || phase_ != CheckPhase::processing) {
            if (shown()) (void)restoreMeter();
            return;
        }
        playCheck(processed.value_or(path));
    });
}

// Plays the file and waits for the playing notifier to report the end. The result of play() tells
// only whether playback could begin.
void AudioPanel::playCheck(const QString& path) {
    if (!player_) player_ = env_.check.players ? env_.check.players() : stageCheckPlayer();
    phase_ = CheckPhase::playing;
    // A false from the notifier means the end only after a true was seen. Without this flag, a
    // false reported before the sound starts would end the check at once.
    playbackStarted_ = false;
    rebuildCheck();
    // Subscribed before play() is called, so a start reported during that call is not missed.
    playingSub_ = player_->playing().listen([this](bool playing) {
        if (phase_ != CheckPhase::playing) return;
        if (playing) {
            playbackStarted_ = true;
            return;
        }
        if (!playbackStarted_) return;
        // Ended: back to idle once the notifier has returned.
        later(this, [this] {
            // Tested again because a stop may have come between the notification and this queued
            // step.
            if (phase_ != CheckPhase::playing) return;
            playingSub_.reset();
            phase_ = CheckPhase::idle;
            countdown_ = 0;
            rebuildCheck();
            (void)restoreMeter();
        });
    });
    logCheck(QStringLiteral("mic.check.play.start"),
             {{QStringLiteral("path"), path}, {QStringLiteral("bytes"), QFileInfo(path).size()}});
    QFuture<bool> playing;
    try {
        playing = player_->play(path);
    } catch (...) {
        playing = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    whenDone(playing, [this, alive = alive_, path](QFuture<bool> done) {
        if (!*alive) return;
        std::optional<QString> error;
        if (auto e = failureOf(done))
            error = describe(e);
        else if (!done.result())
            error = AppLocalizations::of(this).audioPanelMicCheckPlaybackFailed();
        // Success leaves the phase alone; the notifier above brings the check back to idle when
        // the sound ends.
        if (!error) {
            logCheck(QStringLiteral("mic.check.play.invoked"), {{QStringLiteral("path"), path}});
            return;
        }
        logCheck(QStringLiteral("mic.check.play.failed"),
                 {{QStringLiteral("path"), path}, {QStringLiteral("error"), *error}});
        playingSub_.reset();
        // After a stop the error is only logged, since the user is no longer waiting for the
        // sound.
        if (shown() && phase_ == CheckPhase::playing) abortMicCheck(error);
    });
}

// Stops the check in whatever phase it is in and discards an unfinished recording without a
// message. A preview still running is not cancelled; its continuation sees that the phase is no
// longer processing and plays nothing.
void AudioPanel::stopMicCheck() {
    if (phase_ == CheckPhase::idle) return;
    cancelCheckTimers();
    endCapture();
    // Dropped before the player is stopped, so the false that follows is not handled as the
    // natural end of playback.
    playingSub_.reset();
    phase_ = CheckPhase::idle;
    countdown_ = 0;
    rebuildCheck();
    if (player_) whenDone(player_->stop(), [](QFuture<void> d) { (void)failureOf(d); });
    (void)restoreMeter();
}

}  // namespace tarvello::app
