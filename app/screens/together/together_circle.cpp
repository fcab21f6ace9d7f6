// The Circle segment: incoming requests, partners, adding a partner, outgoing requests, and
// what partners see with the learner's own handle.
#include "l10n/localization.hpp"
#include "screens/together/together_parts.hpp"
#include "services/account/social/social_service.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/together/social_avatar.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>

#include <QVBoxLayout>
#include <limits>

namespace tarvello::app::together {

namespace {

// A person without a handle yields an empty string, so rebuildLists can build object names and
// service calls without testing the optional each time.
QString handleOf(const SocialPerson& p) {
    return p.handle.value_or(QString());
}

// The identity line takes all the stretch, so whatever a caller later appends through
// row->layout() (accept, decline, minutes, menu) ends up against the right edge. Callers rely on
// the layout being the horizontal one made here. The row belongs to parent, and the caller still
// has to place it in a layout.
QWidget* personRow(const SocialPerson& person, int avatar, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new SocialAvatar(person, avatar, row));
    h->addWidget(new SocialIdentityLine(person, row), 1);
    return row;
}

// Whatever came back: the error to show for a profile save.
std::optional<ProfileSaveError> saveError(QFuture<ProfileSaveResult>& done) {
    // An empty optional means the save succeeded. result() rethrows an exception stored in the
    // future, and the catch turns it into a server error, so saveOwnHandle has one failure path
    // and ends up showing the general save-failed text.
    try {
        return done.result().error;
    } catch (...) {
        return ProfileSaveError::server;
    }
}

}  // namespace

// Builds the fixed frame once; the order of the column->add calls is the order on screen: lists,
// add card, outgoing requests, privacy card. Nothing here has account data yet. The two list boxes
// stay empty and profile_ stays unset until follow delivers an overview, which is why the handlers
// below check profile_ first.
CircleSegment::CircleSegment(SocialService* service, QWidget* parent) : QWidget(parent), service_(service) {
    setObjectName(QStringLiteral("together-circle"));
    const AppLocalizations& t = texts(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Holds the incoming and partner cards. It is a layout of its own so that rebuildLists can
    // empty it without touching the add card, where the learner may be typing.
    lists_ = new QVBoxLayout;
    lists_->setSpacing(16);
    column->addLayout(lists_);

    TvCard* add = newCard(this, QStringLiteral("together-add-partner"));
    QVBoxLayout* a = cardColumn(add);
    a->addWidget(heading(t.togetherAddPartner(), add));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    addHandle_ = new Field({.hint = t.togetherAddPartnerHint(),
                            .atPrefix = true,
                            .key = QStringLiteral("together-add-handle-field")},
                           add);
    addHandle_->edit()->setAccessibleName(t.togetherAddPartner());
    row->addWidget(addHandle_, 1);
    sendButton_ = new TvButton({.onPressed = [this] { send(); },
                                .label = t.togetherSendRequest(),
                                .kind = TvButtonKind::primary,
                                .size = TvButtonSize::sm,
                                .shrinkWrap = true,
                                .key = QStringLiteral("together-send-request")},
                               add);
    row->addWidget(sendButton_, 0, Qt::AlignVCenter);
    a->addLayout(row);
    addMessage_ = bodyText(QString(), add);
    addMessage_->setObjectName(QStringLiteral("together-add-message"));
    // Stays hidden until the first reply arrives in send, so that no empty line takes up space in
    // the card.
    addMessage_->hide();
    a->addWidget(addMessage_);
    // Return in the field is a second way into send() that does not pass through the button, so
    // disabling the button alone would not stop a repeated request; the sending_ flag in send
    // covers this path.
    connect(addHandle_->edit(), &QLineEdit::returnPressed, this, [this] { send(); });
    column->addWidget(add);

    // Separate from lists_ because outgoing requests sit below the add card; rebuildLists clears
    // and fills both boxes together.
    outgoingBox_ = new QVBoxLayout;
    column->addLayout(outgoingBox_);

    privacy_ = newCard(this, QStringLiteral("together-privacy"));
    QVBoxLayout* pc = cardColumn(privacy_);
    pc->addWidget(heading(t.togetherPrivacyTitle(), privacy_));
    // Wraps both the reading line and the editor, so syncPrivacy can hide the whole handle block
    // with one call while the switches below stay visible.
    ownRow_ = new QWidget(privacy_);
    auto* own = new QVBoxLayout(ownRow_);
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(6);
    own->addWidget(new TvText({.text = t.togetherYourHandle(),
                               .style = {tokens::kFamilyInter, 13, 600},
                               .color = onSurfaceVariant()},
                              ownRow_));
    reading_ = new QWidget(ownRow_);
    auto* r = new QHBoxLayout(reading_);
    r->setContentsMargins(0, 0, 0, 0);
    ownHandle_ =
        new TvText({.text = QString(), .style = {tokens::kFamilyInter, 22, 700}, .elide = true}, reading_);
    ownHandle_->setObjectName(QStringLiteral("together-own-handle"));
    r->addWidget(ownHandle_, 1);
    r->addWidget(new SocialIconButton(
        SocialIcon::edit, t.commonEdit(), QStringLiteral("together-edit-own-handle"),
        [this] {
            // Before the first profile there is nothing to edit. The fields are refilled from
            // profile_ on every opening, which also drops an earlier error and picks up any
            // profile change that syncPrivacy held back while the editor was open.
            if (!profile_) return;
            editHandle_->setText(profile_->person.handle.value_or(QString()));
            editName_->setText(profile_->person.displayName);
            editHandle_->setError(std::nullopt);
            setEditing(true);
        },
        reading_));
    r->addWidget(new SocialIconButton(
        SocialIcon::copy, t.togetherYourHandleHelp(), QStringLiteral("together-copy-own-handle"),
        [this] {
            // The copied text carries the @ prefix, as on screen: a handle stored as "ana" is
            // copied as "@ana". Both send and saveOwnHandle strip one leading @, so the copied
            // form can be pasted straight into either field.
            if (!profile_) return;
            QGuiApplication::clipboard()->setText(QStringLiteral("@") +
                                                  profile_->person.handle.value_or(QString()));
            TvSnackBar::show(this, texts(this).togetherHandleCopied(), 4000);
        },
        reading_));
    own->addWidget(reading_);
    editingBox_ = new QWidget(ownRow_);
    auto* e = new QVBoxLayout(editingBox_);
    e->setContentsMargins(0, 0, 0, 0);
    editHandle_ = new Field({.label = t.togetherHandleLabel(),
                             .help = t.togetherHandleHelp(),
                             .atPrefix = true,
                             .key = QStringLiteral("together-edit-handle-field")},
                            editingBox_);
    editName_ = new Field(
        {.label = t.togetherDisplayNameLabel(), .key = QStringLiteral("together-edit-display-name-field")},
        editingBox_);
    e->addWidget(editHandle_);
    e->addWidget(editName_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    editCancel_ = new TvButton({.onPressed =
                                    [this] {
                                        // Cancel discards the typed text by restoring the fields
                                        // from the last profile received. Nothing is sent to the
                                        // service.
                                        setEditing(false);
                                        editHandle_->setError(std::nullopt);
                                        if (profile_) {
                                            editHandle_->setText(profile_->person.handle.value_or(QString()));
                                            editName_->setText(profile_->person.displayName);
                                        }
                                    },
                                .label = t.engineRuntimeModelCancel(),
                                .kind = TvButtonKind::ghost,
                                .size = TvButtonSize::md,
                                .shrinkWrap = true,
                                .key = QStringLiteral("together-edit-handle-cancel")},
                               editingBox_);
    editSave_ = new TvButton({.onPressed = [this] { saveOwnHandle(); },
                              .label = t.togetherSave(),
                              .kind = TvButtonKind::primary,
                              .size = TvButtonSize::md,
                              .shrinkWrap = true,
                              .key = QStringLiteral("together-edit-handle-save")},
                             editingBox_);
    buttons->addWidget(editCancel_);
    buttons->addWidget(editSave_);
    e->addLayout(buttons);
    // The segment starts in reading mode; from here on setEditing keeps exactly one of the two
    // boxes switched on.
    editingBox_->hide();
    own->addWidget(editingBox_);
    pc->addWidget(ownRow_);

    // The switches are created without a parent, and this helper hands each one to its row, which
    // then owns it. The title doubles as the accessible name because the switch itself carries no
    // text. An empty help string leaves out the second line, as for the discoverable switch.
    const auto switchRow = [this, pc](Switch* sw, const QString& title, const QString& help) {
        auto* line = new QWidget(privacy_);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 4);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(bodyText(title, line, false));
        if (!help.isEmpty()) words->addWidget(bodyText(help, line));
        h->addLayout(words, 1);
        sw->setParent(line);
        sw->setAccessibleName(title);
        h->addWidget(sw, 0, Qt::AlignVCenter);
        pc->addWidget(line);
    };
    rhythm_ = new Switch(QStringLiteral("together-share-rhythm"));
    discoverable_ = new Switch(QStringLiteral("together-discoverable"));
    switchRow(rhythm_, t.togetherShareRhythm(), t.togetherShareRhythmHelp());
    switchRow(discoverable_, t.togetherDiscoverable(), QString());
    // A switch shows the overview's value: a turn asks for the change and moves back until
    // the service's overview (fetched, or updated offline) says otherwise.
    connect(rhythm_, &QAbstractButton::clicked, this, [this](bool on) {
        // A checkable button has already flipped when clicked fires, so on is the requested state
        // and !on the previous one. From off, a click gives on = true: the switch goes back to off
        // and true is sent. setChecked does not emit clicked, so neither this line nor syncPrivacy
        // can trigger another save.
        rhythm_->setChecked(!on);
        (void)service_->saveProfile(std::nullopt, std::nullopt, on);
    });
    // Works like the rhythm switch, but maps the two positions to friends and private_. In the
    // other direction syncPrivacy shows any visibility other than private_ as on.
    connect(discoverable_, &QAbstractButton::clicked, this, [this](bool on) {
        discoverable_->setChecked(!on);
        (void)service_->saveProfile(std::nullopt, std::nullopt, std::nullopt,
                                    on ? SocialVisibility::friends : SocialVisibility::private_);
    });
    pc->addWidget(bodyText(t.togetherPrivacyFooter(), privacy_));
    column->addWidget(privacy_);
}

// Entry point for each new overview. The cards are rebuilt only when one of the three lists
// differs from those last shown, so a change to the profile alone leaves the existing rows and
// their widgets in place. The first call always rebuilds, since shownLists_ is unset, and that is
// how the empty state appears for a learner with no partners. An overview without a profile leaves
// the privacy card as it was.
void CircleSegment::follow(const SocialOverview& o) {
    if (!shownLists_ || shownLists_->friends != o.friends || shownLists_->incoming != o.incoming ||
        shownLists_->outgoing != o.outgoing) {
        rebuildLists(o);
        shownLists_ = o;
    }
    if (o.profile) syncPrivacy(*o.profile);
}

// Throws away the old cards and builds new ones from o. Incoming and outgoing cards exist only
// when their list has entries, while the partners card is always made and shows an empty state
// instead of rows.
void CircleSegment::rebuildLists(const SocialOverview& o) {
    const AppLocalizations& t = texts(this);
    clearLayout(lists_);
    clearLayout(outgoingBox_);
    // Button callbacks outlive this function, so they hold a guarded pointer that becomes null
    // when the service is destroyed; a press after that does nothing.
    QPointer<SocialService> svc = service_;
    // Turns a service method and a handle into a callback without arguments. The method's type is
    // left generic so one helper serves accept, remove and block. The handle is captured by value
    // because o may be gone by the time of the press. The returned result is ignored: the row
    // stays until follow receives lists that differ.
    const auto call = [svc](auto member, const QString& handle) {
        return [svc, member, handle] {
            if (svc) (void)((*svc).*member)(handle);
        };
    };
    if (!o.incoming.isEmpty()) {
        TvCard* card = newCard(this, QStringLiteral("together-incoming"));
        QVBoxLayout* c = cardColumn(card);
        c->addWidget(heading(t.togetherIncomingTitle(), card));
        for (const SocialPerson& p : o.incoming) {
            QWidget* row = personRow(p, 32, card);
            const QString h = handleOf(p);
            row->layout()->addWidget(new TvButton({.onPressed = call(&SocialService::acceptFriend, h),
                                                   .label = t.togetherAccept(),
                                                   .kind = TvButtonKind::primary,
                                                   .size = TvButtonSize::sm,
                                                   .shrinkWrap = true,
                                                   .key = QStringLiteral("together-accept-") + h},
                                                  row));
            // Declining an incoming request, withdrawing an outgoing one and removing a partner
            // all go through removeFriend; only the label and the list differ.
            row->layout()->addWidget(new TvButton({.onPressed = call(&SocialService::removeFriend, h),
                                                   .label = t.togetherDecline(),
                                                   .kind = TvButtonKind::outline,
                                                   .size = TvButtonSize::sm,
                                                   .shrinkWrap = true,
                                                   .key = QStringLiteral("together-decline-") + h},
                                                  row));
            c->addWidget(row);
        }
        lists_->addWidget(card);
    }
    TvCard* partners = newCard(this, QStringLiteral("together-partners"));
    QVBoxLayout* pc = cardColumn(partners);
    if (o.friends.isEmpty()) {
        pc->addWidget(
            new TogetherEmptyState({SocialIcon::groupAdd, t.togetherCircleEmptyTitle(),
                                    t.togetherCircleEmptyBody(), QStringLiteral("together-circle-empty")},
                                   partners));
    }
    // The rows the first screenful needs are made now, the rest in the next turn of the
    // event loop, so a long list does not hold up the first paint.
    const auto addRows = [this, pc, partners, call, friends = o.friends](qsizetype from, qsizetype to) {
        const AppLocalizations& t = texts(this);
        // min caps the upper bound, so callers may pass a limit beyond the end; an empty list
        // makes no rows.
        for (qsizetype i = from; i < std::min(to, friends.size()); ++i) {
            const SocialFriend& f = friends[i];
            const QString h = handleOf(f.person);
            QWidget* row = personRow(f.person, 40, partners);
            row->setObjectName(QStringLiteral("together-friend-") + h);
            // The test is whether a week is present, not how many minutes it has: a shared week of
            // 0 minutes still appears as minutes in the stronger style, and only a missing week
            // gives the muted not-shared text.
            TvText* minutes = new TvText(
                {.text = f.week ? t.togetherWeekMinutes(f.week->minutes) : t.togetherWeekNotShared(),
                 .style = {tokens::kFamilyInter, 14, f.week ? 600 : 400},
                 .color = f.week ? onSurface() : onSurfaceVariant()},
                row);
            minutes->setObjectName(QStringLiteral("together-friend-minutes-") + h);
            row->layout()->addWidget(minutes);
            // The menu keeps a pointer to the localization object, which therefore has to outlive
            // the row. The handle and the call helper are copied.
            row->layout()->addWidget(new MenuButton(
                QStringLiteral("together-friend-menu-") + h,
                [t = &t, call, h]() -> std::vector<MenuButton::Entry> {
                    return {{t->togetherRemove(), call(&SocialService::removeFriend, h)},
                            {t->togetherBlock(), call(&SocialService::blockUser, h)}};
                },
                row));
            pc->addWidget(row);
            // A widget created under a parent that is already visible does not become visible by
            // itself, which matters for the rows added in the later batch.
            row->show();
        }
    };
    constexpr qsizetype kFirstRows = 16;
    addRows(0, kFirstRows);
    // With 40 partners, rows 0 to 15 are made at once and 16 to 39 in the timer call; with 16 or
    // fewer no timer is started. The card is the timer's context object, so if a newer rebuild has
    // destroyed it by then, Qt drops the call and no rows are added to a dead layout.
    if (o.friends.size() > kFirstRows) {
        QPointer<TvCard> card(partners);
        QTimer::singleShot(0, partners, [card, addRows] {
            if (card) addRows(kFirstRows, std::numeric_limits<qsizetype>::max());
        });
    }
    lists_->addWidget(partners);
    if (!o.outgoing.isEmpty()) {
        TvCard* card = newCard(this, QStringLiteral("together-outgoing"));
        QVBoxLayout* c = cardColumn(card);
        c->addWidget(heading(t.togetherOutgoingTitle(), card));
        for (const SocialPerson& p : o.outgoing) {
            QWidget* row = personRow(p, 32, card);
            const QString h = handleOf(p);
            row->layout()->addWidget(new TvButton({.onPressed = call(&SocialService::removeFriend, h),
                                                   .label = t.togetherRemove(),
                                                   .kind = TvButtonKind::outline,
                                                   .size = TvButtonSize::sm,
                                                   .shrinkWrap = true,
                                                   .key = QStringLiteral("together-decline-") + h},
                                                  row));
            c->addWidget(row);
        }
        outgoingBox_->addWidget(card);
    }
}

void CircleSegment::syncPrivacy(const SocialProfile& profile) {
    // Must be worked out before profile_ is overwritten on the next line, or the comparison would
    // be between equal values and the fields would never be refreshed.
    const bool changed = !profile_ || profile_->person.handle != profile.person.handle ||
                         profile_->person.displayName != profile.person.displayName;
    profile_ = profile;
    rhythm_->setChecked(profile.shareRhythm);
    discoverable_->setChecked(profile.visibility != SocialVisibility::private_);
    // Trimming serves only the visibility test: a handle that is missing or just spaces hides the
    // whole block, so a bare @ is never displayed.
    const QString handle = profile.person.handle.value_or(QString()).trimmed();
    ownRow_->setVisible(!handle.isEmpty());
    ownHandle_->setText(QStringLiteral("@") + profile.person.handle.value_or(QString()));
    // While the editor is open the typed text wins over an incoming profile. profile_ is still
    // updated, so Cancel restores the newer values.
    if (changed && !editing_) {
        editHandle_->setText(profile.person.handle.value_or(QString()));
        editName_->setText(profile.person.displayName);
    }
}

// Only switches which box is visible and records the mode for syncPrivacy. Callers fill or reset
// the fields themselves.
void CircleSegment::setEditing(bool editing) {
    editing_ = editing;
    reading_->setVisible(!editing);
    editingBox_->setVisible(editing);
}

// Allows one request at a time. The flag and the disabled button are set before the call and
// released first thing in the reply, whatever the outcome, so a failure cannot leave the form
// locked.
void CircleSegment::send() {
    if (sending_) return;
    QString handle = addHandle_->text().trimmed();
    // Accepts the handle with or without its prefix: " @ana " is trimmed to "@ana" and sent as
    // "ana". A lone @ becomes empty and is dropped without a message.
    if (handle.startsWith(u'@')) handle.remove(0, 1);
    if (handle.isEmpty()) return;
    sending_ = true;
    sendButton_->setEnabled(false);
    addMessage_->hide();
    thenOn(service_->requestFriend(handle), this, [this](QFuture<FriendActionResult> done) {
        sending_ = false;
        sendButton_->setEnabled(true);
        // Starts as failed so that an exception from result() needs no handling of its own: r
        // keeps this value and falls to the default branch.
        FriendActionResult r = FriendActionResult::failed;
        try {
            r = done.result();
        } catch (...) {
        }
        const AppLocalizations& t = texts(this);
        QString message = t.togetherSaveFailed();
        // Decides whether the typed handle is kept. Outcomes that leave nothing to correct,
        // including a request queued offline, empty the field; not found, handle required and
        // general failure keep the text so the learner can fix it or try again.
        bool clear = true;
        switch (r) {
            case FriendActionResult::ok:
                message = t.togetherRequestSent();
                break;
            case FriendActionResult::accepted:
                message = t.togetherRequestAccepted();
                break;
            case FriendActionResult::alreadyFriends:
                message = t.togetherAlreadyFriends();
                break;
            case FriendActionResult::alreadyPending:
                message = t.togetherAlreadyPending();
                break;
            case FriendActionResult::queued:
                message = t.togetherQueuedOffline();
                break;
            case FriendActionResult::notFound:
                message = t.togetherRequestNotFound();
                clear = false;
                break;
            case FriendActionResult::handleRequired:
                message = t.togetherHandleInvalid();
                clear = false;
                break;
            default:
                clear = false;
                break;
        }
        if (clear) addHandle_->setText(QString());
        addMessage_->setText(message);
        addMessage_->show();
    });
}

// Saves name and handle together. On success only the editor closes; the reading line changes when
// an overview with the new profile reaches syncPrivacy.
void CircleSegment::saveOwnHandle() {
    if (savingOwn_) return;
    QString handle = editHandle_->text().trimmed();
    if (handle.startsWith(u'@')) handle.remove(0, 1);
    // The length is checked after trimming and removing the prefix, so "@ab" counts as 2 and is
    // refused here without a service call, while "@abc" counts as 3 and goes on. Other rules are
    // left to the service's answer.
    if (handle.size() < 3) {
        editHandle_->setError(texts(this).togetherHandleInvalid());
        return;
    }
    savingOwn_ = true;
    editHandle_->setError(std::nullopt);
    // Cancel is disabled along with the fields, so the editor cannot be closed during a save and
    // an error in the reply still has a visible field to appear on.
    for (QWidget* w : std::initializer_list<QWidget*>{editHandle_, editName_, editCancel_, editSave_})
        w->setEnabled(false);
    thenOn(
        service_->saveProfile(editName_->text().trimmed(), handle), this,
        [this](QFuture<ProfileSaveResult> done) {
            savingOwn_ = false;
            // Everything is enabled again before the result is examined, so after an error the
            // learner can correct the text, which is still in the fields, and save again.
            for (QWidget* w : std::initializer_list<QWidget*>{editHandle_, editName_, editCancel_, editSave_})
                w->setEnabled(true);
            const std::optional<ProfileSaveError> error = saveError(done);
            const AppLocalizations& t = texts(this);
            if (!error) {
                editHandle_->setError(std::nullopt);
                setEditing(false);
                return;
            }
            // All errors appear under the handle field, even when the name was what changed. A
            // taken handle and a required one have their own texts; any other error, including an
            // exception mapped by saveError, shows the general one.
            editHandle_->setError(*error == ProfileSaveError::handleTaken      ? t.togetherHandleTaken()
                                  : *error == ProfileSaveError::handleRequired ? t.togetherHandleInvalid()
                                                                               : t.togetherSaveFailed());
        });
}

}  // namespace tarvello::app::together
