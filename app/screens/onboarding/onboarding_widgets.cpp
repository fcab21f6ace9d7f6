#include "screens/onboarding/onboarding_widgets.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QPainter>

namespace tarvello::app {

TvText* onboardingText(QWidget* parent, const QString& text, double size, ColorRole color, int weight,
                       Qt::Alignment alignment) {
    tokens::TvTextStyle style;
    style.size = size;
    style.weight = weight;
    style.height = size >= 32 ? 1.1 : 1.4;
    return new TvText(
        {.text = text, .style = style, .color = std::move(color), .wrap = true, .alignment = alignment},
        parent);
}

OnboardingIcon::OnboardingIcon(QString symbol, int diameter, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), diameter_(diameter) {
    setFixedSize(diameter, diameter);
}

void OnboardingIcon::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(scheme.primaryContainer));
    p.drawEllipse(rect());
    QFont f = font();
    f.setPixelSize(diameter_ / 2);
    p.setFont(f);
    p.setPen(QColor::fromRgba(scheme.onPrimaryContainer));
    p.drawText(rect(), Qt::AlignCenter, symbol_);
}

}  // namespace tarvello::app
