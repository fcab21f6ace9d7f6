#pragma once

// Screens opened above the home shell's root keep the shell's chrome: the navigator
// holds the root and the pushed pages (each fading in and out over 150 ms), a pushed
// page is wrapped in the routed frame, and its navigation leads back to the root.

#include "screens/home/app_shell_frame.hpp"

#include <QFuture>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <QVariantAnimation>

#include <memory>
#include <vector>

template <typename T>
class QPromise;

namespace tarvello::app {

using PageResult = std::optional<QVariant>;

class ShellNavigator final : public QStackedWidget {
    Q_OBJECT
  public:
    static constexpr int kFadeMs = 150;

    explicit ShellNavigator(ShellEnvPtr env, QWidget* parent = nullptr);
    ~ShellNavigator() override;

    // The nearest navigator at or above `widget`, or null.
    static ShellNavigator* of(const QWidget* widget);
    const ShellEnvPtr& env() const { return env_; }

    void setRoot(QWidget* root);
    // Completes with the value the page is popped with; none when a navigation choice
    // or a pair change pops it.
    QFuture<PageResult> push(QWidget* page);
    void pop(PageResult result = std::nullopt);
    void popToRoot();
    int pageCount() const { return static_cast<int>(pages_.size()); }
    QWidget* topPage() const;
    // The running fade of the latest push or pop (tests step it).
    QVariantAnimation* fade() const { return fade_; }

  private:
    struct Page {
        QPointer<QWidget> widget;
        std::shared_ptr<QPromise<PageResult>> promise;
    };
    void animate(QWidget* page, bool in);
    ShellEnvPtr env_;
    std::vector<Page> pages_;
    QPointer<QVariantAnimation> fade_;
};

// A pushed screen inside the shell's chrome, with `item` highlighted.
class RoutedShellFrame final : public QWidget {
    Q_OBJECT
  public:
    RoutedShellFrame(ShellEnvPtr env, NavItem item, QWidget* screen, QWidget* parent = nullptr);
    AppShellFrame* frame() const { return frame_; }

  private:
    AppShellFrame* frame_;
};

// Pushes `screen` on the navigator of `context`, inside the shell under `item`.
QFuture<PageResult> pushShellScreen(QWidget* context, NavItem item, QWidget* screen);

// Leaves the pushed pages for a destination; false (and nothing changed) when the
// running session refuses or the page went away meanwhile.
QFuture<bool> selectShellNav(QWidget* context, NavItem item);
// Selects settings that way, then asks for the panel.
void openShellSettings(QWidget* context, SettingsPanel panel);
// After a pair change on a pushed page: back to the root, the item's language root shown
// fresh; nothing from under settings.
void handleShellLanguagePairChanged(QWidget* context, NavItem item);
// The language-pair menu of a pushed page: the pair change's way back, once leaving is allowed.
QFuture<bool> leaveForShellLanguagePair(QWidget* context, NavItem item);
// From anywhere: settings on `panel`, once leaving is allowed.
QFuture<bool> requestShellSettingsPanel(QWidget* context, SettingsPanel panel);

// curriculum becomes home; every other destination stays itself.
NavItem languageRootOf(NavItem item);

}  // namespace tarvello::app
