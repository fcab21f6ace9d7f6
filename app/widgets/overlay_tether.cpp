#include "widgets/overlay_tether.hpp"

#include <QEvent>
#include <QKeyEvent>

namespace tarvello::app {

OverlayTether::OverlayTether(QWidget* overlay, QWidget* opener, std::function<void()> dismiss)
    : QObject(overlay), overlay_(overlay), opener_(opener), dismiss_(std::move(dismiss)) {
    overlay_->setFocusPolicy(Qt::StrongFocus);
    overlay_->installEventFilter(this);
    if (opener) {
        opener->installEventFilter(this);
        connect(opener, &QObject::destroyed, this, [this] { fire(); });
    }
    // Escape reaches the sheet: it takes the keyboard from the screen below, and hears the
    // window's own Escape while the window holds no focus (as under a display without a manager).
    overlay_->setProperty(kTetheredProperty, true);
    if (QWidget* window = overlay_->parentWidget()) window->installEventFilter(this);
    overlay_->setFocus(Qt::PopupFocusReason);
}

bool OverlayTether::topmost() const {
    QWidget* window = overlay_->parentWidget();
    if (!overlay_->isVisible() || !window) return false;
    const QObjectList& siblings = window->children();
    for (qsizetype i = siblings.indexOf(overlay_) + 1; i < siblings.size(); ++i) {
        auto* w = qobject_cast<QWidget*>(siblings[i]);
        if (w && w->isVisible() && w->property(kTetheredProperty).toBool()) return false;
    }
    return true;
}

void OverlayTether::fire() {
    if (!dismiss_) return;
    auto dismiss = std::move(dismiss_);
    dismiss_ = nullptr;
    dismiss();
}

bool OverlayTether::eventFilter(QObject* watched, QEvent* event) {
    if (watched == opener_ && event->type() == QEvent::Hide && !event->spontaneous()) {
        // The opener's layout went (a minimised window hides it spontaneously and keeps it).
        fire();
    } else if ((watched == overlay_ || (watched == overlay_->parentWidget() && topmost())) &&
               (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting the override keeps a screen's own Escape shortcut from acting under the sheet.
            event->accept();
            if (event->type() == QEvent::KeyPress) fire();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvello::app
