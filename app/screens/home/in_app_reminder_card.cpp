#include "screens/home/in_app_reminder_card.hpp"

#include "l10n/app_localizations.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "services/notifications/native_notifications.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvello::app {

InAppReminderCard::InAppReminderCard(QWidget* overlaid, std::function<void()> startWorkout)
    : QFrame(overlaid), startWorkout_(std::move(startWorkout)) {
    setObjectName(QStringLiteral("in-app-reminder-card"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // The next nudge itself (mascot, heading and text), keyed by its rung; the buttons are
    // the float's own.
    nudge_ = new QWidget(this);
    auto* nudgeRow = new QHBoxLayout(nudge_);
    nudgeRow->setContentsMargins(0, 0, 0, 0);
    nudgeRow->setSpacing(12);
    picture_ = new QLabel(nudge_);
    picture_->setFixedSize(56, 56);
    picture_->setScaledContents(true);
    nudgeRow->addWidget(picture_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    nudgeRow->addLayout(texts, 1);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(nudge_);
    label_ = new TvText(
        {.text = QString(), .style = tokens::tvTheme().text.labelSmall, .color = onSurfaceVariant()});
    label_->setObjectName(QStringLiteral("in-app-reminder-card.label"));
    body_ = new TvText({.text = QString(), .style = tokens::tvTheme().text.bodyMedium, .wrap = true});
    body_->setObjectName(QStringLiteral("in-app-reminder-card.body"));
    texts->addWidget(label_);
    texts->addWidget(body_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto clear = [] { appInAppNotificationCue().set(std::nullopt); };
    later_ = new TvButton({.onPressed = clear,
                           .label = QString(),
                           .kind = TvButtonKind::ghost,
                           .size = TvButtonSize::sm,
                           .shrinkWrap = true,
                           .key = QStringLiteral("in-app-reminder-card.later")});
    start_ = new TvButton({.onPressed =
                               [this, clear] {
                                   const auto start = startWorkout_;
                                   clear();  // hides this card first
                                   if (start) start();
                               },
                           .label = QString(),
                           .kind = TvButtonKind::primary,
                           .size = TvButtonSize::sm,
                           .shrinkWrap = true,
                           .key = QStringLiteral("in-app-reminder-card.start")});
    buttons->addWidget(later_);
    buttons->addWidget(start_);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    hide();
    overlaid->installEventFilter(this);
    subscription_ = appInAppNotificationCue().listen(
        [this](const std::optional<InAppNotificationCue>& cue) { follow(cue); });
    follow(appInAppNotificationCue().value());
}

void InAppReminderCard::follow(const std::optional<InAppNotificationCue>& cue) {
    if (!cue || cue->entry == nullptr) {
        hide();
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    nudge_->setObjectName(QStringLiteral("next-nudge-") + notificationRungName(cue->entry->rung));
    const QString label = inAppCueLabel(texts, cue->hour);
    const QString body = cue->entry->selectedBody(texts, cue->context);
    label_->setText(label);
    body_->setText(body);
    setAccessibleDescription(label + QStringLiteral(": ") + body);
    later_->setConfig([&] {
        TvButton::Config c = later_->config();
        c.label = texts.commonLater();
        return c;
    }());
    start_->setConfig([&] {
        TvButton::Config c = start_->config();
        c.label = texts.commonStart();
        return c;
    }());
    QPixmap picture;
    if (const auto png = NativeNotifications::bundledAssets()(
            notificationMascotAsset(cue->entry->effectiveTone(cue->context))))
        picture.loadFromData(*png, "PNG");
    picture_->setPixmap(picture);
    place();
    show();
    raise();
}

void InAppReminderCard::place() {
    QWidget* over = parentWidget();
    if (!over) return;
    const int width = std::min(kMaxWidth, over->width() - 2 * kMargin);
    const int height = std::max(sizeHint().height(), heightForWidth(width));
    // Top right, under the header, where it covers the least of the screen.
    setGeometry(over->width() - kMargin - width, kMargin + 56, width, std::max(height, 96));
}

bool InAppReminderCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, event);
}

void InAppReminderCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && isVisible()) follow(appInAppNotificationCue().value());
    QFrame::changeEvent(event);
}

void InAppReminderCard::paintEvent(QPaintEvent*) {
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, QColor::fromRgba(scheme.surfaceContainerHigh));
    p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    p.drawPath(card);
}

}  // namespace tarvello::app
