#pragma once

// The learner's active language pair (native L1, practised L2) with its workspace id, which
// scopes takes, errors, plans and scripts; a notifier of it over the settings store; and the
// part of a screen that reloads the screen when the workspace changes.

#include <QString>

#include <memory>

#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;

struct ActiveWorkspace {
    QString id;      // workspaceSegment of the L2 code: depends on the practised language only
    QString l1Code;  // trimmed; "en" when empty
    QString l2Code;  // trimmed; "fr-FR" when empty

    static ActiveWorkspace fromLanguages(const QString& l1, const QString& l2);
    static ActiveWorkspace fromSettings(const SettingsStore& settings);
    // Where no settings store is in reach: fr-fr, "en", "fr-FR".
    static ActiveWorkspace defaultWorkspace();
    bool sameFields(const ActiveWorkspace& other) const {
        return id == other.id && l1Code == other.l1Code && l2Code == other.l2Code;
    }
};

// Follows the store's L1 and L2 notifiers and notifies when the pair's id or either code
// changes. Listening ends with the object.
class ActiveWorkspaceListenable {
  public:
    explicit ActiveWorkspaceListenable(SettingsStore& settings);
    ActiveWorkspaceListenable(const ActiveWorkspaceListenable&) = delete;
    ActiveWorkspaceListenable& operator=(const ActiveWorkspaceListenable&) = delete;

    const ActiveWorkspace& workspace() const { return workspace_; }
    SettingsStore& settings() const { return *settings_; }
    [[nodiscard]] Subscription listen(std::function<void()> listener);

  private:
    void recompute();

    SettingsStore* settings_;
    ActiveWorkspace workspace_;
    Notifier<int> changes_{0};
    Subscription l1_, l2_;
};

// Mixed into a screen's state: call workspaceDependenciesChanged with the settings store in
// reach (or none) whenever the screen is placed or the scope above it changes. The screen
// supplies its current workspace and the switch that reloads it; a change of the native
// language alone does not reach the switch.
class ActiveWorkspaceListener {
  public:
    virtual ~ActiveWorkspaceListener() = default;

    void workspaceDependenciesChanged(SettingsStore* settingsInReach);

  protected:
    virtual const ActiveWorkspace& activeWorkspace() const = 0;
    virtual void updateActiveWorkspace(const ActiveWorkspace& workspace) = 0;
    // A screen that has left the window ignores changes.
    virtual bool isWorkspaceScreenMounted() const { return true; }

  private:
    ActiveWorkspace workspaceInReach() const;
    void onWorkspaceChanged();

    SettingsStore* workspaceSettings_ = nullptr;
    bool seenOnce_ = false;
    std::unique_ptr<ActiveWorkspaceListenable> workspaceListenable_;
    Subscription subscription_;
};

}  // namespace tarvello::app
