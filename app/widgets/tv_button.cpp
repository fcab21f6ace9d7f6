#include "widgets/tv_button.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/ui_thread.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace tarvello::app {

using tokens::color;

const char* toString(TvButtonKind kind) {
    switch (kind) {
        case TvButtonKind::primary:
            return "TvButtonKind.primary";
        case TvButtonKind::secondary:
            return "TvButtonKind.secondary";
        case TvButtonKind::outline:
            return "TvButtonKind.outline";
        case TvButtonKind::destructive:
            return "TvButtonKind.destructive";
        case TvButtonKind::ghost:
            return "TvButtonKind.ghost";
    }
    return "TvButtonKind.?";
}

const char* toString(TvButtonSize size) {
    switch (size) {
        case TvButtonSize::xs:
            return "TvButtonSize.xs";
        case TvButtonSize::sm:
            return "TvButtonSize.sm";
        case TvButtonSize::md:
            return "TvButtonSize.md";
        case TvButtonSize::lg:
            return "TvButtonSize.lg";
    }
    return "TvButtonSize.?";
}

namespace {

struct SizeMetrics {
    int height, paddingH, iconSize, fontSize;
};

SizeMetrics metrics(TvButtonSize size) {
    switch (size) {
        case TvButtonSize::xs:
            return {28, 8, 14, 12};
        case TvButtonSize::sm:
            return {32, 12, 16, 13};
        case TvButtonSize::md:
            return {36, 16, 16, 14};
        case TvButtonSize::lg:
            return {40, 20, 18, 15};
    }
    return {36, 16, 16, 14};
}

QFont labelFont(TvButtonSize size) {
    tokens::TvTextStyle style{
        tokens::kFamilyInter, static_cast<double>(metrics(size).fontSize), 500, 0, 1.2, {}};
    return style.font();
}

}  // namespace

TvButton::TvButton(Config config, QWidget* parent) : QAbstractButton(parent) {
    requireUiThread(this, "constructed", "TvButton");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (config_.onPressed) config_.onPressed();
    });
    setConfig(std::move(config));
}

bool TvButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange && config_.label.isEmpty()) setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void TvButton::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    setText(config_.label);
    // An icon-only button is named by its tooltip, which says what it does.
    setAccessibleName(config_.label.isEmpty() ? toolTip() : config_.label);
    // An elided label can be read whole where it is cut.
    if (config_.elide) setToolTip(config_.label);
    setEnabled(static_cast<bool>(config_.onPressed));
    setFont(labelFont(config_.size));
    // A shrink-wrapped button that elides may still give up width it cannot have.
    const QSizePolicy::Policy wrapped = config_.elide ? QSizePolicy::Maximum : QSizePolicy::Fixed;
    setSizePolicy(config_.shrinkWrap ? wrapped : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

int TvButton::buttonHeight(TvButtonSize size) {
    return metrics(size).height;
}

int TvButton::contentHeight(TvButtonSize size) {
    switch (size) {
        case TvButtonSize::xs:
            return 12;
        case TvButtonSize::sm:
        case TvButtonSize::md:
            return 16;
        case TvButtonSize::lg:
            return 18;
    }
    return 16;
}

QRgb TvButton::fillColor() const {
    const auto kit = tokens::facetOf(this).colors;
    switch (config_.kind) {
        case TvButtonKind::primary:
            return kit.primary;
        case TvButtonKind::secondary:
            return kit.secondary;
        case TvButtonKind::destructive:
            return kit.destructive;
        case TvButtonKind::outline:
        case TvButtonKind::ghost:
            return 0x00000000;
    }
    return kit.primary;
}

QRgb TvButton::contentColor() const {
    const auto kit = tokens::facetOf(this).colors;
    switch (config_.kind) {
        case TvButtonKind::primary:
            return kit.primaryForeground;
        case TvButtonKind::secondary:
            return kit.secondaryForeground;
        case TvButtonKind::destructive:
            return kit.destructiveForeground;
        case TvButtonKind::outline:
        case TvButtonKind::ghost:
            return kit.foreground;
    }
    return kit.foreground;
}

int TvButton::contentWidth() const {
    const auto m = metrics(config_.size);
    int w = QFontMetrics(font()).horizontalAdvance(config_.label);
    if (config_.prefixIcon) w += m.iconSize + 8;
    if (config_.suffixIcon) w += m.iconSize + 8;
    return w;
}

QSize TvButton::sizeHint() const {
    const auto m = metrics(config_.size);
    return {contentWidth() + 2 * m.paddingH, m.height};
}

QSize TvButton::minimumSizeHint() const {
    if (!config_.elide) return sizeHint();
    // Room for the icons and a few letters with the ellipsis.
    const auto m = metrics(config_.size);
    const int letters = QFontMetrics(font()).horizontalAdvance(QStringLiteral("Mm…"));
    return {std::min(sizeHint().width(), contentWidth() - labelWidth() + letters + 2 * m.paddingH), m.height};
}

int TvButton::labelWidth() const {
    return QFontMetrics(font()).horizontalAdvance(config_.label);
}

void TvButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TvButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void TvButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto facet = tokens::facetOf(this);
    const auto m = metrics(config_.size);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 8;
    QColor fill = color(fillColor());
    QColor content = color(contentColor());
    if (isEnabled() && (hovered_ || isDown())) {
        // The kit darkens a fill (or tints a bare button) a little on hover and press.
        const double blend = isDown() ? facet.hoverBlend + facet.pressedBlend : facet.hoverBlend;
        if (fill.alpha() == 0) {
            fill = color(facet.colors.secondary);
        } else {
            const QColor over = color(facet.colors.foreground);
            fill = QColor::fromRgbF(fill.redF() + (over.redF() - fill.redF()) * blend,
                                    fill.greenF() + (over.greenF() - fill.greenF()) * blend,
                                    fill.blueF() + (over.blueF() - fill.blueF()) * blend, fill.alphaF());
        }
    }
    if (!isEnabled()) p.setOpacity(facet.disabledBlend);
    p.setPen(config_.kind == TvButtonKind::outline ? QPen(color(facet.colors.border), 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(color(facet.colors.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    // Content row: centred; a full-width button spreads nothing, it only centres.
    const int ch = contentHeight(config_.size);
    const int room = width() - 2 * m.paddingH - (contentWidth() - labelWidth());
    const QString label = config_.elide && room < labelWidth()
                              ? TvText::elidedAtWord(QFontMetrics(font()), config_.label, std::max(room, 0))
                              : config_.label;
    const int cw = contentWidth() - labelWidth() + QFontMetrics(font()).horizontalAdvance(label);
    double x = (width() - cw) / 2.0;
    const double y = (height() - ch) / 2.0;
    if (config_.prefixIcon) {
        paintIcon(p, *config_.prefixIcon, QRectF(x, (height() - m.iconSize) / 2.0, m.iconSize, m.iconSize),
                  content);
        x += m.iconSize + 8;
    }
    p.setPen(content);
    p.setFont(font());
    const int tw = QFontMetrics(font()).horizontalAdvance(label);
    p.drawText(QRectF(x, y - 4, tw + 1, ch + 8), Qt::AlignCenter, label);
    x += tw;
    if (config_.suffixIcon) {
        x += 8;
        paintIcon(p, *config_.suffixIcon, QRectF(x, (height() - m.iconSize) / 2.0, m.iconSize, m.iconSize),
                  content);
    }
}

TvPopupButton::TvPopupButton(Config config, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new TvButton({}, this);
    // The wrapper takes the clicks; the button only shows the state.
    button_->setAttribute(Qt::WA_TransparentForMouseEvents);
    button_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setConfig(std::move(config));
}

void TvPopupButton::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    setToolTip(config_.tooltip);
    TvButton::Config b;
    b.label = config_.label;
    b.kind = config_.kind;
    b.size = config_.size;
    b.prefixIcon = config_.prefixIcon;
    b.suffixIcon = config_.suffixIcon;
    b.shrinkWrap = true;
    if (config_.enabled) b.onPressed = [] {};
    button_->setConfig(std::move(b));
    setCursor(config_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TvPopupButton::openMenu() {
    if (!config_.enabled || !config_.itemBuilder) return false;
    delete menu_;
    menu_ = new QMenu(this);
    // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
    menu_->setAttribute(Qt::WA_WindowPropagation);
    menu_->setObjectName(config_.key.isEmpty() ? QStringLiteral("tv-popup-menu")
                                               : config_.key + QStringLiteral("-menu"));
    for (const TvPopupItem& item : config_.itemBuilder()) {
        QAction* action = menu_->addAction(item.label);
        action->setEnabled(item.enabled);
        action->setData(item.value);
        connect(action, &QAction::triggered, this, [this, value = item.value] {
            if (config_.onSelected) config_.onSelected(value);
        });
    }
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        if (menu_) menu_->deleteLater();
        menu_ = nullptr;
    });
    menu_->popup(mapToGlobal(QPoint(0, height())));
    return true;
}

void TvPopupButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openMenu();
}

void TvButton::setVisible(bool visible) {
    requireUiThread(this, visible ? "shown" : "hidden");
    QAbstractButton::setVisible(visible);
}

}  // namespace tarvello::app
