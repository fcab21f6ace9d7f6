/*
 * Turns the published microphone status, the stored device label and the live quality into one
 * sidebar row, and lets a click switch the input. Pure functions choose the name, detail line,
 * colours and lit bars; refresh() runs them and hands the result to the row, the bars and the
 * warning mark. It runs on each published change, on a language change, and on the first show when
 * the texts had to wait. A click goes through openMenu(), showMenu() and act(), with menuOpen_ set
 * from the click until the choice has been acted on.
 */
#include "screens/context/input_mic_chip.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QThread>

#include "l10n/localization.hpp"
#include "screens/home/sidebar.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/context/context_glyphs.hpp"
#include "widgets/context/context_sheet.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <QWidgetAction>

#include <cmath>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::whenDone;

namespace {
// QRgb is 0xAARRGGBB, so the leading FF makes each of these opaque.
constexpr QRgb kGreen = 0xFF16D488;
constexpr QRgb kAmber = 0xFFF0B429;
constexpr QRgb kRed = 0xFFFF5B5B;

// A label of nothing but spaces counts as absent, so the value_or() fallbacks below take over
// instead of showing an empty name.
std::optional<QString> trimmed(const std::optional<QString>& s) {
    if (!s) return std::nullopt;
    const QString t = s->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A mark without a colour of its own is painted in the scheme's onSurfaceVariant, looked up at
// paint time so that it follows the theme. The unfold mark stays that way; the warning mark gets
// its colour from refresh().
class GlyphMark final : public QWidget {
  public:
    GlyphMark(ContextGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(14, 14); }
    void setColor(std::optional<QRgb> c) {
        color_ = c;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintContextGlyph(p, glyph_, rect(),
                          QColor::fromRgba(color_.value_or(tokens::tvThemeOf(this).scheme.onSurfaceVariant)));
    }

  private:
    ContextGlyph glyph_;
    std::optional<QRgb> color_;
};

// A menu row: a check (selected) or microphone, the label on one line.
class MenuRow final : public QWidget {
  public:
    // The row handles no mouse events itself. QWidget ignores them by default, so they reach the
    // QMenu around it, which then triggers the action.
    MenuRow(const QString& label, bool selected, bool muted, const QString& key)
        : label_(label), selected_(selected), muted_(muted) {
        setObjectName(key);
        setFixedHeight(48);
        setMinimumWidth(220);
        setToolTip(label);
    }
    // As wide as the whole label, so the menu (up to its own limit) shows it uncut.
    QSize sizeHint() const override {
        // The font must be the same as in paintEvent(), or the measured width will not fit the
        // drawn text. With an icon, a label 240 wide gives 39 + 240 + 12 = 291; one 300 wide gives
        // 351, which is over the menu's maximum of 340.
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(14);
        return {std::max(220, textLeft() + QFontMetrics(f).horizontalAdvance(label_) + 12), 48};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::tvThemeOf(this).scheme;
        if (selected_) p.fillRect(rect(), QColor::fromRgba(selectedLanguageSurface(scheme)));
        // The text starts at 14 without an icon and at 14 + 25 = 39 with one. textLeft() repeats
        // these two numbers for sizeHint(), so change them together.
        int x = 14;
        if (!muted_) {
            paintContextGlyph(p, selected_ ? ContextGlyph::check : ContextGlyph::mic,
                              QRectF(x, height() / 2.0 - 7.5, 15, 15),
                              QColor::fromRgba(selected_ ? kGreen : scheme.onSurfaceVariant));
            x += 25;
        }
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(QColor::fromRgba(muted_ ? scheme.onSurfaceVariant : scheme.onSurface));
        // The 12 taken off at the right is the same margin that sizeHint() adds.
        const QRect box(x, 0, width() - x - 12, height());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   TvText::elidedAtWord(p.fontMetrics(), label_, box.width()));
    }

  private:
    int textLeft() const { return muted_ ? 14 : 39; }
    QString label_;
    bool selected_, muted_;
};
}  // namespace

// The cases are tried in order: a route that differs from the expected device, then a Bluetooth
// input, then the plain status. The first two need a healthy status, so a failure is never hidden
// behind a route or Bluetooth warning.
MicChipView resolveMicChipView(const AppLocalizations& texts, const MicInputStatusSnapshot& status,
                               const std::optional<QString>& storedLabel) {
    const std::optional<QString> route = trimmed(status.openedDeviceLabel);
    // The device that was asked for: the label in the snapshot wins, and the stored one stands in
    // when that is blank.
    const std::optional<QString> device =
        trimmed(status.deviceLabel) ? trimmed(status.deviceLabel) : trimmed(storedLabel);
    const bool healthy =
        status.status == MicInputStatus::ok || status.status == MicInputStatus::systemDefault;
    // Both labels must be known to call them different, and case is ignored: "USB Mic" and "usb
    // mic" are the same device, while "USB Mic" against "Headset" gives the amber route warning.
    const bool routeDiffers = healthy && route && device && route->toLower() != device->toLower();
    const std::optional<QString> name = route ? route : device;
    // Only a label is at hand here, so it serves as both id and label with the kind left unknown,
    // and the check has to work from that.
    const bool bluetooth =
        healthy && name &&
        tvlIsBluetoothInput(AudioInputDevice{*name, *name, AudioInputDeviceKind::unknown, {}});
    // No separate warning colour is given, so refresh() paints the mark in the accent, which is
    // amber too. Since this comes before the Bluetooth case, a Bluetooth route that replaced
    // another device is shown as a changed route.
    if (routeDiffers && name)
        return {kAmber, *name, texts.micRouteNowUsing(*name), true, std::nullopt, kAmber};
    // A working Bluetooth input keeps the green dot and gets no border; only the mark is amber.
    if (bluetooth && name) return {kGreen, *name, QStringLiteral("Bluetooth"), true, kAmber, std::nullopt};

    const QString format = texts.mic16kPcm();
    const QString generic = texts.audioPanelMicLabel();
    const QString systemDefault = texts.audioPanelSystemDefaultItem();
    const std::optional<QString> snapshotLabel = trimmed(status.deviceLabel);
    // Falls from the snapshot's label to the stored one and then to the generic word, so the name
    // still has a text when neither label is known.
    const QString named = snapshotLabel ? *snapshotLabel : trimmed(storedLabel).value_or(generic);
    const std::optional<QString> message = trimmed(status.message);
    switch (status.status) {
        case MicInputStatus::unknown:
            // With the status still unknown, only the stored choice is used for the name; a label
            // in the snapshot is passed over.
            return {kGreen, trimmed(storedLabel).value_or(systemDefault), format};
        case MicInputStatus::ok:
            return {kGreen, named, format};
        case MicInputStatus::systemDefault:
            // The detail names the device that was really opened, when known, because the name
            // says only that the system default is in use.
            return {kGreen, systemDefault, route.value_or(format)};
        case MicInputStatus::stale:
            return {kAmber, named, message.value_or(texts.micDisconnected())};
        case MicInputStatus::permissionDenied:
            // The generic name is used even when a device label is known, unlike the stale and
            // failed cases.
            return {kRed, generic, message.value_or(texts.micPermissionDenied())};
        case MicInputStatus::openFailed:
            return {kRed, named, message.value_or(texts.micCouldntOpen())};
    }
    // Reached only by a value that is none of the enumerators, as each case above returns.
    return {kGreen, systemDefault, format};
}

QString micQualityLabel(const LiveMicQualitySnapshot& q) {
    QString word;
    // The reason goes before the quality word: a fair input with the reason "noisy" reads "noise
    // warning", not "fair".
    if (q.reason && *q.reason == u"noisy")
        word = QStringLiteral("noise warning");
    else if (q.quality == LiveMicQuality::good)
        word = QStringLiteral("good");
    else if (q.quality == LiveMicQuality::fair)
        word = QStringLiteral("fair");
    else if (q.quality == LiveMicQuality::poor)
        word = QStringLiteral("poor");
    else
        return {};
    // A level or ratio that is not finite is left out, since lround() has no meaningful result for
    // it. Finite values are rounded to whole numbers, so -22.6 is shown as -23.
    const double dbfs = q.levelDbfs();
    const QString level =
        std::isfinite(dbfs) ? QStringLiteral(" · %1 dBFS").arg(std::lround(dbfs)) : QString();
    if (q.snrDb && std::isfinite(*q.snrDb))
        return word + level + QStringLiteral(" · %1 dB SNR").arg(std::lround(*q.snrDb));
    return word + level;
}

QString micChipDetailLine(const AppLocalizations& texts, const MicChipView& view,
                          const LiveMicQualitySnapshot& q) {
    const bool known = q.quality != LiveMicQuality::unknown;
    // A healthy input in the plain format with no quality reading leaves the line empty. A warning
    // or another detail, such as a route name or an error message, is still shown without a
    // reading.
    if (!view.warning && !known && view.detail == texts.mic16kPcm()) return {};
    return known ? view.detail + QStringLiteral(" · ") + micQualityLabel(q) : view.detail;
}

// Fair lights two bars and poor one, so no quality lights exactly three. Unknown lights none, and
// its colour is then not used.
LitQualityBars litQualityBars(LiveMicQuality quality) {
    switch (quality) {
        case LiveMicQuality::good:
            return {4, kGreen};
        case LiveMicQuality::fair:
            return {2, kAmber};
        case LiveMicQuality::poor:
            return {1, kRed};
        case LiveMicQuality::unknown:
            break;
    }
    return {0, 0};
}

InputQualityBars::InputQualityBars(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("input-mic-quality"));
    // Four bars 4 wide with three gaps of 2 make 22. paintEvent() steps by 6, a bar and its gap,
    // so the last bar covers 18 to 22.
    setFixedSize(4 * 4 + 3 * 2, 15);
}

void InputQualityBars::setQuality(LiveMicQuality quality) {
    quality_ = quality;
    update();
}

void InputQualityBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    const LitQualityBars on = lit();
    const int heights[] = {6, 9, 12, 15};
    for (int i = 0; i < 4; ++i) {
        const QRgb c = i < on.count ? (on.color ? on.color : scheme.outline) : scheme.outlineVariant;
        p.setBrush(QColor::fromRgba(c));
        // Subtracting the bar's height from 15 puts every bar on the same base line: the first
        // runs from 9 to 15, the last from 0 to 15.
        p.drawRoundedRect(QRectF(i * 6, 15 - heights[i], 4, heights[i]), 1.2, 1.2);
    }
}

InputMicChip::InputMicChip(SettingsStore& store, MicDevicesEnv env, std::function<void()> onOpenAudioSettings,
                           QWidget* parent)
    : QWidget(parent),
      store_(&store),
      env_(std::move(env)),
      onOpenAudioSettings_(std::move(onOpenAudioSettings)) {
    setObjectName(QStringLiteral("input-mic-chip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new SidebarStatusRow({.key = QStringLiteral("input-mic-chip-tap")}, this);
    layout->addWidget(row_);
    // A child of the row but in no layout, so nothing moves it except placeTrailing(), which must
    // run after a change of the row's size or content.
    trailing_ = new QWidget(row_);
    auto* tl = new QHBoxLayout(trailing_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(4);
    bars_ = new InputQualityBars(trailing_);
    tl->addSpacing(2);
    tl->addWidget(bars_, 0, Qt::AlignBottom);
    auto* warning = new GlyphMark(ContextGlyph::warning, trailing_);
    warning->setObjectName(QStringLiteral("input-mic-warning"));
    // Kept as a plain QWidget because the header cannot name GlyphMark, which is local to this
    // source. refresh() casts it back, so it must stay a GlyphMark.
    warning_ = warning;
    tl->addWidget(warning_);
    tl->addWidget(new GlyphMark(ContextGlyph::unfold, trailing_));
    // The marks lie over the row, and without this they would take the clicks meant for it.
    trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The status and quality may be published from an audio thread: the chip redraws on its own.
    const auto refreshHere = [this] {
        // Widgets may be touched only on their own thread. A publication from another one is
        // queued to it, and refresh() then reads the values current at that moment rather than the
        // one published.
        if (QThread::currentThread() == thread())
            refresh();
        else
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
    };
    statusSub_ = micInputStatus().listen([refreshHere](const MicInputStatusSnapshot&) { refreshHere(); });
    labelSub_ = store_->micDeviceName.listen([refreshHere](const std::optional<QString>&) { refreshHere(); });
    qualitySub_ = liveMicQuality().listen([refreshHere](const LiveMicQualitySnapshot&) { refreshHere(); });
    // Fills the row for the first time, or just notes that the texts are pending when there is no
    // localization scope yet.
    refresh();
}

void InputMicChip::showEvent(QShowEvent* event) {
    // In a show event the widget already counts as visible, so refresh() gets past its own guard.
    // The flag limits this to a chip whose texts are still waiting.
    if (textsPending_) {
        textsPending_ = false;
        refresh();
    }
    QWidget::showEvent(event);
}

void InputMicChip::refresh() {
    // The sidebar builds the chip before the sidebar is in the window: until the chip is shown
    // its texts wait for the window's scope.
    if (!isVisible() && LocalizationScope::nearest(this) == nullptr) {
        textsPending_ = true;
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LiveMicQualitySnapshot quality = liveMicQuality().value();
    view_ = resolveMicChipView(texts, micInputStatus().value(), store_->micDeviceName.value());
    detailLine_ = micChipDetailLine(texts, view_, quality);
    const bool known = quality.quality != LiveMicQuality::unknown;
    bars_->setVisible(known);
    bars_->setQuality(quality.quality);
    warning_->setVisible(view_.warning);
    // Bluetooth brings its own amber; a changed route falls back to its accent.
    static_cast<GlyphMark*>(warning_)->setColor(view_.warningColor.value_or(view_.accent));
    trailing_->adjustSize();
    const MicInputStatus st = micInputStatus().value().status;
    // These states carry no border in the view, so they borrow the accent: amber for stale, red
    // for a refused permission or a failed opening.
    const bool alarming = st == MicInputStatus::stale || st == MicInputStatus::permissionDenied ||
                          st == MicInputStatus::openFailed;
    const std::optional<QRgb> border = view_.border ? view_.border
                                       : alarming   ? std::optional<QRgb>(view_.accent)
                                                    : std::nullopt;
    // The reserve keeps the row's own text clear of the marks, with 4 to spare. It depends on
    // which marks are visible, so their visibility is set before this call.
    row_->setConfig({.label = texts.sidebarInput(),
                     .value = view_.name,
                     .detail = detailLine_,
                     .dot = view_.accent,
                     .border = border,
                     .onTap = [this] { openMenu(); },
                     .key = QStringLiteral("input-mic-chip-tap"),
                     .accessibleLabel = view_.name,
                     .trailingReserve = trailing_->sizeHint().width() + 4});
    // When the detail line is empty the tooltip still gives the plain format.
    row_->setToolTip(view_.name + u'\n' + (detailLine_.isEmpty() ? view_.detail : detailLine_) + u'\n' +
                     texts.micChipSwitchHint());
    updateGeometry();
    // Must follow setConfig(), because the position is read from the row's boxes.
    placeTrailing();
}

void InputMicChip::placeTrailing() {
    const QSize s = trailing_->sizeHint();
    // Level with the value, beside the label or on its own line under it.
    const int top = row_->boxes().value.top() + (18 - s.height()) / 2;
    // Aligned to the right edge with a margin of 12: in a row 240 wide, marks 44 wide start at 240
    // - 12 - 44 = 184.
    trailing_->setGeometry(row_->width() - 12 - s.width(), top, s.width(), s.height());
}

void InputMicChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTrailing();
}

void InputMicChip::changeEvent(QEvent* event) {
    // The view holds finished translated texts, so they have to be resolved again.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void InputMicChip::openMenu() {
    if (menuOpen_ || !isVisible()) return;
    // Set before the devices are loaded, so a second click during the load does not bring up a
    // second menu.
    menuOpen_ = true;
    whenDone(MicPicker::loadDevices(env_), [this, alive = alive_](QFuture<QList<AudioInputDevice>> done) {
        if (!*alive) return;
        // A listing that failed still offers the system default and the audio settings.
        QList<AudioInputDevice> devices;
        try {
            devices = done.result();
        } catch (...) {
        }
        showMenu(devices);
    });
}

void InputMicChip::showMenu(const QList<AudioInputDevice>& devices) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // No stored id means the system default, which is then ticked. A stored id that is not in the
    // list leaves every row unticked.
    const std::optional<QString> stored = store_->micDeviceId.value();
    menu_ = new QMenu(this);
    // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
    menu_->setAttribute(Qt::WA_WindowPropagation);
    menu_->setObjectName(QStringLiteral("input-mic-menu"));
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->setMaximumWidth(340);
    auto add = [this](const QString& label, bool selected, bool muted, const QString& key,
                      const QString& value) {
        auto* action = new QWidgetAction(menu_);
        // The action takes ownership of the row and belongs to the menu, so both go when the menu
        // is deleted.
        action->setDefaultWidget(new MenuRow(label, selected, muted, key));
        action->setData(value);
        action->setObjectName(key);
        // The muted row is only a notice; disabled, it cannot be triggered and its value never
        // gets to act().
        action->setEnabled(!muted);
        menu_->addAction(action);
    };
    add(texts.audioPanelSystemDefaultItem(), !stored, false, QStringLiteral("mic-chip-device-system-default"),
        QString::fromLatin1(kSystemDefaultValue));
    for (const auto& d : devices)
        add(d.label, stored && *stored == d.id, false, QStringLiteral("mic-chip-device-") + d.id, d.id);
    if (devices.isEmpty())
        add(texts.audioPanelNoDevices(), false, true, QStringLiteral("mic-chip-no-devices"), QString());
    menu_->addSeparator();
    add(texts.micChipManageAudio(), false, false, QStringLiteral("mic-chip-open-settings"),
        QString::fromLatin1(kOpenSettingsValue));
    // Stays empty when the menu is closed without a choice, which differs from choosing the system
    // default, as that has a value of its own. Shared because two handlers and the queued call use
    // it.
    auto chosen = std::make_shared<std::optional<QString>>();
    connect(menu_, &QMenu::triggered, this, [chosen](QAction* a) { *chosen = a->data().toString(); });
    // QMenu hides before it emits triggered, so the choice is not yet known here. The queued call
    // runs after both.
    connect(menu_, &QMenu::aboutToHide, this, [this, chosen, devices, alive = alive_] {
        // The choice is acted on after the menu has gone.
        QMetaObject::invokeMethod(
            this,
            [this, chosen, devices, alive] {
                if (!*alive) return;
                menu_ = nullptr;
                if (*chosen) act(**chosen, devices);
                // Cleared last, so openMenu() does nothing while act() is still running.
                menuOpen_ = false;
            },
            Qt::QueuedConnection);
    });
    // Below the chip when the menu fits inside the window there, else above it: the chip
    // sits at the foot of the sidebar.
    const QSize size = menu_->sizeHint();
    const int windowBottom = window()->mapToGlobal(QPoint(0, window()->height())).y();
    QPoint at = mapToGlobal(QPoint(0, height()));
    // With the chip's bottom at 760, a menu 200 high and the window's bottom at 800, 960 is too
    // low, so the menu is placed to end at the chip's top edge.
    if (at.y() + size.height() > windowBottom) at = mapToGlobal(QPoint(0, -size.height()));
    menu_->popup(at);
}

// Gets either one of the two reserved values or a device id. `devices` is the list the menu was
// built from, so a chosen id is looked up among the same entries.
void InputMicChip::act(const QString& value, const QList<AudioInputDevice>& devices) {
    if (value == QLatin1String(kOpenSettingsValue)) {
        if (onOpenAudioSettings_) onOpenAudioSettings_();
        return;
    }
    const std::optional<QString> wanted =
        value == QLatin1String(kSystemDefaultValue) ? std::nullopt : std::optional<QString>(value);
    // Picking the entry already in use writes nothing to the store.
    if (wanted == store_->micDeviceId.value()) return;
    (void)MicPicker::select(
        wanted ? std::optional<AudioInputDevice>(MicPicker::deviceForId(devices, *wanted)) : std::nullopt,
        *store_);
}

}  // namespace tarvello::app
