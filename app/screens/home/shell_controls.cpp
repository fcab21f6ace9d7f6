#include "screens/home/shell_controls.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QEvent>
#include <QPainter>

namespace tarvello::app {

void paintGlyph(QPainter& p, const std::variant<NavIcon, ShellGlyph>& glyph, const QRectF& box,
                const QColor& c) {
    if (const auto* icon = std::get_if<NavIcon>(&glyph))
        paintNavIcon(p, *icon, box, c);
    else
        paintShellGlyph(p, std::get<ShellGlyph>(glyph), box, c);
}

void retireWidget(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

const AppLocalizations& shellTexts(const QWidget* widget) {
    return AppLocalizations::of(widget);
}

ShellIconButton::ShellIconButton(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setObjectName(config_.key);
    rename();
    setCursor(Qt::PointingHandCursor);
    setFixedSize(config_.size, config_.size);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (config_.onTap) config_.onTap();
    });
}

void ShellIconButton::rename() {
    if (config_.tooltipText) config_.tooltip = config_.tooltipText(shellTexts(this));
    setAccessibleName(config_.tooltip);
    setToolTip(config_.tooltip);
}

bool ShellIconButton::event(QEvent* event) {
    if (config_.tooltipText &&
        (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange))
        rename();
    return QAbstractButton::event(event);
}

void ShellIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    if (hovered_ || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(scheme.onSurface).lighter(100));
        p.setOpacity(0.08);
        p.drawEllipse(rect());
        p.setOpacity(1);
    }
    const double s = config_.iconSize;
    const QRectF box((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    paintGlyph(p, config_.glyph, box, QColor::fromRgba(config_.color.value_or(scheme.onSurfaceVariant)));
}

void ShellIconButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ShellIconButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace tarvello::app
