#pragma once

// The building blocks of settings panels: SetCard (a titled card of rows) and SetRow
// (a label with an optional hint beside or above its control). Spacing follows the
// window class; a row's layout follows the row's own width.

#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

#include <optional>
#include <vector>

namespace tarvello::app {

class WindowWidthWatcher;

class SetCard final : public QWidget {
  public:
    struct Config {
        QString title;
        std::optional<QString> subtitle;
        QString key;
    };
    SetCard(Config config, const std::vector<QWidget*>& children, QWidget* parent = nullptr);
    TvCard* card() const { return card_; }
    int padding() const;  // 16 in a compact window, 20 otherwise

  private:
    void applyMetrics();
    Config config_;
    TvCard* card_;
    WindowWidthWatcher* watcher_;
};

class SetRow final : public QWidget {
  public:
    struct Config {
        QString label;
        std::optional<QString> hint;
        std::optional<QRgb> hintColor;
        QString key;
    };
    static constexpr int kSideBySideWidth = 400;

    SetRow(Config config, QWidget* control, QWidget* parent = nullptr);
    QWidget* control() const { return control_; }
    QWidget* labelBlock() const { return labelBlock_; }
    TvText* hint() const { return hint_; }
    bool sideBySide() const { return width() >= kSideBySideWidth; }
    int verticalPadding() const;  // 8 in a compact window, 12 otherwise

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    // A control that grows or shrinks (a note or button appearing under it) is placed again.
    bool event(QEvent* event) override;

  private:
    void nameControls();
    struct Placement {
        QRect label, control;
        int height;
    };
    Placement place(int width) const;
    Config config_;
    QWidget* labelBlock_;
    TvText* hint_ = nullptr;
    QWidget* control_;
    WindowWidthWatcher* watcher_;
};

}  // namespace tarvello::app
