/*
 * Surrounds one child screen with the shell's top bar, busy banner, navigation and mobile language
 * row, and swaps these parts as the app's state changes. Shell state, health, navigation
 * suppression, resizes and a new destination all lead to rebuild(), which takes a snapshot of what
 * decides the layout and compares it with the last one. An equal snapshot changes nothing;
 * otherwise the top bar, banner and navigation are replaced only where their own inputs differ.
 * The child is never rebuilt.
 */
#include "screens/home/app_shell_frame.hpp"

#include "l10n/app_localizations.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace tarvello::app {

using tokens::color;

QString warmupHeadlineFor(const AppLocalizations& texts, WarmupContext context) {
    switch (context) {
        case WarmupContext::firstInstall:
            return texts.warmupHeadlineFirstInstall();
        case WarmupContext::afterUpdate:
            return texts.warmupHeadlineAfterUpdate();
        case WarmupContext::returning:
            return texts.warmupHeadlineReturning();
    }
    // Reached only by a value outside the three enumerators.
    return texts.warmupHeadlineReturning();
}

namespace {

class EngineBusyBanner final : public QWidget {
  public:
    EngineBusyBanner(const QString& headline, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("engine-busy-banner"));
        setFixedHeight(32);
        auto* row = new QHBoxLayout(this);
        // The left margin clears the glyph that paintEvent draws: it spans 16 to 34, so text at 44
        // leaves a gap of 10. Changing one means changing the other.
        row->setContentsMargins(44, 0, 16, 0);
        row->setSpacing(8);
        text_ = new TvText({.text = headline,
                            .style = tokens::tvTheme().text.bodySmall.withSize(13).withWeight(500),
                            .elide = true});
        text_->setObjectName(QStringLiteral("engine-busy-banner-text"));
        row->addWidget(text_, 1);
    }
    QString headline() const { return text_->config().text; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Looked up on each paint, so a repaint is enough to pick up new theme colours here.
        const auto& theme = tokens::tvThemeOf(this);
        const auto brand = theme.brandOrDefault();
        QColor tint = color(brand.warning);
        tint.setAlphaF(theme.isDark() ? 0.16 : 0.18);
        p.fillRect(rect(), tint);
        p.fillRect(QRect(0, height() - 1, width(), 1), color(theme.scheme.outlineVariant));
        paintShellGlyph(p, ShellGlyph::sync, QRectF(16, (height() - 18) / 2.0, 18, 18),
                        color(theme.scheme.onSurface));
    }

  private:
    TvText* text_;
};

}  // namespace

AppShellFrame::AppShellFrame(ShellEnvPtr env, NavItem item, QWidget* child, ShellCallbacks callbacks,
                             QWidget* parent)
    : QWidget(parent), env_(std::move(env)), item_(item), child_(child), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("app-shell-frame"));
    // The nesting that the insert positions in rebuild() rely on: outer_ holds top bar, banner,
    // row_ and bottom bar from top to bottom; row_ holds the navigation, then content_; content_
    // holds the mobile row above the child.
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setSpacing(0);
    // The frame becomes the child's parent and so deletes it with itself. The child must not be
    // null.
    child_->setParent(this);
    content_->addWidget(child_, 1);
    row_->addLayout(content_, 1);
    outer_->addLayout(row_, 1);

    // The listeners capture this, so none may run after the frame is gone; their handles are kept
    // in subscriptions_.
    const auto later = [this] { rebuild(); };
    auto& state = ShellState::instance();
    subscriptions_.push_back(ShellNavSuppression::instance().depth.listen([later](const int&) { later(); }));
    subscriptions_.push_back(
        ShellNavSuppression::instance().lockingDepth.listen([later](const int&) { later(); }));
    subscriptions_.push_back(state.sidebarCollapsed.listen([later](const bool&) { later(); }));
    subscriptions_.push_back(env_->healthNotifier().listen([later](const AppHealthValue&) { later(); }));
    if (env_->firstLaunchBusy)
        subscriptions_.push_back(env_->firstLaunchBusy->listen([later](const bool&) { later(); }));
    // shape_ is still empty here, so this first call builds every part that applies.
    rebuild();
}

AppShellFrame::~AppShellFrame() = default;

void AppShellFrame::setItem(NavItem item) {
    if (item_ == item) return;
    item_ = item;
    rebuild();
}

ShellNavPlacement AppShellFrame::placement() const {
    // Judged by the whole window's size, while the narrow flag in currentShape() uses the frame's
    // own width.
    return shellNavPlacementFor(window()->size());
}

bool AppShellFrame::navigationHidden() const {
    // A sidebar is never hidden by suppression; the locking depth restricts its items instead.
    return ShellNavSuppression::instance().depth.value() > 0 && placement() != ShellNavPlacement::sidebar;
}

AppShellFrame::Shape AppShellFrame::currentShape() const {
    const ShellNavPlacement p = placement();
    const bool busy = env_->firstLaunchBusy && env_->firstLaunchBusy->value();
    // Values follow the declaration order of Shape. Five neighbouring fields are bool, so a
    // swapped pair would still compile.
    return {p,
            navigationHidden(),
            width() < 700,
            ShellState::instance().sidebarCollapsed.value(),
            env_->healthNotifier().value().health == AppHealth::warming && !busy,
            env_->settings != nullptr,
            item_,
            ShellNavSuppression::instance().lockingDepth.value() > 0};
}

void AppShellFrame::rebuild() {
    const Shape shape = currentShape();
    // Most steps of a window drag end here: going from 900 to 880 wide with the same placement
    // gives an equal Shape, while crossing 700 flips narrow.
    if (shape_ == shape) return;
    const bool sameTop = shape_ && shape_->placement == shape.placement && shape_->store == shape.store;
    // Banner and store are left out on purpose of this comparison: when only they change, the
    // navigation widgets survive.
    const bool sameNav = shape_ && shape_->placement == shape.placement && shape_->hidden == shape.hidden &&
                         shape_->narrow == shape.narrow && shape_->collapsed == shape.collapsed &&
                         shape_->item == shape.item && shape_->locked == shape.locked;
    // Stored before any widget is built, so a nested rebuild() that sees the same shape returns at
    // once.
    shape_ = shape;
    setUpdatesEnabled(false);

    if (!sameTop) {
        retireWidget(topBar_);
        topBar_ = new AppTopBar(env_, callbacks_.openLanguageSettings, callbacks_.languagePairChanged,
                                shape.placement == ShellNavPlacement::sidebar, this);
        outer_->insertWidget(0, topBar_);
    }
    // Compared with the widget itself, not the previous shape, which lets changeEvent force a new
    // banner by clearing banner_.
    if (bool(banner_) != shape.banner) {
        retireWidget(banner_);
        banner_ = nullptr;
        if (shape.banner) {
            banner_ = new EngineBusyBanner(warmupHeadlineFor(shellTexts(this), env_->warmupContext), this);
            outer_->insertWidget(1, banner_);
        }
    }

    if (!sameNav) {
        retireWidget(nav_);
        nav_ = nullptr;
        if (!shape.hidden) {
            switch (shape.placement) {
                case ShellNavPlacement::bottomBar:
                    // Built further down, because it belongs below the row and not beside the
                    // content.
                    break;
                case ShellNavPlacement::rail:
                    nav_ = new PhoneNavigationRail(env_, item_, callbacks_, this);
                    break;
                case ShellNavPlacement::sidebar:
                    if (shape.narrow || shape.collapsed) {
                        // Stays empty when the frame is narrow: clearing the collapsed flag there
                        // would still give the strip.
                        std::function<void()> expand;
                        if (!shape.narrow)
                            expand = [] { ShellState::instance().sidebarCollapsed.set(false); };
                        nav_ = new MinimalSidebarStrip(env_, callbacks_.selectNav, std::move(expand), this);
                    } else {
                        nav_ = new DesktopSidebar(
                            env_, item_, callbacks_,
                            [] { ShellState::instance().sidebarCollapsed.set(true); }, this);
                    }
                    break;
            }
        }
        if (nav_) row_->insertWidget(0, nav_);
        // The sidebar stays while a take records, but leads nowhere else until it ends.
        if (nav_ && shape.locked) {
            // Items are only ever disabled here. They become usable again because locked is part
            // of sameNav, so the end of the lock builds a new navigation.
            const QString own = QStringLiteral("nav-") + NavItemMeta::name(item_);
            for (QWidget* w : nav_->findChildren<QWidget*>())
                if (w->objectName().startsWith(QLatin1String("nav-")) && w->objectName() != own)
                    w->setEnabled(false);
        }
    }

    // Replaced on every shape change, even one that only concerns the banner, so the row must not
    // hold state that has to last.
    retireWidget(mobileRow_);
    mobileRow_ = nullptr;
    if (!shape.hidden && shape.placement != ShellNavPlacement::sidebar && env_->settings &&
        env_->mobileLanguageRow) {
        mobileRow_ = env_->mobileLanguageRow(this);
        mobileRow_->setObjectName(QStringLiteral("mobile-language-status-row"));
        content_->insertWidget(0, mobileRow_);
    }

    // The bar stays while its shape does: the More sheet it opened closes with it.
    if (!sameNav) {
        retireWidget(bottomBar_);
        bottomBar_ = nullptr;
        if (shape.placement == ShellNavPlacement::bottomBar && !shape.hidden) {
            bottomBar_ = new PhoneNavigationBar(env_, item_, callbacks_, this);
            outer_->addWidget(bottomBar_);
        }
    }
    setUpdatesEnabled(true);
}

void AppShellFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void AppShellFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && banner_) {
        // The banner's headline is fixed when it is built, so a new language needs a new banner.
        // With shape_ empty, rebuild() passes its equality check and also replaces the top bar and
        // navigation.
        shape_.reset();
        retireWidget(banner_);
        banner_ = nullptr;
        rebuild();
    }
    QWidget::changeEvent(event);
}

void AppShellFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(tokens::tvThemeOf(this).scaffoldBackground));
}

}  // namespace tarvello::app
