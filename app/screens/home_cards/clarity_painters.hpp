#pragma once
// The learning-growth drawings (the clarity dial and the weekly sparkline) and the row that sets
// the hero card and the growth panel side by side at the same height.

#include <QLayout>
#include <QLineF>
#include <QList>
#include <QPointF>

#include <optional>
#include <vector>

class QPainter;

namespace tarvello::app {

inline constexpr QRgb kClarityBlue = 0xFF5B8CFF;
inline constexpr QRgb kClarityGreen = 0xFF16D488;

// A 270-degree dial from the lower left to the lower right, filled by the fraction.
struct ClarityDialPainter {
    double fraction = 0;
    QRgb track = 0;
    // The filled sweep in degrees: the fraction clamped to 0..1 of 270.
    double sweepDegrees() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const ClarityDialPainter& old) const {
        return fraction != old.fraction || track != old.track;
    }
};

// The weekly means as a line that breaks at weeks without a mean, with a dot on the last mean.
struct ClaritySparklinePainter {
    std::vector<std::optional<int>> points;  // oldest first
    QRgb color = 0;

    struct Shape {
        QList<QLineF> segments;
        std::optional<QPointF> dot;
    };
    // Nothing with fewer than two points or fewer than two values.
    Shape shape(QSizeF size) const;
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const ClaritySparklinePainter& old) const {
        return points != old.points || color != old.color;
    }
};

// Children side by side, 20 pixels apart, in widths of 3 : 2 (the last takes what is left, so
// the widths add up), all as high as the tallest child at its width.
class EqualHeightRow final : public QLayout {
  public:
    static constexpr int kGap = 20;
    explicit EqualHeightRow(QWidget* parent = nullptr);
    ~EqualHeightRow() override;

    static std::vector<int> columnWidths(int width, int children);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int rowHeight(const std::vector<int>& widths) const;
    std::vector<QLayoutItem*> items_;
};

}  // namespace tarvello::app
