/*
 * Adjusts how Qt draws and measures a few widget parts and passes the rest to the Fusion style.
 * Painting looks up the theme of the widget on each call, so a theme change needs no state here.
 * Tool buttons with an inside arrow are handled in two places, label drawing and size calculation,
 * and both use the same test and the same arrow width.
 */
#include "tv_design_tokens/tv_style.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace tarvello::tokens {

// The proxy takes ownership of the base style it is given.
TvProxyStyle::TvProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

namespace {

// A menu that opens on a press, with the arrow drawn in the button's corner rather than in a
// part of its own.
bool arrowInside(const QStyleOption* option) {
    // The cast gives null for a missing option or one of another type, which then counts as no
    // inside arrow. Buttons without text are excluded too.
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    return button && (button->features & QStyleOptionToolButton::HasMenu) &&
           !(button->features & QStyleOptionToolButton::MenuButtonPopup) && !button->text.isEmpty();
}

}  // namespace

void TvProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == CE_ToolButtonLabel && arrowInside(option)) {
        // The option is const, so the label rectangle is changed on a copy.
        QStyleOptionToolButton label = *qstyleoption_cast<const QStyleOptionToolButton*>(option);
        const int arrow = pixelMetric(PM_MenuButtonIndicator, option, widget);
        // Mirrors the cut for right-to-left layouts. With an arrow of 12, a label 100 wide keeps
        // 88, losing the right end or, mirrored, the left.
        label.rect = visualRect(label.direction, label.rect, label.rect.adjusted(0, 0, -arrow, 0));
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TvProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Adds back exactly the width that drawControl takes from the label; if the two differed, the
    // text would be cramped or the button too wide.
    if (type == CT_ToolButton && arrowInside(option))
        s.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
    return s;
}

void TvProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    const TvTheme& theme = tvThemeOf(widget);
    switch (element) {
        case PE_PanelLineEdit: {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            // A frameless field sits in a control that draws its own box.
            if (!frame || frame->lineWidth <= 0) return;
            const bool focused = option->state & State_HasFocus;
            const double w = focused ? theme.input.focusedBorderWidth : theme.input.borderWidth;
            // A stroke is centred on its path, so the box is inset by half the pen width. A border
            // of 2 moves in by 1 and stays inside the widget.
            const QRectF r = QRectF(option->rect).adjusted(w / 2, w / 2, -w / 2, -w / 2);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(color(focused ? theme.input.focusedBorder : theme.input.border), w));
            // The palette's base is the theme's field fill, or what a container (a dialog
            // card) sets so its fields blend in.
            painter->setBrush(option->palette.base());
            painter->drawRoundedRect(r, theme.input.radius, theme.input.radius);
            painter->restore();
            return;
        }
        case PE_PanelTipLabel: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            // The corners outside the rounded shape are left unpainted.
            painter->setBrush(color(theme.scheme.inverseSurface));
            painter->drawRoundedRect(QRectF(option->rect), 6, 6);
            painter->restore();
            return;
        }
        case PE_FrameFocusRect:
            // Focus shows through the controls' own focus colours.
            return;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TvProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            return 10;
        case PM_ToolTipLabelFrameWidth:
            return 6;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TvProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // 255 is fully opaque, so the tooltip's colour is not mixed with what lies behind it.
    if (hint == SH_ToolTipLabel_Opacity) return 255;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace tarvello::tokens
