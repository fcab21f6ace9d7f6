#include "widgets/window_size_class.hpp"

#include <QWidget>

namespace tarvello::app {

WindowSizeClass windowSizeClassForWidth(int width) {
    if (width < 0) return WindowSizeClass::expanded;
    if (width < 600) return WindowSizeClass::compact;
    if (width < 840) return WindowSizeClass::medium;
    return WindowSizeClass::expanded;
}

WindowSizeClass windowSizeClassOf(const QWidget* widget) {
    if (!widget) return WindowSizeClass::expanded;
    return windowSizeClassForWidth(widget->window()->width());
}

}  // namespace tarvello::app

#include <QEvent>

namespace tarvello::app {

WindowWidthWatcher::WindowWidthWatcher(QWidget* widget, std::function<void()> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    widget_->installEventFilter(this);
    attach();
}

void WindowWidthWatcher::attach() {
    QWidget* w = widget_->window();
    if (w == window_) return;
    if (window_ && window_ != widget_) window_->removeEventFilter(this);
    window_ = w;
    if (window_ && window_ != widget_) window_->installEventFilter(this);
}

bool WindowWidthWatcher::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == widget_ &&
        (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::Polish)) {
        attach();
        changed_();
    } else if (watched == window_ && type == QEvent::Resize) {
        changed_();
    } else if (watched == widget_ && type == QEvent::Resize && window_ == widget_) {
        changed_();
    }
    return false;
}

}  // namespace tarvello::app
