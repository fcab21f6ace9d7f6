#pragma once

// The small busy ring the take review shows beside a status line while audio loads or renders.

#include <QPainter>
#include <QPen>
#include <QVariantAnimation>
#include <QWidget>

namespace tarvello::app {

// An 11-pixel ring with a turning gap, in the text colour.
class MiniSpinner final : public QWidget {
  public:
    explicit MiniSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(11, 11);
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(900);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
        turn->start();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(1, 1, 9, 9), int(-angle_ * 16), 270 * 16);
    }

  private:
    double angle_ = 0;
};

}  // namespace tarvello::app
