#include "screens/context/mic_level_check.hpp"

#include "l10n/localization.hpp"
#include "screens/context/check_files.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/audio/stage_player.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/context/context_accent.hpp"
#include "widgets/context/context_glyphs.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tarvello::app {

using audio_detail::describe;
using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

namespace {

class StageCheckPlayer final : public CheckPlayer {
  public:
    QFuture<bool> play(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QtFuture::makeReadyFuture(false);
        return player_.play(file.readAll());
    }
    // Listening leaves the player's value alone; the player only exposes it read-only.
    Notifier<bool>& playing() override { return const_cast<Notifier<bool>&>(player_.playing()); }
    QFuture<void> stop() override { return player_.stop(); }

  private:
    StagePlayer player_;
};

// An outlined button with a glyph and a label.
class CheckButton final : public QAbstractButton {
  public:
    explicit CheckButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
    }
    void set(ContextGlyph glyph, const QString& label) {
        glyph_ = glyph;
        setText(label);
        setAccessibleName(label);
        update();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 64, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::tvThemeOf(this).scheme;
        const QColor ink = QColor::fromRgba(isEnabled() ? scheme.onSurface : scheme.onSurfaceVariant);
        p.setOpacity(isEnabled() ? 1.0 : 0.6);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.setPen(QPen(QColor::fromRgba(scheme.outline), 1));
        p.drawPath(path);
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        const int textW = QFontMetrics(f).horizontalAdvance(text());
        const double left = (width() - (18 + 8 + textW)) / 2.0;
        const QColor glyphColor = glyph_ == ContextGlyph::recordDot ? QColor(0xFF, 0x5B, 0x5B) : ink;
        paintContextGlyph(p, glyph_, QRectF(left, height() / 2.0 - 9, 18, 18), glyphColor);
        p.setPen(ink);
        p.drawText(QRectF(left + 26, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

  private:
    ContextGlyph glyph_ = ContextGlyph::ear;
};

class RefreshButton final : public QAbstractButton {
  public:
    explicit RefreshButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        paintContextGlyph(p, ContextGlyph::refresh, QRectF(8, 8, 20, 20),
                          QColor::fromRgba(tokens::tvThemeOf(this).scheme.onSurfaceVariant));
    }
};
}  // namespace

qsizetype MicCheckRecording::byteCount() const {
    qsizetype size = 0;
    for (const auto& c : chunks_) size += c.size();
    return size;
}

bool MicCheckRecording::appendWithin(const QByteArray& chunk, int seconds) {
    const qsizetype limit = qsizetype(seconds) * 32000, had = byteCount();  // 16 kHz mono PCM
    if (had >= limit || chunk.isEmpty()) return false;
    append(chunk.left(limit - had));
    return had + chunk.size() >= limit;
}

bool MicCheckRecording::writeTo(QIODevice& out) const {
    if (out.write(wavHeader(std::uint32_t(byteCount()), 16000, 16, 1)) != 44) return false;
    for (const auto& c : chunks_)
        if (out.write(c) != c.size()) return false;
    return true;
}

QByteArray MicCheckRecording::wav() const {
    QByteArray out = wavHeader(std::uint32_t(byteCount()), 16000, 16, 1);
    out.reserve(out.size() + byteCount());
    for (const auto& c : chunks_) out += c;
    return out;
}

std::unique_ptr<CheckPlayer> stageCheckPlayer() {
    return std::make_unique<StageCheckPlayer>();
}

MicLevelCheck::MicLevelCheck(SettingsStore& store, MicCheckEnv env, QWidget* parent)
    : QWidget(parent), store_(&store), env_(std::move(env)) {
    setObjectName(QStringLiteral("mic-level-check"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    dropDown_ = new QComboBox(this);
    dropDown_->setObjectName(QStringLiteral("mic-check-device"));
    row->addWidget(dropDown_, 1);
    refresh_ = new RefreshButton(this);
    refresh_->setObjectName(QStringLiteral("mic-check-refresh"));
    row->addWidget(refresh_);
    column->addLayout(row);
    hint_ = new TvText({.style = tokens::TvTextStyle{}.withSize(14), .color = onSurfaceVariant()});
    hint_->setObjectName(QStringLiteral("mic-check-hint"));
    column->addWidget(hint_);
    auto* meter = new viz::Waveform({.barCount = 28, .height = 40, .color = QColor::fromRgba(kContextAccent)},
                                    level_.level());
    meter->setObjectName(QStringLiteral("mic-check-meter"));
    column->addWidget(meter);
    record_ = new CheckButton(this);
    record_->setObjectName(QStringLiteral("mic-check-record"));
    column->addWidget(record_);

    connect(record_, &QAbstractButton::clicked, this, [this] { startCheck(); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { (void)refreshDevicesAndMeter(); });
    // Only the learner's own choice writes the device; filling the list never does.
    connect(dropDown_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || phase_ != Phase::idle) return;
        const QVariant v = dropDown_->itemData(index);
        if (!v.isValid() || v.isNull()) {
            (void)store_->setMicDevice(std::nullopt, std::nullopt);
            return;
        }
        const QString id = v.toString();
        QString label = id;
        for (const auto& d : devices_)
            if (d.id == id) {
                label = d.label;
                break;
            }
        (void)store_->setMicDevice(id, label);
    });

    meter_ = std::make_unique<MicMeterController>(env_.devices.meterFactory());
    deviceSub_ = store_->micDeviceId.listen([this](const std::optional<QString>&) { onDeviceChanged(); });
    render();
    whenDone(refreshDevices(), [this, alive = alive_](QFuture<void>) {
        if (*alive && shown()) startMeter();
    });
}

MicLevelCheck::~MicLevelCheck() {
    disposed_ = true;
    *alive_ = false;
    countdown_.reset();
    finish_.reset();
    deviceSub_.reset();
    auto* held = meter_.release();
    whenDone(held->dispose(), [held](QFuture<void>) { delete held; });
    chunks_.reset();
    if (handle_) {
        whenDone(handle_->stop(), [](QFuture<void> done) { (void)failureOf(done); });
        handle_.reset();
    }
    if (recorder_) {
        std::shared_ptr<AudioRecorder> recorder = std::move(recorder_);
        whenDone(recorder->dispose(), [recorder](QFuture<void>) {});
    }
    playingSub_.reset();
    if (player_) {
        // The player's stop finishes on its own; it is kept until then.
        std::shared_ptr<CheckPlayer> player = std::move(player_);
        whenDone(player->stop(), [player](QFuture<void>) {});
    }
    deleteCheckFiles();
}

std::optional<AudioInputDevice> MicLevelCheck::selectedDevice() const {
    const std::optional<QString> id = store_->micDeviceId.value();
    if (!id || id->isEmpty()) return std::nullopt;
    const std::optional<QString> label = store_->micDeviceName.value();
    if (auto found = AudioInputDevices::resolveSelectedFromDevices(devices_, *id, label)) return found;
    return AudioInputDevice{
        *id, label && !label->isEmpty() ? *label : *id, AudioInputDeviceKind::unknown, {}};
}

QFuture<void> MicLevelCheck::refreshDevices() {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    std::shared_ptr<AudioRecorder> recorder;
    QFuture<QList<AudioInputDevice>> listing;
    try {
        if (env_.devices.listDevices) {
            listing = env_.devices.listDevices();
        } else {
            recorder = env_.devices.recorder();
            listing = AudioInputDevices::listForPicker(env_.devices.host, *recorder, true);
        }
    } catch (...) {
        if (recorder) (void)recorder->dispose();
        devices_.clear();
        fillDropDown();
        promise->finish();
        return out;
    }
    whenDone(listing, [this, alive = alive_, promise, recorder](QFuture<QList<AudioInputDevice>> done) {
        if (recorder) (void)recorder->dispose();
        if (*alive && shown()) {
            QList<AudioInputDevice> unique;
            if (!failureOf(done) && done.resultCount() > 0) {
                for (const auto& d : done.result())
                    if (std::none_of(unique.begin(), unique.end(),
                                     [&](const auto& u) { return u.id == d.id; }))
                        unique.push_back(d);
            }
            devices_ = unique;
            fillDropDown();
        }
        promise->finish();
    });
    return out;
}

void MicLevelCheck::fillDropDown() {
    filling_ = true;
    const AppLocalizations& texts = AppLocalizations::of(this);
    dropDown_->clear();
    dropDown_->addItem(texts.micCheckSystemDefault(), QVariant());
    dropDown_->setPlaceholderText(texts.micCheckSystemDefault());
    int current = 0;
    const std::optional<QString> stored = store_->micDeviceId.value();
    for (const auto& d : devices_) {
        dropDown_->addItem(d.label, d.id);
        if (stored && *stored == d.id) current = dropDown_->count() - 1;
    }
    dropDown_->setCurrentIndex(current);
    filling_ = false;
}

void MicLevelCheck::onChunk(const QByteArray& bytes, bool checkChunk) {
    if (!shown()) return;
    if (checkChunk && phase_ != Phase::recording) return;
    level_.feed(bytes);
}

void MicLevelCheck::startMeter() {
    whenDone(meter_->start(selectedDevice(), {[this, alive = alive_](const QByteArray& b) {
                                                  if (*alive) onChunk(b, false);
                                              },
                                              [](const std::optional<MeterFault>&) {}}),
             [](QFuture<void> done) { (void)failureOf(done); });
}

QFuture<void> MicLevelCheck::refreshDevicesAndMeter() {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    whenDone(refreshDevices(), [this, alive = alive_, promise](QFuture<void>) {
        if (!*alive || !shown() || phase_ != Phase::idle) return promise->finish();
        level_.reset();
        whenDone(meter_->restart(selectedDevice(), {[this, alive](const QByteArray& b) {
                                                        if (*alive) onChunk(b, false);
                                                    },
                                                    [](const std::optional<MeterFault>&) {}}),
                 [promise](QFuture<void> done) {
                     (void)failureOf(done);
                     promise->finish();
                 });
    });
    return out;
}

void MicLevelCheck::onDeviceChanged() {
    if (phase_ != Phase::idle) return;
    fillDropDown();
    level_.reset();
    whenDone(meter_->restart(selectedDevice(), {[this, alive = alive_](const QByteArray& b) {
                                                    if (*alive) onChunk(b, false);
                                                },
                                                [](const std::optional<MeterFault>&) {}}),
             [](QFuture<void> done) { (void)failureOf(done); });
}

void MicLevelCheck::logFailure(const QString& event, const QString& error) {
    (env_.log ? *env_.log : CaptureLog::instance()).log(event, {{QStringLiteral("err"), error}});
}

void MicLevelCheck::startCheck() {
    if (phase_ != Phase::idle || !shown()) return;
    // Nothing else may start a check until this one has ended.
    phase_ = Phase::recording;
    secondsLeft_ = kSeconds;
    record_->setEnabled(false);
    auto failed = [this, alive = alive_](const std::exception_ptr& error) {
        if (!*alive) return;
        logFailure(QStringLiteral("onboarding.miccheck.record.failed"), describe(error));
        if (recorder_) {
            std::shared_ptr<AudioRecorder> r = std::move(recorder_);
            whenDone(r->dispose(), [r](QFuture<void>) {});
        }
        restoreMeter();
    };
    whenDone(meter_->stop(), [this, alive = alive_, failed](QFuture<void>) {
        if (!*alive || !shown()) return;
        recorder_ = std::shared_ptr<AudioRecorder>(env_.devices.recorder());
        whenDone(recorder_->hasPermission(), [this, alive, failed](QFuture<bool> permission) {
            if (!*alive || !shown()) return;
            if (auto error = failureOf(permission)) return failed(error);
            if (!permission.result()) {
                if (recorder_) {
                    std::shared_ptr<AudioRecorder> r = std::move(recorder_);
                    whenDone(r->dispose(), [r](QFuture<void>) {});
                }
                return restoreMeter();
            }
            recorded_.clear();
            QFuture<AudioStreamHandle> starting;
            try {
                starting = env_.startStream
                               ? env_.startStream(selectedDevice(), *recorder_)
                               : AudioStreamSource::start(env_.devices.host, selectedDevice(), *recorder_);
            } catch (...) {
                return failed(std::current_exception());
            }
            std::shared_ptr<AudioRecorder> recorder = recorder_;
            whenDone(starting, [this, alive, failed, recorder](QFuture<AudioStreamHandle> started) {
                if (!*alive || !shown()) {
                    // Gone meanwhile: the stream that arrived is stopped at once.
                    if (!failureOf(started) && started.resultCount() > 0)
                        whenDone(started.result().stop(),
                                 [recorder](QFuture<void>) { (void)recorder->dispose(); });
                    else
                        (void)recorder->dispose();
                    return;
                }
                if (auto error = failureOf(started)) return failed(error);
                handle_ = started.result();
                chunks_ = handle_->stream.listen({[this](const QByteArray& bytes) {
                                                      if (phase_ != Phase::recording || bytes.isEmpty())
                                                          return;
                                                      const bool first = recorded_.isEmpty();
                                                      // Five seconds of sound end it, before the
                                                      // clock when a stalled stream catches up.
                                                      if (recorded_.appendWithin(bytes, kSeconds))
                                                          QTimer::singleShot(0, this, [this] {
                                                              if (handle_) finishCheck();
                                                          });
                                                      // The seconds count from the first sound, not
                                                      // from the opening device.
                                                      else if (first)
                                                          startClock();
                                                      onChunk(bytes, true);
                                                  },
                                                  {}});
                // A microphone that sends nothing ends the check after as long.
                startClock();
            });
        });
    });
    render();
}

void MicLevelCheck::startClock() {
    secondsLeft_ = kSeconds;
    render();
    Clock& clock = env_.devices.clockRef();
    countdown_ = clock.startTimer(
        1000,
        [this] {
            if (!shown()) return;
            secondsLeft_ = std::clamp(secondsLeft_ - 1, 0, kSeconds);
            render();
        },
        true);
    finish_ = clock.startTimer(kSeconds * 1000, [this] { finishCheck(); });
}

void MicLevelCheck::finishCheck() {
    countdown_.reset();
    finish_.reset();
    if (handle_) {
        whenDone(handle_->stop(), [](QFuture<void> done) { (void)failureOf(done); });
        handle_.reset();
    }
    chunks_.reset();
    if (recorder_) {
        std::shared_ptr<AudioRecorder> r = std::move(recorder_);
        whenDone(r->dispose(), [r](QFuture<void>) {});
    }
    const MicCheckRecording recording = std::exchange(recorded_, {});
    if (recording.isEmpty() || !shown()) return restoreMeter();

    QString rawPath;
    try {
        const QByteArray wav = recording.wav();
        const QString folder = env_.scratchFolder ? env_.scratchFolder() : privateScratchFolder();
        rawPath = writeScratchFile(folder, QStringLiteral("tvl-mic-check-"), QStringLiteral(".wav"), wav);
        files_.push_back(rawPath);
    } catch (...) {
        logFailure(QStringLiteral("onboarding.miccheck.write.failed"), describe(std::current_exception()));
        return restoreMeter();
    }
    whenDone(denoisePreview(rawPath), [this, alive = alive_, rawPath](QFuture<QString> done) {
        if (!*alive) return;
        const QString playPath = done.result();
        if (playPath != rawPath) files_.push_back(playPath);
        if (!shown()) return restoreMeter();
        if (!player_) player_ = env_.players ? env_.players() : stageCheckPlayer();
        attachPlayingListener();
        phase_ = Phase::playing;
        render();
        whenDone(player_->play(playPath), [this, alive](QFuture<bool> played) {
            if (!*alive) return;
            if (failureOf(played) || played.resultCount() == 0 || !played.result()) {
                playingSub_.reset();
                restoreMeter();
            }
        });
    });
}

QFuture<QString> MicLevelCheck::denoisePreview(const QString& path) {
    const int level = store_->denoiseLevel.value();
    if (level <= 0 || !env_.previewDenoise) return QtFuture::makeReadyFuture(path);
    auto promise = startedPromise<QString>();
    QFuture<QString> out = promise->future();
    QFuture<std::optional<QString>> preview;
    try {
        preview = env_.previewDenoise(path, level);
    } catch (...) {
        promise->addResult(path);
        promise->finish();
        return out;
    }
    whenDone(preview, [promise, path](QFuture<std::optional<QString>> done) {
        const bool ok =
            !failureOf(done) && done.resultCount() > 0 && done.result() && !done.result()->isEmpty();
        promise->addResult(ok ? *done.result() : path);
        promise->finish();
    });
    return out;
}

void MicLevelCheck::attachPlayingListener() {
    playingSub_.reset();
    playingSub_ = player_->playing().listen([this](bool playing) {
        if (playing || phase_ != Phase::playing) return;
        // Ended: the listener goes before the meter comes back.
        QMetaObject::invokeMethod(
            this,
            [this] {
                playingSub_.reset();
                restoreMeter();
            },
            Qt::QueuedConnection);
    });
}

void MicLevelCheck::deleteCheckFiles() {
    const std::vector<QString> files = std::exchange(files_, {});
    for (const QString& f : files) QFile::remove(f);
}

void MicLevelCheck::restoreMeter() {
    deleteCheckFiles();
    if (!shown()) return;
    phase_ = Phase::idle;
    secondsLeft_ = 0;
    level_.reset();
    render();
    startMeter();
}

QString MicLevelCheck::buttonLabel() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    switch (phase_) {
        case Phase::recording:
            return texts.micCheckRecording(secondsLeft_);
        case Phase::playing:
            return texts.micCheckPlaying();
        case Phase::idle:
            break;
    }
    return texts.micCheckRecordPlay();
}

QString MicLevelCheck::hint() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    return phase_ == Phase::playing ? texts.micCheckPlaying() : texts.micCheckSpeakHint();
}

void MicLevelCheck::render() {
    const bool idle = phase_ == Phase::idle;
    dropDown_->setEnabled(idle);
    refresh_->setEnabled(idle);
    refresh_->setToolTip(AppLocalizations::of(this).audioPanelRefreshTooltip());
    record_->setEnabled(idle);
    const ContextGlyph glyph = phase_ == Phase::recording ? ContextGlyph::recordDot
                               : phase_ == Phase::playing ? ContextGlyph::speaker
                                                          : ContextGlyph::ear;
    static_cast<CheckButton*>(record_)->set(glyph, buttonLabel());
    auto config = hint_->config();
    config.text = hint();
    hint_->setConfig(config);
}

}  // namespace tarvello::app
