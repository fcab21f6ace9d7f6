#pragma once
// Small painted pieces the home cards share: an icon in a colour role and a rounded pill label.

#include <QWidget>

#include <optional>

#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

// The colours that carry meaning on the home cards.
inline constexpr QRgb kBrandGreen = 0xFF16D488;
inline constexpr QRgb kDeepGreen = 0xFF0E8A5A;
inline constexpr QRgb kCrystalTeal = 0xFF087B8C;

class HomeIcon final : public QWidget {
  public:
    HomeIcon(TvIcon icon, ColorRole color, int size, QWidget* parent = nullptr);
    void setColor(ColorRole color);
    void setIcon(TvIcon icon);
    TvIcon icon() const { return icon_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TvIcon icon_;
    ColorRole color_;
};

// A small bold label on a fully rounded fill, padded 8 across and 4 down.
class HomePill final : public QWidget {
  public:
    struct Config {
        QString text;
        std::optional<TvIcon> icon;
        QRgb textColor = 0;
        QRgb fillColor = 0;  // 0: the theme's highest surface container
        bool upperCase = false;
    };
    explicit HomePill(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    void setText(const QString& text);
    const Config& config() const { return config_; }
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont font() const;
    Config config_;
};

}  // namespace tarvello::app
