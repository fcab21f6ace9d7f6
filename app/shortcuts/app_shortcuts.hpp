#pragma once

// Window-wide keyboard shortcuts that the screen shown in the home shell installs, and the
// standard shortcut that opens the settings.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "shortcuts/key_chord.hpp"

class QShortcut;

namespace tarvello::app {

using ShortcutBindings = std::vector<std::pair<KeyChord, std::function<void()>>>;

// The bindings of one owner (a screen). Changes within one turn of the event loop are told
// to listeners once, after the turn.
class AppShortcutController : public QObject {
    Q_OBJECT
  public:
    explicit AppShortcutController(QObject* parent = nullptr) : QObject(parent) {}

    const void* owner() const { return owner_; }
    const ShortcutBindings& bindings() const { return bindings_; }

    // Replaces whatever another owner had installed.
    void setBindings(const void* owner, ShortcutBindings bindings);
    // Only the current owner can clear: a screen that leaves never removes its successor's.
    void clearOwner(const void* owner);
    // Later scheduled notifications tell nobody.
    void dispose();

  signals:
    void changed();

  private:
    void scheduleNotification();

    const void* owner_ = nullptr;
    ShortcutBindings bindings_;
    bool disposed_ = false;
    bool scheduled_ = false;
};

// Wraps a child and, while enabled and the controller has bindings, fires the bound callback
// when its chord is pressed with focus anywhere inside the child.
class AppShortcutHost : public QWidget {
  public:
    AppShortcutHost(AppShortcutController* controller, QWidget* child, QWidget* parent = nullptr);
    void setEnabledBindings(bool enabled);

  private:
    void rebuild();
    QPointer<AppShortcutController> controller_;
    bool enabled_ = true;
    std::vector<QShortcut*> shortcuts_;
};

// One shortcut per binding on `on`, firing with focus anywhere inside it (unmappable chords
// are left out); the caller deletes them.
std::vector<QShortcut*> makeBindingShortcuts(QWidget* on, const ShortcutBindings& bindings);

// Command + comma and Control + comma (both fire on auto-repeat) open the settings.
ShortcutBindings standardSettingsShortcutBindings(std::function<void()> openSettings);

}  // namespace tarvello::app
