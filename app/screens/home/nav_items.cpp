#include "screens/home/nav_items.hpp"

#include "l10n/app_localizations.hpp"

#include <QTimer>

#include <algorithm>

namespace tarvello::app {

const QList<NavItem>& allNavItems() {
    static const QList<NavItem> items{NavItem::home,     NavItem::curriculum, NavItem::capture,
                                      NavItem::myPitch,  NavItem::library,    NavItem::errors,
                                      NavItem::language, NavItem::drills,     NavItem::together,
                                      NavItem::history,  NavItem::settings};
    return items;
}

namespace NavItemMeta {

QString name(NavItem item) {
    switch (item) {
        case NavItem::home:
            return QStringLiteral("home");
        case NavItem::curriculum:
            return QStringLiteral("curriculum");
        case NavItem::capture:
            return QStringLiteral("capture");
        case NavItem::myPitch:
            return QStringLiteral("myPitch");
        case NavItem::library:
            return QStringLiteral("library");
        case NavItem::errors:
            return QStringLiteral("errors");
        case NavItem::language:
            return QStringLiteral("language");
        case NavItem::drills:
            return QStringLiteral("drills");
        case NavItem::together:
            return QStringLiteral("together");
        case NavItem::history:
            return QStringLiteral("history");
        case NavItem::settings:
            return QStringLiteral("settings");
    }
    return {};
}

QString label(NavItem item) {
    switch (item) {
        case NavItem::home:
            return QStringLiteral("Home");
        case NavItem::curriculum:
            return QStringLiteral("Curriculum");
        case NavItem::capture:
            return QStringLiteral("Speak freely");
        case NavItem::myPitch:
            return QStringLiteral("My Pitch");
        case NavItem::library:
            return QStringLiteral("Library");
        case NavItem::errors:
            return QStringLiteral("Words & errors");
        case NavItem::language:
            return QStringLiteral("Language");
        case NavItem::drills:
            return QStringLiteral("Training");
        case NavItem::together:
            return QStringLiteral("Together");
        case NavItem::history:
            return QStringLiteral("History");
        case NavItem::settings:
            return QStringLiteral("Settings");
    }
    return {};
}

QString localizedLabel(NavItem item, const AppLocalizations& texts) {
    switch (item) {
        case NavItem::home:
            return texts.navHome();
        case NavItem::curriculum:
            return texts.navCurriculum();
        case NavItem::capture:
            return texts.navCapture();
        case NavItem::myPitch:
            return texts.navMyPitch();
        case NavItem::library:
            return texts.navLibrary();
        case NavItem::errors:
            return texts.navErrors();
        case NavItem::language:
            return texts.navLanguage();
        case NavItem::drills:
            return texts.navDrills();
        case NavItem::together:
            return texts.navTogether();
        case NavItem::history:
            return texts.navHistory();
        case NavItem::settings:
            return texts.navSettings();
    }
    return {};
}

NavIcon fallbackIcon(NavItem item) {
    return static_cast<NavIcon>(static_cast<int>(item));
}

}  // namespace NavItemMeta

const QList<SettingsPanel>& allSettingsPanels() {
    static const QList<SettingsPanel> panels{
        SettingsPanel::audio,         SettingsPanel::engine,    SettingsPanel::coach,
        SettingsPanel::review,        SettingsPanel::language,  SettingsPanel::appearance,
        SettingsPanel::account,       SettingsPanel::privacy,   SettingsPanel::overlay,
        SettingsPanel::notifications, SettingsPanel::shortcuts, SettingsPanel::updates,
        SettingsPanel::about};
    return panels;
}

QString settingsPanelName(SettingsPanel panel) {
    switch (panel) {
        case SettingsPanel::audio:
            return QStringLiteral("audio");
        case SettingsPanel::engine:
            return QStringLiteral("engine");
        case SettingsPanel::coach:
            return QStringLiteral("coach");
        case SettingsPanel::review:
            return QStringLiteral("review");
        case SettingsPanel::language:
            return QStringLiteral("language");
        case SettingsPanel::appearance:
            return QStringLiteral("appearance");
        case SettingsPanel::account:
            return QStringLiteral("account");
        case SettingsPanel::privacy:
            return QStringLiteral("privacy");
        case SettingsPanel::overlay:
            return QStringLiteral("overlay");
        case SettingsPanel::notifications:
            return QStringLiteral("notifications");
        case SettingsPanel::shortcuts:
            return QStringLiteral("shortcuts");
        case SettingsPanel::updates:
            return QStringLiteral("updates");
        case SettingsPanel::about:
            return QStringLiteral("about");
    }
    return {};
}

bool usesFocusLayout(QSize window) {
    return window.width() < 720 || window.height() < 600;
}

ShellNavPlacement shellNavPlacementFor(QSize window) {
    if (window.width() < 600) return ShellNavPlacement::bottomBar;
    return usesFocusLayout(window) ? ShellNavPlacement::rail : ShellNavPlacement::sidebar;
}

QList<NavItem> visibleNavItems(bool curriculumEnabled, const QList<NavItem>& items) {
    QList<NavItem> out;
    for (NavItem item : items)
        if (curriculumEnabled || item != NavItem::curriculum) out.append(item);
    return out;
}

const QList<NavItem>& phonePrimaryNavItems() {
    static const QList<NavItem> items{NavItem::home, NavItem::capture, NavItem::drills, NavItem::together};
    return items;
}

const QList<NavItem>& phoneOverflowNavItems() {
    static const QList<NavItem> items = [] {
        QList<NavItem> out;
        for (NavItem item : allNavItems())
            if (!phonePrimaryNavItems().contains(item)) out.append(item);
        return out;
    }();
    return items;
}

ShellState& ShellState::instance() {
    static ShellState state;
    return state;
}

void ShellState::reset() {
    activeNavItem.set(NavItem::home);
    sidebarCollapsed.set(false);
    shellLanguageRootReset.set(0);
    settingsPanelRequest.set(std::nullopt);
}

ShellNavSuppression& ShellNavSuppression::instance() {
    static ShellNavSuppression suppression;
    return suppression;
}

std::shared_ptr<ShellNavSuppression::Token> ShellNavSuppression::acquire(bool locksSidebar) {
    change(+1, locksSidebar);
    return std::make_shared<Token>();
}

void ShellNavSuppression::release(bool locksSidebar) {
    change(-1, locksSidebar);
}

void ShellNavSuppression::reset() {
    count_ = 0;
    locking_ = 0;
    pending_ = false;
    lockingDepth.set(0);
    depth.set(0);
}

void ShellNavSuppression::change(int delta, bool locking) {
    count_ = std::max(0, count_ + delta);
    if (locking) locking_ = std::max(0, locking_ + delta);
    // A recording screen acquires while it is being built: publishing at once would
    // rebuild the frame around it mid-build, so every change waits for the turn's end.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, [this] {
        pending_ = false;
        lockingDepth.set(locking_);
        depth.set(count_);
    });
}

}  // namespace tarvello::app
