// The Invites segment (create, follow, withdraw and redeem invitations, how to earn more)
// and the This week segment (the learner and their partners by minutes this week).
#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "screens/together/together_parts.hpp"
#include "screens/together/together_screen.hpp"
#include "services/account/social/social_service.hpp"
#include "services/update/desktop_update.hpp"
#include "util/core/then_on.hpp"
#include "widgets/together/social_avatar.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app::together {

namespace {

// One dot per required day, the first `filled` of them filled.
class DayDots final : public QWidget {
  public:
    // The widget gets 22 px per day and a fixed height of 18, so 7 days make it 154 px wide. A
    // negative total would give a negative width, hence the floor at 0. A total of 0 leaves an
    // empty strip and the paint loop does not run.
    DayDots(int filled, int total, QWidget* parent) : QWidget(parent), filled_(filled), total_(total) {
        setObjectName(QStringLiteral("together-refill-dots"));
        setFixedSize(std::max(0, total) * 22, 18);
    }
    int filled() const { return filled_; }
    int total() const { return total_; }

  protected:
    // Dot i starts at x = i * 22 + 1 and is 16 px across: the fourth one (i = 3) covers x 67 to
    // 83, which leaves 6 px before the next. The colours are read from the scheme at each paint,
    // so nothing is cached here that a theme change could leave behind.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        for (int i = 0; i < total_; ++i) {
            const QRectF dot(i * 22 + 1, 1, 16, 16);
            if (i < filled_) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(scheme.primary));
            } else {
                p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1.5));
                p.setBrush(Qt::NoBrush);
            }
            p.drawEllipse(dot);
        }
    }

  private:
    int filled_, total_;
};

}  // namespace

// Builds the parts that stay for the life of the segment; follow() fills in what depends on the
// overview. The strings are read once here. That is enough because TogetherScreen::buildFrame()
// drops the whole segment on a language change and sync() makes a new one.
InvitesSegment::InvitesSegment(SocialService* service, TogetherScreen* screen, QWidget* parent)
    : QWidget(parent), service_(service), screen_(screen) {
    setObjectName(QStringLiteral("together-invites"));
    const AppLocalizations& t = texts(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    TvCard* card = newCard(this, QStringLiteral("together-invite-card"));
    QVBoxLayout* c = cardColumn(card);
    auto* top = new QHBoxLayout;
    // Starts empty: the number of invitations left is known when follow() runs, which
    // TogetherScreen::sync() calls straight after construction.
    left_ = heading(QString(), card);
    left_->setObjectName(QStringLiteral("together-invites-left"));
    top->addWidget(left_, 1);
    struct Mail final : QWidget {
        explicit Mail(QWidget* p) : QWidget(p) { setFixedSize(24, 24); }
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintSocialIcon(p, SocialIcon::mail, rect(), QColor::fromRgba(tokens::schemeOf(this).primary));
        }
    };
    top->addWidget(new Mail(card));
    c->addLayout(top);
    c->addWidget(bodyText(t.togetherInviteIntro(), card));
    note_ = new Field({.label = t.togetherInviteNoteLabel(), .key = QStringLiteral("together-invite-note")},
                      card);
    email_ = new Field({.label = t.togetherInviteByEmail(),
                        .hint = t.togetherInviteEmailHint(),
                        .key = QStringLiteral("together-invite-email")},
                       card);
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    c->addWidget(note_);
    c->addWidget(email_);
    create_ = new TvButton({.onPressed = [this] { create(); },
                            .label = t.togetherInviteCreate(),
                            .kind = TvButtonKind::primary,
                            .size = TvButtonSize::md,
                            .prefixIcon = TvIcon::link,
                            .shrinkWrap = true,
                            .key = QStringLiteral("together-create-invite")},
                           card);
    c->addWidget(create_, 0, Qt::AlignLeft);
    // One message line serves create(), redeem() and copyLink(), so a newer result replaces the
    // older one wherever it came from. It stays hidden until setMessage() gets a text.
    message_ = bodyText(QString(), card, false);
    message_->setObjectName(QStringLiteral("together-invite-message"));
    message_->hide();
    c->addWidget(message_);
    column->addWidget(card);

    // Two empty boxes keep the places between the create card and the redeem card. follow() clears
    // and refills these boxes alone, so text being typed in the note, email and code fields
    // survives an update of the overview.
    refillBox_ = new QVBoxLayout;
    column->addLayout(refillBox_);
    sentBox_ = new QVBoxLayout;
    column->addLayout(sentBox_);

    TvCard* redeemCard = newCard(this, QStringLiteral("together-redeem-card"));
    QVBoxLayout* r = cardColumn(redeemCard);
    r->addWidget(heading(t.togetherHaveCodeTitle(), redeemCard));
    auto* row = new QHBoxLayout;
    code_ =
        new Field({.hint = t.togetherCodeHint(), .key = QStringLiteral("together-redeem-field")}, redeemCard);
    // These hints address the input method. The text itself is not converted: redeem() trims it
    // and sends the letters in the case they were typed.
    code_->edit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    row->addWidget(code_, 1);
    redeem_ = new TvButton({.onPressed = [this] { redeem(); },
                            .label = t.togetherRedeem(),
                            .kind = TvButtonKind::outline,
                            .size = TvButtonSize::sm,
                            .shrinkWrap = true,
                            .key = QStringLiteral("together-redeem")},
                           redeemCard);
    row->addWidget(redeem_, 0, Qt::AlignVCenter);
    r->addLayout(row);
    // Return in the field calls redeem() directly and does not go through the button, so disabling
    // the button is not enough to stop a second request. The busy_ test inside redeem() does that.
    connect(code_->edit(), &QLineEdit::returnPressed, this, [this] { redeem(); });
    column->addWidget(redeemCard);
}

// An empty optional clears and hides the line, so it takes no room in the card. Both requests pass
// one at their start to remove the result of the previous action.
void InvitesSegment::setMessage(const std::optional<QString>& message) {
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value());
}

// busy_ is shared by create() and redeem(), so one of them at a time can be under way. The create
// button has a second condition, the allowance from the last overview: ending a request with
// setBusy(false) leaves it disabled when canCreateNow is false, while the redeem button comes back
// in any case.
void InvitesSegment::setBusy(bool busy) {
    busy_ = busy;
    create_->setEnabled(!busy_ && overview_.allowance.canCreateNow);
    redeem_->setEnabled(!busy_);
}

// Called by TogetherScreen::sync() with the current overview, possibly many times with the same
// content. The count and the button state are set on each call; the cards below are rebuilt only
// when their data differs from what is shown.
void InvitesSegment::follow(const SocialOverview& o) {
    overview_ = o;
    // Passing the current flag back applies the new allowance to the create button without ending
    // a request that is still running. It has to come after overview_ is set, since setBusy()
    // reads the allowance from there, and before the early return below.
    setBusy(busy_);
    const AppLocalizations& t = texts(this);
    left_->setText(t.togetherInvitesLeft(o.allowance.remaining));
    // Only invitations and allowance feed the two boxes, so a change elsewhere, say in a partner's
    // week, rebuilds nothing. Rebuilding without need would also close an open row menu, because
    // the menu is a child of the row's MenuButton.
    if (shown_ && shown_->invites == o.invites && shown_->allowance == o.allowance) return;
    shown_ = o;
    clearLayout(refillBox_);
    clearLayout(sentBox_);
    // Without a next refill the box stays empty, as it was cleared above, and the layout closes
    // up.
    if (const auto refill = o.allowance.nextRefill()) {
        TvCard* card = newCard(this, QStringLiteral("together-refill"));
        QVBoxLayout* c = cardColumn(card);
        TvText* title = heading(t.togetherInvitesEarnTitle(refill->amount), card);
        title->setObjectName(QStringLiteral("together-refill-title"));
        c->addWidget(title);
        // The dots use a clamped count while the text below shows the raw one: 9 days of 7
        // required fill 7 dots. The inner max keeps the upper bound at 0 or more, because
        // std::clamp is undefined when the upper bound is below the lower.
        c->addWidget(new DayDots(std::clamp(refill->currentDays, 0, std::max(0, refill->requiredDays)),
                                 refill->requiredDays, card));
        TvText* progress =
            bodyText(t.togetherInvitesEarnProgress(refill->currentDays, refill->requiredDays), card, false);
        progress->setObjectName(QStringLiteral("together-refill-progress"));
        c->addWidget(progress);
        c->addWidget(
            bodyText(t.togetherInvitesEarnRule(refill->minPracticeMinutes, refill->minExercises), card));
        // The line has two forms: once today counts towards the refill it is bold in the primary
        // colour, before that it is ordinary muted body text. Both carry the same object name, so
        // a lookup finds whichever was made.
        TvText* today =
            refill->todayQualified
                ? new TvText({.text = t.togetherInvitesEarnToday(),
                              .style = {tokens::kFamilyInter, 14, 600},
                              .color = [](const tokens::TvTheme& th) { return th.scheme.primary; },
                              .wrap = true},
                             card)
                : bodyText(t.togetherInvitesEarnTodayPending(), card);
        today->setObjectName(QStringLiteral("together-refill-today"));
        c->addWidget(today);
        refillBox_->addWidget(card);
    }
    // With no invitations there is no card at all, not an empty one; the previous card was already
    // removed by clearLayout().
    if (o.invites.isEmpty()) return;
    TvCard* card = newCard(this, QStringLiteral("together-sent-invites"));
    QVBoxLayout* c = cardColumn(card);
    for (const SocialInvite& invite : o.invites) {
        auto* row = new QWidget(card);
        // The invitation's code is part of the names of the row, its expiry line, its pill and its
        // menu, which tells the rows apart for lookups by object name.
        row->setObjectName(QStringLiteral("together-invite-") + invite.code);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        // A missing note and an empty note are treated alike and show the code instead. The note
        // is dereferenced only on the branch where it is known to hold text.
        const QString title = invite.note.value_or(QString()).isEmpty() ? invite.code : *invite.note;
        words->addWidget(
            new TvText({.text = title, .style = {tokens::kFamilyInter, 15, 600}, .elide = true}, row));
        // The expiry line is for live invitations that carry a date. For an accepted, expired or
        // withdrawn one the pill alone tells the state.
        if (invite.status == InviteStatus::live && invite.expiresAt) {
            TvText* expires =
                bodyText(t.togetherInviteExpires(l10n::localDate(t.localeName(), *invite.expiresAt)), row);
            expires->setObjectName(QStringLiteral("together-invite-expires-") + invite.code);
            words->addWidget(expires);
        }
        h->addLayout(words, 1);
        // Live and neutral are the starting values, so a status that none of the branches below
        // names would be shown as live.
        QString label = t.togetherInviteStatusLive();
        TogetherPillTone tone = TogetherPillTone::neutral;
        if (invite.status == InviteStatus::accepted) {
            label = t.togetherInviteStatusAccepted();
            tone = TogetherPillTone::positive;
        } else if (invite.status == InviteStatus::expired) {
            label = t.togetherInviteStatusExpired();
            tone = TogetherPillTone::muted;
        } else if (invite.status == InviteStatus::revoked) {
            label = t.togetherInviteStatusRevoked();
            tone = TogetherPillTone::muted;
        }
        auto* pill = new TogetherStatusPill(label, tone, row);
        pill->setObjectName(QStringLiteral("together-invite-status-") + invite.code);
        h->addWidget(pill, 0, Qt::AlignVCenter);
        // The menu callbacks run long after this function returns. The guarded pointer turns to
        // null when the segment is destroyed, for instance after a switch to another segment, and
        // each callback tests it before use.
        QPointer<InvitesSegment> self(this);
        // The invitation is captured by value because the loop variable refers into the caller's
        // overview, which may have changed by the time the menu is opened. The list of entries is
        // made at each opening, in the language of that moment.
        h->addWidget(new MenuButton(
            QStringLiteral("together-invite-menu-") + invite.code,
            [self, invite]() -> std::vector<MenuButton::Entry> {
                if (!self) return {};
                const AppLocalizations& t = texts(self);
                std::vector<MenuButton::Entry> entries{{t.togetherInviteCopyLink(),
                                                        [self, invite] {
                                                            if (self) self->copyLink(invite);
                                                        }},
                                                       {t.togetherInviteOpen(), [self, invite] {
                                                            if (self) self->openLink(invite);
                                                        }}};
                // Withdrawing is offered for live invitations alone. The result of revokeInvite()
                // is not used and the row is not touched here: it changes when a later follow()
                // brings a list in which the status differs.
                if (invite.status == InviteStatus::live)
                    entries.push_back({t.togetherInviteWithdraw(), [self, code = invite.code] {
                                           if (self) (void)self->service_->revokeInvite(code);
                                       }});
                return entries;
            },
            row));
        c->addWidget(row);
    }
    sentBox_->addWidget(card);
}

// What lands on the clipboard is the localized sharing text made from the address, the same text
// create() puts there, and it replaces whatever the clipboard held.
void InvitesSegment::copyLink(const SocialInvite& invite) {
    QGuiApplication::clipboard()->setText(texts(this).togetherCopyForSharing(invite.url));
    setMessage(texts(this).togetherInviteCopied());
}

// screen_ is a guarded pointer, so a screen that is already gone yields the xdg-open default
// instead of a dangling access. The outcome is dropped; no message is shown either way.
void InvitesSegment::openLink(const SocialInvite& invite) {
    // The address comes from the server: only absolute http and https addresses reach the
    // opener, never a file or an option.
    (void)openExternalUrl(invite.url, screen_ ? screen_->urlOpener() : QStringLiteral("xdg-open"));
}

// Sends one creation request and finishes in the callback below. The button being disabled while
// busy already blocks a second click; the test here holds for any other caller as well.
void InvitesSegment::create() {
    if (busy_) return;
    setBusy(true);
    setMessage(std::nullopt);
    // Both fields are read before the request starts, so edits made while it runs do not affect
    // it. An email field with nothing but blanks counts as no email and is sent as an empty
    // optional, whereas an empty note is passed on as an empty string.
    const QString email = email_->text().trimmed();
    const QString note = note_->text().trimmed();
    thenOn(service_->createInvite(email.isEmpty() ? std::nullopt : std::optional(email),
                                  texts(this).localeName(), note),
           this, [this](QFuture<MintResult> done) {
               const AppLocalizations& t = texts(this);
               MintResult r;
               bool failed = false;
               // result() rethrows an exception stored in the future. Caught here, it becomes an
               // ordinary failure; otherwise setBusy(false) would be skipped and both buttons
               // would stay disabled.
               try {
                   r = done.result();
               } catch (...) {
                   // An unexpected failure is a failed creation: the button comes back.
                   failed = true;
               }
               if (failed || !r.invite) {
                   setBusy(false);
                   // After an exception r is still default-constructed, so its block value says
                   // nothing and is replaced by none. The none case leaves the switch and ends in
                   // the general failure message. The fields keep their text on all these paths,
                   // so the learner can try again without retyping.
                   switch (failed ? InviteBlock::none : r.block) {
                       case InviteBlock::noBalance:
                           return setMessage(t.togetherInviteBlockedNoBalance());
                       case InviteBlock::liveLimit:
                           return setMessage(t.togetherInviteBlockedLive());
                       case InviteBlock::dailyLimit:
                           return setMessage(t.togetherInviteBlockedDaily());
                       case InviteBlock::none:
                           break;
                   }
                   return setMessage(t.togetherInviteFailed());
               }
               note_->setText(QString());
               // The sharing text is copied on every successful creation, whatever happened to the
               // email, so the learner can pass the invitation on even when delivery failed.
               QGuiApplication::clipboard()->setText(t.togetherCopyForSharing(r.invite->url));
               // Comes after the result is known but before the message. The create button returns
               // only if the last overview still allows another invitation.
               setBusy(false);
               // The email field is cleared only when the message was sent. If delivery failed or
               // is not set up, the address stays in the field while the message reports it; if it
               // was skipped, the message speaks of the copied text instead.
               switch (r.delivery) {
                   case InviteDelivery::sent:
                       email_->setText(QString());
                       return setMessage(t.togetherInviteEmailSent());
                   case InviteDelivery::notConfigured:
                   case InviteDelivery::failed:
                       return setMessage(t.togetherInviteEmailUnavailable());
                   case InviteDelivery::skipped:
                       return setMessage(t.togetherInviteCopied());
               }
           });
}

// Reached from the button and from Return in the code field. A blank code ends here without a
// message and without touching the busy state.
void InvitesSegment::redeem() {
    if (busy_) return;
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) return;
    setBusy(true);
    setMessage(std::nullopt);
    thenOn(service_->redeemInvite(code), this, [this](QFuture<RedeemResult> done) {
        // Done first, before the result is looked at, so that no path out of the callback,
        // including the one where result() throws, leaves the buttons disabled.
        setBusy(false);
        const AppLocalizations& t = texts(this);
        // Starts as a failure on purpose: if result() throws, the assignment does not happen and
        // the value stays set, so an exception cannot be taken for success. An empty optional from
        // the service is what means the code was accepted.
        std::optional<RedeemFailure> failure = RedeemFailure::network;
        try {
            failure = done.result().failure;
        } catch (...) {
        }
        if (!failure) {
            // The code is cleared on success only; after a refusal it stays in the field to be
            // corrected.
            code_->setText(QString());
            return setMessage(t.togetherRequestAccepted());
        }
        switch (*failure) {
            case RedeemFailure::expired:
                return setMessage(t.togetherRedeemExpired());
            case RedeemFailure::revoked:
                return setMessage(t.togetherRedeemRevoked());
            case RedeemFailure::alreadyUsed:
                return setMessage(t.togetherRedeemUsed());
            case RedeemFailure::selfInvite:
                return setMessage(t.togetherRedeemSelf());
            case RedeemFailure::alreadyReferred:
                return setMessage(t.togetherRedeemAlready());
            default:
                return setMessage(t.togetherRedeemNotFound());
        }
    });
}

// ---- This week.

WeekSegment::WeekSegment(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("together-week"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    TvCard* card = newCard(this, QStringLiteral("together-week-card"));
    // rows_ is the card's own column, which follow() empties completely each time. The footer sits
    // in the outer column, outside the card, and therefore survives.
    rows_ = cardColumn(card);
    rows_->setSpacing(4);
    column->addWidget(card);
    column->addWidget(bodyText(texts(parent).togetherWeekFooter(), this));
}

namespace {

// The learner's own row: the accent at 8 % behind it, rounded 12.
class WeekRow final : public QWidget {
  public:
    WeekRow(bool own, QWidget* parent) : QWidget(parent), own_(own) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        // The rows of partners paint nothing themselves and let the card show through.
        if (!own_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(tokens::schemeOf(this).primary);
        tint.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }

  private:
    bool own_;
};

}  // namespace

// The comparison covers the whole overview, so any difference in it rebuilds the list, even one
// that is not visible in this segment.
void WeekSegment::follow(const SocialOverview& o) {
    if (shown_ && *shown_ == o) return;
    shown_ = o;
    clearLayout(rows_);
    const AppLocalizations& t = texts(this);
    // New rows get the widget that holds the layout as their parent, the same one addWidget()
    // would give them.
    QWidget* card = rows_->parentWidget();
    // Without partners there is nothing to rank, so the learner's own row is left out too and the
    // empty state stands alone.
    if (o.friends.isEmpty()) {
        rows_->addWidget(
            new TogetherEmptyState({SocialIcon::trophy, t.togetherWeekEmptyTitle(), t.togetherWeekEmptyBody(),
                                    QStringLiteral("together-week-empty")},
                                   card));
        return;
    }
    struct Row {
        std::optional<SocialPerson> person;
        std::optional<WeekStanding> week;
        bool own;
    };
    // The own row goes in first, and with the stable sort below it keeps that place among equals.
    // Its person is empty while there is no profile, and its week may be empty as well; the code
    // below allows for both.
    QList<Row> rows{{o.profile ? std::optional(o.profile->person) : std::nullopt, o.ownWeek, true}};
    for (const SocialFriend& f : o.rankedFriends()) rows.append({f.person, f.week, false});
    // Stability matters for ties: rows that rank alike keep the order they came in, the learner
    // first and then partners in the order of rankedFriends(). An unstable sort could make equal
    // rows swap places between updates.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return weekRanksBefore(a.week, b.week); });
    // The rank is simply the position in the sorted list, so equal results do not share a number:
    // a learner and a partner with the same standing become 1 and 2.
    int rank = 0;
    for (const Row& r : rows) {
        ++rank;
        auto* row = new WeekRow(r.own, card);
        // Dereferencing person is fine on the second branch, because each row other than the
        // learner's was built from a friend's person. The own row uses a fixed name since its
        // person can be missing.
        row->setObjectName(QStringLiteral("together-week-") +
                           (r.own ? QStringLiteral("self") : r.person->handle.value_or(QString())));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(12);
        TvText* rankText = new TvText({.text = QString::number(rank),
                                       .style = {tokens::kFamilyInter, 15, 700},
                                       .color = onSurfaceVariant(),
                                       .alignment = Qt::AlignCenter},
                                      row);
        rankText->setObjectName(QStringLiteral("together-week-rank"));
        rankText->setFixedWidth(24);
        h->addWidget(rankText);
        // Only the own row can lack a person; it then starts its text directly after the rank.
        if (r.person) h->addWidget(new SocialAvatar(*r.person, 32, row));
        QString name = t.togetherWeekYou();
        if (!r.own)
            name = r.person->displayName.isEmpty()
                       ? QStringLiteral("@") + r.person->handle.value_or(QString())
                       : r.person->displayName;
        h->addWidget(
            new TvText({.text = name, .style = {tokens::kFamilyInter, 15, r.own ? 700 : 500}, .elide = true},
                       row),
            1);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        // A missing week is different from a week of 0 minutes: the first says that it is not
        // shared, in lighter and muted type, the second shows the number like any other. The line
        // with days and exercises appears only when there is a week to describe.
        TvText* minutes =
            new TvText({.text = r.week ? t.togetherWeekMinutes(r.week->minutes) : t.togetherWeekNotShared(),
                        .style = {tokens::kFamilyInter, 15, r.week ? 700 : 400},
                        .color = r.week ? onSurface() : onSurfaceVariant(),
                        .alignment = Qt::AlignRight | Qt::AlignVCenter},
                       row);
        minutes->setObjectName(QStringLiteral("together-week-minutes"));
        right->addWidget(minutes);
        if (r.week)
            right->addWidget(new TvText(
                {.text = t.togetherWeekDetail(r.week->activeDays, t.togetherWeekExercises(r.week->exercises)),
                 .style = {tokens::kFamilyInter, 12, 400},
                 .color = onSurfaceVariant(),
                 .alignment = Qt::AlignRight | Qt::AlignVCenter},
                row));
        h->addLayout(right);
        rows_->addWidget(row);
    }
}

}  // namespace tarvello::app::together
