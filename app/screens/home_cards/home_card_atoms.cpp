/*
 * Paints the two small decorations of the home cards, an icon and a rounded text pill. Both let
 * mouse events through to what lies beneath them. Colours are looked up while painting, so a
 * repaint is enough to pick up a new theme.
 */
#include "screens/home_cards/home_card_atoms.hpp"

#include <QPainter>

#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

HomeIcon::HomeIcon(TvIcon icon, ColorRole color, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(std::move(color)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeIcon::setColor(ColorRole color) {
    color_ = std::move(color);
    update();
}

void HomeIcon::setIcon(TvIcon icon) {
    icon_ = icon;
    update();
}

void HomeIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // color_ is a function of the theme and not a stored colour, so it is called at each paint.
    paintIcon(p, icon_, rect(), QColor::fromRgba(color_(tokens::tvThemeOf(this))));
}

HomePill::HomePill(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shownText());
}

void HomePill::setConfig(Config config) {
    config_ = std::move(config);
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

// The new text changes the accessible name, the width and the picture, so all three are refreshed.
void HomePill::setText(const QString& text) {
    config_.text = text;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

// Measuring, painting and the accessible name all use this, so the width fits the capitals
// actually drawn.
QString HomePill::shownText() const {
    return config_.upperCase ? upperCaseKeepingIpa(config_.text, textLocaleOf(this).bcp47Name())
                             : config_.text;
}

QFont HomePill::font() const {
    QFont f = tokens::tvTheme().text.labelMedium.withWeight(700).font();
    f.setPixelSize(13);
    return f;
}

QSize HomePill::sizeHint() const {
    const QFontMetrics fm(font());
    // Must match the 18 pixels that paintEvent() steps past the icon.
    const int icon = config_.icon ? 14 + 4 : 0;
    return {8 + icon + fm.horizontalAdvance(shownText()) + 8, fm.height() + 8};
}

void HomePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Zero means no colour was given, here and for the text below, and the scheme's colour is
    // used.
    const QRgb fill = config_.fillColor ? config_.fillColor : tokens::schemeOf(this).surfaceContainerHighest;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fill));
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    const QColor ink =
        QColor::fromRgba(config_.textColor ? config_.textColor : tokens::schemeOf(this).onSurfaceVariant);
    int x = 8;
    if (config_.icon) {
        paintIcon(p, *config_.icon, QRectF(x, (height() - 14) / 2.0, 14, 14), ink);
        x += 18;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace tarvello::app
