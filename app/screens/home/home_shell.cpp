#include "screens/home/home_shell.hpp"

#include "engine/library_events/library_events.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/in_app_reminder_card.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvello::app {

ShellPlaceholderPage::ShellPlaceholderPage(NavItem item, QWidget* parent) : QWidget(parent), item_(item) {
    setObjectName(QStringLiteral("placeholder-") + NavItemMeta::name(item));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    header_ = new DesktopHeader(
        {.title = NavItemMeta::localizedLabel(item, shellTexts(parent ? parent : this))}, this);
    layout->addWidget(header_);
    layout->addStretch(1);
}

void ShellPlaceholderPage::setBody(QWidget* body) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    delete column->takeAt(1);  // the stretch
    column->addWidget(body, 1);
}

void ShellPlaceholderPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        header_->titleText()->setText(NavItemMeta::localizedLabel(item_, shellTexts(this)));
    QWidget::changeEvent(event);
}

namespace {

// The settings destination without a store in scope.
class SettingsUnavailable final : public QWidget {
  public:
    explicit SettingsUnavailable(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings-unavailable"));
        auto* layout = new QVBoxLayout(this);
        text_ = new TvText({.text = shellTexts(parent).settingsUnavailable(),
                            .style = tokens::tvTheme().text.bodyLarge,
                            .color = onSurfaceVariant(),
                            .alignment = Qt::AlignCenter});
        text_->setObjectName(QStringLiteral("settings-unavailable-text"));
        layout->addWidget(text_);
    }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) text_->setText(shellTexts(this).settingsUnavailable());
        QWidget::changeEvent(event);
    }

  private:
    TvText* text_;
};

}  // namespace

HomeShell::HomeShell(ShellEnvPtr env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("home-shell"));
    auto& state = ShellState::instance();
    // In the order the capture screen relies on: its shortcut controller first.
    shortcuts_ = new AppShortcutController(this);
    subscriptions_.push_back(state.settingsPanelRequest.listen(
        [this](const std::optional<SettingsPanel>& request) { applySettingsPanelRequest(request); }));
    subscriptions_.push_back(state.shellLanguageRootReset.listen([this](const int&) {
        ++generation_;
        rebuild();
    }));
    capture_ =
        env_->captureScreen ? env_->captureScreen(this) : new ShellPlaceholderPage(NavItem::capture, this);
    capture_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new ShellNavigator(env_, this);
    rootHost_ = new QWidget;
    auto* hostLayout = new QVBoxLayout(rootHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    ShellCallbacks callbacks;
    callbacks.selectNav = [this](NavItem item) {
        // A take that records or pauses holds the navigation: the learner stops it first.
        const NavItem active = ShellState::instance().activeNavItem.value();
        if (ShellNavSuppression::instance().lockingCount() > 0 && item != active) return;
        selectNav(item, QStringLiteral("sidebar"));
    };
    callbacks.openAudioSettings = [this] { openSettings(SettingsPanel::audio); };
    callbacks.openEngineSettings = [this] { openSettings(SettingsPanel::engine); };
    callbacks.openLanguageSettings = [this] { openSettings(SettingsPanel::language); };
    callbacks.languagePairChanged = [this] { handleLanguagePairChanged(); };
    frame_ =
        new AppShellFrame(env_, state.activeNavItem.value(), rootHost_, std::move(callbacks), navigator_);
    shortcutHost_ = new AppShortcutHost(shortcuts_, frame_);
    navigator_->setRoot(shortcutHost_);
    layout->addWidget(navigator_);

    subscriptions_.push_back(state.activeNavItem.listen([this](const NavItem&) { rebuild(); }));
    rebuild();
    // Over whatever is shown, while the day's reminder cue is up.
    new InAppReminderCard(this, [self = QPointer<HomeShell>(this)] {
        if (self) (void)self->startWorkout();
    });
}

HomeShell::~HomeShell() {
    subscriptions_.clear();
    shortcuts_->dispose();
}

QString HomeShell::rootKey() const {
    return root_ ? root_->objectName() : QString();
}

QWidget* HomeShell::rootContent() const {
    if (!root_ || root_->layout()->count() == 0) return nullptr;
    return root_->layout()->itemAt(0)->widget();
}

void HomeShell::selectNav(NavItem item, const std::optional<QString>& source,
                          const std::optional<QString>& actionId) {
    if (source)
        env_->telemetry.recordRouteSelection(NavItemMeta::label(item), NavItemMeta::name(item), *source,
                                             actionId);
    auto& active = ShellState::instance().activeNavItem;
    const NavItem previous = active.value();
    panel_.reset();
    if (previous == item && item != NavItem::capture) ++generation_;
    if (!active.set(item)) rebuild();
}

void HomeShell::openSettings(SettingsPanel panel) {
    panel_ = panel;
    if (!ShellState::instance().activeNavItem.set(NavItem::settings)) rebuild();
}

void HomeShell::applySettingsPanelRequest(const std::optional<SettingsPanel>& request) {
    if (!request) return;
    // The request is the notifier's own value, which clearing it overwrites: read it first.
    const SettingsPanel panel = *request;
    ShellState::instance().settingsPanelRequest.set(std::nullopt);
    openSettings(panel);
}

void HomeShell::handleLanguagePairChanged() {
    auto& active = ShellState::instance().activeNavItem;
    if (active.value() == NavItem::settings) return;
    panel_.reset();
    ++generation_;
    if (!active.set(languageRootOf(active.value()))) rebuild();
}

void HomeShell::openNewPitchFromCapture() {
    initialNewPitch_ = true;
    panel_.reset();
    ++generation_;
    if (!ShellState::instance().activeNavItem.set(NavItem::myPitch)) rebuild();
}

void HomeShell::initialNewPitchHandled() {
    if (!initialNewPitch_) return;
    initialNewPitch_ = false;
    rebuild();
}

void HomeShell::recordHomeCardSelection(const QString& actionId, const QString& label,
                                        const QString& screen) {
    env_->telemetry.recordRouteSelection(label, screen, QStringLiteral("home_card"), actionId);
}

// The path's continue card under the home page's header, above whatever the page holds.
void HomeShell::addHomeContinueCard(ShellPlaceholderPage* page) {
    if (!env_->homeContinueCard) return;
    if (QWidget* card = env_->homeContinueCard(page))
        static_cast<QVBoxLayout*>(page->layout())->insertWidget(1, card);
}

QWidget* HomeShell::buildContent(NavItem item) {
    if (item == NavItem::capture) return capture_;
    if (item == NavItem::settings) {
        if (!env_->settings) return new SettingsUnavailable(this);
        QWidget* page = env_->settingsScreen ? env_->settingsScreen(this, panel_)
                                             : new ShellPlaceholderPage(NavItem::settings, this);
        page->setObjectName(QStringLiteral("settings-") +
                            (panel_ ? settingsPanelName(*panel_) : QStringLiteral("audio")));
        return page;
    }
    if (item == NavItem::home && env_->homeScreen) {
        QPointer<HomeShell> self(this);
        HomeShellOps ops;
        ops.selectNav = [self](NavItem to, const std::optional<QString>& actionId) {
            if (self)
                self->selectNav(to,
                                actionId ? std::optional<QString>(QStringLiteral("home_card")) : std::nullopt,
                                actionId);
        };
        ops.startWorkout = [self] { return self ? self->startWorkout() : QtFuture::makeReadyFuture(); };
        ops.startBlock = [self](const QString& blockId) {
            return self ? self->startWorkout(blockId) : QtFuture::makeReadyFuture();
        };
        ops.recordHomeCard = [self](const QString& actionId, const QString& label, const QString& screen) {
            if (self) self->recordHomeCardSelection(actionId, label, screen);
        };
        return env_->homeScreen(this, std::move(ops));
    }
    if (item == NavItem::home && env_->homeCards) {
        auto* page = new ShellPlaceholderPage(NavItem::home, this);
        page->setBody(
            env_->homeCards(page, [self = QPointer<HomeShell>(this)](const std::optional<QString>& blockId) {
                return self ? self->startWorkout(blockId) : QtFuture::makeReadyFuture();
            }));
        addHomeContinueCard(page);
        return page;
    }
    if (item == NavItem::history && env_->historyScreen) return env_->historyScreen(this);
    if (item == NavItem::drills && env_->drillsScreen) return env_->drillsScreen(this);
    if (item == NavItem::library && env_->libraryScreen) return env_->libraryScreen(this);
    if (item == NavItem::together && env_->togetherScreen) return env_->togetherScreen(this);
    if (item == NavItem::language && env_->languageScreen) return env_->languageScreen(this);
    if (item == NavItem::errors && env_->errorsScreen) return env_->errorsScreen(this);
    if (item == NavItem::myPitch && env_->myPitchScreen)
        return env_->myPitchScreen(this, initialNewPitch_, [self = QPointer<HomeShell>(this)] {
            if (self) self->initialNewPitchHandled();
        });
    if (item == NavItem::curriculum && env_->curriculumScreen) return env_->curriculumScreen(this);
    auto* page = new ShellPlaceholderPage(item, this);
    if (item == NavItem::home) addHomeContinueCard(page);
    return page;
}

void HomeShell::rebuild() {
    const NavItem item = ShellState::instance().activeNavItem.value();
    QString key = QStringLiteral("root-%1-%2").arg(NavItemMeta::name(item)).arg(generation_);
    // The settings screen starts afresh whenever a different panel is asked for.
    const QString settingsKey =
        item == NavItem::settings && env_->settings
            ? QStringLiteral("settings-") + (panel_ ? settingsPanelName(*panel_) : QStringLiteral("audio"))
            : QString();
    const bool same =
        root_ && root_->objectName() == key &&
        (settingsKey.isEmpty() || (rootContent() && rootContent()->objectName() == settingsKey));
    frame_->setItem(item);
    shortcutHost_->setEnabledBindings(item == NavItem::capture);
    if (same) return;
    if (root_) {
        // The capture screen lives as long as the shell: take it out before its wrapper goes.
        if (capture_->parentWidget() == root_) {
            capture_->hide();
            capture_->setParent(this);
        }
        retireWidget(root_);
    }
    root_ = new QWidget(rootHost_);
    root_->setObjectName(key);
    auto* layout = new QVBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = buildContent(item);
    content->setParent(root_);
    layout->addWidget(content);
    content->show();
    rootHost_->layout()->addWidget(root_);
    root_->show();
}

QFuture<void> HomeShell::startWorkout(const std::optional<QString>& blockId) {
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(env_->settings);
    const int dailyTarget = env_->settings ? env_->settings->dailyLoopTargetMinutes.value() : 15;
    if (!env_->openLibrary || !env_->loadTodayWorkout) return QtFuture::makeReadyFuture();
    ShellEnvPtr env = env_;
    QPointer<HomeShell> self = this;
    const auto close = [env](const std::shared_ptr<ErrorLibrary>& library) {
        if (library && env->closeLibrary) (void)env->closeLibrary(library);
    };
    // Continuations run without a context object so that the library is closed even
    // when the shell is gone by then.
    return env->openLibrary()
        .then([env, workspace, dailyTarget, close](std::shared_ptr<ErrorLibrary> library) {
            return env->loadTodayWorkout(library, workspace, dailyTarget)
                .onFailed([close, library](const std::exception&) -> TodayWorkout {
                    close(library);
                    throw;
                })
                .then([library](TodayWorkout plan) { return std::make_pair(library, plan); });
        })
        .unwrap()
        .then([self, env, workspace, dailyTarget, close,
               blockId](std::pair<std::shared_ptr<ErrorLibrary>, TodayWorkout> got) {
            auto [library, plan] = got;
            if (!self) {
                close(library);
                return QtFuture::makeReadyFuture();
            }
            if (env->recordEvent)
                env->recordEvent(QStringLiteral("workout_started"),
                                 {{QStringLiteral("situation"), QLatin1String(nameOf(plan.plan.situation))},
                                  {QStringLiteral("blocks"), QString::number(plan.plan.blocks.size())},
                                  {QStringLiteral("workspace_id"), workspace.key}});
            QWidget* page = env->workoutScreen ? env->workoutScreen({library, plan, dailyTarget, workspace,
                                                                     env->launchWorkoutBlock, blockId})
                                               : new ShellPlaceholderPage(NavItem::home, self->navigator_);
            // The workout page and the challenge step after it share the library; it
            // closes once the page has gone (a navigator that goes pops it too).
            return pushShellScreen(self->navigator_, NavItem::home, page).then([library, close](PageResult) {
                close(library);
                LibraryEvents::instance().bumpLibraryRevision();
            });
        })
        .unwrap();
}

}  // namespace tarvello::app
