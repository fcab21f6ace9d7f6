#include "widgets/tv_card.hpp"
#include "widgets/ui_thread.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tarvello::app {

TvCard::TvCard(Config config, QWidget* child, QWidget* parent) : QWidget(parent) {
    requireUiThread(this, "constructed", "TvCard");
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    setConfig(std::move(config));
    if (child) setChild(child);
}

void TvCard::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    layout_->setContentsMargins(config_.padding);
    update();
}

void TvCard::setChild(QWidget* child) {
    if (child_ == child) return;
    delete child_;
    child_ = child;
    if (child_) layout_->addWidget(child_);
}

QRgb TvCard::fillColor() const {
    const auto& theme = tokens::tvThemeOf(this);
    if (!config_.plain) return tokens::facetOf(this).colors.card;
    return config_.color ? config_.color(theme) : theme.scheme.surface;
}

QRgb TvCard::borderColor() const {
    if (!config_.plain) return tokens::facetOf(this).colors.border;
    return tokens::tvThemeOf(this).scheme.outlineVariant;
}

double TvCard::radius() const {
    return config_.plain ? config_.borderRadius.value_or(0) : kKitRadius;
}

void TvCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(radius(), std::min(width(), height()) / 2.0);
    // The 1 px border lies inside the edge.
    p.setPen(QPen(tokens::color(borderColor()), 1));
    p.setBrush(tokens::color(fillColor()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void TvCard::setVisible(bool visible) {
    requireUiThread(this, visible ? "shown" : "hidden");
    QWidget::setVisible(visible);
}

}  // namespace tarvello::app
