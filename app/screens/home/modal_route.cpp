#include "screens/home/modal_route.hpp"

#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/ui_thread.hpp"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPromise>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarvello::app {

ModalRoute* ModalRoute::open(QWidget* context, QWidget* view, ModalRouteOptions options) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        delete view;
        return nullptr;
    }
    requireUiThread(view, "opened in a modal route");
    return new ModalRoute(window, context, view, std::move(options));
}

ModalRoute* ModalRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* route = qobject_cast<ModalRoute*>(const_cast<QWidget*>(w))) return route;
    return nullptr;
}

ModalRoute* ModalRoute::topOf(const QWidget* window) {
    if (!window) return nullptr;
    const QObjectList& children = window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* route = qobject_cast<ModalRoute*>(*it); route && !route->closing_) return route;
    return nullptr;
}

ModalRoute::ModalRoute(QWidget* window, QWidget* context, QWidget* view, ModalRouteOptions options)
    : QWidget(window),
      options_(std::move(options)),
      context_(context),
      view_(view),
      restoreFocus_(QApplication::focusWidget()),
      promise_(std::make_shared<QPromise<PageResult>>()) {
    promise_->start();
    setObjectName(options_.key);
    setAttribute(Qt::WA_NoMousePropagation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(this);
    layout->addWidget(view);
    setGeometry(window->rect());
    window->installEventFilter(this);
    qApp->installEventFilter(this);

    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(std::max(1, options_.fadeMs));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
        shown_ = v.toDouble();
        effect->setOpacity(shown_);
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        shown_ = 1;
        if (view_) view_->setGraphicsEffect(nullptr);
        update();
    });
    fade_ = animation;
    raise();
    show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    focusInside(true);
}

ModalRoute::~ModalRoute() {
    qApp->removeEventFilter(this);
    if (!promise_->future().isFinished()) {
        promise_->addResult(std::nullopt);
        promise_->finish();
    }
}

QColor ModalRoute::barrierColor() const {
    QColor c = QColor::fromRgba(tokens::tvThemeOf(this).scheme.scrim);
    c.setAlphaF(float(c.alphaF() * options_.barrierOpacity * shown_));
    return c;
}

QFuture<PageResult> ModalRoute::closed() const {
    return promise_->future();
}

void ModalRoute::close(PageResult result) {
    if (closing_) return;
    closing_ = true;
    qApp->removeEventFilter(this);
    if (fade_) fade_->stop();
    hide();
    // The focus goes back to where it was before the route, or to the route below.
    if (ModalRoute* below = topOf(parentWidget()))
        below->focusInside(true);
    else if (restoreFocus_ && restoreFocus_->isVisible())
        restoreFocus_->setFocus(Qt::OtherFocusReason);
    promise_->addResult(std::move(result));
    promise_->finish();
    deleteLater();
}

void ModalRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), barrierColor());
}

void ModalRoute::follow() {
    if (QWidget* window = parentWidget()) setGeometry(window->rect());
}

// A widget of the route's window that the route lies over: the window itself, or anything in a
// child of the window stacked below the route. Other windows (menus, tooltips, dialogs of their
// own) and whatever was raised above the route are not.
bool ModalRoute::covers(const QObject* object) const {
    const QWidget* w = qobject_cast<const QWidget*>(object);
    QWidget* window = parentWidget();
    if (!w || closing_ || !window || w->window() != window) return false;
    const QWidget* top = w;
    while (top != window && top->parentWidget() != window) top = top->parentWidget();
    if (top == window) return true;
    if (top == this) return false;
    const QObjectList& order = window->children();
    return order.indexOf(const_cast<QWidget*>(top)) < order.indexOf(const_cast<ModalRoute*>(this));
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == parentWidget()) follow();
            break;
        case QEvent::Shortcut: {
            // Shortcuts of the screens under the barrier do not act while it is up.
            QObject* owner = watched;
            if (auto* shortcut = qobject_cast<QShortcut*>(watched)) owner = shortcut->parent();
            if (auto* action = qobject_cast<QAction*>(watched)) owner = action->parent();
            if (covers(owner)) return true;
            break;
        }
        case QEvent::FocusIn:
            if (covers(watched)) {
                const bool back = static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason;
                QMetaObject::invokeMethod(
                    this, [this, back] { focusInside(!back); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::KeyPress:
            // Escape with no focus in the window reaches the window itself: the topmost route
            // takes it there too.
            if (watched == parentWidget() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                escape())
                return true;
            if (watched != parentWidget() && covers(watched)) return true;
            break;
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // A widget under the barrier that still held the keyboard or the mouse hears nothing.
            if (watched != parentWidget() && covers(watched)) return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ModalRoute::escape() {
    if (closing_ || topOf(parentWidget()) != this) return false;
    if (options_.onEscape)
        options_.onEscape();
    else
        close();
    return true;
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab and Backtab go round the route's own widgets.
bool ModalRoute::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from)) {
        focusInside(next);
        return true;
    }
    QWidget* w = from;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) break;
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

void ModalRoute::focusInside(bool first) {
    if (closing_ || !view_) return;
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) return;
    if (view_->focusPolicy() != Qt::NoFocus) {
        view_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* pick = nullptr;
    for (QWidget* w : view_->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        pick = w;
        if (first) break;
    }
    if (pick)
        pick->setFocus(first ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

ShellNavigator* shellNavigatorUnder(const QWidget* widget) {
    // A route is never opened over itself; the bound only keeps a malformed chain finite.
    const QWidget* w = widget;
    for (int hops = 0; w && hops < 64; ++hops) {
        if (ShellNavigator* nav = ShellNavigator::of(w)) return nav;
        const ModalRoute* route = ModalRoute::of(w);
        w = route ? route->context() : nullptr;
    }
    return nullptr;
}

}  // namespace tarvello::app
