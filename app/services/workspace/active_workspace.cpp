/*
 * Turns the two language settings into one workspace value and carries changes of it to a screen.
 * A change of either setting runs recompute, which rebuilds the value from the store and notifies
 * only if a field differs; the screen's listener then compares ids alone before asking for a
 * switch. The store is held by plain pointer and is not owned here.
 */
#include "services/workspace/active_workspace.hpp"

#include "engine/dao/workspace_keys.hpp"
#include "services/settings/settings_store.hpp"

namespace tarvello::app {

ActiveWorkspace ActiveWorkspace::fromLanguages(const QString& l1, const QString& l2) {
    ActiveWorkspace w;
    w.l1Code = l1.trimmed();
    if (w.l1Code.isEmpty()) w.l1Code = QStringLiteral("en");
    w.l2Code = l2.trimmed();
    if (w.l2Code.isEmpty()) w.l2Code = QStringLiteral("fr-FR");
    w.id = QString::fromStdString(workspaceSegment(w.l2Code.toStdString()));
    return w;
}

ActiveWorkspace ActiveWorkspace::fromSettings(const SettingsStore& settings) {
    return fromLanguages(settings.l1Language.value(), settings.l2Language.value());
}

ActiveWorkspace ActiveWorkspace::defaultWorkspace() {
    return fromLanguages(QString(), QString());
}

ActiveWorkspaceListenable::ActiveWorkspaceListenable(SettingsStore& settings)
    : settings_(&settings), workspace_(ActiveWorkspace::fromSettings(settings)) {
    l1_ = settings.l1Language.listen([this](const QString&) { recompute(); });
    l2_ = settings.l2Language.listen([this](const QString&) { recompute(); });
}

Subscription ActiveWorkspaceListenable::listen(std::function<void()> listener) {
    return changes_.listen([listener = std::move(listener)](int) { listener(); });
}

void ActiveWorkspaceListenable::recompute() {
    ActiveWorkspace next = ActiveWorkspace::fromSettings(*settings_);
    if (next.sameFields(workspace_)) return;
    workspace_ = std::move(next);
    changes_.notify();
}

ActiveWorkspace ActiveWorkspaceListener::workspaceInReach() const {
    return workspaceListenable_ ? workspaceListenable_->workspace() : ActiveWorkspace::defaultWorkspace();
}

void ActiveWorkspaceListener::workspaceDependenciesChanged(SettingsStore* settingsInReach) {
    // seenOnce_ lets the first call through even with a null store, which equals the initial
    // workspaceSettings_. Without it a screen placed with no store would never be compared with
    // the default workspace.
    if (seenOnce_ && settingsInReach == workspaceSettings_) return;
    seenOnce_ = true;
    // The subscription goes before the listenable whose notifier it hangs on, and both go before
    // the new pair is built, so the old store stops reaching this screen.
    subscription_.reset();
    workspaceListenable_.reset();
    workspaceSettings_ = settingsInReach;
    if (settingsInReach) {
        workspaceListenable_ = std::make_unique<ActiveWorkspaceListenable>(*settingsInReach);
        subscription_ = workspaceListenable_->listen([this] { onWorkspaceChanged(); });
    }
    // Compared within the same call and without asking isWorkspaceScreenMounted, unlike a later
    // change of the settings.
    const ActiveWorkspace next = workspaceInReach();
    if (next.id != activeWorkspace().id) updateActiveWorkspace(next);
}

void ActiveWorkspaceListener::onWorkspaceChanged() {
    const ActiveWorkspace next = workspaceInReach();
    if (isWorkspaceScreenMounted() && next.id != activeWorkspace().id) updateActiveWorkspace(next);
}

}  // namespace tarvello::app
