#include "screens/home/routed_shell.hpp"
#include "util/core/then_on.hpp"
#include "widgets/ui_thread.hpp"

#include <QGraphicsOpacityEffect>
#include <QPromise>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvello::app {

NavItem languageRootOf(NavItem item) {
    return item == NavItem::curriculum ? NavItem::home : item;
}

ShellNavigator::ShellNavigator(ShellEnvPtr env, QWidget* parent)
    : QStackedWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("shell-navigator"));
}

ShellNavigator::~ShellNavigator() {
    for (Page& page : pages_) {
        page.promise->addResult(std::nullopt);
        page.promise->finish();
    }
}

ShellNavigator* ShellNavigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<ShellNavigator*>(const_cast<QWidget*>(w))) return nav;
    return nullptr;
}

void ShellNavigator::setRoot(QWidget* root) {
    requireUiThread(root, "set as the root page");
    if (count() > 0) delete widget(0);
    insertWidget(0, root);
    if (pages_.empty()) setCurrentIndex(0);
}

QWidget* ShellNavigator::topPage() const {
    return pages_.empty() ? nullptr : pages_.back().widget.data();
}

void ShellNavigator::animate(QWidget* page, bool in) {
    // A fade still running ends where it was heading before the next starts.
    if (fade_) fade_->setCurrentTime(fade_->duration());
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(in ? 0.0 : 1.0);
    page->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(page);
    animation->setDuration(kFadeMs);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QPointer<QWidget> guard = page;
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, guard, in] {
        if (!guard) return;
        if (in)
            guard->setGraphicsEffect(nullptr);
        else {
            removeWidget(guard);
            guard->deleteLater();
        }
    });
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QFuture<PageResult> ShellNavigator::push(QWidget* page) {
    requireUiThread(page, "pushed");
    auto promise = std::make_shared<QPromise<PageResult>>();
    promise->start();
    pages_.push_back({page, promise});
    addWidget(page);
    setCurrentWidget(page);
    animate(page, true);
    return promise->future();
}

void ShellNavigator::pop(PageResult result) {
    if (pages_.empty()) return;
    Page page = pages_.back();
    pages_.pop_back();
    // The page below shows at once; the leaving page fades out above it.
    setCurrentIndex(static_cast<int>(pages_.size()));
    if (page.widget) {
        page.widget->raise();
        page.widget->show();
        animate(page.widget, false);
    }
    page.promise->addResult(std::move(result));
    page.promise->finish();
}

void ShellNavigator::popToRoot() {
    if (pages_.empty()) return;
    std::vector<Page> gone;
    gone.swap(pages_);
    setCurrentIndex(0);
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        if (it->widget) {
            removeWidget(it->widget);
            it->widget->deleteLater();
        }
        it->promise->addResult(std::nullopt);
        it->promise->finish();
    }
}

RoutedShellFrame::RoutedShellFrame(ShellEnvPtr env, NavItem item, QWidget* screen, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("routed-shell-frame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ShellCallbacks callbacks;
    callbacks.selectNav = [this](NavItem chosen) { (void)selectShellNav(this, chosen); };
    callbacks.openAudioSettings = [this] { openShellSettings(this, SettingsPanel::audio); };
    callbacks.openEngineSettings = [this] { openShellSettings(this, SettingsPanel::engine); };
    callbacks.openLanguageSettings = [this] { openShellSettings(this, SettingsPanel::language); };
    callbacks.languagePairChanged = [this, item] { (void)leaveForShellLanguagePair(this, item); };
    frame_ = new AppShellFrame(std::move(env), item, screen, std::move(callbacks), this);
    layout->addWidget(frame_);
}

QFuture<PageResult> pushShellScreen(QWidget* context, NavItem item, QWidget* screen) {
    ShellNavigator* nav = ShellNavigator::of(context);
    if (!nav) {
        delete screen;
        return QtFuture::makeReadyFuture(PageResult());
    }
    return nav->push(new RoutedShellFrame(nav->env(), item, screen, nav));
}

namespace {

// Runs `then(allowed)` once the innermost session has answered whether leaving is fine,
// at once when nothing can refuse.
QFuture<bool> whenLeaveAllowed(QWidget* context, std::function<bool(ShellNavigator&)> then) {
    ShellNavigator* nav = ShellNavigator::of(context);
    if (!nav) return QtFuture::makeReadyFuture(false);
    if (!nav->env()->requestLeave) return QtFuture::makeReadyFuture(then(*nav));
    QPointer<QWidget> guard = context;
    return thenOn(nav->env()->requestLeave(), nav, [guard, then](bool allowed) {
        ShellNavigator* current = guard ? ShellNavigator::of(guard) : nullptr;
        if (!allowed || !current) return false;
        return then(*current);
    });
}

}  // namespace

QFuture<bool> selectShellNav(QWidget* context, NavItem item) {
    return whenLeaveAllowed(context, [item](ShellNavigator& nav) {
        nav.env()->telemetry.recordRouteSelection(NavItemMeta::label(item), NavItemMeta::name(item),
                                                  QStringLiteral("sidebar"));
        nav.popToRoot();
        ShellState::instance().activeNavItem.set(item);
        return true;
    });
}

void openShellSettings(QWidget* context, SettingsPanel panel) {
    // Without an owner: the request outlives the widget that asked, as the shell state does.
    thenOn(selectShellNav(context, NavItem::settings), nullptr, [panel](bool ok) {
        if (ok) ShellState::instance().settingsPanelRequest.set(panel);
    });
}

void handleShellLanguagePairChanged(QWidget* context, NavItem item) {
    if (item == NavItem::settings) return;
    if (ShellNavigator* nav = ShellNavigator::of(context)) nav->popToRoot();
    auto& state = ShellState::instance();
    state.activeNavItem.set(languageRootOf(item));
    state.shellLanguageRootReset.set(state.shellLanguageRootReset.value() + 1);
}

QFuture<bool> leaveForShellLanguagePair(QWidget* context, NavItem item) {
    return whenLeaveAllowed(context, [item](ShellNavigator& nav) {
        handleShellLanguagePairChanged(&nav, item);
        return true;
    });
}

QFuture<bool> requestShellSettingsPanel(QWidget* context, SettingsPanel panel) {
    return whenLeaveAllowed(context, [panel](ShellNavigator& nav) {
        auto& state = ShellState::instance();
        state.settingsPanelRequest.set(panel);
        nav.popToRoot();
        state.activeNavItem.set(NavItem::settings);
        return true;
    });
}

}  // namespace tarvello::app
