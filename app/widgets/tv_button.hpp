#pragma once

// Every ordinary button of the App (TvButton), drawn from the component kit's theme
// by kind and size, and the button that opens a menu under itself (TvPopupButton).
// Labels arrive localised from the caller.

#include "widgets/tv_icons.hpp"

#include <QAbstractButton>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace tarvello::app {

enum class TvButtonKind { primary, secondary, outline, destructive, ghost };
enum class TvButtonSize { xs, sm, md, lg };

const char* toString(TvButtonKind kind);
const char* toString(TvButtonSize size);

class TvButton final : public QAbstractButton {
    Q_OBJECT
  public:
    // Widgets belong to the UI thread; showing one elsewhere is caught (widgets/ui_thread.hpp).
    void setVisible(bool visible) override;
    struct Config {
        std::function<void()> onPressed;  // empty: the button is disabled
        QString label;
        TvButtonKind kind = TvButtonKind::primary;
        TvButtonSize size = TvButtonSize::md;
        std::optional<TvIcon> prefixIcon;
        std::optional<TvIcon> suffixIcon;
        bool shrinkWrap = false;
        QString key;  // automation key (object name)
        // Narrower than its label, the button ends the label with an ellipsis (and says it
        // whole as its tooltip and accessible name); else it keeps the label's width.
        bool elide = false;
    };

    explicit TvButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // Height of the kit's button and of the box its label sits in, by size.
    static int buttonHeight(TvButtonSize size);
    static int contentHeight(TvButtonSize size);
    // Fill and content colours of a kind in the current kit theme.
    QRgb fillColor() const;
    QRgb contentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* event) override;

  private:
    int contentWidth() const;
    int labelWidth() const;
    Config config_;
    bool hovered_ = false;
};

struct TvPopupItem {
    QString label;
    QVariant value;
    bool enabled = true;
};

class TvPopupButton final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::function<std::vector<TvPopupItem>()> itemBuilder;
        std::function<void(const QVariant&)> onSelected;
        QString label;
        TvButtonKind kind = TvButtonKind::outline;
        TvButtonSize size = TvButtonSize::sm;
        std::optional<TvIcon> prefixIcon;
        std::optional<TvIcon> suffixIcon = TvIcon::expandMore;
        QString tooltip;
        bool enabled = true;
        QString key;
    };

    explicit TvPopupButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    TvButton* button() const { return button_; }
    // The open menu, or nullptr.
    QMenu* menu() const { return menu_; }
    // Opens the menu under the button (what a click does); false when disabled.
    bool openMenu();

  protected:
    void mousePressEvent(QMouseEvent*) override;

  private:
    Config config_;
    TvButton* button_;
    QMenu* menu_ = nullptr;
};

}  // namespace tarvello::app
