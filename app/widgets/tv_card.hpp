#pragma once

// The card surface: plain (a box in the scheme's surface or a given colour with an
// outline-variant border) or the component kit's own card.

#include "widgets/tv_text.hpp"

#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tarvello::app {

class TvCard final : public QWidget {
  public:
    // Widgets belong to the UI thread; showing one elsewhere is caught (widgets/ui_thread.hpp).
    void setVisible(bool visible) override;
    struct Config {
        QMargins padding{20, 20, 20, 20};
        ColorRole color;                     // plain only; the scheme's surface when empty
        std::optional<double> borderRadius;  // plain only; square when absent
        bool plain = false;
        QString key;
    };
    static constexpr double kKitRadius = 12;

    explicit TvCard(Config config, QWidget* child = nullptr, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }
    // Replaces the content (the card owns it).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    QVBoxLayout* contentLayout() const { return layout_; }

    QRgb fillColor() const;
    QRgb borderColor() const;
    double radius() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
};

}  // namespace tarvello::app
