#pragma once

// The chrome around every screen of the home shell: the top bar, the engine-busy banner,
// and the navigation the window size calls for (bottom bar, rail, sidebar or its strip),
// hidden while a recording screen holds a navigation suppression.

#include "screens/home/shell_controls.hpp"
#include "screens/home/shell_env.hpp"

#include <QWidget>

class QVBoxLayout;
class QHBoxLayout;

namespace tarvello::app {

// The warm-up headline for the context of this launch.
QString warmupHeadlineFor(const AppLocalizations& texts, WarmupContext context);

class AppShellFrame final : public QWidget {
    Q_OBJECT
  public:
    AppShellFrame(ShellEnvPtr env, NavItem item, QWidget* child, ShellCallbacks callbacks,
                  QWidget* parent = nullptr);
    ~AppShellFrame() override;

    NavItem item() const { return item_; }
    void setItem(NavItem item);
    QWidget* child() const { return child_; }
    ShellNavPlacement placement() const;
    bool navigationHidden() const;

    // What is shown now (tests read these).
    QWidget* navigationColumn() const { return nav_; }
    QWidget* bottomBar() const { return bottomBar_; }
    QWidget* banner() const { return banner_; }
    QWidget* mobileLanguageRow() const { return mobileRow_; }
    QWidget* topBar() const { return topBar_; }
    // Re-decides everything now (also done on every change it follows).
    void rebuild();

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    struct Shape {
        ShellNavPlacement placement;
        bool hidden, narrow, collapsed, banner, store;
        NavItem item;
        bool locked = false;  // a take holds the navigation: only its own destination stays
        bool operator==(const Shape&) const = default;
    };
    Shape currentShape() const;

    ShellEnvPtr env_;
    NavItem item_;
    QWidget* child_;
    ShellCallbacks callbacks_;
    QVBoxLayout* outer_;
    QHBoxLayout* row_;
    QVBoxLayout* content_;
    QWidget* topBar_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* nav_ = nullptr;
    QWidget* mobileRow_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    std::optional<Shape> shape_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
