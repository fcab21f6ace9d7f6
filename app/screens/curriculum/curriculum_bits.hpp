#pragma once
// Small painted pieces the curriculum views share: a text pill and an icon on a round disc.

#include <QWidget>
#include <functional>

#include "screens/curriculum/curriculum_step_presentation.hpp"
#include "tv_design_tokens/tv_theme.hpp"

namespace tarvello::app {

using SchemeColor = std::function<QRgb(const tokens::TvTheme&)>;
SchemeColor fixedRgb(QRgb rgb);

// A pill (or rounded box) with one line of text, colours read from the theme at paint time.
class PathPill final : public QWidget {
  public:
    struct Config {
        QString text;
        tokens::TvTextStyle style;
        SchemeColor fill, border, ink;
        double radius = -1;  // −1: a pill
        QMargins padding{10, 4, 10, 4};
        std::optional<PathIcon> icon;  // before the text
        SchemeColor iconColor;
        std::optional<PathIcon> trailingIcon;
        int maxWidth = 0;             // 0: as wide as the text; otherwise the text is cut with an ellipsis
        std::function<void()> onTap;  // none: not a button
    };
    explicit PathPill(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QString text() const { return config_.text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    Config config_;
};

// An icon centred on a filled circle, with an optional border.
class PathIconDisc final : public QWidget {
  public:
    PathIconDisc(PathIcon icon, int diameter, int iconSize, SchemeColor fill, SchemeColor ink,
                 SchemeColor border = {}, double borderWidth = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PathIcon icon_;
    int diameter_, iconSize_;
    SchemeColor fill_, ink_, border_;
    double borderWidth_;
};

// The shadows of the path's discs: the current step's raised one and the others' faint drop.
enum class DiscShadow { none, small, raised };
void paintDiscShadow(QPainter& painter, const QRectF& circle, DiscShadow shadow);

}  // namespace tarvello::app
