/*
 * Arranges a page's title and actions to suit the width, and shows the learner's language pair in
 * a bar above. The header derives a small mode from its width and window and builds its layout
 * again only when that mode changes, moving the same widgets between layouts. The language chip
 * follows the settings store: a change of either language renames, resizes and repaints it. A
 * click on it opens either a supplied menu or its own, and the result reaches the shell through
 * two callbacks. The bar creates the chip and hands it those callbacks.
 */
#include "screens/home/desktop_header.hpp"

#include "engine/dao/workspace_keys.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home/shell_controls.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/language/language_flags.hpp"
#include "widgets/tv_text.hpp"

#include <algorithm>

#include <QBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace tarvello::app {

using tokens::color;
using tokens::schemeOf;

namespace {

// The workspace of a practice language, by the one rule the learner's data is keyed by.
QString workspaceKeyFor(const QString& targetLanguage) {
    return QString::fromStdString(workspaceSegment(targetLanguage.toStdString()));
}

}  // namespace

LauncherWorkspace LauncherWorkspace::fromSettings(const SettingsStore* store) {
    // Without a store the workspace is French learnt from English. The order is workspace key,
    // first language, practice language, and the key derives from the practice language alone.
    if (!store) return {QStringLiteral("fr-fr"), QStringLiteral("en"), QStringLiteral("fr-FR")};
    return {workspaceKeyFor(store->l2Language.value()), store->l1Language.value(), store->l2Language.value()};
}

// --- DesktopHeader

DesktopHeader::DesktopHeader(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("desktop-header"));
    // As high as its content: a header never takes the height meant for the page below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A wrapped title is as high as its lines at the width given: no height cap below that.
    if (config_.wrapTitle) {
        // This replaces the policy set above: with height-for-width on, a layout asks for the
        // height again when the width changes, so a title that wraps to more lines gets the room.
        QSizePolicy wrapped(QSizePolicy::Preferred, QSizePolicy::Preferred);
        wrapped.setHeightForWidth(true);
        setSizePolicy(wrapped);
    }
    titleColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(titleColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    eyebrow_ = new TvText({.text = config_.eyebrow,
                           .style = tokens::tvMonoStyle().withSize(11).withWeight(600).withLetterSpacing(1.2),
                           .color = onSurfaceVariant(),
                           .elide = true,
                           .upperCase = true});
    title_ = new TvText({.text = config_.title,
                         .style = tokens::TvTextStyle{tokens::kFamilyGeist, 32, 800, -0.6, 1.15, {}},
                         .wrap = config_.wrapTitle,
                         .elide = !config_.wrapTitle});
    title_->setObjectName(QStringLiteral("desktop-header-title"));
    eyebrow_->setObjectName(QStringLiteral("desktop-header-eyebrow"));
    column->addWidget(eyebrow_);
    column->addWidget(title_);
    titleColumn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without a back callback backButton_ stays null, which rowFits() and relayout() both check.
    if (config_.back) {
        backButton_ = new ShellIconButton(
            {.glyph = ShellGlyph::arrowBack,
             .size = 44,
             .iconSize = 22,
             .tooltipText = [](const AppLocalizations& t) { return t.engineRuntimeModelCancel(); },
             .key = QStringLiteral("desktop-header-back"),
             .onTap = config_.back},
            this);
    }
    // Both action sets become children of the header at once, so the set not in use has an owner
    // too and can wait hidden.
    for (QWidget* w : config_.actions) w->setParent(this);
    if (config_.compactActions)
        for (QWidget* w : *config_.compactActions) w->setParent(this);
    // The header has no width of its own yet, so the parent's stands in, or 1200 without a parent;
    // resizeEvent() corrects the guess.
    relayout(parent ? parent->width() : 1200);
}

bool DesktopHeader::rowFits(const QList<QWidget*>& actions, int width, bool focus) const {
    // Beside the actions the eyebrow and title keep their own width, up to a short title's.
    constexpr int kTitleRoom = 360;
    // Side margins plus one gap of 8 per action: the gaps between the actions and the one before
    // the first. Two actions of 100 and 140 with no back button, outside focus, need 80 + 16 + 240
    // = 336. A title 500 wide adds only 360, so the row fits from a width of 696.
    int row = 2 * (focus ? 20 : 40) + 8 * int(actions.size());
    if (backButton_) row += backButton_->sizeHint().width() + 8;
    for (QWidget* w : actions) row += w->sizeHint().width();
    const int title = std::max(eyebrow_->sizeHint().width(), title_->sizeHint().width());
    return row + std::min(title, kTitleRoom) <= width;
}

void DesktopHeader::relayout(int width) {
    // Focus depends on the size of the whole window, while the other two parts of the mode depend
    // on the header's width.
    const bool focus = usesFocusLayout(window()->size());
    // compact is true only when a compact set exists, which makes the dereference on the next line
    // valid.
    const bool compact = config_.compactActions && width < config_.compactActionsWidth;
    const QList<QWidget*>& actions = compact ? *config_.compactActions : config_.actions;
    // Below stackedBelowWidth the actions stack even if they would fit; above it they stack only
    // when they do not. Without actions there is nothing to stack.
    const Mode mode{
        focus, compact,
        !actions.isEmpty() && (width < config_.stackedBelowWidth || !rowFits(actions, width, focus))};
    // A resize that leaves all three values as they were stops here, before any widget is moved.
    if (built_ == mode) return;
    built_ = mode;

    // Take every piece back before the old layout and action box go.
    for (QWidget* w : config_.actions) {
        w->setParent(this);
        // Hiding has to be explicit, because setParent() does nothing when the header is already
        // the parent. Only the chosen set is shown again at the end.
        w->hide();
    }
    if (config_.compactActions)
        for (QWidget* w : *config_.compactActions) {
            w->setParent(this);
            w->hide();
        }
    // A widget holds one layout at a time, so the old one must go before the new one is made.
    // Deleting it leaves the title column and back button alive as children of the header;
    // deleting the action box would take along any action still inside it.
    delete layout();
    delete actionBox_;
    actionBox_ = nullptr;

    auto style = title_->config();
    style.style = style.style.withSize(focus ? 26 : 32);
    title_->setConfig(style);

    auto* outer = new QVBoxLayout(this);
    // rowFits() counts with the same side margins of 20 or 40 and the same spacing of 8, so a
    // change here has to be made there as well.
    outer->setContentsMargins(focus ? 20 : 40, focus ? 8 : 24, focus ? 20 : 40, focus ? 8 : 24);
    outer->setSpacing(0);
    // The width decides the layout, so the layout of the moment must not hold the
    // header at its own minimum.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (backButton_) top->addWidget(backButton_, 0, Qt::AlignBottom);
    top->addWidget(titleColumn_, 1, Qt::AlignBottom);
    outer->addLayout(top);
    // actionBox_ is null from here on when there are no actions.
    if (actions.isEmpty()) return;

    actionBox_ = new QWidget(this);
    actionBox_->setObjectName(QStringLiteral("desktop-header-actions"));
    if (!mode.stacked) {
        auto* row = new QHBoxLayout(actionBox_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QWidget* w : actions) row->addWidget(w, 0, Qt::AlignBottom);
        top->addWidget(actionBox_, 0, Qt::AlignBottom);
    } else {
        outer->addSpacing(focus ? 8 : 16);
        if (config_.stretchActions) {
            auto* row = new QHBoxLayout(actionBox_);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            for (QWidget* w : actions) {
                // A single action takes the full width, which needs both the expanding policy and
                // the stretch of 1. Several keep their own widths, and the stretch after them
                // packs them to the leading side.
                if (actions.size() == 1)
                    w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
                row->addWidget(w, actions.size() == 1 ? 1 : 0);
            }
            if (actions.size() > 1) row->addStretch(1);
        } else {
            auto* flow = new FlowLayout(actionBox_, focus ? 8 : 16, 8, true);
            for (QWidget* w : actions) flow->addWidget(w);
        }
        outer->addWidget(actionBox_);
    }
    for (QWidget* w : actions) w->show();
}

void DesktopHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout may be replaced during this call; the mode check in relayout() keeps that to the
    // widths where the arrangement changes.
    relayout(width());
}

void DesktopHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), color(schemeOf(this).outlineVariant));
}

// --- TopBarLanguageChip

namespace {
// The pair by the languages' names in the interface language, as a screen reader and the menu
// say it: "English → French", "Английский → Французский".
QString pairLabel(const AppLocalizations& texts, const SettingsStore& store) {
    return languagePillName(texts, store.l1Language.value()) + QStringLiteral(" → ") +
           languagePillName(texts, store.l2Language.value());
}

// The pair as the pill paints it, each language by its badge's short label: "EN → FR",
// "Andere → EN".
QString pairBadges(const AppLocalizations& texts, const SettingsStore& store) {
    return languageShortLabel(texts, store.l1Language.value()) + QStringLiteral(" → ") +
           languageShortLabel(texts, store.l2Language.value());
}
}  // namespace

TopBarLanguageChip::TopBarLanguageChip(SettingsStore& store, std::function<void()> manageLanguages,
                                       std::function<void()> languagePairChanged, QWidget* parent)
    : QWidget(parent),
      store_(store),
      manage_(std::move(manageLanguages)),
      changed_(std::move(languagePairChanged)) {
    setObjectName(QStringLiteral("topbar-language-chip"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
    // The pill paints its pair; assistive technology reads it as its name.
    rename();
    // Both callbacks capture the chip, which keeps the subscriptions among its own members.
    subscriptions_.push_back(store_.l1Language.listen([this](const QString&) { rename(); }));
    subscriptions_.push_back(store_.l2Language.listen([this](const QString&) { rename(); }));
}

void TopBarLanguageChip::rename() {
    setAccessibleName(pairLabel(shellTexts(this), store_));
    // sizeHint() is measured from the badge texts, so a new pair or language can change the width;
    // the surrounding layout must ask again, or the text could be cut.
    updateGeometry();
    update();
}

void TopBarLanguageChip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts are looked up from the chip itself, so moving it to another parent can change them
    // just as a language change can.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) rename();
}

TopBarLanguageChip::~TopBarLanguageChip() = default;

QString TopBarLanguageChip::badges() const {
    return pairBadges(shellTexts(this), store_);
}

QSize TopBarLanguageChip::sizeHint() const {
    const QFont font = tokens::tvMonoStyle().withSize(11).withWeight(600).font();
    // The painting uses 10 at the left, 20 for each flag and 2 after each of the three texts, 56
    // in all besides the text. The 68 added here leaves 12 at the right: texts 50 wide give a hint
    // of 118 and end at 106. The font must match the one in paintEvent().
    return {QFontMetrics(font).horizontalAdvance(badges()) + 2 * 24 + 20, 26};
}

void TopBarLanguageChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = schemeOf(this);
    // The inset of half a pixel puts the 1-wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color(scheme.outlineVariant), 1));
    p.setBrush(color(scheme.surfaceContainerLow));
    p.drawRoundedRect(box, height() / 2.0, height() / 2.0);
    const QFont font = tokens::tvMonoStyle().withSize(11).withWeight(600).font();
    p.setFont(font);
    p.setPen(color(scheme.onSurface));
    const QFontMetrics fm(font);
    const AppLocalizations& texts = shellTexts(this);
    int x = 10;
    // Draws one flag and its label at x, then moves x past them, so the calls must come in reading
    // order. The saved state keeps the shift, and whatever paintFlag() sets on the painter, away
    // from the label.
    const auto badge = [&](const QString& tag) {
        p.save();
        p.translate(x, (height() - 12) / 2.0);
        paintFlag(p, countryCodeForLanguageCode(tag), QSizeF(16, 12), scheme.outlineVariant);
        p.restore();
        x += 20;
        const QString code = languageShortLabel(texts, tag);
        p.drawText(QRect(x, 0, fm.horizontalAdvance(code) + 2, height()), Qt::AlignVCenter, code);
        x += fm.horizontalAdvance(code) + 2;
    };
    badge(store_.l1Language.value());
    const QString arrow = QStringLiteral(" → ");
    p.drawText(QRect(x, 0, fm.horizontalAdvance(arrow) + 2, height()), Qt::AlignVCenter, arrow);
    x += fm.horizontalAdvance(arrow) + 2;
    badge(store_.l2Language.value());
}

QMenu* TopBarLanguageChip::buildMenu() {
    auto* menu = new QMenu(this);
    // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
    menu->setAttribute(Qt::WA_WindowPropagation);
    menu->setObjectName(QStringLiteral("topbar-language-menu"));
    const QString id = workspaceKeyFor(store_.l2Language.value());
    QAction* pair = menu->addAction(pairLabel(shellTexts(this), store_));
    pair->setObjectName(QStringLiteral("topbar-language-pair-") + id);
    // The data is what choose() receives: a workspace key for the pair or the word "manage" for
    // the settings entry.
    pair->setData(id);
    pair->setCheckable(true);
    pair->setChecked(true);
    menu->addSeparator();
    QAction* manage = menu->addAction(shellTexts(this).topbarManageLanguages());
    manage->setObjectName(QStringLiteral("topbar-language-manage"));
    manage->setData(QStringLiteral("manage"));
    return menu;
}

void TopBarLanguageChip::choose(const QString& value) {
    if (value == u"manage") {
        if (manage_) manage_();
        return;
    }
    // Only the current pair is offered here, so a choice re-applies it and tells the
    // shell as every pair change does.
    if (value == workspaceKeyFor(store_.l2Language.value()) && changed_) changed_();
}

void TopBarLanguageChip::mouseReleaseEvent(QMouseEvent* event) {
    // As with a button, dragging off the chip before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (openMenu_) {
        // The supplied menu finishes later through its future, so a second click in the meantime
        // must not open another.
        if (menuOpen_) return;
        menuOpen_ = true;
        // The menu can outlast the chip, so the continuation checks that the chip still exists
        // before it clears the flag.
        QPointer<TopBarLanguageChip> self(this);
        (void)thenOn(openMenu_(this, changed_, manage_), this, [self](const QFuture<void>&) {
            if (self) self->menuOpen_ = false;
        });
        return;
    }
    QMenu* menu = buildMenu();
    // exec() waits in its own event loop and gives null when the menu is dismissed, which becomes
    // an empty value and no choice.
    QAction* chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    const QString value = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    // The choice comes last, after the menu is dealt with, so nothing here touches the chip once a
    // callback has run.
    if (!value.isEmpty()) choose(value);
}

// --- AppTopBar

AppTopBar::AppTopBar(ShellEnvPtr env, std::function<void()> openLanguageSettings,
                     std::function<void()> languagePairChanged, bool besideSidebar, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("app-top-bar"));
    setFixedHeight(36);
    // Without settings there is no pair to show: the bar keeps its height and background but gets
    // neither chip nor wallet.
    if (!env->settings) return;
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row clear of the line painted along the lower edge.
    row->setContentsMargins(0, 0, 12, 1);
    row->setSpacing(8);
    row->addSpacing(84);
    chip_ = new TopBarLanguageChip(*env->settings, std::move(openLanguageSettings),
                                   std::move(languagePairChanged), this);
    // With an opener set, a click goes to it and the chip's own menu is not used.
    if (env->languagePairs.openMenu) chip_->setMenuOpener(env->languagePairs.openMenu);
    row->addWidget(chip_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The stretch before it pushes the wallet to the far end; it needs both the sidebar layout and
    // a factory in the environment.
    if (besideSidebar && env->crystalWallet) row->addWidget(env->crystalWallet(this), 0, Qt::AlignVCenter);
}

void AppTopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = schemeOf(this);
    // The background fills the whole bar, so the edge line has to be drawn after it.
    p.fillRect(rect(), color(tokens::tvThemeOf(this).scaffoldBackground));
    p.fillRect(QRect(0, height() - 1, width(), 1), color(scheme.outlineVariant));
}

}  // namespace tarvello::app
