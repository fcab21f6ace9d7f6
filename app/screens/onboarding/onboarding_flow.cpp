#include "screens/onboarding/onboarding_flow.hpp"

#include "data/app_languages.hpp"
#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/gates/first_launch_labels.hpp"
#include "screens/home/nav_items.hpp"
#include "screens/onboarding/onboarding_steps.hpp"
#include "screens/onboarding/onboarding_widgets.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

constexpr int kSideSlotWidth = 132;

}  // namespace

bool isCompactHeight(int height) {
    return height < 760;
}

bool seedLocaleDefaults(SettingsStore& store, const QLocale& locale) {
    if (store.hasChosenL2()) return false;
    const QString native = nativeLanguageForLocale(locale);
    const QString practice =
        LanguageRegistry::familyForCode(native) == std::optional<QString>(QStringLiteral("en")) ? "fr-FR"
                                                                                                : "en-US";
    (void)store.setLanguagePair(native, practice);
    // An interface language the learner already picked (on the set-up screen) stays.
    if (!store.hasStoredUiLanguage()) (void)store.setUiLanguage(uiLanguageCodeForLocale(locale));
    return true;
}

EngineChipLook engineChipLook(const AppLocalizations& texts, const FirstLaunchStatus& status) {
    const tokens::TvBrand& brand = tokens::kTvBrand;
    switch (status.phase) {
        case FirstLaunchPhase::ready:
            return {texts.onboardingCoachReady(), brand.success};
        case FirstLaunchPhase::offline:
            return {texts.setupOfflineTitle(), brand.danger};
        case FirstLaunchPhase::failed:
            return {texts.warmupFailedTitle(), brand.danger};
        default:
            break;
    }
    if (status.phase == FirstLaunchPhase::downloading) {
        if (const std::optional<int> percent = firstLaunchPercent(status))
            return {texts.setupChipDownloading(*percent), brand.warning};
    }
    if (status.phase == FirstLaunchPhase::warming) {
        for (const ModelDownloadProgress& m : status.models)
            if (m.stage == WarmupModelStage::optimizing)
                return {texts.onboardingCoachOptimizing(), brand.warning};
    }
    return {texts.onboardingCoachPreparing(), brand.warning};
}

// --- Engine status chip

EngineStatusChip::EngineStatusChip(FirstLaunchSetup* setup, QWidget* parent)
    : QWidget(parent), setup_(setup) {
    setObjectName(QStringLiteral("onboarding-engine-chip"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (setup_) sub_ = setup_->status.listen([this](const FirstLaunchStatus&) { refresh(); });
    refresh();
}

void EngineStatusChip::refresh() {
    look_ = engineChipLook(AppLocalizations::of(parentWidget() ? parentWidget() : this),
                           setup_ ? setup_->status.value() : FirstLaunchStatus::idle());
    setAccessibleName(look_.label);
    updateGeometry();
    update();
}

void EngineStatusChip::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) refresh();
}

namespace {

QFont chipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

constexpr int kChipDot = 14;  // the dot and the gap after it
constexpr int kChipPad = 4;

}  // namespace

QSize EngineStatusChip::sizeHint() const {
    return {kChipDot + QFontMetrics(chipFont(font())).horizontalAdvance(look_.label) + kChipPad, 20};
}

QSize EngineStatusChip::minimumSizeHint() const {
    // Narrower than its label the chip wraps at the spaces, never inside a word.
    const QFontMetrics m(chipFont(font()));
    int widest = 0;
    for (const QString& word : look_.label.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, m.horizontalAdvance(word));
    return {kChipDot + widest + kChipPad, 20};
}

int EngineStatusChip::heightForWidth(int width) const {
    const QFontMetrics m(chipFont(font()));
    const int textWidth = std::max(1, width - kChipDot - kChipPad);
    const QRect box = m.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, look_.label);
    return std::max(20, box.height() + 4);
}

void EngineStatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(look_.color);
    const QFont f = chipFont(font());
    p.setFont(f);
    const QFontMetrics m(f);
    const int room = std::max(0, width() - kChipDot - kChipPad);
    const int oneLine = m.horizontalAdvance(look_.label);
    // Right-aligned: the dot sits just before the label, at its first line.
    const int textWidth = std::min(oneLine, room);
    const qreal x = width() - kChipPad - textWidth - kChipDot;
    const bool wraps = oneLine > room;
    const qreal dotMid = wraps ? 2 + m.height() / 2.0 : height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(x, dotMid - 4, 8, 8));
    p.setPen(color);
    const QRectF text(x + kChipDot, wraps ? 2 : 0, textWidth, wraps ? height() - 2 : height());
    p.drawText(text,
               wraps ? (Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignLeft | Qt::AlignVCenter),
               look_.label);
}

// --- Step card

StepCard::StepCard(Config c, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding-step-card"));
    auto* scrollPart = new QWidget(this);
    auto* col = new QVBoxLayout(scrollPart);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!c.compact && !c.icon.isEmpty()) {
        auto* icon = new OnboardingIcon(c.icon, 56, scrollPart);
        icon->setObjectName(QStringLiteral("onboarding-step-icon"));
        col->addWidget(icon, 0, Qt::AlignLeft);
        col->addSpacing(16);
    }
    auto* title = onboardingText(scrollPart, c.title, c.compact ? 36 : 48, onSurface(), 700);
    title->setObjectName(QStringLiteral("onboarding-step-title"));
    col->addWidget(title);
    if (!c.subtitle.isEmpty()) {
        col->addSpacing(c.compact ? 8 : 12);
        auto* subtitle = onboardingText(scrollPart, c.subtitle, c.compact ? 16 : 18, onSurfaceVariant());
        subtitle->setObjectName(QStringLiteral("onboarding-step-subtitle"));
        col->addWidget(subtitle);
    }
    if (c.body) {
        col->addSpacing(c.compact ? 12 : 20);
        c.body->setParent(scrollPart);
        col->addWidget(c.body);
    }
    col->addStretch(1);

    auto* actions = new QWidget(this);
    auto* actionCol = new QVBoxLayout(actions);
    actionCol->setContentsMargins(0, 0, 0, 0);
    actionCol->setSpacing(8);
    auto* primary = new TvButton({.onPressed = c.primaryAction,
                                  .label = c.primaryLabel,
                                  .kind = TvButtonKind::primary,
                                  .size = TvButtonSize::lg,
                                  .key = QStringLiteral("onboarding-primary")},
                                 actions);
    primary->setFixedHeight(52);
    primary->setAccessibleName(c.primaryLabel);
    primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actionCol->addWidget(primary);
    if (c.secondary) {
        c.secondary->setParent(actions);
        actionCol->addWidget(c.secondary, 0, Qt::AlignHCenter);
    }
    auto* scaffold = new StickyActionScaffold({.gap = c.compact ? 12 : 20,
                                               .scrollKey = QStringLiteral("onboarding-step-scroll"),
                                               .actionKey = QStringLiteral("onboarding-step-actions")},
                                              scrollPart, actions, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
    scrollPart_ = scrollPart;
    scaffold_ = scaffold;
    scrollPart->installEventFilter(this);
}

bool StepCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollPart_ && event->type() == QEvent::LayoutRequest && scaffold_) {
        QResizeEvent again(scaffold_->size(), scaffold_->size());
        QCoreApplication::sendEvent(scaffold_, &again);
    }
    return QWidget::eventFilter(watched, event);
}

// --- Field

OnboardingField::OnboardingField(const QString& label, const QString& hint,
                                 std::function<QWidget*(QWidget*)> build,
                                 std::function<std::vector<Subscription>(std::function<void()>)> rebuildOn,
                                 QWidget* parent)
    : QWidget(parent), build_(std::move(build)), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(onboardingText(this, label, 13, onSurface(), 500));
    if (!hint.isEmpty()) column_->addWidget(onboardingText(this, hint, 12, onSurfaceVariant()));
    column_->addSpacing(8);
    rebuild();
    if (rebuildOn) subs_ = rebuildOn([this] { rebuild(); });
}

void OnboardingField::rebuild() {
    if (control_) {
        control_->hide();
        control_->deleteLater();
    }
    control_ = build_(this);
    column_->addWidget(control_);
}

// --- Flow

OnboardingFlow::OnboardingFlow(SettingsStore& store, OnboardingEnvPtr env, QWidget* parent)
    : QWidget(parent),
      store_(&store),
      env_(env ? std::move(env) : std::make_shared<OnboardingEnv>()),
      controller_(new OnboardingController(store, this)),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("onboarding-flow"));
    setAutoFillBackground(true);
    column_->setSpacing(0);
    seedLocaleDefaults(*store_, env_->systemLocale);
    connect(controller_, &OnboardingController::changed, this, [this] {
        if (builtCompact_) rebuild();
    });
    if (env_->signedInUser)
        userSub_ = env_->signedInUser->listen([this](const std::optional<QString>&) {
            if (builtCompact_) rebuild();
        });
}

// The first build waits for the real size, so a step (and its loads) is made once.
void OnboardingFlow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!builtCompact_) rebuild();
}

void OnboardingFlow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (builtCompact_ && *builtCompact_ != isCompactHeight(height()))
        rebuild();
    else
        fitChromeSlots();
}

void OnboardingFlow::rebuild() {
    const bool compact = isCompactHeight(height());
    builtCompact_ = compact;
    for (QPointer<QWidget>* w : {&chrome_, &body_}) {
        if (*w) {
            (*w)->hide();
            (*w)->deleteLater();
        }
    }
    const OnboardingStep step = controller_->current();
    const bool fullBleed = step == OnboardingStep::film || step == OnboardingStep::firstTake;
    const int margin = fullBleed ? (compact ? 8 : 16) : (compact ? 12 : 24);
    column_->setContentsMargins(margin, margin, margin, margin);
    chrome_ = chrome(this, compact);
    column_->addWidget(chrome_);
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, compact ? 8 : 16, 0, 0);
    QWidget* content = stepBody(holder, compact);
    if (fullBleed) {
        row->addWidget(content);
    } else {
        // Centred, at most 820 wide, and as high as the window allows.
        content->setMaximumWidth(820);
        row->addStretch(1);
        row->addWidget(content, 1000);
        row->addStretch(1);
    }
    body_ = holder;
    column_->addWidget(holder, 1);
    chrome_->show();
    body_->show();
}

QWidget* OnboardingFlow::chrome(QWidget* parent, bool compact) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("onboarding-chrome"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    auto* left = new QWidget(bar);
    left->setFixedWidth(kSideSlotWidth);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    if (controller_->index() > 0) {
        OnboardingController* controller = controller_;
        leftRow->addWidget(new TvButton({.onPressed = [controller] { controller->back(); },
                                         .label = texts.commonBack(),
                                         .kind = TvButtonKind::ghost,
                                         .size = TvButtonSize::sm,
                                         .prefixIcon = std::nullopt,
                                         .key = QStringLiteral("onboarding-back")},
                                        left));
    } else if (env_->signedInUser && env_->signedInUser->value()) {
        auto signOut = env_->signOut;
        leftRow->addWidget(new TvButton({.onPressed =
                                             [signOut] {
                                                 if (signOut) signOut();
                                             },
                                         .label = texts.accountPanelSignOut(),
                                         .kind = TvButtonKind::ghost,
                                         .size = TvButtonSize::sm,
                                         .key = QStringLiteral("onboarding-sign-out")},
                                        left));
    }
    leftRow->addStretch(1);
    row->addWidget(left);

    auto* counter =
        new TvText({.text = texts.onboardingStepProgress(controller_->index() + 1, kOnboardingStepCount),
                    .style = {},
                    .color = onSurfaceVariant(),
                    .alignment = Qt::AlignCenter},
                   bar);
    counter->setObjectName(QStringLiteral("onboarding-step-counter"));
    row->addWidget(counter, 1);

    auto* right = new QWidget(bar);
    right->setFixedWidth(kSideSlotWidth);
    auto* chip = new EngineStatusChip(env_->setup, right);
    OnboardingController* controller = controller_;
    auto skip = [controller] { (void)controller->skip(); };
    if (!controller_->currentIsSkippable()) {
        auto* col = new QVBoxLayout(right);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(chip);
    } else if (!compact) {
        auto* col = new QVBoxLayout(right);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(new TvButton({.onPressed = skip,
                                     .label = texts.onboardingSkip(),
                                     .kind = TvButtonKind::ghost,
                                     .size = TvButtonSize::sm,
                                     .key = QStringLiteral("onboarding-skip")},
                                    right),
                       0, Qt::AlignRight);
        col->addWidget(chip);
    } else {
        auto* r = new QHBoxLayout(right);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(4);
        r->addWidget(chip, 1);
        if (env_->textScale > 1.3) {
            auto* icon = new QToolButton(right);
            icon->setObjectName(QStringLiteral("onboarding-skip-icon"));
            icon->setText(QStringLiteral("\u23ED"));
            icon->setToolTip(texts.onboardingSkip());
            icon->setAccessibleName(texts.onboardingSkip());
            icon->setAutoRaise(true);
            connect(icon, &QToolButton::clicked, icon, skip);
            r->addWidget(icon);
        } else {
            r->addWidget(new TvButton({.onPressed = skip,
                                       .label = texts.onboardingSkip(),
                                       .kind = TvButtonKind::ghost,
                                       .size = TvButtonSize::xs,
                                       .shrinkWrap = true,
                                       .key = QStringLiteral("onboarding-skip")},
                                      right));
        }
    }
    row->addWidget(right);
    leftSlot_ = left;
    rightSlot_ = right;
    counter_ = counter;
    fitChromeSlots();
    return bar;
}

void OnboardingFlow::fitChromeSlots() {
    if (!leftSlot_ || !rightSlot_ || !counter_) return;
    // Both side slots as wide as the wider one needs (132 at least), so the counter stays
    // centred and the chip's label is not cut; never so wide that the counter is squeezed.
    const QMargins margins = column_->contentsMargins();
    const int available = width() - margins.left() - margins.right();
    const int counterWidth = counter_->sizeHint().width() + 16;
    const auto needed = [](QWidget* slot) {
        int w = 0;
        if (auto* row = qobject_cast<QHBoxLayout*>(slot->layout())) {
            for (int i = 0; i < row->count(); ++i)
                if (QWidget* item = row->itemAt(i)->widget()) w += item->sizeHint().width() + row->spacing();
        } else if (slot->layout()) {
            for (int i = 0; i < slot->layout()->count(); ++i)
                if (QWidget* item = slot->layout()->itemAt(i)->widget())
                    w = std::max(w, item->sizeHint().width());
        }
        return w;
    };
    int slot = std::max({kSideSlotWidth, needed(leftSlot_), needed(rightSlot_)});
    // In a phone-wide window the slots give way to the counter; the chip then wraps.
    slot = std::max(0, std::min(slot, (available - counterWidth) / 2));
    leftSlot_->setFixedWidth(slot);
    rightSlot_->setFixedWidth(slot);
}

QWidget* OnboardingFlow::stepBody(QWidget* parent, bool compact) {
    StepContext context{
        .controller = controller_, .store = store_, .env = env_, .compact = compact, .finish = [this] {
            finish();
        }};
    return buildOnboardingStep(parent, controller_->current(), context);
}

void OnboardingFlow::finish() {
    // The flow goes away as soon as the flag changes: what follows must not need it.
    OnboardingEnvPtr env = env_;
    SettingsStore* store = store_;
    const int minutes = store->dailyLoopTargetMinutes.value();
    const QString goal = store->learningGoal.value();
    thenOn(controller_->complete(), nullptr, [env, minutes, goal] {
        if (env->signedInUser && !env->accountServerOrigin.trimmed().isEmpty() && env->sendOnboardingComplete)
            env->sendOnboardingComplete(minutes, goal);
        ShellState::instance().activeNavItem.set(NavItem::home);
    });
}

// --- Gate

OnboardingGate::OnboardingGate(SettingsStore* store, GateChildFactory child, OnboardingEnvPtr env,
                               QWidget* parent)
    : QWidget(parent),
      store_(store),
      factory_(std::move(child)),
      env_(std::move(env)),
      stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("onboarding-gate"));
    if (store_ == nullptr) {
        follow(true);
        return;
    }
    sub_ = store_->complete.listen([this](bool complete) { follow(complete); });
    follow(store_->complete.value());
}

void OnboardingGate::follow(bool complete) {
    if (complete && child_) return;
    if (!complete && flow_) return;
    for (QWidget* w : {static_cast<QWidget*>(child_), static_cast<QWidget*>(flow_)}) {
        if (!w) continue;
        stack_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    child_ = nullptr;
    flow_ = nullptr;
    if (complete) {
        child_ = factory_ ? factory_(this) : new QWidget(this);
        stack_->addWidget(child_);
        stack_->setCurrentWidget(child_);
    } else {
        flow_ = new OnboardingFlow(*store_, env_, this);
        stack_->addWidget(flow_);
        stack_->setCurrentWidget(flow_);
    }
}

}  // namespace tarvello::app
