#pragma once

// The few pictograms of the Together screen that the shared icon set lacks (people, a
// partner to add, a sync problem, a trophy, mail, edit, copy), painted in one colour, and
// the round icon button that carries one with a tooltip.

#include "widgets/tv_icons.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace tarvello::app {

enum class SocialIcon { people, groupAdd, syncProblem, cloudOff, trophy, mail, link, edit, copy, more };

void paintSocialIcon(QPainter& painter, SocialIcon icon, const QRectF& box, const QColor& color);

class SocialIconButton final : public QAbstractButton {
  public:
    SocialIconButton(SocialIcon icon, const QString& tooltip, const QString& key,
                     std::function<void()> onPressed, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    SocialIcon icon_;
    bool hovered_ = false;
};

}  // namespace tarvello::app
