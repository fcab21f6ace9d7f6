/*
 * Shows the learner's top-ranked patterns as a headed column of cards and keeps that column in
 * step with practice. A reload fetches patterns asynchronously, ranks them into `shown_` and
 * rebuilds the widgets from that list. Pressing a card's button opens the repair queue and then
 * starts another reload. The generation counter decides which load may change the section when
 * several overlap. Failures end as an empty list, and an empty list hides the whole section.
 */
#include "screens/training_hub/recommended_now_section.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "engine/coaching/coaching_copy.hpp"
#include "engine/coaching/pattern_mining.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/training_hub/hub_look.hpp"
#include "screens/training_hub/training_hub_data.hpp"
#include "util/core/then_on.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/pattern_trend_arrow.hpp"

namespace tarvello::app {
namespace {

// A rounded surface with a hairline border in the library's palette.
class RecommendedCard final : public QWidget {
  public:
    RecommendedCard(const PronunciationPattern& pattern, std::function<void()> onFix, QWidget* parent)
        : QWidget(parent) {
        const QString phone = QString::fromStdString(pattern.phone);
        setObjectName(QStringLiteral("recommended-now-card-") + phone);
        const AppLocalizations& texts = AppLocalizations::of(parent);
        const LibraryPalette& palette = LibraryPalette::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(12);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        name_ = new QLabel(CoachingCopy::patternName(texts, phone), this);
        name_->setObjectName(QStringLiteral("recommended-now-name"));
        QFont bold = name_->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.1);
        name_->setFont(bold);
        tintLabel(name_, palette.ink);
        // The low minimum lets the layout squeeze the name below its natural text width;
        // `resizeEvent` then shortens the text to fit.
        name_->setMinimumWidth(40);
        column->addWidget(name_);
        auto* meta = new QHBoxLayout;
        meta->setSpacing(8);
        auto* count = new QLabel(texts.libraryRecommendedWordCount(pattern.distinctWordCount), this);
        count->setObjectName(QStringLiteral("recommended-now-count"));
        tintLabel(count, palette.inkSoft);
        meta->addWidget(count);
        meta->addWidget(new PatternTrendArrow(pattern.trend.direction, true, this));
        meta->addStretch(1);
        column->addLayout(meta);
        row->addLayout(column, 1);
        row->addWidget(new TvButton({.onPressed = std::move(onFix),
                                     .label = texts.libraryRecommendedFixThese(),
                                     .kind = TvButtonKind::primary,
                                     .size = TvButtonSize::sm,
                                     .shrinkWrap = true,
                                     .key = QStringLiteral("recommended-now-fix-") + phone},
                                    this),
                       0, Qt::AlignVCenter);
        // The untouched name is kept because the label's text is overwritten with the shortened
        // form; shortening that again could not bring letters back when the card widens.
        fullName_ = name_->text();
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        name_->setText(TvText::elidedAtWord(name_->fontMetrics(), fullName_, std::max(40, name_->width())));
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen one unit wide straddles its path, so insetting by half a unit keeps the whole
        // border inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, palette.surface);
        p.setPen(QPen(palette.line, 1));
        p.drawPath(path);
    }

  private:
    QLabel* name_;
    QString fullName_;
};

}  // namespace

// `cards_` must be set before `reload()`, whose continuation fills it. Hiding first keeps the
// section out of the page until a load has found something, even when the parent is shown
// meanwhile.
RecommendedNowSection::RecommendedNowSection(Env env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("recommended-now-section"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    cards_ = layout;
    hide();
    reload();
}

QFuture<std::vector<PronunciationPattern>> RecommendedNowSection::loadPatterns(
    const ErrorLibraryHandleOpener& open, const ActiveWorkspace& workspace) {
    // The workspace is captured by value, since the callback may run after the caller's reference
    // has gone.
    return withErrorLibrary<std::vector<PronunciationPattern>>(open, [workspace](ErrorLibrary& library) {
        // The store only borrows the handle, which `withErrorLibrary` closes.
        PatternStore store(std::shared_ptr<ErrorLibrary>(std::shared_ptr<ErrorLibrary>{}, &library));
        return store.patternsForRollingDays(workspace.l1Code.toStdString(), workspace.l2Code.toStdString(),
                                            workspace.id.toStdString());
    });
}

QFuture<void> RecommendedNowSection::reload() {
    // Each call takes a new number, and only the holder of the newest may update the section. If
    // loads 1 and 2 overlap and 1 finishes last, 1 != 2 and its result is dropped; its future
    // still completes.
    const int generation = ++generation_;
    QFuture<std::vector<PronunciationPattern>> load;
    // This covers a loader that throws before it returns a future; a failure carried inside the
    // future surfaces at `result()` below.
    try {
        load = env_.loadPatterns ? env_.loadPatterns(env_.workspace)
                                 : loadPatterns(env_.openLibrary, env_.workspace);
    } catch (...) {
        load = QtFuture::makeReadyFuture(std::vector<PronunciationPattern>{});
    }
    return thenOn(load, this, [this, generation](QFuture<std::vector<PronunciationPattern>> done) {
        if (generation != generation_) return;
        std::vector<PronunciationPattern> patterns;
        try {
            patterns = done.result();
        } catch (...) {
            // Any failure shows no cards.
        }
        shown_ =
            rankRecommendedPatterns(patterns, env_.workspace.l1Code, env_.workspace.l2Code, env_.maxItems);
        rebuild();
    });
}

// The result of opening is ignored: without an `openRepairQueue` the ready `false` still leads to
// a reload, just as `true` does.
void RecommendedNowSection::fix(const PronunciationPattern& pattern) {
    QFuture<bool> opened = env_.openRepairQueue ? env_.openRepairQueue(this, pattern, env_.workspace)
                                                : QtFuture::makeReadyFuture(false);
    // Whatever the coach did, the cards follow the practice just done.
    thenOn(opened, this, [this](QFuture<bool>) { reload(); });
}

void RecommendedNowSection::rebuild() {
    // `takeAt` hands over the layout item but does not delete its widget, so both need freeing.
    // `deleteLater` keeps an old card alive until control returns to the event loop, which matters
    // when the rebuild stems from that card's own button.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Returning before the heading is made leaves an empty section with no child widgets of its
    // own.
    if (shown_.empty()) {
        hide();
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    auto* titleRow = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(texts.libraryRecommendedNowTitle(), titleRow);
    title->setFont(hubHeadingFont(this));
    tintLabel(title, palette.ink);
    titleLayout->addWidget(title, 1);
    titleLayout->addWidget(new TvButton({.onPressed =
                                             [this] {
                                                 if (env_.showAll) env_.showAll();
                                             },
                                         .label = texts.libraryRecommendedShowAll(),
                                         .kind = TvButtonKind::ghost,
                                         .size = TvButtonSize::sm,
                                         .shrinkWrap = true,
                                         .key = QStringLiteral("recommended-now-show-all")},
                                        titleRow));
    cards_->addWidget(titleRow);
    auto* subtitle = new QLabel(texts.libraryRecommendedNowSubtitle(), this);
    tintLabel(subtitle, palette.inkSoft);
    cards_->addWidget(subtitle);
    // Each card's callback holds its own copy of the pattern, because the next reload replaces
    // `shown_` while old cards may still exist.
    for (const PronunciationPattern& pattern : shown_)
        cards_->addWidget(new RecommendedCard(
            pattern, [this, pattern] { fix(pattern); }, this));
    show();
}

}  // namespace tarvello::app
