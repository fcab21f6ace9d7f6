#pragma once

// A modal route over the whole window: a barrier in the theme's scrim colour that fades in over
// everything the window shows (the shell's chrome included) and a view that is given the
// window's full width and height above it. While it is open nothing under it takes a click, a
// key, a shortcut or the focus; Escape closes the topmost route. Closing it deletes the view and
// gives the focus back to where it was. UI thread only.

#include "screens/home/routed_shell.hpp"

#include <QFuture>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

template <typename T>
class QPromise;

namespace tarvello::app {

struct ModalRouteOptions {
    double barrierOpacity = 0.32;  // of the scrim colour
    int fadeMs = 150;
    QString key = QStringLiteral("modal-route");
    // Escape on the route; none: Escape closes it.
    std::function<void()> onEscape;
};

class ModalRoute final : public QWidget {
    Q_OBJECT
  public:
    // Opens `view` over the window of `context`; null (and `view` deleted) without a context.
    static ModalRoute* open(QWidget* context, QWidget* view, ModalRouteOptions options = {});
    // The route at or above `widget`, or null.
    static ModalRoute* of(const QWidget* widget);
    // The topmost open route of `window`, or null.
    static ModalRoute* topOf(const QWidget* window);

    ~ModalRoute() override;

    // The widget the route was opened over (it stays in place, under the barrier).
    QWidget* context() const { return context_; }
    QWidget* view() const { return view_; }
    // The barrier's colour now (its alpha follows the fade).
    QColor barrierColor() const;
    // The running fade-in (tests step it); null once it has finished.
    QVariantAnimation* fade() const { return fade_; }
    // Completes with the value the route is closed with, also when the window goes away.
    QFuture<PageResult> closed() const;
    // Closes it once: hides it at once and deletes it with its view later.
    void close(PageResult result = std::nullopt);
    bool isClosing() const { return closing_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    ModalRoute(QWidget* window, QWidget* context, QWidget* view, ModalRouteOptions options);
    void follow();
    bool covers(const QObject* object) const;
    void focusInside(bool first);
    // Escape on the topmost route: its own action, else it closes; false on any other route.
    bool escape();

    ModalRouteOptions options_;
    QPointer<QWidget> context_;
    QPointer<QWidget> view_;
    QPointer<QWidget> restoreFocus_;
    QPointer<QVariantAnimation> fade_;
    double shown_ = 0;  // 0..1 of the barrier's opacity
    bool closing_ = false;
    std::shared_ptr<QPromise<PageResult>> promise_;
};

// The navigator a screen opened from `widget` goes on: its own, or for a widget on a modal route
// (which covers the window from outside the shell) the one of what the route was opened over,
// through any routes stacked on each other. Null outside the shell.
ShellNavigator* shellNavigatorUnder(const QWidget* widget);

}  // namespace tarvello::app
