#pragma once

// The side panel a screen puts at the right of its content: expanded, the content at a
// fixed width (with a collapse button above it when asked); collapsed, a 44-wide strip
// with an expand button and the rotated label. The learner's choice outlives rebuilding
// the panel with a new configuration.

#include <QWidget>

#include <functional>
#include <optional>

namespace tarvello::app {

class CollapsibleRightRail final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        // Builds the content; the callback collapses the rail.
        std::function<QWidget*(QWidget* parent, std::function<void()> collapse)> builder;
        bool initiallyCollapsed = false;
        int expandedWidth = 280;
        // None: the catalogue's "Preview", read where the rail is shown.
        QString collapsedLabel;
        bool showCollapseButton = false;
    };
    explicit CollapsibleRightRail(Config config, QWidget* parent = nullptr);

    // A rebuild of the hosting screen: new content, the same collapse choice.
    void setConfig(Config config);
    bool collapsed() const { return override_.value_or(config_.initiallyCollapsed); }
    void setCollapsed(bool collapsed);

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    Config config_;
    std::optional<bool> override_;
    QWidget* body_ = nullptr;
};

}  // namespace tarvello::app
