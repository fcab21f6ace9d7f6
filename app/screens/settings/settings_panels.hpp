#pragma once

// The panels of the settings screen built here: account, shortcuts, updates, appearance,
// privacy, about, coach, notifications and the placeholder for panels still to come.
// Each is a view over the settings store that redraws when the settings it shows change
// and writes through the store's setters.

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

#include "screens/settings/settings_screen.hpp"
#include "shortcuts/shortcut_scheme.hpp"
#include "util/core/notifier.hpp"

class QLineEdit;
class QVBoxLayout;

namespace tarvello::app {

class TvButton;
class TvText;

// The danger red of destructive rows and conflicts.
inline constexpr QRgb kSettingsDanger = 0xFFFF5B5B;

std::map<SettingsPanel, SettingsPanelFactory> builtInSettingsPanelViews();

// A two-state switch whose state follows a boolean setting; toggling calls `write`.
QAbstractButton* makeSettingSwitch(Notifier<bool>& setting, std::function<void(bool)> write,
                                   const QString& key, QWidget* parent);

// A panel not built yet: its label and "Coming soon." on a centred tile.
class StubPanel final : public QWidget {
  public:
    StubPanel(const QString& title, QWidget* parent = nullptr);
};

class AppearancePanel final : public QWidget {
  public:
    AppearancePanel(SettingsStore& store, QWidget* parent = nullptr);

  private:
    void rebuild();
    SettingsStore& store_;
    QWidget* body_ = nullptr;
    std::vector<Subscription> subs_;
};

class PrivacyPanel final : public QWidget {
  public:
    PrivacyPanel(const SettingsScreenEnv& env, QWidget* parent = nullptr);

  private:
    std::vector<Subscription> subs_;
};

class AboutPanel final : public QWidget {
  public:
    AboutPanel(const AppVersion& version, QWidget* parent = nullptr);
};

// The on-device coach switch: off and disabled unless the host says the model can run;
// the stored choice is never changed by the panel itself.
class CoachPanel final : public QWidget {
  public:
    static constexpr int kAvailabilityTimeoutMs = 5000;
    CoachPanel(const SettingsScreenEnv& env, QWidget* parent = nullptr);
    std::optional<bool> available() const { return available_; }

  private:
    void rebuild();
    SettingsStore& store_;
    std::optional<bool> available_;
    QWidget* row_ = nullptr;
    Subscription sub_, availabilityWait_;
};

class UpdatesPanel final : public QWidget {
  public:
    UpdatesPanel(const SettingsScreenEnv& env, QWidget* parent = nullptr);
    void check();
    void runUpdate();
    bool checking() const { return checking_; }
    // The status line below the check row; empty before any check.
    QString statusLine() const;

  private:
    bool offered() const;
    void rebuild();
    SettingsScreenEnv env_;
    std::unique_ptr<DesktopUpdateService> service_;
    bool checking_ = false, checked_ = false;
    std::optional<DesktopUpdateResult> result_;
    QWidget* card_ = nullptr;
};

// Who is signed in, sign-in, sign-out, export, deletion and the start-over actions.
class AccountPanel final : public QWidget {
  public:
    AccountPanel(const SettingsScreenEnv& env, QWidget* parent = nullptr);
    ~AccountPanel() override;
    bool busy() const { return busy_; }

    void signOut();
    void exportData();
    void deleteAccount();
    void resetAllPreferences();
    void resetLocalData();

  private:
    void setBusy(bool busy);
    void rebuild();
    QWidget* accountCard(QWidget* parent);
    QWidget* startOverCard(QWidget* parent);
    void message(const QString& text);
    SettingsScreenEnv env_;
    bool busy_ = false;
    QWidget* body_ = nullptr;
    Subscription authSub_;
};

// The confirmation of an account deletion: the typed address must match.
class DeleteAccountDialog final : public QDialog {
  public:
    DeleteAccountDialog(const QString& expectedEmail, QWidget* parent);
    bool matches() const { return matches_; }
    // The typed address, trimmed, once the dialog was submitted while it matched.
    std::optional<QString> typedEmail() const { return result_; }
    QLineEdit* field() const { return field_; }
    void submit();

  private:
    QString expected_;
    QLineEdit* field_;
    QAbstractButton* confirm_;
    bool matches_ = false;
    std::optional<QString> result_;
};

class ShortcutsPanel final : public QWidget {
  public:
    ShortcutsPanel(SettingsStore& store, QWidget* parent = nullptr);

  private:
    void rebuild();
    SettingsStore& store_;
    QWidget* body_ = nullptr;
    Subscription sub_;
};

// Captures one chord for an action; refuses one that collides with another action.
class CaptureChordDialog final : public QDialog {
  public:
    CaptureChordDialog(ShortcutAction action, ShortcutScheme scheme, QWidget* parent);
    std::optional<KeyChord> candidate() const { return candidate_; }
    std::optional<ShortcutAction> conflictWith() const { return conflict_; }
    bool canSet() const { return candidate_ && !conflict_; }
    // Takes a key press as the dialog does (modifier keys alone are ignored).
    void capture(int qtKey, Qt::KeyboardModifiers modifiers);

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    ShortcutAction action_;
    ShortcutScheme scheme_;
    std::optional<KeyChord> candidate_;
    std::optional<ShortcutAction> conflict_;
    TvText* chord_ = nullptr;
    TvText* message_ = nullptr;
    QAbstractButton* set_ = nullptr;
};

// The conflict banner's lines, one per action in conflict, identical lines once.
QStringList shortcutConflictLines(const ShortcutScheme& scheme, const AppLocalizations& texts);

class NotificationsPanel final : public QWidget {
  public:
    NotificationsPanel(const SettingsScreenEnv& env, QWidget* parent = nullptr);
    std::optional<NotificationPermission> permission() const { return permission_; }
    bool sending() const { return sending_; }
    void sendTest();
    // The eight hours offered, "13:00" to "20:00".
    static QStringList hourLabels();

  private:
    QFuture<void> refreshPermission();
    void setReminder(QFuture<void> (SettingsStore::*setter)(bool), bool value);
    void rebuildBanner();
    void rebuildPreview();
    void rebuildTest();
    SettingsScreenEnv env_;
    std::optional<NotificationPermission> permission_;
    bool sending_ = false;
    QVBoxLayout* bannerSlot_ = nullptr;
    QVBoxLayout* previewSlot_ = nullptr;
    QVBoxLayout* testSlot_ = nullptr;
    std::vector<Subscription> subs_;
};

}  // namespace tarvello::app
