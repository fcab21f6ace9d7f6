/*
 * Shows the microphone input in use as a glyph and a short label, kept current by listeners on the
 * input status and on the chosen device name. Each signal ends in refresh(), which has
 * practiceMicIndicatorView() derive a fresh view from the two current values; sizeHint() and
 * paintEvent() then read that stored view. Moving the widget to another parent, showing it or
 * changing the language refreshes it as well, since its texts depend on the scope it sits in.
 */
#include "widgets/practice/practice_mic_indicator.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/practice/practice_record_controls.hpp"

#include <QEvent>
#include <QPainter>

namespace tarvello::app {

namespace {
// A label of spaces counts as absent, so the next source gets its turn. A label that passes is
// returned untrimmed.
std::optional<QString> nonBlank(const std::optional<QString>& s) {
    if (!s || s->trimmed().isEmpty()) return std::nullopt;
    return s;
}
}  // namespace

PracticeMicIndicatorView practiceMicIndicatorView(const MicInputStatusSnapshot& status,
                                                  const std::optional<QString>& chosenName,
                                                  const QString& systemDefaultLabel) {
    PracticeMicIndicatorView v;
    if (const auto opened = nonBlank(status.openedDeviceLabel))
        v.label = *opened;
    else if (const auto device = nonBlank(status.deviceLabel))
        v.label = *device;
    else if (const auto chosen = nonBlank(chosenName))
        v.label = *chosen;
    else
        v.label = systemDefaultLabel;
    v.failed = status.status == MicInputStatus::stale || status.status == MicInputStatus::permissionDenied ||
               status.status == MicInputStatus::openFailed;
    // The search runs on the label finally picked, whatever its source, and in lower case, so the
    // needles must be lower case too: "AirPods Pro" matches "airpods".
    const QString lower = v.label.toLower();
    v.headphones = lower.contains(u"airpods") || lower.contains(u"bluetooth") || lower.contains(u"beats");
    return v;
}

PracticeMicIndicator::PracticeMicIndicator(SettingsStore& settings, MicDevicesEnv devices, QWidget* parent)
    : QAbstractButton(parent), settings_(&settings), devices_(std::move(devices)) {
    setObjectName(QStringLiteral("practice-mic-indicator"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    statusSub_ = micInputStatus().listen([this](const MicInputStatusSnapshot&) { refresh(); });
    nameSub_ = settings_->micDeviceName.listen([this](const std::optional<QString>&) { refresh(); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { (void)showMicPickerSheet(this, *settings_, devices_); });
    refresh();
}

QFont PracticeMicIndicator::labelFont() const {
    QFont f(tokens::kFamilyMono);
    f.setPixelSize(11);
    return f;
}

void PracticeMicIndicator::refresh() {
    // Without the texts' scope yet (built before it has a parent), the catalogue the root view
    // published stands in until the next refresh reads the scope's.
    const QString systemDefault = LocalizationScope::nearest(this)
                                      ? AppLocalizations::of(this).audioPanelSystemDefaultItem()
                                      : publishedAppLocalizations()->audioPanelSystemDefaultItem();
    // The view is rebuilt whole from the current values, so it does not matter which listener or
    // event led here.
    view_ =
        practiceMicIndicatorView(micInputStatus().value(), settings_->micDeviceName.value(), systemDefault);
    if (LocalizationScope::nearest(this)) {
        const QString tip = AppLocalizations::of(this).practiceMicIndicatorTooltip();
        setToolTip(tip);
        setAccessibleName(tip + QStringLiteral(". ") + view_.label);
    }
    // The width hint follows the label, so the layout has to be told as well as the painter.
    updateGeometry();
    update();
}

QSize PracticeMicIndicator::sizeHint() const {
    // Glyph 12, gap 4 and 2 spare: a text 100 wide asks for 118, and a text of 300 is capped at
    // 160 and asks for 178.
    const int text = std::min(kMaxLabelWidth, QFontMetrics(labelFont()).horizontalAdvance(view_.label));
    return {12 + 4 + text + 2, 24};
}

void PracticeMicIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QColor color = QColor::fromRgba(view_.failed ? scheme.error : scheme.onSurfaceVariant);
    paintPracticeGlyph(p, view_.headphones ? PracticeGlyph::headphones : PracticeGlyph::mic,
                       QRectF(0, (height() - 12) / 2.0, 12, 12), color);
    const QFont f = labelFont();
    p.setFont(f);
    p.setPen(color);
    // The text starts at 16, after glyph and gap. A layout may give less than the hint, so the
    // label is cut to the width really there.
    const int room = std::min(kMaxLabelWidth, width() - 16);
    p.drawText(QRectF(16, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(f), view_.label, room));
}

void PracticeMicIndicator::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) refresh();
}

bool PracticeMicIndicator::event(QEvent* e) {
    // Either event can bring the widget under a scope of texts it did not have when it was built.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) refresh();
    return QAbstractButton::event(e);
}

}  // namespace tarvello::app
