/*
 * Builds the rewards panel, where crystals buy streak shields and card frames for one practice
 * language, and opens it in a sheet. The widgets hold no state of their own: rebuild() throws the
 * content away and makes it anew from the stored snapshot, history, message and busy flag.
 * reload() fills the snapshot and history through a chain of asynchronous reads, and run() carries
 * out one purchase or equip action at a time and then reloads. Their callbacks share a flag that
 * the destructor clears, and they check it before touching the panel. The free functions near the
 * top hold the text, sorting and column rules apart from any widget.
 */
#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/rewards_view_parts.hpp"

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/localization.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/rewards/language_card_frames.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

// Callers get a usable notifier either way: the one handed in through the environment, or the
// shared one when the pointer is null. The reference is not owned by the environment, so a
// notifier that is handed in must outlive its users.
Notifier<std::int64_t>& RewardsEnv::economy() const {
    return economyRevision ? *economyRevision : EconomyRevision::listenable();
}
Notifier<std::int64_t>& RewardsEnv::library() const {
    return libraryRevision ? *libraryRevision : LibraryEvents::instance().libraryRevision;
}

// Only the width is up to the caller. The vertical padding is 0 while the loaded content brings
// its own margins, 16 above and 24 below, so changing one calls for a look at the other.
ContextSheetPlacement rewardsSheetPlacement(int maxWidth) {
    return {.maxWidth = maxWidth,
            .centredFrom = 720,
            .heightShare = 0.92,
            .maxHeight = 820,
            .radius = 24,
            .surfaceFill = true,
            .handle = false,
            .verticalPadding = 0};
}

// The bounds are inclusive: 600 gives three columns, 599 and 440 give two, 439 gives one.
// FrameShopGrid uses this for measuring as well as placing, so its height and its card positions
// follow the same breakpoints.
int frameShopColumns(int width) {
    return width >= 600 ? 3 : width >= 440 ? 2 : 1;
}

// An id without a translation here is shown as it is, so a frame added to the catalogue still gets
// a visible name before its text exists.
QString rewardsFrameName(const AppLocalizations& texts, const std::string& frameId) {
    if (frameId == "frame_aurora") return texts.cosmeticAurora();
    if (frameId == "frame_ember") return texts.cosmeticEmber();
    if (frameId == "frame_obsidian") return texts.cosmeticObsidian();
    return QString::fromStdString(frameId);
}

// Joins two parts: how many shields the balance covers, and one frame to aim for. The frame is the
// cheapest unowned one that costs more than the balance, or the dearest unowned one when the
// balance covers them all. With unowned prices 10, 20 and 40, a balance of 25 names the 40 frame
// as 15 away, and a balance of 50 names it as affordable.
QString rewardsWhatItBuys(const AppLocalizations& texts, std::int64_t balance,
                          const std::set<std::string>& owned) {
    // Integer division drops the remainder, so 7 crystals count as 2 shields. The lower bound
    // keeps a negative balance from giving a negative count.
    const QString shields = texts.rewardsBuysShields(std::max<std::int64_t>(0, balance / 3));
    std::vector<CosmeticFrame> left;
    for (const CosmeticFrame& f : cosmeticFrames())
        if (!owned.count(f.id)) left.push_back(f);
    // The search below takes the first match and falls back on the last element, so both depend on
    // ascending prices. Frames of equal price keep their catalogue order.
    std::stable_sort(left.begin(), left.end(),
                     [](const auto& a, const auto& b) { return a.price < b.price; });
    QString frames;
    if (left.empty()) {
        frames = texts.rewardsAllFramesOwned();
    } else {
        auto target =
            std::find_if(left.begin(), left.end(), [balance](const auto& f) { return f.price > balance; });
        // left.back() is valid because the empty list was handled above. A price equal to the
        // balance does not match the search, and if that frame ends up chosen as the last one, the
        // comparison below calls it affordable.
        const CosmeticFrame& chosen = target != left.end() ? *target : left.back();
        const QString name = rewardsFrameName(texts, chosen.id);
        frames = balance < chosen.price ? texts.rewardsFrameAway(name, chosen.price - balance)
                                        : texts.rewardsFrameAffordable(name);
    }
    return shields + QStringLiteral(" · ") + frames;
}

// Newest first, at most ten lines. Sorting comes before the cut, otherwise recent lines could be
// lost when the input arrives in another order. Lines with the same time keep their incoming
// order, and the list is a by-value copy, so the caller's own is untouched.
std::vector<RewardTransactionRow> rewardsPanelHistory(std::vector<RewardTransactionRow> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    if (lines.size() > 10) lines.resize(10);
    return lines;
}

namespace {

// A rounded box: a fill, an optional border, and children in a column.
class RewardsBox final : public QWidget {
  public:
    // The colours are functions of the scheme rather than fixed values, so each paint asks the
    // current theme. An empty fill function paints no background, and an empty border function or
    // a width of 0 paints no border.
    RewardsBox(std::function<QRgb(const tokens::TvColorScheme&)> fill,
               std::function<QRgb(const tokens::TvColorScheme&)> border, double borderWidth, double radius,
               QWidget* parent = nullptr)
        : QWidget(parent),
          fill_(std::move(fill)),
          border_(std::move(border)),
          width_(borderWidth),
          radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::tvThemeOf(this).scheme;
        // A pen is centred on its path, so the path moves in by half the border width to keep the
        // whole stroke inside the widget. A border of 2 insets the path by 1 on each side.
        const double in = width_ / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), radius_, radius_);
        if (fill_) p.fillPath(path, QColor::fromRgba(fill_(scheme)));
        if (border_ && width_ > 0) {
            p.setPen(QPen(QColor::fromRgba(border_(scheme)), width_));
            p.drawPath(path);
        }
    }

  private:
    std::function<QRgb(const tokens::TvColorScheme&)> fill_, border_;
    double width_, radius_;
};

// Returns a layout without a parent. The caller must add it to a layout that sits on a widget, and
// that is when the icon and the text get their parent widget. The icon is item 0, which the
// empty-wallet hint relies on, and the closing stretch keeps the pair to the left.
QHBoxLayout* iconRow(TvIcon icon, int size, std::optional<QRgb> color, QWidget* text, int spacing = 8) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new RewardsIcon(icon, size, color), 0, Qt::AlignVCenter);
    row->addWidget(text);
    row->addStretch(1);
    return row;
}

// Cards of equal width, `frameShopColumns` of them a row, 12 apart both ways.
class FrameShopGrid final : public QWidget {
  public:
    explicit FrameShopGrid(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("rewards-frame-grid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // The grid becomes the card's Qt parent and so deletes it. Adding a card does not lay out
    // anything by itself: positions are set only in resizeEvent, so cards belong in the grid
    // before it gets its size, as buildLoaded() does.
    void addCard(QWidget* card) {
        card->setParent(this);
        cards_.push_back(card);
    }
    int columns() const { return frameShopColumns(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutAt(width, false); }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

  protected:
    void resizeEvent(QResizeEvent*) override { layoutAt(width(), true); }

  private:
    // One pass serves both measuring and placing, so heightForWidth() cannot disagree with what
    // resizeEvent() does. At width 600 there are three cards of (600 - 24) / 3 = 192 at x 0, 204
    // and 408. Each card keeps its own height, and the tallest decides where the next row starts.
    int layoutAt(int width, bool place) const {
        const int columns = frameShopColumns(width);
        const int cardWidth = columns == 1 ? width : (width - 12 * (columns - 1)) / columns;
        int y = 0, rowHeight = 0;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            const int column = int(i) % columns;
            // The gap is added only when a further row begins, so there is none below the last
            // row. That row's height is added in the return, which also makes an empty grid 0
            // high.
            if (column == 0 && i > 0) {
                y += rowHeight + 12;
                rowHeight = 0;
            }
            QWidget* card = cards_[i];
            const int h =
                card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
            if (place) card->setGeometry(column * (cardWidth + 12), y, cardWidth, h);
        }
        return y + rowHeight;
    }
    std::vector<QWidget*> cards_;
};

}  // namespace

// rebuild() needs layout_, and it runs before reload() so that the panel shows its loading view
// while the first read is under way.
RewardsPanel::RewardsPanel(RewardsEnvPtr env, QString languageCode, std::optional<QString> workspaceId,
                           QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      languageCode_(std::move(languageCode)),
      workspaceId_(std::move(workspaceId)) {
    setObjectName(QStringLiteral("rewards-panel"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    reload();
}

// Reads and actions may still be running when the panel is destroyed. Their callbacks hold a copy
// of the shared flag, so they can look at it when the panel itself is gone, and must do so before
// using any member.
RewardsPanel::~RewardsPanel() {
    *alive_ = false;
}

// Opens a library, reconciles, loads the snapshot, then queries the history. The future finishes
// on success and on failure alike and carries no error; the outcome is in loadFailed_ and the
// rebuilt content. It also finishes when the panel has been destroyed meanwhile, so a waiter is
// not left hanging.
QFuture<void> RewardsPanel::reload() {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    auto alive = alive_;
    RewardsEnvPtr env = env_;
    // The language and the workspace are copied out before the first asynchronous step, because
    // the callbacks need them at a time when the members may no longer exist.
    const std::string language = languageCode_.toStdString();
    const std::optional<std::string> workspace =
        workspaceId_ ? std::optional<std::string>(workspaceId_->toStdString()) : std::nullopt;
    // Every failing step leaves through here. The library is closed and the promise finished even
    // without a living panel; only the state change depends on the flag. The promise comes last,
    // so whoever waits on it finds the counter and the content already updated.
    auto fail = [this, alive, promise](const std::shared_ptr<ErrorLibrary>& library) {
        if (*alive) {
            loadFailed_ = true;
            ++loadsFinished_;
            rebuild();
        }
        closeRewardsLibrary(library);
        promise->finish();
    };
    whenDone(openRewardsLibrary(*env), [=, this](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        // A future that succeeded but holds a null library counts as a failed open, since the next
        // steps dereference it.
        if (failureOf(opened) || !opened.result()) return fail(nullptr);
        std::shared_ptr<ErrorLibrary> library = opened.result();
        std::shared_ptr<EconomyService> service;
        // An exception from the constructor would otherwise leave this callback with the library
        // still open and the promise unfinished.
        try {
            service = std::make_shared<EconomyService>(*library, *env->account, language, workspace);
        } catch (...) {
            return fail(library);
        }
        // A reconcile that fails leaves the load to show what is stored.
        whenDone(service->reconcile(), [=, this](QFuture<void>) {
            whenDone(service->load(), [=, this](QFuture<EconomyLanguageSnapshot> loaded) {
                if (failureOf(loaded)) return fail(library);
                const EconomyLanguageSnapshot snapshot = loaded.result();
                // The snapshot waits in a local copy until this query is back. Snapshot and
                // history are stored together, so a failing history query leaves the previous pair
                // in place instead of mixing two loads. The callback names service only to capture
                // it, which keeps the object alive through the last read.
                whenDone(library->queryAccountCrystalTransactions(*env->account),
                         [=, this](QFuture<std::vector<RewardTransactionRow>> lines) {
                             if (failureOf(lines)) return fail(library);
                             if (*alive) {
                                 snapshot_ = snapshot;
                                 history_ = rewardsPanelHistory(lines.result());
                                 loadFailed_ = false;
                                 ++loadsFinished_;
                                 rebuild();
                             }
                             (void)service;
                             closeRewardsLibrary(library);
                             promise->finish();
                         });
            });
        });
    });
    return out;
}

// Runs one operation against a fresh service, sets the message from its result and reloads. While
// one is in progress further calls are dropped, not queued, so a double click buys once.
void RewardsPanel::run(Operation operation) {
    if (busy_) return;
    busy_ = true;
    // Mouse input is blocked for the content already on screen; rebuild() does the same for any
    // content made while busy_ is set. Keyboard presses are not covered by this attribute and are
    // stopped by the busy_ check above.
    if (content_) content_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto alive = alive_;
    RewardsEnvPtr env = env_;
    const std::string language = languageCode_.toStdString();
    const std::optional<std::string> workspace =
        workspaceId_ ? std::optional<std::string>(workspaceId_->toStdString()) : std::nullopt;
    // The library is closed before the flag is checked, so it does not stay open when the panel
    // has gone. No reload follows: the panel goes back to the data it had, with the message added
    // and its buttons working again.
    auto failed = [this, alive](const std::shared_ptr<ErrorLibrary>& library) {
        closeRewardsLibrary(library);
        if (!*alive) return;
        message_ = AppLocalizations::of(this).modelUpgradeRetry();
        busy_ = false;
        rebuild();
    };
    whenDone(openRewardsLibrary(*env), [=, this](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        if (failureOf(opened) || !opened.result()) return failed(nullptr);
        std::shared_ptr<ErrorLibrary> library = opened.result();
        std::shared_ptr<EconomyService> service;
        QFuture<SpendAttempt> acting;
        // The operation is called inside the try as well, so one that throws before returning a
        // future takes the same path as one whose future fails.
        try {
            service = std::make_shared<EconomyService>(*library, *env->account, language, workspace);
            acting = operation(*service);
        } catch (...) {
            return failed(library);
        }
        whenDone(acting, [=, this](QFuture<SpendAttempt> done) {
            // The action has finished by now, so without a panel there is nothing left but to
            // close the library; no message is set and no reload started.
            if (!*alive) return closeRewardsLibrary(library);
            if (failureOf(done)) return failed(library);
            (void)service;
            // Only a lack of crystals has its own message. Any other result clears the one left by
            // an earlier action, so an old warning does not stay beside a later success.
            if (done.result() == SpendAttempt::insufficientFunds)
                message_ = AppLocalizations::of(this).rewardsInsufficientCrystals();
            else
                message_.reset();
            // The message is set first, so the rebuild within reload() already shows it. That
            // rebuild happens with busy_ still true and gives content that ignores the mouse; the
            // second one, after busy_ is cleared, makes it usable. Since reload() finishes after a
            // failed load too, the panel does not stay locked because of one.
            whenDone(reload(), [=, this](QFuture<void>) {
                closeRewardsLibrary(library);
                if (!*alive) return;
                busy_ = false;
                rebuild();
            });
        });
    });
}

void RewardsPanel::rebuild() {
    retireRewardsContent(layout_, content_);
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const tokens::TvTheme& theme = tokens::tvThemeOf(parentWidget() ? parentWidget() : this);
    // A snapshot wins over a failed load: once data has been shown, a later failure keeps it on
    // screen, and the error view appears only when no load has succeeded yet.
    if (snapshot_) {
        content_ = buildLoaded();
    } else if (loadFailed_) {
        content_ = new QWidget;
        content_->setObjectName(QStringLiteral("rewards-load-error"));
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(24, 40, 24, 40);
        column->setSpacing(12);
        column->addWidget(new RewardsIcon(TvIcon::cloudOff, 36, std::nullopt), 0, Qt::AlignHCenter);
        auto* text =
            rewardsText(texts.rewardsLoadError(), theme.text.bodyMedium, onSurfaceVariant(), {}, true);
        // The whole configuration is given again in order to centre the text, so a change to its
        // wording, style or colour has to be made in both places.
        text->setConfig({.text = texts.rewardsLoadError(),
                         .style = theme.text.bodyMedium,
                         .color = onSurfaceVariant(),
                         .wrap = true,
                         .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
        column->addWidget(text);
        // loadFailed_ is not reset when the retry starts, so this view stays until the new load
        // succeeds or fails.
        column->addWidget(new TvButton({.onPressed = [this] { reload(); },
                                        .label = texts.modelUpgradeRetry(),
                                        .kind = TvButtonKind::secondary,
                                        .shrinkWrap = true,
                                        .key = QStringLiteral("rewards-retry")}),
                          0, Qt::AlignHCenter);
    } else {
        content_ = new QWidget;
        content_->setObjectName(QStringLiteral("rewards-loading"));
        content_->setFixedHeight(220);
        auto* column = new QVBoxLayout(content_);
        column->addWidget(rewardsText(QStringLiteral("…"), theme.text.titleLarge, onSurfaceVariant()), 0,
                          Qt::AlignCenter);
    }
    // The attribute belongs to the widget just replaced, so new content has to take it over from
    // busy_; otherwise a rebuild in the middle of an action would make the buttons clickable
    // again.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, busy_);
    layout_->addWidget(content_);
    // Qt does not immediately show a child added to a parent that is already visible, and most
    // rebuilds happen with the panel on screen. The new content can also differ in height, so the
    // surrounding layout is told to measure again.
    content_->show();
    updateGeometry();
}

// Requires snapshot_ to be set, which rebuild() checks before calling. The values are read once
// into new widgets, so a change in state shows only after another rebuild. The result has no
// parent until rebuild() puts it into the layout.
QWidget* RewardsPanel::buildLoaded() {
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const tokens::TvTheme& theme = tokens::tvThemeOf(parentWidget() ? parentWidget() : this);
    const EconomyLanguageSnapshot& snap = *snapshot_;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("rewards-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(rewardsText(texts.rewardsPanelTitle(), theme.text.headlineSmall.withWeight(700)));
    header->addStretch(1);
    auto* close = new TvButton({.onPressed =
                                    [this] {
                                        // onClose is looked up at the press, not while building,
                                        // because showRewardsPanel() assigns it after the
                                        // constructor has already built the first content.
                                        if (onClose) onClose();
                                    },
                                .kind = TvButtonKind::ghost,
                                .size = TvButtonSize::sm,
                                .prefixIcon = TvIcon::close,
                                .shrinkWrap = true,
                                .key = QStringLiteral("rewards-close")});
    // The button has only an icon, so the tooltip and the accessible name are what tell its
    // purpose in words.
    close->setToolTip(texts.commonClose());
    close->setAccessibleName(texts.commonClose());
    header->addWidget(close);
    column->addLayout(header);

    // Wallet.
    auto* wallet = new RewardsBox([](const auto& s) { return s.surfaceContainerHigh; }, {}, 0, 16);
    wallet->setObjectName(QStringLiteral("rewards-wallet"));
    auto* walletColumn = new QVBoxLayout(wallet);
    walletColumn->setContentsMargins(16, 14, 16, 14);
    walletColumn->setSpacing(6);
    walletColumn->addLayout(
        iconRow(TvIcon::diamond, 18, kRewardCrystal,
                rewardsText(texts.rewardsBalanceLabel(), theme.text.labelLarge, onSurfaceVariant())));
    walletColumn->addWidget(
        rewardsText(QString::number(snap.crystalBalance),
                    theme.text.displaySmall.withWeight(700).withFamily(tokens::kFamilyMono), {},
                    QStringLiteral("rewards-crystal-balance")));
    walletColumn->addWidget(rewardsText(rewardsWhatItBuys(texts, snap.crystalBalance, snap.ownedCosmeticIds),
                                        theme.text.bodyMedium, {}, QStringLiteral("rewards-crystal-buys"),
                                        true));
    // The hint on earning crystals appears only at exactly 0; from the first crystal on, the line
    // above is enough.
    if (snap.crystalBalance == 0) {
        auto* hint = rewardsText(texts.homeCrystalsTooltip(), theme.text.bodySmall, onSurfaceVariant(),
                                 QStringLiteral("rewards-crystal-earn-hint"), true);
        auto* row = iconRow(TvIcon::autoAwesome, 14, kRewardMint, hint);
        row->itemAt(0)->widget()->setObjectName(QStringLiteral("rewards-crystal-earn-icon"));
        walletColumn->addLayout(row);
    }
    column->addWidget(wallet);

    // The message survives reloads and stays until a later action replaces or clears it.
    if (message_) {
        auto* notice = new RewardsBox([](const auto& s) { return s.isDark() ? 0xFF3A2A10u : 0xFFFFF4D6u; },
                                      [](const auto&) { return kRewardAmber; }, 1, 12);
        notice->setObjectName(QStringLiteral("rewards-message"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addWidget(new RewardsIcon(TvIcon::info, 18, kRewardAmber));
        row->addWidget(
            rewardsText(*message_, theme.text.bodyMedium, {}, QStringLiteral("rewards-message-text"), true),
            1);
        column->addWidget(notice);
    }

    column->addWidget(buildShieldCard(texts));
    column->addWidget(rewardsText(texts.rewardsCosmeticsTitle(), theme.text.titleMedium.withWeight(700)));

    auto* grid = new FrameShopGrid;
    const QString displayName = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), languageCode_);
    const QString shortLabel = localizedLanguageShortLabel(texts.interfaceTexts(), languageCode_);
    for (const CosmeticFrame& frame : cosmeticFrames()) {
        const bool owned = snap.ownedCosmeticIds.count(frame.id) > 0;
        // equippedFrameId is optional, and an empty one equals no id, so without an equipped frame
        // no card gets the thicker border.
        const bool equipped = snap.state.equippedFrameId == frame.id;
        auto* card =
            new RewardsBox([](const auto& s) { return s.surface; },
                           [equipped](const auto& s) { return equipped ? kRewardMint : s.outlineVariant; },
                           equipped ? 2 : 1, 16);
        card->setObjectName(QStringLiteral("cosmetic-shop-") + QString::fromStdString(frame.id));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(8);
        cardColumn->addWidget(new LanguageCardFramePreview({.frameId = frame.id,
                                                            .languageCode = languageCode_,
                                                            .displayName = displayName,
                                                            .shortLabel = shortLabel,
                                                            .equipped = equipped},
                                                           this));
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        nameRow->addWidget(
            rewardsText(rewardsFrameName(texts, frame.id), theme.text.bodyMedium.withWeight(700)));
        if (equipped) {
            nameRow->addWidget(new RewardsIcon(TvIcon::check, 14, kRewardGreen));
            nameRow->addWidget(
                rewardsText(texts.rewardsEquipped(), theme.text.labelMedium, fixedColor(kRewardGreen)));
        } else if (owned) {
            nameRow->addWidget(rewardsText(texts.rewardsOwned(), theme.text.labelMedium, onSurfaceVariant()));
        }
        nameRow->addStretch(1);
        cardColumn->addLayout(nameRow);
        // The id is copied into the handler and again into the operation. run() calls the
        // operation only after a library has opened, and by then a rebuild may have replaced this
        // button.
        const std::string id = frame.id;
        const std::optional<std::string> equippedNow = snap.state.equippedFrameId;
        TvButton* button;
        if (!owned) {
            button = new TvButton(
                {.onPressed = [this, id] { run([id](EconomyService& s) { return s.buyCosmetic(id); }); },
                 .label = texts.rewardsBuyFrame(frame.price),
                 .kind = TvButtonKind::secondary,
                 .size = TvButtonSize::sm,
                 .suffixIcon = TvIcon::diamond});
        } else {
            button = new TvButton(
                {.onPressed =
                     [this, id, equippedNow] {
                         // The same button equips and unequips. Pressed on the equipped frame it
                         // passes no frame at all; on another it passes this id, which takes the
                         // place of the current one because the state holds a single id.
                         const std::optional<std::string> next =
                             equippedNow == id ? std::nullopt : std::optional<std::string>(id);
                         run([next](EconomyService& s) {
                             // run() expects a SpendAttempt, which equipping does not yield, so
                             // success is reported as inserted. A failed future skips this
                             // continuation and reaches run() as a failure.
                             return s.setEquippedFrame(next).then([] { return SpendAttempt::inserted; });
                         });
                     },
                 .label = equipped ? texts.rewardsUnequipFrame() : texts.rewardsEquipFrame(),
                 .kind = TvButtonKind::ghost,
                 .size = TvButtonSize::sm});
        }
        button->setObjectName(QStringLiteral("cosmetic-shop-action-") + QString::fromStdString(frame.id));
        cardColumn->addWidget(button);
        grid->addCard(card);
    }
    column->addWidget(grid);
    column->addWidget(buildHistory(texts));
    column->addStretch(1);
    return content;
}

QWidget* RewardsPanel::buildShieldCard(const AppLocalizations& texts) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(parentWidget() ? parentWidget() : this);
    const EconomyLanguageStateRow& state = snapshot_->state;
    // There are two slots, so the equipped count is held between 0 and 2. The owned count is the
    // total including equipped ones: with 5 owned and 2 equipped, the line below reports 3 spare.
    const std::int64_t equipped = std::clamp<std::int64_t>(state.shieldsEquipped, 0, 2);
    const std::int64_t owned = state.shieldsOwned;
    auto* card = new RewardsBox([](const auto& s) { return s.surfaceContainerLow; },
                                [](const auto& s) { return s.outlineVariant; }, 1, 16);
    card->setObjectName(QStringLiteral("rewards-shield-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addLayout(
        iconRow(TvIcon::shield, 18, kRewardGreen,
                rewardsText(texts.rewardsShieldsTitle(), theme.text.titleMedium.withWeight(700))));
    QString stateLine = equipped > 0 ? texts.rewardsProtectionDays(equipped) : texts.rewardsProtectionNone();
    if (equipped < owned) stateLine += QStringLiteral(" · ") + texts.rewardsShieldsSpare(owned - equipped);
    column->addWidget(rewardsText(stateLine, theme.text.bodyMedium.withWeight(600),
                                  equipped > 0 ? fixedColor(kRewardGreen) : onSurfaceVariant(),
                                  QStringLiteral("rewards-shield-state")));
    column->addWidget(
        rewardsText(texts.rewardsShieldHint(), theme.text.bodySmall, onSurfaceVariant(), {}, true));
    auto* shieldSlots = new QHBoxLayout;
    shieldSlots->setSpacing(8);
    for (int i = 0; i < 2; ++i) {
        const bool filled = i < equipped;
        // Slots fill from the left: equipped shields first, then owned ones that could be
        // equipped, then empty. With 2 owned and 1 equipped, slot 0 is protected and slot 1 is
        // ready.
        const QString label = filled      ? texts.streakProtectedLabel()
                              : i < owned ? texts.rewardsShieldSlotReady()
                                          : texts.rewardsShieldSlotEmpty();
        auto* slot = new RewardsBox(
            [filled](const auto& s) {
                return filled ? (s.isDark() ? 0xFF0F3A2Au : 0xFFDDF5EAu) : s.surfaceContainerHigh;
            },
            [filled](const auto& s) { return filled ? kRewardGreen : s.outlineVariant; }, 1, 12);
        slot->setObjectName(QStringLiteral("rewards-shield-slot-%1").arg(i));
        slot->setAccessibleName(label);
        auto* slotRow = new QHBoxLayout(slot);
        slotRow->setContentsMargins(12, 10, 12, 10);
        slotRow->addLayout(iconRow(filled ? TvIcon::shield : TvIcon::shieldOutlined, 18,
                                   filled ? std::optional<QRgb>(kRewardGreen) : std::nullopt,
                                   rewardsText(label, theme.text.labelLarge,
                                               filled ? fixedColor(kRewardGreen) : onSurfaceVariant())));
        shieldSlots->addWidget(slot, 1);
    }
    column->addLayout(shieldSlots);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(
        new TvButton({.onPressed = [this] { run([](EconomyService& s) { return s.buyShield(); }); },
                      .label = texts.rewardsBuyShield(3),
                      .kind = TvButtonKind::secondary,
                      .size = TvButtonSize::sm,
                      .suffixIcon = TvIcon::diamond,
                      .shrinkWrap = true,
                      .key = QStringLiteral("rewards-buy-shield")}));
    if (owned > 0) {
        const bool none = state.shieldsEquipped < 1;
        // With nothing equipped the button equips as many as the slots allow: 5 owned gives 2, 1
        // owned gives 1. With one or two equipped the target is 0, so it takes them all off.
        const std::int64_t target = none ? std::clamp<std::int64_t>(owned, 0, 2) : 0;
        buttons->addWidget(new TvButton(
            {.onPressed =
                 [this, target] {
                     run([target](EconomyService& s) {
                         return s.setShieldsEquipped(target).then([] { return SpendAttempt::inserted; });
                     });
                 },
             .label = none ? texts.rewardsEquipShield() : texts.rewardsUnequipShield(),
             .kind = TvButtonKind::ghost,
             .size = TvButtonSize::sm,
             .shrinkWrap = true,
             .key = QStringLiteral("rewards-shield-toggle")}));
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

// Shows history_ as it stands, already sorted and cut by rewardsPanelHistory() when it was loaded.
QWidget* RewardsPanel::buildHistory(const AppLocalizations& texts) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(parentWidget() ? parentWidget() : this);
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("rewards-history"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(
        iconRow(TvIcon::history, 18, std::nullopt,
                rewardsText(texts.rewardsHistoryTitle(), theme.text.titleMedium.withWeight(700))));
    auto* box = new RewardsBox([](const auto& s) { return s.surfaceContainerLow; },
                               [](const auto& s) { return s.outlineVariant; }, 1, 12);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 4, 12, 4);
    rows->setSpacing(0);
    if (history_.empty()) {
        rows->setContentsMargins(14, 14, 14, 14);
        rows->addWidget(rewardsText(texts.rewardsEmptyHistory(), theme.text.bodyMedium, onSurfaceVariant(),
                                    QStringLiteral("rewards-empty-history"), true));
    }
    for (std::size_t i = 0; i < history_.size(); ++i) {
        // Dividers go between rows only, so ten lines get nine. Each is a borderless box of height
        // 1, and so follows the theme's outline colour.
        if (i > 0) {
            auto* divider = new RewardsBox([](const auto& s) { return s.outlineVariant; }, {}, 0, 0);
            divider->setFixedHeight(1);
            rows->addWidget(divider);
        }
        rows->addWidget(new RewardHistoryRow(history_[i], true, this));
    }
    column->addWidget(box);
    return section;
}

// The returned future finishes when the sheet closes, however long that takes. Without a context
// or an environment no sheet is opened and the future is already finished.
QFuture<void> showRewardsPanel(QWidget* context, RewardsEnvPtr env) {
    if (!context || !env) return QtFuture::makeReadyFuture();
    QString language = QStringLiteral("en-US");
    std::optional<QString> workspaceId;
    if (env->store) {
        // The language pair is read once, here. The panel keeps this language and workspace for as
        // long as it is open, even if the active pair changes meanwhile.
        const ActiveWorkspace ws =
            ActiveWorkspace::fromLanguages(env->store->l1Language.value(), env->store->l2Language.value());
        language = ws.l2Code;
        workspaceId = ws.id;
    }
    auto promise = startedPromise<void>();
    auto* sheet = new ContextSheet(context, QStringLiteral("rewards-sheet"), rewardsSheetPlacement());
    // env is moved from here, so any use of the store has to come before this line.
    auto* panel = new RewardsPanel(std::move(env), language, workspaceId, sheet);
    // The handler may be called after the sheet is deleted; the guarded pointer then reads as null
    // and the call does nothing.
    QPointer<ContextSheet> guard(sheet);
    panel->onClose = [guard] {
        if (guard) guard->finish(std::nullopt);
    };
    sheet->column()->addWidget(panel);
    // The promise is tied to the sheet's closing rather than to the panel's button, so closing the
    // sheet in another way can finish it too.
    sheet->onClosed = [promise](const std::optional<QString>&) { promise->finish(); };
    return promise->future();
}

}  // namespace tarvello::app
