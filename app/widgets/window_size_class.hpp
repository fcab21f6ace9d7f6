#pragma once

// The window's class by width: compact below 600, medium below 840, expanded from
// 840. Controls read their own window's width.

class QWidget;

namespace tarvello::app {

enum class WindowSizeClass { compact, medium, expanded };

WindowSizeClass windowSizeClassForWidth(int width);
// The class of the top-level window that holds `widget` (expanded without one).
WindowSizeClass windowSizeClassOf(const QWidget* widget);
inline bool isCompactWindow(const QWidget* widget) {
    return windowSizeClassOf(widget) == WindowSizeClass::compact;
}

}  // namespace tarvello::app

#include <QObject>
#include <QPointer>

#include <functional>

namespace tarvello::app {

// Calls `changed` whenever the top-level window of `widget` is resized (controls
// whose spacing follows the window class re-measure then).
class WindowWidthWatcher final : public QObject {
  public:
    WindowWidthWatcher(QWidget* widget, std::function<void()> changed);
    // Re-attaches to the current top-level window (after reparenting or showing).
    void attach();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    QPointer<QWidget> window_;
    std::function<void()> changed_;
};

}  // namespace tarvello::app
