/*
 * Carries a screen's key bindings to live Qt shortcuts. A screen hands its bindings to the
 * controller, which emits changed from a zero-delay timer; the host answers by deleting its
 * shortcuts and building new ones from the controller's current bindings.
 */
#include "shortcuts/app_shortcuts.hpp"

#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

void AppShortcutController::setBindings(const void* owner, ShortcutBindings bindings) {
    owner_ = owner;
    bindings_ = std::move(bindings);
    scheduleNotification();
}

void AppShortcutController::clearOwner(const void* owner) {
    if (owner != owner_ || owner == nullptr) return;
    owner_ = nullptr;
    bindings_.clear();
    scheduleNotification();
}

void AppShortcutController::dispose() {
    disposed_ = true;
    // Detaches the receivers now; a timer already queued still runs but finds disposed_ set and
    // emits nothing.
    disconnect(this, &AppShortcutController::changed, nullptr, nullptr);
}

void AppShortcutController::scheduleNotification() {
    if (disposed_ || scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so bindings set from inside a changed handler schedule
        // another notification instead of being swallowed.
        scheduled_ = false;
        if (!disposed_) emit changed();
    });
}

AppShortcutHost::AppShortcutHost(AppShortcutController* controller, QWidget* child, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    if (controller) connect(controller, &AppShortcutController::changed, this, [this] { rebuild(); });
    // The controller may already hold bindings, and no signal would announce those.
    rebuild();
}

void AppShortcutHost::setEnabledBindings(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    rebuild();
}

void AppShortcutHost::rebuild() {
    // Deleted at once rather than later, because two live shortcuts with the same keys in one
    // scope are ambiguous to Qt and activated would not fire.
    for (QShortcut* s : shortcuts_) delete s;
    shortcuts_.clear();
    if (!enabled_ || !controller_) return;
    shortcuts_ = makeBindingShortcuts(this, controller_->bindings());
}

std::vector<QShortcut*> makeBindingShortcuts(QWidget* on, const ShortcutBindings& bindings) {
    std::vector<QShortcut*> made;
    for (const auto& [chord, callback] : bindings) {
        const std::optional<QKeySequence> keys = keySequenceFor(chord);
        if (!keys) continue;
        auto* shortcut = new QShortcut(*keys, on);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(chord.includeRepeats);
        QObject::connect(shortcut, &QShortcut::activated, on, callback);
        made.push_back(shortcut);
    }
    return made;
}

ShortcutBindings standardSettingsShortcutBindings(std::function<void()> openSettings) {
    // The flags run control, shift, alt, meta, repeats: the first row is Command and comma, the
    // second Control and comma.
    return {{KeyChord{LogicalKey::comma, false, false, false, true, true}, openSettings},
            {KeyChord{LogicalKey::comma, true, false, false, false, true}, openSettings}};
}

}  // namespace tarvello::app
