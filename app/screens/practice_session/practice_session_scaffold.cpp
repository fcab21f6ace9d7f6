/*
 * Builds the frame around a practice page and controls how that page is left. setConfig swaps in a
 * new Config, and rebuildContent re-seats the widgets both configs share, deletes the dropped ones
 * and makes a fresh header and body slot. The column sits outside any layout, so show, resize and
 * filtered window or footer events work out the geometry, the header's visibility and the toast's
 * anchor again. The close button and Escape go through requestClose, while the leave guard holds
 * callbacks handed over in showEvent; both routes end in leave, which left_ lets run once.
 */
#include "screens/practice_session/practice_session_scaffold.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "services/settings/settings_store.hpp"
#include "services/settings/take_view_display.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/practice/practice_mic_indicator.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

// ---- PracticeSessionHeader

PracticeSessionHeader::PracticeSessionHeader(Config c, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-session-header"));
    const tokens::TvTheme theme = tokens::tvTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 14, 12, 10);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    outer->addLayout(row);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* eyebrowRow = new QHBoxLayout;
    eyebrowRow->setSpacing(6);
    eyebrow_ = new TvText({.text = c.eyebrow,
                           .style = theme.text.labelMedium.withWeight(700),
                           .color = onSurfaceVariant(),
                           .elide = true,
                           .upperCase = true},
                          this);
    eyebrow_->setObjectName(QStringLiteral("practice-eyebrow"));
    eyebrowRow->addWidget(eyebrow_);
    // The indicator is handed the tolerance value read here, not the store. The scaffold keeps it
    // current by rebuilding the header when the setting changes.
    if (c.showTolerance && c.settings) {
        auto* tolerance = new FeedbackToleranceIndicator(
            {.tolerance = c.settings->feedbackTolerance.value(), .compact = true}, this);
        tolerance->setObjectName(QStringLiteral("practice-tolerance"));
        eyebrowRow->addWidget(tolerance, 0, Qt::AlignVCenter);
    }
    eyebrowRow->addStretch(1);
    words->addLayout(eyebrowRow);
    if (c.title) {
        title_ = new TvText({.text = *c.title, .style = theme.text.titleLarge.withWeight(800), .elide = true},
                            this);
        title_->setObjectName(c.titleKey.isEmpty() ? QStringLiteral("practice-title") : c.titleKey);
        words->addWidget(title_);
    }
    row->addLayout(words, 1);

    // One item has no progress to show, so dots need a total of at least 2. The index is clamped
    // to the dots that exist: with a total of 5, a current of 7 becomes 4 and -1 becomes 0.
    if (c.showProgress && c.total > 1) {
        dots_ = new PracticeProgressDots(c.total, std::clamp(c.current, 0, c.total - 1), this);
        dots_->setObjectName(QStringLiteral("practice-progress-dots"));
        row->addWidget(dots_, 0, Qt::AlignVCenter);
    }
    if (c.showViewMenu && c.settings)
        row->addWidget(new TakeViewMenu({.groups = c.viewGroups,
                                         .display = TakeViewDisplay::fromSettings(*c.settings),
                                         .buttonKey = QStringLiteral("practice-view-menu"),
                                         .contentKey = QStringLiteral("practice-view-menu-content"),
                                         .scopeSettings = c.settings},
                                        this),
                       0, Qt::AlignVCenter);
    close_ = makeIconButton(TvIcon::close, 20, onSurfaceVariant(), this);
    close_->setObjectName(QStringLiteral("practice-close"));
    close_->setToolTip(toolkitCloseText());
    close_->setAccessibleName(toolkitCloseText());
    if (c.onClose) connect(close_, &QAbstractButton::clicked, this, c.onClose);
    row->addWidget(close_, 0, Qt::AlignVCenter);

    if (c.showMicIndicator && c.settings) {
        auto* mic = new PracticeMicIndicator(*c.settings, {}, this);
        mic->setObjectName(QStringLiteral("practice-mic-indicator"));
        outer->addWidget(mic, 0, Qt::AlignRight);
    }
}

// ---- PracticeSessionScaffold

PracticeSessionScaffold::PracticeSessionScaffold(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-session-scaffold"));
    // The column is placed by hand: centred, at most `maxContentWidth`, never wider than the page.
    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("practice-session-column"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    // Escape leaves the way the close button does, the leave callbacks included.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("practice-escape"));
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { (void)requestClose(); });
    setConfig(std::move(config));
}

PracticeSessionScaffold::~PracticeSessionScaffold() {
    // Both are acquired in showEvent, so a scaffold that was never shown has nothing to give back.
    // The false matches the one passed to acquire.
    if (registration_) SessionLeaveGuard::unregisterSession(registration_);
    if (suppression_) ShellNavSuppression::instance().release(false);
}

void PracticeSessionScaffold::setConfig(Config config) {
    // The old config is kept until the rebuild is over, because rebuildContent compares its
    // widgets with the new ones. A widget passed again survives; one left out is deleted, so a
    // caller must not go on using it.
    Config previous = std::move(config_);
    config_ = std::move(config);
    rebuildContent(previous);
}

bool PracticeSessionScaffold::warnsOnLeave() const {
    // All three conditions must hold. With hasWork true, finished false and finishOnClose set the
    // result is false, because leaving then completes the session instead of dropping it.
    return config_.hasWork && !config_.finished && !config_.finishOnClose;
}

bool PracticeSessionScaffold::headerShown() const {
    // Asks isHidden rather than isVisible, so the answer also holds before the scaffold itself is
    // on screen.
    return header_ && !header_->isHidden();
}

void PracticeSessionScaffold::leave() {
    // Once: a page on its way out (fading, or waiting for its debrief) is not left again.
    if (left_) return;
    // Set before the callbacks run, so a callback that tries to close the page again meets the
    // early return here or in requestClose.
    left_ = true;
    // Copies: the callbacks may rebuild this scaffold with a new config.
    const auto finishOnClose = config_.finished ? std::function<void()>{} : config_.finishOnClose;
    const auto onLeave = config_.onLeave;
    // When both callbacks are set both run, the finishing one first. A session that is already
    // finished got an empty function above, so it is not finished a second time.
    if (finishOnClose) finishOnClose();
    if (onLeave) onLeave();
}

QFuture<bool> PracticeSessionScaffold::requestClose() {
    if (left_) return QtFuture::makeReadyFuture(false);
    // The answer can arrive after the page has been destroyed. The QPointer is then null and the
    // callback does nothing.
    QPointer<PracticeSessionScaffold> self(this);
    // Finishing the session starts its debrief, whose own action closes the page.
    const bool finishing = config_.finishOnClose && !config_.finished;
    return requestLeavePracticeSession(this, {.warn = warnsOnLeave(),
                                              .body = config_.leaveBody,
                                              .onLeave =
                                                  [self] {
                                                      if (self) self->leave();
                                                  },
                                              .popPage = !finishing});
}

void PracticeSessionScaffold::rebuildHeader() {
    // A rebuild can start from the old header's own close button, when a leave callback sets a new
    // config. deleteLater lets that click handler return before its button is destroyed.
    if (header_) {
        header_->hide();
        header_->deleteLater();
    }
    const Config& c = config_;
    header_ = new PracticeSessionHeader({.eyebrow = c.eyebrow,
                                         .title = c.title,
                                         .onClose = [this] { (void)requestClose(); },
                                         .total = c.total,
                                         .current = c.current,
                                         .showProgress = c.showProgress,
                                         .showViewMenu = c.showViewMenu,
                                         .showTolerance = c.showTolerance.value_or(c.showViewMenu),
                                         .showMicIndicator = c.showMicIndicator,
                                         .viewGroups = c.viewGroups,
                                         .titleKey = c.titleKey,
                                         .settings = c.settings},
                                        column_);
    // Dropped before a new one is made, so repeated rebuilds never leave more than one listener,
    // and none when the new config shows no tolerance.
    toleranceSub_.reset();
    if (c.settings && c.showTolerance.value_or(c.showViewMenu))
        toleranceSub_ = c.settings->feedbackTolerance.listen([this](const FeedbackTolerance&) {
            // Deferred because rebuildHeader resets this very subscription, which must not go away
            // while its callback is still running. With `this` as context, the call is dropped if
            // the scaffold is destroyed first.
            QTimer::singleShot(0, this, [this] { rebuildContent(config_); });
        });
}

void PracticeSessionScaffold::rebuildContent(const Config& previous) {
    // Decides by pointer whether a widget belongs to the config now in force. When the tolerance
    // listener rebuilds, `previous` is config_ itself, so its widgets are all kept and just the
    // header and the wrappers are renewed.
    const auto kept = [this](QWidget* w) {
        return w &&
               (w == config_.body || w == config_.dock || w == config_.footer || w == config_.interjection);
    };
    // The views that stay leave their old wrappers first.
    QWidget* taken = nullptr;
    // takeWidget gives up the scroll area's ownership; otherwise deleting the old slot further
    // down would delete the body with it.
    if (auto* scroll = qobject_cast<QScrollArea*>(bodySlot_)) taken = scroll->takeWidget();
    // Widgets the new config uses move to the column before the old slot is deleted, since a child
    // still inside it would be destroyed too. A toast that already belongs to the scaffold is
    // skipped, as a change of parent would hide it.
    for (QWidget* w :
         {config_.body, config_.dock, config_.footer, static_cast<QWidget*>(config_.interjection)})
        if (w && w->parentWidget() != this) w->setParent(column_);
    if (taken && !kept(taken)) taken->deleteLater();  // the centring wrapper
    for (QWidget* w :
         {previous.body, previous.dock, previous.footer, static_cast<QWidget*>(previous.interjection)})
        if (w && !kept(w)) {
            // The widget lives on until the event loop deletes it, so it loses its filter and is
            // hidden right away.
            w->removeEventFilter(this);
            w->hide();
            w->deleteLater();
        }
    while (QLayoutItem* item = columnLayout_->takeAt(0)) delete item;
    if (bodySlot_) {
        bodySlot_->hide();
        bodySlot_->deleteLater();
        bodySlot_ = nullptr;
    }

    rebuildHeader();
    columnLayout_->addWidget(header_);

    QWidget* body = config_.body ? config_.body : new QWidget;
    // The placeholder is recorded as the config's body, so the next setConfig finds it in
    // `previous` and deletes it like any other dropped view.
    if (!config_.body) config_.body = body;
    QWidget* placed = body;
    if (config_.scrollBody && config_.centerBody) {
        // At least the available height, a little above the middle (-0.25 from top -1 to bottom 1).
        placed = new QWidget;
        auto* centred = new QVBoxLayout(placed);
        centred->setContentsMargins(0, 0, 0, 0);
        // Spare height is split 3 to 5: with 80 pixels left over, 30 go above the body and 50
        // below.
        centred->addStretch(3);
        centred->addWidget(body);
        centred->addStretch(5);
    }
    if (config_.scrollBody) {
        auto* scroll = new QScrollArea(column_);
        scroll->setObjectName(QStringLiteral("practice-body-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the placed widget grow to the viewport's height, which is where the stretches above
        // get their spare room. Content taller than the viewport scrolls instead.
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(placed);
        bodySlot_ = scroll;
    } else {
        bodySlot_ = new QWidget(column_);
        auto* slot = new QVBoxLayout(bodySlot_);
        slot->setContentsMargins(0, 0, 0, 0);
        slot->addWidget(body, 0, Qt::Alignment());
        // Aligned to the top, the body keeps its own height. Without an alignment it fills the
        // whole slot.
        if (!config_.centerBody) slot->setAlignment(body, Qt::AlignTop);
    }
    bodySlot_->setObjectName(QStringLiteral("practice-body"));
    columnLayout_->addWidget(bodySlot_, 1);
    if (config_.dock) {
        columnLayout_->addWidget(config_.dock);
        // Giving a widget a new parent hides it, so the dock here and the footer below are shown
        // explicitly.
        config_.dock->show();
    }
    if (config_.footer) {
        columnLayout_->addWidget(config_.footer);
        config_.footer->show();
        // The toast hangs on the footer's edge and must follow its moves and resizes. Installing
        // the same filter again on a kept footer does not double the calls.
        config_.footer->installEventFilter(this);
    }
    if (auto* toast = config_.interjection) {
        // The toast is a child of the scaffold, not of the column, so it floats outside the
        // layout. With no footer there is no edge to place it on, and it stays hidden.
        toast->setParent(this);
        toast->setVisible(config_.footer != nullptr);
        toast->raise();
    }
    syncFocusLayout();
    placeColumn();
    updateGeometry();
    // The footer gets its new geometry when the layout runs, so the toast is placed on a later
    // turn of the event loop.
    QTimer::singleShot(0, this, [this] { placeInterjection(); });
}

void PracticeSessionScaffold::placeInterjection() {
    InterjectionToast* toast = config_.interjection;
    QWidget* footer = config_.footer;
    if (!toast || !footer) return;
    // The footer lives in the column, so its position is mapped to the scaffold, the toast's
    // parent. A footer at y 500 with a toast 60 high gives an anchor that starts at y 440.
    const QRect f(footer->mapTo(this, QPoint(0, 0)), footer->size());
    const int height = toast->heightForWidth(f.width());
    // Over the footer's top edge, lifted by its own height.
    toast->setAnchor(QRect(f.left(), f.top() - height, f.width(), height));
    toast->raise();
}

void PracticeSessionScaffold::syncFocusLayout() {
    QWidget* win = window();
    // The window changes when the page is moved into another one, so the filter moves along. A
    // scaffold that is its own window needs no filter, because resizeEvent already calls this
    // method.
    if (win != watchedWindow_.data()) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = win;
        if (win && win != this) win->installEventFilter(this);
    }
    focusLayout_ = usesFocusLayout(win ? win->size() : size());
    if (header_) header_->setHidden(config_.hidesHeaderInFocusLayout && focusLayout_);
}

void PracticeSessionScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncFocusLayout();
    placeInterjection();
    // showEvent runs at each appearance; this return prevents a second suppression and a second
    // registration.
    if (registration_) return;
    // Registered from the first appearance to the end; `warnsOnLeave` is read when asked.
    // Hides the phone and rail navigation; the sidebar stays and asks before it leaves.
    suppression_ = ShellNavSuppression::instance().acquire(false);
    QPointer<PracticeSessionScaffold> self(this);
    // Each callback checks `self` first. If the scaffold is gone there is nothing to warn about,
    // the confirmation answers true so that navigation can go on, and leaving does nothing.
    registration_ = SessionLeaveGuard::registerSession([self] { return self && self->warnsOnLeave(); },
                                                       [self] {
                                                           return self ? confirmLeavePracticeSession(
                                                                             self, self->config_.leaveBody)
                                                                       : QtFuture::makeReadyFuture(true);
                                                       },
                                                       [self] {
                                                           if (self) self->leave();
                                                       });
}

QSize PracticeSessionScaffold::sizeHint() const {
    // The scaffold has no layout of its own, so it must pass on the column's hints. updateGeometry
    // in rebuildContent tells the parent's layout to ask again.
    return column_->sizeHint();
}

QSize PracticeSessionScaffold::minimumSizeHint() const {
    return column_->minimumSizeHint();
}

void PracticeSessionScaffold::placeColumn() {
    const double limit = config_.maxContentWidth;
    // Infinity means no limit and must not be cast to int, hence the isfinite test. A limit of 720
    // in a page 1000 wide gives a column of 720 at x 140; in a page 500 wide the column is 500 at
    // x 0.
    const int w = std::isfinite(limit) ? std::clamp(static_cast<int>(limit), 0, width()) : width();
    column_->setGeometry((width() - w) / 2, 0, w, height());
}

void PracticeSessionScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeColumn();
    syncFocusLayout();
    placeInterjection();
}

void PracticeSessionScaffold::keyPressEvent(QKeyEvent* event) {
    // The window's shortcut takes Escape while the window is active; a key sent to the page
    // itself leaves the same way.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        (void)requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PracticeSessionScaffold::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == watchedWindow_.data() && type == QEvent::Resize) syncFocusLayout();
    if (watched == config_.footer && (type == QEvent::Resize || type == QEvent::Move)) placeInterjection();
    // Events are just observed here: no branch returns true, so the window and the footer still
    // handle them.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvello::app
