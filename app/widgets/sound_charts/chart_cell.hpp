#pragma once
// The painted cell both sound charts are made of: a main label, an optional second line and an
// optional progress bar in a rounded outline; a tap and an optional long press.

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvello::app {

class ChartCell final : public QWidget {
  public:
    struct Look {
        QString label;
        QFont labelFont;
        QColor labelColor;
        QString secondLine;  // empty: none
        QFont secondFont;
        QColor secondColor;
        std::optional<double> bar;  // 0..1
        QColor barColor, trackColor;
        QColor outline, fill;
        int verticalPadding = 10;
    };
    ChartCell(Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    bool isTappable() const { return static_cast<bool>(onTap); }
    std::function<void()> onTap;
    std::function<void()> onLongPress;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    Look look_;
    QTimer longPress_;
    bool longPressed_ = false;
};

// The IPA font (Charis SIL first) at a pixel size and weight.
QFont soundChartFont(const QString& family, int pixelSize, int weight);
QFont soundChartIpaFont(int pixelSize, int weight = QFont::Normal);

}  // namespace tarvello::app
