// The notifications panel: reminder switches, the practice hour with a preview of the final
// reminder, the denied banner and a test notification.
#include "l10n/localization.hpp"
#include "screens/settings/settings_panels.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/notifications/notification_plan.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QComboBox>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// Pads to two digits: 9 gives "09:00" and 18 gives "18:00".
QString hourLabel(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// Empties a slot but keeps its layout for the next rebuild. takeAt() gives up only the layout
// item, so the widget stays a child of the host and is hidden at once to avoid showing beside its
// replacement. Deletion is deferred because a rebuild can start inside the old widget's own
// handler: pressing the test button runs sendTest(), which replaces that button.
void clear(QVBoxLayout* slot) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QVBoxLayout* slotIn(QWidget* host) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

}  // namespace

// Index i stands for hour 13 + i. The constructor relies on this in both directions, so the range
// here and the 13 and 20 used there have to change together.
QStringList NotificationsPanel::hourLabels() {
    QStringList out;
    for (int h = 13; h <= 20; ++h) out << hourLabel(h);
    return out;
}

NotificationsPanel::NotificationsPanel(const SettingsScreenEnv& env, QWidget* parent)
    : QWidget(parent), env_(env) {
    setObjectName(QStringLiteral("notifications-panel"));
    const auto& t = AppLocalizations::of(parent);
    SettingsStore* s = env_.settings;
    // Store listeners and asynchronous continuations hold this guarded pointer, which turns null
    // if the panel is destroyed before they run.
    QPointer<NotificationsPanel> self(this);

    // The three hosts stay in the card for the panel's lifetime; a rebuild swaps only what is
    // inside them, leaving the switches and the hour box untouched.
    auto* banner = new QWidget;
    bannerSlot_ = slotIn(banner);
    auto* preview = new QWidget;
    previewSlot_ = slotIn(preview);
    auto* test = new QWidget;
    testSlot_ = slotIn(test);

    // Both reminder switches go through setReminder(), which follows the write with a permission
    // request. The setter is passed as a member pointer so one lambda serves both.
    const auto reminderSwitch = [&](Notifier<bool>& setting, QFuture<void> (SettingsStore::*setter)(bool),
                                    const QString& key) {
        return makeSettingSwitch(
            setting,
            [self, setter](bool on) {
                if (self) self->setReminder(setter, on);
            },
            key, nullptr);
    };
    auto* hours = new QComboBox;
    hours->setObjectName(QStringLiteral("notifications-practice-hour"));
    hours->addItems(hourLabels());
    // Clamps only what is displayed: a stored 18 selects index 5, a stored 9 selects index 0 and a
    // stored 22 index 7. The stored value is not rewritten.
    hours->setCurrentIndex(std::clamp(s->practiceHour.value(), 13, 20) - 13);
    // activated fires on a user's choice, not on setCurrentIndex(), so the practice hour listener
    // below can move the selection without writing back to the store.
    QObject::connect(hours, &QComboBox::activated, hours, [s](int index) {
        if (index >= 0) (void)s->setPracticeHour(13 + index);
    });

    auto* card = new SetCard(
        {.title = t.settingsPanelNotifications(),
         .subtitle = t.notificationsPanelSubtitle(),
         .key = QStringLiteral("notifications-card")},
        {banner,
         new SetRow({.label = t.onboardingRemindersTitle(), .hint = t.notificationsRemindersHint()},
                    reminderSwitch(s->remindersEnabled, &SettingsStore::setRemindersEnabled,
                                   QStringLiteral("notifications-reminders-switch"))),
         new SetRow({.label = t.notificationsPracticeHourLabel(), .hint = t.notificationsPracticeHourHint()},
                    hours),
         preview,
         new SetRow({.label = t.notificationsStreakLabel(), .hint = t.notificationsStreakHint()},
                    reminderSwitch(s->streakRemindersEnabled, &SettingsStore::setStreakRemindersEnabled,
                                   QStringLiteral("notifications-streak-switch"))),
         new SetRow({.label = t.notificationsNewsLabel(), .hint = t.notificationsNewsHint()},
                    makeSettingSwitch(
                        s->newsEnabled, [s](bool on) { (void)s->setNewsNotificationsEnabled(on); },
                        QStringLiteral("notifications-news-switch"), nullptr)),
         test});
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new SettingsPanelList({card}, this));

    // These need the slots created above. permission_ is still empty at this point, so the banner
    // stays hidden until refreshPermission() has an answer.
    rebuildBanner();
    rebuildPreview();
    rebuildTest();
    const auto banner_ = [self](bool) {
        if (self) self->rebuildBanner();
    };
    // The banner depends on whether any of the three settings is on, so it follows all of them.
    subs_.push_back(s->remindersEnabled.listen(banner_));
    subs_.push_back(s->streakRemindersEnabled.listen(banner_));
    subs_.push_back(s->newsEnabled.listen(banner_));
    const auto preview_ = [self](int) {
        if (self) self->rebuildPreview();
    };
    // Keeps the box in step when the hour changes elsewhere, then redraws the preview, which shows
    // the hour too.
    subs_.push_back(s->practiceHour.listen([self, hours = QPointer<QComboBox>(hours), preview_](int hour) {
        if (hours) hours->setCurrentIndex(std::clamp(hour, 13, 20) - 13);
        preview_(hour);
    }));
    // The target is part of the context from which the preview's body text is selected.
    subs_.push_back(s->dailyLoopTargetMinutes.listen(preview_));
    (void)refreshPermission();
}

// Without a status callback the permission counts as notDetermined and the returned future is
// already finished. Otherwise the future finishes after the banner has been redrawn, which lets
// sendTest() wait for it.
QFuture<void> NotificationsPanel::refreshPermission() {
    if (!env_.notifications.permissionStatus) {
        permission_ = NotificationPermission::notDetermined;
        rebuildBanner();
        return QtFuture::makeReadyFuture();
    }
    QPointer<NotificationsPanel> self(this);
    return thenOn(env_.notifications.permissionStatus(), this, [self](QFuture<NotificationPermission> f) {
        NotificationPermission p = NotificationPermission::notDetermined;
        // result() rethrows a failed query; swallowing it leaves p at notDetermined, so a failure
        // never shows the denied banner.
        try {
            p = f.result();
        } catch (...) {
        }
        if (!self) return;
        self->permission_ = p;
        self->rebuildBanner();
    });
}

// Writes the setting first, then asks for permission only when a reminder was turned on and the
// host offers a request callback. Every path that still has a panel ends in refreshPermission().
void NotificationsPanel::setReminder(QFuture<void> (SettingsStore::*setter)(bool), bool value) {
    QPointer<NotificationsPanel> self(this);
    SettingsStore* s = env_.settings;
    thenOn((s->*setter)(value), this, [self, value](QFuture<void>) {
        if (!self) return;
        if (!value || !self->env_.notifications.requestPermission) {
            (void)self->refreshPermission();
            return;
        }
        // The bool answer is ignored; the status is read again, so permission_ has a single
        // source.
        thenOn(self->env_.notifications.requestPermission(), self.data(), [self](QFuture<bool>) {
            if (self) (void)self->refreshPermission();
        });
    });
}

void NotificationsPanel::rebuildBanner() {
    clear(bannerSlot_);
    const SettingsStore* s = env_.settings;
    const bool anyOn =
        s->remindersEnabled.value() || s->streakRemindersEnabled.value() || s->newsEnabled.value();
    // An empty permission_ also compares unequal to denied. With permission denied, one enabled
    // setting, even news alone, is enough to show the banner; with all three off nothing is shown.
    if (permission_ != NotificationPermission::denied || !anyOn) return;
    auto* text = new TvText(
        {.text = QStringLiteral("🔕 ") + AppLocalizations::of(this).notificationsPermissionDeniedHint(),
         .style = {tokens::kFamilyInter, 13, 500},
         .color = fixedColor(kSettingsDanger),
         .wrap = true});
    text->setObjectName(QStringLiteral("notifications-denied-banner"));
    text->setContentsMargins(0, 8, 0, 8);
    bannerSlot_->addWidget(text);
}

// Builds the last-call text for a learner who has not practised today: zero sessions, zero minutes
// and no streak, with the real daily target. The date is read at each rebuild, so an open panel
// keeps its text past midnight until something redraws it.
void NotificationsPanel::rebuildPreview() {
    clear(previewSlot_);
    const auto& t = AppLocalizations::of(this);
    const SettingsStore* s = env_.settings;
    const NotificationEntry& entry = notificationEntryOf(NotificationRung::lastCall);
    NotificationContext context;
    context.sessionsToday = 0;
    context.minutesToday = 0;
    context.dailyGoalMinutes = s->dailyLoopTargetMinutes.value();
    context.streakDays = 0;
    context.daysSinceLastPractice = 0;
    // The first name is filled in only when there is an account service with a signed-in user.
    if (env_.auth && env_.auth->user()) context.firstName = env_.auth->user()->firstName;
    context.showsIpa = false;
    context.dayOfYear = QDate::currentDate().dayOfYear();
    context.nagFatigueActive = false;
    auto* says = new MascotSays(
        {.mood = MascotMood::determined,
         .message = entry.title(t) + QStringLiteral(" · ") + hourLabel(s->practiceHour.value()),
         .size = 64,
         .detail = entry.selectedBody(t, context)});
    says->setObjectName(QStringLiteral("notifications-preview"));
    previewSlot_->addWidget(says);
}

void NotificationsPanel::rebuildTest() {
    clear(testSlot_);
    const auto& t = AppLocalizations::of(this);
    QPointer<NotificationsPanel> self(this);
    // While a test is being sent the button gets an empty handler and the busy label. The explicit
    // std::function type gives both branches of the conditional a common type, since the lambda
    // converts to it.
    auto* button = new TvButton({.onPressed = sending_ ? std::function<void()>{} : [self] {
                                     if (self) self->sendTest();
                                 },
                                 .label = sending_ ? t.accountPanelBusy() : t.notificationsTestButton(),
                                 .kind = TvButtonKind::primary,
                                 .size = TvButtonSize::sm,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("notifications-test-button")});
    testSlot_->addWidget(
        new SetRow({.label = t.notificationsTestLabel(), .hint = t.notificationsTestHint()}, button));
}

// Sends one test at a time. sending_ is set before the rebuild so the button is redrawn as busy,
// and it is cleared only after both the send and the permission refresh have finished.
void NotificationsPanel::sendTest() {
    if (sending_) return;
    sending_ = true;
    rebuildTest();
    const auto& t = AppLocalizations::of(this);
    QPointer<NotificationsPanel> self(this);
    // The millisecond timestamp gives each test its own id, for example
    // "settings-test-1700000000000".
    const QString id =
        QStringLiteral("settings-test-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // With no show callback a ready false takes the same path as a refused send and ends in the
    // "unavailable" text.
    QFuture<bool> sent = env_.notifications.show ? env_.notifications.show(id, t.notificationsTestTitle(),
                                                                           t.notificationsTestBody())
                                                 : QtFuture::makeReadyFuture(false);
    thenOn(sent, this, [self](QFuture<bool> f) {
        if (!self) return;
        // The texts are looked up again because this runs later; the outer reference is not
        // carried into the continuation.
        const auto& t = AppLocalizations::of(self);
        QString text;
        try {
            // Three outcomes: true means sent, false means unavailable, and an exception means
            // failed. The chosen text is copied into the next continuation.
            text = f.result() ? t.notificationsTestSent() : t.notificationsTestUnavailable();
        } catch (...) {
            text = t.notificationsTestFailed();
        }
        thenOn(self->refreshPermission(), self.data(), [self, text](QFuture<void>) {
            if (!self) return;
            // The flag has to be cleared before rebuildTest(), which reads it to restore the
            // normal label and handler.
            self->sending_ = false;
            self->rebuildTest();
            TvSnackBar::hideIn(self);
            TvSnackBar::show(self, text, 4000);
        });
    });
}

}  // namespace tarvello::app
