#include "screens/word_practice/practice_chips.hpp"

#include <QPainter>

#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"

namespace tarvello::app {

namespace {

QColor chipAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(opacity));
    return c;
}

QFont chipFont(int weight) {
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(13);
    f.setWeight(QFont::Weight(weight));
    return f;
}

}  // namespace

PracticeChoiceChip::PracticeChoiceChip(const QString& label, const QString& key,
                                       std::function<void()> onSelected, QWidget* parent,
                                       std::optional<TvIcon> icon)
    : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setObjectName(key);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(chipFont(700));
    connect(this, &QAbstractButton::clicked, this, [onSelected] {
        if (onSelected) onSelected();
    });
}

QSize PracticeChoiceChip::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 32 + (icon_ ? 24 : 0), 34};
}

void PracticeChoiceChip::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(isChecked() ? s.primary : s.outlineVariant), 1));
    p.setBrush(isChecked() ? chipAlpha(s.primary, 0.16) : QColor(Qt::transparent));
    p.drawRoundedRect(box, 10, 10);
    const QColor ink = QColor::fromRgba(isChecked() ? s.primary : s.onSurface);
    QRect textBox = rect();
    if (icon_) {
        paintIcon(p, *icon_, QRectF(14, height() / 2.0 - 9, 18, 18), ink);
        textBox.setLeft(24);
    }
    p.setPen(ink);
    p.drawText(textBox, Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(s.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}

PracticePill::PracticePill(const QString& text, std::optional<TvIcon> icon, QWidget* parent)
    : QWidget(parent), text_(text), icon_(icon) {
    setFont(chipFont(600));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PracticePill::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 24 + (icon_ ? 22 : 0), 30};
}

void PracticePill::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(s.surfaceContainerLow));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QRect textBox = rect().adjusted(12, 0, -12, 0);
    if (icon_) {
        paintIcon(p, *icon_, QRectF(10, height() / 2.0 - 8, 16, 16), QColor::fromRgba(s.primary));
        textBox.setLeft(32);
    }
    p.setPen(QColor::fromRgba(s.onSurface));
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace tarvello::app
