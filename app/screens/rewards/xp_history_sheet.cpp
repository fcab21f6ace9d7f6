#include "screens/rewards/xp_history_sheet.hpp"

#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/rewards_view_parts.hpp"
#include "services/audio/audio_futures.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/rewards/xp_milestones.hpp"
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

namespace {

// The framed box of an empty history, and the rows' frame.
class XpSheetFrame final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::tvThemeOf(this).scheme;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, QColor::fromRgba(scheme.surfaceContainerLow));
        p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        p.drawPath(path);
    }
};

}  // namespace

XpHistorySheet::XpHistorySheet(RewardsEnvPtr env, QString languageCode, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), languageCode_(std::move(languageCode)) {
    setObjectName(QStringLiteral("xp-history-sheet"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    load();
}

XpHistorySheet::~XpHistorySheet() {
    *alive_ = false;
}

std::int64_t XpHistorySheet::total() const {
    std::int64_t sum = 0;
    if (rows_)
        for (const auto& r : *rows_) sum += r.amount;
    return std::max<std::int64_t>(0, sum);
}

void XpHistorySheet::load() {
    failed_ = false;
    auto alive = alive_;
    RewardsEnvPtr env = env_;
    const std::string language = languageCode_.toStdString();
    auto fail = [this, alive](const std::shared_ptr<ErrorLibrary>& library) {
        closeRewardsLibrary(library);
        if (!*alive) return;
        failed_ = true;
        rebuild();
    };
    whenDone(openRewardsLibrary(*env), [=, this](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        if (failureOf(opened) || !opened.result()) return fail(nullptr);
        std::shared_ptr<ErrorLibrary> library = opened.result();
        whenDone(library->queryAccountPathXpTransactions(*env->account, language),
                 [=, this](QFuture<std::vector<RewardTransactionRow>> read) {
                     if (failureOf(read)) return fail(library);
                     closeRewardsLibrary(library);
                     if (!*alive) return;
                     std::vector<RewardTransactionRow> rows;
                     for (const RewardTransactionRow& r : read.result())
                         if (r.assetId == "path_xp") rows.push_back(r);
                     std::stable_sort(rows.begin(), rows.end(),
                                      [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
                     rows_ = std::move(rows);
                     rebuild();
                 });
    });
}

void XpHistorySheet::rebuild() {
    retireRewardsContent(layout_, content_);
    const QWidget* scope = parentWidget() ? parentWidget() : this;
    const AppLocalizations& texts = AppLocalizations::of(scope);
    const tokens::TvTheme& theme = tokens::tvThemeOf(scope);
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);
    if (failed_) {
        content_->setObjectName(QStringLiteral("xp-history-error"));
        column->addWidget(new RewardsIcon(TvIcon::cloudOff, 36, std::nullopt), 0, Qt::AlignHCenter);
        auto* text =
            rewardsText(texts.rewardsLoadError(), theme.text.bodyMedium, onSurfaceVariant(), {}, true);
        column->addWidget(text);
        column->addWidget(new TvButton({.onPressed =
                                            [this] {
                                                load();
                                                rebuild();
                                            },
                                        .label = texts.modelUpgradeRetry(),
                                        .kind = TvButtonKind::secondary,
                                        .shrinkWrap = true,
                                        .key = QStringLiteral("xp-history-retry")}),
                          0, Qt::AlignHCenter);
    } else if (!rows_) {
        content_->setObjectName(QStringLiteral("xp-history-loading"));
        content_->setFixedHeight(240);
    } else {
        content_->setObjectName(QStringLiteral("xp-history-content"));
        const XpMilestoneProgress progress = xpMilestoneProgress(total());
        auto* header = new QHBoxLayout;
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(rewardsText(texts.xpHistoryTitle(), theme.text.titleLarge.withWeight(700)));
        titles->addWidget(rewardsText(texts.homePathXp(), theme.text.bodySmall, onSurfaceVariant()));
        header->addLayout(titles, 1);
        auto* close = new TvButton({.onPressed =
                                        [this] {
                                            if (onClose) onClose();
                                        },
                                    .kind = TvButtonKind::ghost,
                                    .size = TvButtonSize::sm,
                                    .prefixIcon = TvIcon::close,
                                    .shrinkWrap = true,
                                    .key = QStringLiteral("xp-history-close")});
        close->setToolTip(texts.commonClose());
        close->setAccessibleName(texts.commonClose());
        header->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(header);

        auto* hero = new QHBoxLayout;
        hero->setSpacing(12);
        hero->addWidget(new RewardsIcon(TvIcon::route, 28, kRewardGreen), 0, Qt::AlignTop);
        auto* heroColumn = new QVBoxLayout;
        heroColumn->setSpacing(6);
        heroColumn->addWidget(rewardsText(QStringLiteral("%1 XP").arg(progress.totalXp),
                                          theme.text.displaySmall.withWeight(700), {},
                                          QStringLiteral("xp-history-total")));
        heroColumn->addWidget(new XpProgressBar(progress.fraction, texts.homePathXp(), 6));
        heroColumn->addWidget(rewardsText(
            progress.next ? texts.homeXpNextMilestone(*progress.next) : texts.homeXpMilestoneMax(),
            theme.text.bodySmall, onSurfaceVariant(), QStringLiteral("xp-history-next")));
        hero->addLayout(heroColumn, 1);
        column->addLayout(hero);

        column->addWidget(rewardsText(texts.xpMilestonesTitle(), theme.text.titleMedium.withWeight(700)));
        column->addWidget(new XpMilestoneLadder(progress, this));

        column->addWidget(rewardsText(texts.xpHistoryTitle(), theme.text.titleMedium.withWeight(700)));
        auto* frame = new XpSheetFrame;
        frame->setObjectName(QStringLiteral("xp-history-rows"));
        auto* rows = new QVBoxLayout(frame);
        rows->setContentsMargins(12, 0, 12, 0);
        rows->setSpacing(0);
        if (rows_->empty()) {
            rows->setContentsMargins(14, 14, 14, 14);
            rows->addWidget(rewardsText(texts.rewardsEmptyHistory(), theme.text.bodyMedium,
                                        onSurfaceVariant(), QStringLiteral("xp-history-empty"), true));
        }
        const std::size_t shown = expanded_ || rows_->size() < 9 ? rows_->size() : 8;
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) {
                auto* divider = new QWidget;
                divider->setFixedHeight(1);
                divider->setAutoFillBackground(true);
                QPalette pal = divider->palette();
                pal.setColor(QPalette::Window, QColor::fromRgba(theme.scheme.outlineVariant));
                divider->setPalette(pal);
                rows->addWidget(divider);
            }
            rows->addWidget(new RewardHistoryRow((*rows_)[i], false, this));
        }
        column->addWidget(frame);
        if (rows_->size() >= 9) {
            column->addWidget(new TvButton({.onPressed =
                                                [this] {
                                                    expanded_ = !expanded_;
                                                    rebuild();
                                                },
                                            .label = expanded_ ? texts.commonBack() : texts.homeShowAll(),
                                            .kind = TvButtonKind::ghost,
                                            .size = TvButtonSize::sm,
                                            .shrinkWrap = true,
                                            .key = QStringLiteral("xp-history-toggle")}),
                              0, Qt::AlignLeft);
        }
    }
    column->addStretch(1);
    layout_->addWidget(content_);
    content_->show();
    updateGeometry();
}

QFuture<void> showXpHistorySheet(QWidget* context, RewardsEnvPtr env, const QString& languageCode) {
    if (!context || !env) return QtFuture::makeReadyFuture();
    auto promise = startedPromise<void>();
    auto* sheet = new ContextSheet(context, QStringLiteral("xp-history"), rewardsSheetPlacement(760));
    auto* view = new XpHistorySheet(std::move(env), languageCode, sheet);
    QPointer<ContextSheet> guard(sheet);
    view->onClose = [guard] {
        if (guard) guard->finish(std::nullopt);
    };
    sheet->column()->addWidget(view);
    sheet->onClosed = [promise](const std::optional<QString>&) { promise->finish(); };
    return promise->future();
}

}  // namespace tarvello::app
