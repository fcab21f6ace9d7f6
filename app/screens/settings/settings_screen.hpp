#pragma once

// The settings destination: a column of panels with a search field beside the chosen
// panel, or in a narrow window the list first and then the panel. Every panel is a view
// over the shared settings store; the services some panels need come in the screen's
// environment. Panels register their view in one process-wide table, so a panel built
// elsewhere replaces the placeholder without touching the screen.

#include <QFuture>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "screens/home/nav_items.hpp"
#include "services/notifications/native_notifications.hpp"
#include "services/update/desktop_update.hpp"
#include "state/app_version.hpp"
#include "util/core/clock.hpp"

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class AuthController;
class ErrorLibrary;
class SettingsStore;
class TvSearchField;

enum class SettingsPlatform { macOS, windows, linux, iOS, android };

namespace SettingsPanelMeta {
QString localizedLabel(SettingsPanel panel, const AppLocalizations& texts);
// Every panel but the overlay placeholder.
bool isWorking(SettingsPanel panel);
}  // namespace SettingsPanelMeta

// The panels of a platform in display order.
QList<SettingsPanel> settingsPanelsForPlatform(std::optional<bool> hasHardwareKeyboard,
                                               SettingsPlatform platform);
// `panel` when it is given and shown on the platform, else audio.
SettingsPanel settingsPanelForPlatform(std::optional<SettingsPanel> panel,
                                       std::optional<bool> hasHardwareKeyboard, SettingsPlatform platform);
// The texts a query is matched against: the label first, then the panel's row texts.
QStringList settingsPanelSearchTerms(SettingsPanel panel, const AppLocalizations& texts);
// The panels of `panels` one of whose terms holds the trimmed, lower-cased query.
QList<SettingsPanel> visibleSettingsPanels(const QList<SettingsPanel>& panels, const QString& query,
                                           const AppLocalizations& texts);

// The host's notifications, as the notifications panel uses them.
struct SettingsNotifications {
    std::function<QFuture<NotificationPermission>()> permissionStatus;
    std::function<QFuture<bool>()> requestPermission;
    std::function<QFuture<bool>(const QString& id, const QString& title, const QString& body)> show;

    // Over the client; every call answers "unavailable" without one.
    static SettingsNotifications over(const NativeNotifications* client);
};

// What the panels reach beyond the store. Unset hooks take the neutral answer.
struct SettingsScreenEnv {
    SettingsStore* settings = nullptr;
    // The sign-in controller; none: the account card only explains signing in.
    AuthController* auth = nullptr;
    // Signs out and erases every local data; the account panel's last start-over action.
    std::function<QFuture<void>()> factoryReset;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    // The save-file dialog: a destination path, or none when the learner cancels.
    std::function<std::optional<QString>(QWidget* over, const QString& title, const QString& fileName)>
        chooseSaveFile;
    // Opens a web address in the browser; openExternalUrl when unset.
    std::function<QFuture<bool>(const QString& url)> openUrl;
    DesktopUpdateConfig updates;
    AppVersion version;
    DesktopUpdateService::HttpGet httpGet;
    Clock* clock = nullptr;  // the system clock when null
    // Whether the on-device coach can run; not available when unset.
    std::function<QFuture<bool>()> coachingAvailable;
    SettingsNotifications notifications;

    QFuture<bool> open(const QString& url) const;
    Clock& clockOrSystem() const { return clock ? *clock : Clock::system(); }
};

// A panel's view over the environment. The table starts with the panels of this module;
// a panel without an entry shows the placeholder.
using SettingsPanelFactory = std::function<QWidget*(const SettingsScreenEnv& env, QWidget* parent)>;
std::map<SettingsPanel, SettingsPanelFactory>& settingsPanelViews();
// The registered view of `panel`, or the placeholder with its label.
QWidget* makeSettingsPanelView(SettingsPanel panel, const SettingsScreenEnv& env, QWidget* parent);

// The body of every panel: a vertical scroll of `children`, 16 of padding in a window
// narrower than 600 and 24 otherwise.
class SettingsPanelList final : public QScrollArea {
  public:
    explicit SettingsPanelList(const QList<QWidget*>& children, QWidget* parent = nullptr);
    QWidget* column() const { return column_; }

  protected:
    bool event(QEvent* event) override;

  private:
    void applyPadding();
    QWidget* column_;
};

class SettingsScreen final : public QWidget {
  public:
    static constexpr int kWideWidth = 600;
    static constexpr int kSubNavWidth = 200;

    SettingsScreen(SettingsScreenEnv env, std::optional<SettingsPanel> initial, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsPanel active() const { return active_; }
    QString query() const { return query_; }
    bool compactPanelOpen() const { return compactOpen_; }
    QList<SettingsPanel> visiblePanels() const;
    // The shown panel's view; null while the no-results view or the narrow list shows.
    QWidget* panelView() const { return panelView_; }
    const SettingsScreenEnv& env() const { return env_; }

    void setQuery(const QString& text);
    void clearQuery();
    void choose(SettingsPanel panel);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    enum class Mode { wide, compactPanel, compactList };
    Mode modeFor(int width) const;
    void rebuild(bool force = false);
    void refillNav(const QList<SettingsPanel>& visible);
    void addRows(const QList<SettingsPanel>& visible, QVBoxLayout* into);
    QWidget* buildSearch(QWidget* parent, bool autofocus);

    SettingsScreenEnv env_;
    QList<SettingsPanel> platformPanels_;
    SettingsPanel active_;
    bool compactOpen_;
    QString query_;
    std::optional<Mode> mode_;
    std::optional<SettingsPanel> shownPanel_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* nav_ = nullptr;
    QWidget* navList_ = nullptr;
    QWidget* panelView_ = nullptr;
    TvSearchField* search_ = nullptr;
    bool focusedOnce_ = false;
};

}  // namespace tarvello::app
