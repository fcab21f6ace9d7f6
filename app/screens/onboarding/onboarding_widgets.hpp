#pragma once

// Small building blocks the onboarding screens share.

#include "widgets/tv_text.hpp"

#include <QWidget>

namespace tarvello::app {

// A text of `size` and `weight`, wrapping, in `color`.
TvText* onboardingText(QWidget* parent, const QString& text, double size, ColorRole color = onSurface(),
                       int weight = 400, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// A symbol in a filled circle of `diameter`.
class OnboardingIcon final : public QWidget {
  public:
    OnboardingIcon(QString symbol, int diameter, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString symbol_;
    int diameter_;
};

}  // namespace tarvello::app
