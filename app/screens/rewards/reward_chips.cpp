#include "screens/rewards/reward_chips.hpp"

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/context/active_workspace_chip.hpp"
#include "screens/context/language_pair_views.hpp"
#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/rewards_view_parts.hpp"
#include "screens/rewards/xp_history_sheet.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/context/context_glyphs.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/rewards/xp_milestones.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

namespace {

const QString kDash = QStringLiteral("—");

// The streak's flame, the context views' glyph in the streak colour.
class StreakFlame final : public QWidget {
  public:
    StreakFlame() {
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintContextGlyph(p, ContextGlyph::flame, rect(), QColor::fromRgba(kRewardFlame));
    }
};

// A part of the chip that reports a tap (the badge, the name, the XP block, the streak).
class ChipTapArea final : public QWidget {
  public:
    ChipTapArea(const QString& key, std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// The language's base code on the mint badge, 34 high and wider with larger text.
class LanguageStatusBadge final : public QWidget {
  public:
    explicit LanguageStatusBadge(const QString& code) {
        const double t = std::clamp(QFontInfo(font()).pointSizeF() / 10.0 - 1.0, 0.0, 1.0);
        setFixedSize(int(48 + 24 * t), 34);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        row->addWidget(
            new LanguageCodeBadge({.code = code,
                                   .label = baseLanguageCode(std::optional<QString>(code), code).toUpper(),
                                   .color = 0xFF0A3A2A}),
            0, Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, QColor::fromRgba(kRewardMint));
    }
};

void paintRewardChipSurface(QWidget* w, double radius) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::tvThemeOf(w).scheme;
    QPainterPath path;
    const QRectF r = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r, std::min(radius, r.height() / 2), std::min(radius, r.height() / 2));
    p.fillPath(path, QColor::fromRgba(scheme.surfaceContainerHigh));
    p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    p.drawPath(path);
}
}  // namespace

// ---- The crystal wallet chip.

CrystalWalletChip::CrystalWalletChip(RewardsEnvPtr env, bool rowStyle, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), rowStyle_(rowStyle) {
    setObjectName(QStringLiteral("crystal-wallet-chip"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, rowStyle_ ? 8 : 4, 12, rowStyle_ ? 8 : 4);
    row->setSpacing(6);
    row->addWidget(new RewardsIcon(TvIcon::diamond, 16, kRewardCrystal), 0, Qt::AlignVCenter);
    tokens::TvTextStyle bold = tokens::tvThemeOf(parent ? parent : this).text.labelLarge.withWeight(700);
    text_ = new TvText({.text = kDash, .style = bold});
    text_->setObjectName(QStringLiteral("crystal-wallet-balance"));
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, rowStyle_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    rename();
    revision_ = env_->economy().listen([this](std::int64_t) { refresh(); });
    refresh();
}

CrystalWalletChip::~CrystalWalletChip() {
    *alive_ = false;
    revision_.reset();
}

QString CrystalWalletChip::balanceText() const {
    return loading_ ? kDash : QString::number(balance_);
}

void CrystalWalletChip::refresh() {
    ++started_;
    auto alive = alive_;
    RewardsEnvPtr env = env_;
    auto done = [this, alive](std::optional<std::int64_t> balance) {
        if (!*alive) return;
        if (balance) balance_ = *balance;
        loading_ = false;
        ++refreshes_;
        text_->setText(balanceText());
        rename();
    };
    whenDone(openRewardsLibrary(*env), [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        if (failureOf(opened) || !opened.result()) return done(std::nullopt);
        std::shared_ptr<ErrorLibrary> library = opened.result();
        whenDone(library->queryAccountCrystalBalance(*env->account), [=](QFuture<std::int64_t> read) {
            closeRewardsLibrary(library);
            done(failureOf(read) ? std::nullopt : std::optional<std::int64_t>(read.result()));
        });
    });
}

void CrystalWalletChip::rename() {
    const QString wallet = AppLocalizations::of(this).rewardsWalletTooltip();
    setToolTip(wallet);
    setAccessibleName(wallet + QStringLiteral(" · ") + balanceText());
}

void CrystalWalletChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rename();
    QWidget::changeEvent(event);
}

void CrystalWalletChip::paintEvent(QPaintEvent*) {
    paintRewardChipSurface(this, rowStyle_ ? 12 : 999);
}

void CrystalWalletChip::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()))
        showRewardsPanel(this, env_);
    else
        QWidget::mouseReleaseEvent(event);
}

// ---- The language status chip.

LanguageStatusChip::LanguageStatusChip(RewardsEnvPtr env, std::function<void()> onPairChanged,
                                       QWidget* parent)
    : QWidget(parent), env_(std::move(env)), onPairChanged_(std::move(onPairChanged)) {
    setObjectName(QStringLiteral("language-status-chip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    LibraryOpener opener = env_->openLibrary ? env_->openLibrary : LibraryOpener([] {
        return QtFuture::makeReadyFuture(std::shared_ptr<ErrorLibrary>());
    });
    owned_ = std::make_unique<OwnedErrorLibrary>(std::move(opener));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) returnedToForeground();
    });
    if (env_->store) {
        auto changed = [this](const QString&) {
            rebuild();
            refresh();
        };
        languageSubs_.push_back(env_->store->l1Language.listen(changed));
        languageSubs_.push_back(env_->store->l2Language.listen(changed));
    }
    economySub_ = env_->economy().listen([this](std::int64_t) { refresh(); });
    librarySub_ = env_->library().listen([this](std::int64_t) { refresh(); });
    rebuild();
    refresh();
    scheduleLocalMidnightRefresh();
}

LanguageStatusChip::~LanguageStatusChip() {
    *alive_ = false;
    midnight_.reset();
    languageSubs_.clear();
    economySub_.reset();
    librarySub_.reset();
    owned_->dispose();
}

QString LanguageStatusChip::xpText() const {
    return (xpLoading_ ? kDash : QString::number(xp_)) + QStringLiteral(" XP");
}

QString languageStatusStreakText(const AppLocalizations& texts, std::optional<int> streak) {
    if (!streak) return kDash;
    return QStringLiteral("%1 %2").arg(*streak).arg(texts.streakDays(*streak));
}

QString LanguageStatusChip::streakText() const {
    return languageStatusStreakText(AppLocalizations::of(parentWidget() ? parentWidget() : this),
                                    streakLoading_ ? std::nullopt : std::optional<int>(streak_));
}

void LanguageStatusChip::returnedToForeground() {
    refresh();
    scheduleLocalMidnightRefresh();
}

void LanguageStatusChip::refresh() {
    const ActiveWorkspace ws =
        env_->store ? ActiveWorkspace::fromSettings(*env_->store) : ActiveWorkspace::defaultWorkspace();
    const int generation = ++generation_;
    auto alive = alive_;
    const ActiveAccount* account = env_->account;
    const std::int64_t currentXp = xp_;
    const int currentStreak = streak_;
    struct Both {
        std::optional<std::int64_t> xp;
        std::optional<int> streak;
        bool failed = false;
        int pending = 2;
    };
    auto both = std::make_shared<Both>();
    auto settle = [this, alive, generation, both] {
        if (--both->pending > 0) return;
        if (!*alive) return;
        ++settled_;
        if (generation != generation_) return;
        if (!both->failed) {
            xp_ = *both->xp;
            streak_ = *both->streak;
        }
        xpLoading_ = streakLoading_ = false;
        rebuild();
    };
    whenDone(owned_->ensure(), [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        if (failureOf(opened)) {
            both->failed = true;
            both->pending = 1;
            return settle();
        }
        std::shared_ptr<ErrorLibrary> library = opened.result();
        if (!library || !account) {
            // Being disposed, or no account to read: the numbers stay.
            both->xp = currentXp;
            both->streak = currentStreak;
            both->pending = 1;
            return settle();
        }
        whenDone(library->queryAccountPathXpBalance(*account, ws.l2Code.toStdString()),
                 [=](QFuture<std::int64_t> read) {
                     if (failureOf(read))
                         both->failed = true;
                     else
                         both->xp = read.result();
                     settle();
                 });
        whenDone(library->queryPracticeStreak(*account, ws.id.toStdString(), ws.l2Code.toStdString()),
                 [=](QFuture<int> read) {
                     if (failureOf(read))
                         both->failed = true;
                     else
                         both->streak = read.result();
                     settle();
                 });
    });
}

void LanguageStatusChip::scheduleLocalMidnightRefresh() {
    midnight_.reset();
    Clock& clock = env_->clockOrSystem();
    midnight_ = clock.startTimer(msUntilLocalMidnightRefresh(clock.now()), [this, alive = alive_] {
        if (!*alive) return;
        refresh();
        scheduleLocalMidnightRefresh();
    });
}

void LanguageStatusChip::rebuild() {
    retireRewardsContent(layout(), content_);
    const QWidget* scope = parentWidget() ? parentWidget() : this;
    const AppLocalizations& texts = AppLocalizations::of(scope);
    const tokens::TvTheme& theme = tokens::tvThemeOf(scope);
    const ActiveWorkspace ws =
        env_->store ? ActiveWorkspace::fromSettings(*env_->store) : ActiveWorkspace::defaultWorkspace();
    QPointer<LanguageStatusChip> self(this);
    auto openLanguages = [self] {
        if (!self || !self->env_->store) return;
        RewardsEnvPtr env = self->env_;
        LanguagePairPickerArgs args;
        args.onChanged = self->onPairChanged_;
        QPointer<QWidget> context(self.data());
        args.onManage = [env, context] {
            if (context && env->manageLanguages) env->manageLanguages(context);
        };
        if (env->account) args.loader = LanguagePairMenu::libraryLoader(env->openLibrary, *env->account);
        args.leave = env->leave;
        showLanguagePairPickerSheet(self, *env->store, std::move(args));
    };
    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* flag = new ChipTapArea(QStringLiteral("language-status-flag"), openLanguages);
    auto* flagRow = new QHBoxLayout(flag);
    flagRow->setContentsMargins(0, 0, 0, 0);
    flagRow->addWidget(new LanguageStatusBadge(ws.l2Code));
    row->addWidget(flag, 0, Qt::AlignVCenter);

    const QString name = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), ws.l2Code);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto* nameArea = new ChipTapArea(QStringLiteral("language-status-language"), openLanguages);
    auto* nameRow = new QHBoxLayout(nameArea);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(2);
    nameRow->addWidget(
        new TvText({.text = name, .style = theme.text.labelLarge.withWeight(700), .elide = true}), 1);
    nameRow->addWidget(new RewardsIcon(TvIcon::unfoldMore, 14, theme.scheme.onSurfaceVariant));
    middle->addWidget(nameArea);

    auto* xpArea = new ChipTapArea(QStringLiteral("language-status-xp"), [self] {
        if (!self) return;
        const QString language =
            self->env_->store ? self->env_->store->l2Language.value() : QStringLiteral("fr-FR");
        showXpHistorySheet(self, self->env_, language);
    });
    auto* xpColumn = new QVBoxLayout(xpArea);
    xpColumn->setContentsMargins(0, 0, 0, 0);
    xpColumn->setSpacing(3);
    auto* xpRow = new QHBoxLayout;
    xpRow->setSpacing(4);
    xpRow->addWidget(new RewardsIcon(TvIcon::autoAwesome, 12, kRewardMint));
    auto* xpLabel =
        new TvText({.text = xpText(), .style = theme.text.labelSmall.withFamily(tokens::kFamilyMono)});
    xpLabel->setObjectName(QStringLiteral("language-status-xp-text"));
    xpLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    xpRow->addWidget(xpLabel, 1);
    xpColumn->addLayout(xpRow);
    xpColumn->addWidget(
        new XpProgressBar(xpLoading_ ? 0.0 : xpMilestoneProgress(xp_).fraction, texts.homePathXp()));
    middle->addWidget(xpArea);
    row->addLayout(middle, 1);

    auto* streakArea = new ChipTapArea(QStringLiteral("language-status-streak"), [self] {
        if (self) showRewardsPanel(self, self->env_);
    });
    streakArea->setAccessibleName(texts.streakCurrent());
    auto* streakColumn = new QVBoxLayout(streakArea);
    streakColumn->setContentsMargins(4, 0, 0, 0);
    streakColumn->setSpacing(2);
    streakColumn->addWidget(new StreakFlame, 0, Qt::AlignHCenter);
    tokens::TvTextStyle tiny = tokens::tvMonoStyle();
    tiny.size = 9;
    tiny.weight = 700;
    auto* streakLabel = new TvText({.text = streakText(), .style = tiny, .alignment = Qt::AlignCenter});
    streakLabel->setObjectName(QStringLiteral("language-status-streak-text"));
    streakColumn->addWidget(streakLabel, 0, Qt::AlignHCenter);
    row->addWidget(streakArea, 0, Qt::AlignVCenter);

    setAccessibleName(name + QStringLiteral(" · ") + streakText() + QStringLiteral(" · ") + xpText());
    static_cast<QVBoxLayout*>(layout())->addWidget(content_);
    content_->show();
    update();
}

void LanguageStatusChip::paintEvent(QPaintEvent*) {
    paintRewardChipSurface(this, 12);
}

void LanguageStatusChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

// ---- The mobile row.

MobileLanguageStatusRow::MobileLanguageStatusRow(RewardsEnvPtr env, std::function<void()> onPairChanged,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mobile-language-status-row"));
    auto* row = new QHBoxLayout(this);
    // The shell places the row flush with the window; it keeps clear of the edges itself.
    row->setContentsMargins(12, 8, 12, 4);
    row->setSpacing(8);
    status_ = new LanguageStatusChip(env, std::move(onPairChanged), this);
    wallet_ = new CrystalWalletChip(std::move(env), true, this);
    row->addWidget(status_, 1);
    row->addWidget(wallet_);
}

}  // namespace tarvello::app
