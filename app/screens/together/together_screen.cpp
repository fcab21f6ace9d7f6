/*
 * Runs the Together screen and supplies the small building blocks its segments share. The first
 * show builds a fixed frame of header, scroll area, signed-out card, segment control and notice;
 * then bind() finds the social service and listens to it, and sync() brings the screen in line
 * with the service's overview. Changes reach the screen by the same route: the listener, a choice
 * of segment or a language change ends in sync(), which picks the piece to show, creates it if
 * needed and hands it the overview through follow(). The pieces send their requests to the service
 * themselves. A null piece pointer means that the piece does not exist, so whoever deletes one
 * must also reset its pointer.
 */
#include "screens/together/together_screen.hpp"

#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/together/social_scope.hpp"
#include "screens/together/together_parts.hpp"
#include "services/account/social/social_service.hpp"
#include "util/core/then_on.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

namespace together {

const AppLocalizations& texts(const QWidget* widget) {
    return AppLocalizations::of(widget);
}

// The key is given both to the card's configuration and to the object name; without a key the
// object name is left as it is.
TvCard* newCard(QWidget* parent, const QString& key) {
    auto* card = new TvCard({.key = key}, nullptr, parent);
    if (!key.isEmpty()) card->setObjectName(key);
    card->contentLayout()->setSpacing(12);
    return card;
}

QVBoxLayout* cardColumn(TvCard* card) {
    return card->contentLayout();
}

TvText* heading(const QString& text, QWidget* parent) {
    return new TvText({.text = text, .style = {tokens::kFamilyInter, 17, 600, 0, 1.3, {}}, .wrap = true},
                      parent);
}

TvText* bodyText(const QString& text, QWidget* parent, bool muted) {
    return new TvText({.text = text,
                       .style = {tokens::kFamilyInter, 14, 400, 0, 1.4, {}},
                       .color = muted ? onSurfaceVariant() : onSurface(),
                       .wrap = true},
                      parent);
}

// Empties a layout at any depth but leaves the layout itself in place for refilling. takeAt(0)
// hands over ownership of each item, so the item must be deleted here, while its widget belongs to
// its parent and is dealt with separately.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so a handler still running in one of these
            // widgets does not lose its object. Until then the widget would remain visible on top
            // of its replacement, which is why it is hidden at once.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is its own item: its contents are cleared first, then the delete
            // below removes the layout object. A spacer has neither widget nor layout and is just
            // deleted.
            clearLayout(inner);
        }
        delete item;
    }
}

Field::Field(Config config, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!config.label.isEmpty())
        column->addWidget(new TvText({.text = config.label, .style = {tokens::kFamilyInter, 13, 600}}, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    if (config.atPrefix)
        row->addWidget(new TvText({.text = QStringLiteral("@"),
                                   .style = {tokens::kFamilyInter, 16, 600},
                                   .color = onSurfaceVariant()},
                                  this));
    // The key becomes the name of the inner line edit, not of the Field, and the error line below
    // gets the same key with "-error" added.
    edit_ = new QLineEdit(this);
    edit_->setObjectName(config.key);
    edit_->setPlaceholderText(config.hint);
    // A field without a label, such as the one for redeeming a code, is announced by its hint.
    edit_->setAccessibleName(config.label.isEmpty() ? config.hint : config.label);
    edit_->setMinimumHeight(38);
    edit_->setTextMargins(8, 0, 8, 0);
    row->addWidget(edit_, 1);
    column->addLayout(row);
    if (!config.help.isEmpty()) {
        auto* help = new TvText({.text = config.help,
                                 .style = {tokens::kFamilyInter, 12, 400},
                                 .color = onSurfaceVariant(),
                                 .wrap = true,
                                 .maxLines = 2},
                                this);
        column->addWidget(help);
    }
    // Always created, hidden and empty, so setError() only has to change the text and the
    // visibility.
    error_ = new TvText({.text = QString(),
                         .style = {tokens::kFamilyInter, 12, 500},
                         .color = [](const auto& t) { return t.scheme.error; },
                         .wrap = true},
                        this);
    error_->setObjectName(config.key + QStringLiteral("-error"));
    error_->hide();
    column->addWidget(error_);
}

QString Field::text() const {
    return edit_->text();
}

void Field::setText(const QString& text) {
    edit_->setText(text);
}

void Field::setError(const std::optional<QString>& error) {
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

// isVisibleTo(this) asks whether the line would show if the field did. Plain isVisible() would be
// false while the field sits in a hidden segment, and an existing error would then be reported as
// none.
std::optional<QString> Field::error() const {
    return error_->isVisibleTo(this) ? std::optional(error_->shownText()) : std::nullopt;
}

Switch::Switch(const QString& key, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(key);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The size is fixed to the hint of 44 by 26, which paintEvent() takes as its basis through
    // rect().
    setFixedSize(sizeHint());
}

// Everything follows from the rectangle. At 44 by 26 the track is 42 by 24 starting at (1, 1),
// with end radius 12. The knob is 24 - 8 = 16 across and keeps 4 px from the track edge: its left
// side is at 1 + 4 = 5 when off and at 43 - 4 - 16 = 23 when on.
void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(isChecked() ? Qt::NoPen : QPen(QColor::fromRgba(scheme.outline), 1.5));
    p.setBrush(QColor::fromRgba(isChecked() ? scheme.primary : scheme.surfaceContainerHighest));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 8;
    const double x = isChecked() ? track.right() - 4 - d : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(isChecked() ? scheme.onPrimary : scheme.outline));
    p.drawEllipse(QRectF(x, track.top() + 4, d, d));
}

// Stores the function that produces the entries, not the entries, so the menu reflects the state
// at the moment it is opened.
MenuButton::MenuButton(const QString& key, std::function<std::vector<Entry>()> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    button_ = new SocialIconButton(
        SocialIcon::more, QString(), key, [this] { open(); }, this);
    box->addWidget(button_);
}

void MenuButton::open() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("together-menu"));
    // Each opening makes a new menu, which deletes itself when closed; without this, old menus
    // would pile up as children of the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Entry& e : entries_()) {
        QAction* a = menu->addAction(e.first);
        // The action is copied into the connection because e refers into a temporary list that is
        // gone once the loop ends, while popup() returns at once and the choice comes later. With
        // this button as context, the connection ends when the button is destroyed.
        connect(a, &QAction::triggered, this, [f = e.second] { f(); });
    }
    menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
}

// ---- Handle setup.

HandleSetupCard::HandleSetupCard(SocialService* service, QWidget* parent)
    : QWidget(parent), service_(service) {
    const AppLocalizations& t = texts(parent);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    TvCard* card = newCard(this, QStringLiteral("together-setup"));
    box->addWidget(card);
    QVBoxLayout* c = cardColumn(card);
    c->addWidget(heading(t.togetherSetupTitle(), card));
    c->addWidget(bodyText(t.togetherSetupBody(), card));
    handle_ = new Field({.label = t.togetherHandleLabel(),
                         .help = t.togetherHandleHelp(),
                         .atPrefix = true,
                         .key = QStringLiteral("together-handle-field")},
                        card);
    name_ = new Field(
        {.label = t.togetherDisplayNameLabel(), .key = QStringLiteral("together-display-name-field")}, card);
    c->addWidget(handle_);
    c->addWidget(name_);
    save_ = new TvButton({.onPressed = [this] { save(); },
                          .label = t.togetherSave(),
                          .kind = TvButtonKind::primary,
                          .size = TvButtonSize::md,
                          .shrinkWrap = true,
                          .key = QStringLiteral("together-save-profile")},
                         card);
    c->addWidget(save_, 0, Qt::AlignLeft);
    // Return works in the handle field only, and it skips the button, so save() has to guard
    // itself against a second call.
    connect(handle_->edit(), &QLineEdit::returnPressed, this, [this] { save(); });
}

// Called on each sync() while there is no profile. An unchanged suggestion is ignored, so a field
// the learner has just emptied is not filled again by the next update, and text already typed is
// never overwritten.
void HandleSetupCard::follow(const std::optional<HandleSuggestion>& suggestion) {
    if (suggestion == suggestion_) return;
    suggestion_ = suggestion;
    if (!suggestion) return;
    if (handle_->text().isEmpty()) handle_->setText(suggestion->handle);
    if (name_->text().isEmpty()) name_->setText(suggestion->displayName);
}

// Checks the handle, then sends one request at a time. Success removes nothing here: the card goes
// away when sync() finds a profile in the overview.
void HandleSetupCard::save() {
    if (saving_) return;
    const AppLocalizations& t = texts(this);
    // Kept as typed: an at sign counts as a character here.
    const QString handle = handle_->text().trimmed();
    // The shortest handle let through is three characters after trimming: "ab" gets the error,
    // while "@ab" counts as three and is sent. Returning before saving_ is set leaves the button
    // usable.
    if (handle.size() < 3) {
        handle_->setError(t.togetherHandleInvalid());
        return;
    }
    saving_ = true;
    handle_->setError(std::nullopt);
    save_->setEnabled(false);
    thenOn(service_->saveProfile(name_->text().trimmed(), handle), this,
           [this](QFuture<ProfileSaveResult> done) {
               // The flag and the button are restored before the result is read, so an exception
               // from result() cannot leave the card locked.
               saving_ = false;
               save_->setEnabled(true);
               const AppLocalizations& t = texts(this);
               // Preset to an error so that a throwing result() ends in the general save message;
               // only a result that arrives with no error counts as saved.
               std::optional<ProfileSaveError> error = ProfileSaveError::server;
               try {
                   error = done.result().error;
               } catch (...) {
               }
               if (!error) return handle_->setError(std::nullopt);
               switch (*error) {
                   case ProfileSaveError::handleTaken:
                       return handle_->setError(t.togetherHandleTaken());
                   case ProfileSaveError::handleRequired:
                       return handle_->setError(t.togetherHandleInvalid());
                   default:
                       return handle_->setError(t.togetherSaveFailed());
               }
           });
}

}  // namespace together

using namespace together;

// Lays down the outer column and nothing else. The content comes with the first show, and until
// then header_ is null, which is what sync() and changeEvent() test before they touch any widget.
TogetherScreen::TogetherScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("together-screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
}

TogetherScreen::~TogetherScreen() = default;

// Builds the frame, or replaces it after a language change. The outer layout is the one installed
// by the constructor, which is what makes the cast valid. Text typed into a piece is lost, since
// the pieces are deleted with the scroll area that contains them.
void TogetherScreen::buildFrame() {
    QVBoxLayout* outer = static_cast<QVBoxLayout*>(layout());
    clearLayout(outer);
    // The widgets behind these pointers are now waiting for deletion. A piece pointer left set
    // would make the next sync() reuse a dying widget instead of creating a new one.
    signedOut_ = nullptr;
    segments_ = nullptr;
    notice_ = nullptr;
    setup_ = nullptr;
    circle_ = nullptr;
    invites_ = nullptr;
    week_ = nullptr;
    const AppLocalizations& t = texts(this);
    header_ = new DesktopHeader({.eyebrow = t.togetherEyebrow(), .title = t.navTogether()}, this);
    outer->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("together-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(20, 24, 20, 24);
    auto* content = new QWidget(body);
    content->setObjectName(QStringLiteral("together-content"));
    // With 20 px of margin on each side, the column reaches its full width of 560 once the
    // viewport is 600 wide, and stays there in wider windows.
    content->setMaximumWidth(560);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    centre->addStretch(0);
    centre->addWidget(content, 1);
    centre->addStretch(0);
    scroll_->setWidget(body);
    outer->addWidget(scroll_, 1);

    signedOut_ = newCard(content, QStringLiteral("together-signed-out"));
    cardColumn(signedOut_)
        ->addWidget(new TogetherEmptyState(
            {SocialIcon::people, t.togetherSignedOutTitle(), t.togetherSignedOutBody(), {}}, signedOut_));
    column_->addWidget(signedOut_);
    // The position in this list is cast to TogetherSegment and back, so the order here must match
    // the order of the enum values. The selection is taken from segment_, which is not reset on a
    // rebuild, so a language change keeps the current segment.
    segments_ = new TogetherSegmentControl(
        {.segments = {{QStringLiteral("TogetherSegment.circle"), t.togetherTabCircle()},
                      {QStringLiteral("TogetherSegment.invites"), t.togetherTabInvites()},
                      {QStringLiteral("TogetherSegment.week"), t.togetherTabWeek()}},
         .selected = static_cast<int>(segment_),
         .onChanged = [this](int i) { selectSegment(static_cast<TogetherSegment>(i)); }},
        content);
    segments_->setObjectName(QStringLiteral("together-segments"));
    column_->addWidget(segments_);
    notice_ = new QWidget(content);
    auto* noticeBox = new QVBoxLayout(notice_);
    noticeBox->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(notice_);
    // The stretch stays last and pushes the content up. Pieces are inserted directly after the
    // notice, in front of it.
    column_->addStretch(1);
}

// The order counts: bind() drops pieces and sync() creates them inside the frame, so the frame
// must exist first, and sync() needs the service that bind() has found. Binding again on each show
// picks up a service that changed while the screen was hidden.
void TogetherScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!header_) buildFrame();
    bind();
    sync();
}

// Before the first show there is no frame and so no text to replace. Afterwards everything is
// rebuilt, and sync() makes the current piece again with the new strings.
void TogetherScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && header_) {
        buildFrame();
        sync();
    }
}

// Does nothing while the service is the same, so repeated shows neither add listeners nor ask for
// a refresh. On a change the old listener handle is dropped before a new one is stored.
void TogetherScreen::bind() {
    SocialService* found = SocialScope::maybeOf(this);
    if (found == service_) return;
    service_ = found;
    listening_ = {};
    // The pieces hold the service they were made with.
    for (QWidget* piece : std::initializer_list<QWidget*>{setup_, circle_, invites_, week_})
        if (piece) {
            piece->hide();
            piece->deleteLater();
        }
    setup_ = nullptr;
    circle_ = nullptr;
    invites_ = nullptr;
    week_ = nullptr;
    // Without a service the screen simply stays unbound; the sync() that follows in showEvent()
    // shows the signed-out card.
    if (!service_) return;
    QPointer<TogetherScreen> self(this);
    // The callback holds a guarded pointer rather than this, so a notification that arrives after
    // the screen is destroyed is ignored.
    listening_ = service_->listen([self] {
        if (self) self->sync();
    });
    (void)service_->refresh();
}

// The circle and week pieces are merely hidden on a switch and keep their state; the invites piece
// is discarded. Its pointer must be null before sync() runs, so that coming back to the segment
// creates a fresh one. Choosing the segment already shown discards nothing.
void TogetherScreen::selectSegment(TogetherSegment segment) {
    if (segment_ != segment && invites_) {
        // The invitation fields and message last only while their segment is shown.
        invites_->hide();
        invites_->deleteLater();
        invites_ = nullptr;
    }
    segment_ = segment;
    if (segments_) segments_->setSelected(static_cast<int>(segment));
    sync();
}

// Needs a service, which sync() has checked before calling. The notice is made anew each time,
// with at most one row.
void TogetherScreen::rebuildNotice() {
    clearLayout(notice_->layout());
    const AppLocalizations& t = texts(this);
    const int pending = service_->pendingCount();
    // Stale counts only when something has been fetched before: with no earlier data there is
    // nothing old on screen to warn about.
    const bool stale = service_->isStale() && service_->fetchedAt().has_value();
    if (pending == 0 && !stale) {
        notice_->hide();
        return;
    }
    auto* row = new TvCard({.padding = {16, 10, 10, 10}, .key = QString()}, nullptr, notice_);
    // Pending changes win over staleness in the name, icon and text: with 2 changes waiting and
    // old data, the row speaks of the 2 changes and does not mention the age.
    row->setObjectName(pending > 0 ? QStringLiteral("together-pending-notice")
                                   : QStringLiteral("together-stale-notice"));
    auto* line = new QWidget(row);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    struct Glyph final : QWidget {
        SocialIcon icon;
        Glyph(SocialIcon i, QWidget* p) : QWidget(p), icon(i) { setFixedSize(22, 22); }
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintSocialIcon(p, icon, rect(), QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant));
        }
    };
    h->addWidget(new Glyph(pending > 0 ? SocialIcon::syncProblem : SocialIcon::cloudOff, line));
    TvText* text =
        bodyText(pending > 0 ? t.togetherPendingChanges(pending) : t.togetherStaleNotice(), line, false);
    text->setObjectName(QStringLiteral("together-notice-text"));
    h->addWidget(text, 1, Qt::AlignVCenter);
    // The button may outlive the service it was made for, so it holds a guarded pointer and does
    // nothing on a click once the service is gone.
    QPointer<SocialService> svc = service_;
    h->addWidget(new TvButton({.onPressed =
                                   [svc] {
                                       if (svc) (void)svc->refresh(true);
                                   },
                               .label = t.togetherRetry(),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::sm,
                               .shrinkWrap = true,
                               .key = QStringLiteral("together-retry")},
                              line));
    row->setChild(line);
    notice_->layout()->addWidget(row);
    notice_->show();
}

// Decides the screen's state in three steps: no available service shows the signed-out card, no
// profile shows the setup card, otherwise the selected segment is shown. It can be called at any
// time and as often as needed, because existing pieces are reused.
void TogetherScreen::sync() {
    if (!header_) return;
    const bool available = service_ && service_->available();
    signedOut_->setVisible(!available);
    if (!available) {
        segments_->hide();
        notice_->hide();
        // Hidden, not deleted, so what they hold is still there if the service becomes available
        // again.
        for (QWidget* w : std::initializer_list<QWidget*>{setup_, circle_, invites_, week_})
            if (w) w->hide();
        return;
    }
    const SocialOverview& o = service_->overview();
    const bool hasProfile = o.profile.has_value();
    segments_->setVisible(hasProfile);
    rebuildNotice();
    QWidget* content = column_->parentWidget();
    // The column starts as signed-out card 0, segment control 1, notice 2, so a piece goes in at
    // 3. A later piece pushes earlier ones down, which does not show because one piece at a time
    // is visible.
    const int at = column_->indexOf(notice_) + 1;
    if (!hasProfile) {
        if (!setup_) {
            setup_ = new HandleSetupCard(service_, content);
            column_->insertWidget(at, setup_);
        }
        setup_->follow(o.suggestion);
        setup_->show();
        for (QWidget* w : std::initializer_list<QWidget*>{circle_, invites_, week_})
            if (w) w->hide();
        return;
    }
    // Once a profile exists the setup card is of no more use and is deleted; should the profile
    // disappear, a new empty one is made above.
    if (setup_) {
        setup_->hide();
        setup_->deleteLater();
        setup_ = nullptr;
    }
    // Only the selected segment is created and given the overview. A hidden one may fall behind,
    // but it catches up when chosen, since selectSegment() ends here and follow() runs before the
    // piece is made visible below.
    if (segment_ == TogetherSegment::circle) {
        if (!circle_) {
            circle_ = new CircleSegment(service_, content);
            column_->insertWidget(at, circle_);
        }
        circle_->follow(o);
    } else if (segment_ == TogetherSegment::invites) {
        if (!invites_) {
            invites_ = new InvitesSegment(service_, this, content);
            column_->insertWidget(at, invites_);
        }
        invites_->follow(o);
    } else {
        if (!week_) {
            week_ = new WeekSegment(content);
            column_->insertWidget(at, week_);
        }
        week_->follow(o);
    }
    if (circle_) circle_->setVisible(segment_ == TogetherSegment::circle);
    if (invites_) invites_->setVisible(segment_ == TogetherSegment::invites);
    if (week_) week_->setVisible(segment_ == TogetherSegment::week);
}

}  // namespace tarvello::app
