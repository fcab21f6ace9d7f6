#pragma once

// The innermost view of the start-up chain: owns which destination's root is shown
// (and its generation, so re-selecting one starts it afresh), keeps the one capture
// screen, follows settings-panel requests and language-pair changes from anywhere, and
// runs the launchers its root screens are handed.

#include "screens/home/routed_shell.hpp"
#include "shortcuts/app_shortcuts.hpp"

#include <QWidget>

namespace tarvello::app {

// The page of a destination whose own screen is not in this build: its title only.
class ShellPlaceholderPage final : public QWidget {
    Q_OBJECT
  public:
    ShellPlaceholderPage(NavItem item, QWidget* parent = nullptr);
    // Content under the title, taking the page's remaining height.
    void setBody(QWidget* body);

  protected:
    void changeEvent(QEvent*) override;

  private:
    NavItem item_;
    class DesktopHeader* header_ = nullptr;
};

class HomeShell final : public QWidget {
    Q_OBJECT
  public:
    explicit HomeShell(ShellEnvPtr env, QWidget* parent = nullptr);
    ~HomeShell() override;

    // Operations of the shell (the navigation and home cards call these).
    void selectNav(NavItem item, const std::optional<QString>& source = std::nullopt,
                   const std::optional<QString>& actionId = std::nullopt);
    void openSettings(SettingsPanel panel);
    void handleLanguagePairChanged();
    void openNewPitchFromCapture();
    void initialNewPitchHandled();
    // A home card's action, reported as a "home_card" selection.
    void recordHomeCardSelection(const QString& actionId, const QString& label, const QString& screen);

    // Today's workout: loads the plan, reports "workout_started" and pushes the workout
    // page under home; the library opened for it closes when that page is gone.
    QFuture<void> startWorkout(const std::optional<QString>& blockId = std::nullopt);

    // State, for the tests and the gallery.
    QString rootKey() const;
    int rootGeneration() const { return generation_; }
    std::optional<SettingsPanel> settingsPanel() const { return panel_; }
    bool initialNewPitch() const { return initialNewPitch_; }
    QWidget* rootContent() const;
    QWidget* captureScreen() const { return capture_; }
    AppShellFrame* frame() const { return frame_; }
    ShellNavigator* navigator() const { return navigator_; }
    AppShortcutController* shortcutController() const { return shortcuts_; }
    AppShortcutHost* shortcutHost() const { return shortcutHost_; }

  private:
    void rebuild();
    QWidget* buildContent(NavItem item);
    void addHomeContinueCard(ShellPlaceholderPage* page);
    void applySettingsPanelRequest(const std::optional<SettingsPanel>& request);

    ShellEnvPtr env_;
    int generation_ = 0;
    std::optional<SettingsPanel> panel_;
    bool initialNewPitch_ = false;
    AppShortcutController* shortcuts_;
    QWidget* capture_;
    ShellNavigator* navigator_;
    AppShellFrame* frame_;
    AppShortcutHost* shortcutHost_;
    QWidget* rootHost_;
    QWidget* root_ = nullptr;  // the keyed wrapper around the shown root
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
