/*
 * Draws a syllable table from painted buttons and runs a session in which the learner says one
 * syllable at a time. index_ picks the syllable being practised, while peeked_ marks another one
 * tapped just to hear it. startTake() leads through the take controller to takeAnalysed(), which
 * stores the score twice: in lastScore_ for the page and in scores_, by index, for the table and
 * the summary. next() ends in the summary, from which reopen() and backToSummary() form a review
 * loop. Display changes go through rebuild(), which replaces the page, table included.
 */
#include "screens/syllable_practice/syllable_grid_screen.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/training/practice_round_views.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

namespace tarvello::app {
namespace {

using training_views::centredText;
using training_views::textStyle;

// One syllable of the table: the current one on the passed colour, a peeked one raised, a session
// syllable in bold and a scored one with a small check.
class SyllableCell final : public QAbstractButton {
  public:
    // The flags are independent. For the fill, current wins over peeked, while the border follows
    // peeked alone, so a cell with both would keep the passed colour inside a stronger outline.
    struct Look {
        bool current = false, peeked = false, inSession = false, scored = false;
    };
    SyllableCell(const SyllableEntry& entry, Look look, QWidget* parent)
        : QAbstractButton(parent), look_(look) {
        setText(entry.grapheme);
        // A screen reader gets the romanization after the character; an entry without one gives
        // just the character, with no trailing comma.
        setAccessibleName(entry.romanization.isEmpty()
                              ? entry.grapheme
                              : entry.grapheme + QStringLiteral(", ") + entry.romanization);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        // The inset leaves room for the outline: the widest pen is 1.5, so 0.75 of it falls
        // outside the box and stays within the margin.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor fill =
            QColor::fromRgba(isDown() ? scheme.surfaceContainerHigh : scheme.surfaceContainerLowest);
        if (look_.current)
            fill = QColor::fromRgba(training_views::kPassed);
        else if (look_.peeked)
            fill = QColor::fromRgba(scheme.surfaceContainerHighest);
        p.setPen(QPen(QColor::fromRgba(look_.peeked ? scheme.outline : scheme.outlineVariant),
                      look_.peeked ? 1.5 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
        // The cast relies on cells being created with the table as their parent; any other parent
        // would break it. Asking for the font while painting also picks up the size place() chose
        // last.
        p.setFont(
            static_cast<const SyllableTable*>(parentWidget())->cellFont(look_.inSession || look_.current));
        p.setPen(QColor::fromRgba(look_.current ? 0xFF0B3B27 : scheme.onSurface));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (look_.scored) {
            // A 10 by 10 square, 2 pixels from the top and right edges: in a 44 pixel wide cell it
            // spans x 32 to 42.
            const QRectF mark(width() - 12, 2, 10, 10);
            // The current cell is already filled with the passed colour, so its check needs the
            // dark one to be seen.
            paintIcon(p, TvIcon::check, mark,
                      QColor::fromRgba(look_.current ? 0xFF0B3B27 : training_views::kPassed));
        }
    }

  private:
    Look look_;
};

}  // namespace

// Creates the cells row by row. cells_ holds one slot for each pair of row and column, and place()
// relies on that to turn a slot number into a position.
SyllableTable::SyllableTable(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      regular_(textStyle(16, 500).font()),
      bold_(textStyle(16, 800).font()) {
    setObjectName(QStringLiteral("syllable-table"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const QString& row : lines()) {
        for (const QString& column : config_.grid.columns) {
            const SyllableEntry* e = config_.grid.entryAt(row, column);
            if (!e) {
                // A gap in the grid still takes a slot; skipping it would shift the cells after it
                // into wrong places.
                cells_.append(nullptr);
                continue;
            }
            auto* cell = new SyllableCell(*e,
                                          {.current = e->id == config_.currentId,
                                           .peeked = config_.peekedId == e->id,
                                           .inSession = config_.sessionIds.contains(e->id),
                                           .scored = config_.scoredIds.contains(e->id)},
                                          this);
            cell->setObjectName(QStringLiteral("syllable-cell-") + e->id);
            const SyllableEntry entry = *e;
            connect(cell, &QAbstractButton::clicked, this, [this, entry] {
                if (config_.onTap) config_.onTap(entry);
            });
            cells_.append(cell);
            byId_.insert(e->id, cell);
        }
    }
}

// Main rows first, then the extra ones. Cell creation, height and row labels all use this list, so
// their row numbers agree.
QStringList SyllableTable::lines() const {
    return config_.grid.rows + config_.grid.extraRows;
}

QAbstractButton* SyllableTable::cellFor(const QString& id) const {
    return byId_.value(id, nullptr);
}

// Asks for 44 pixels per column, while minimumSizeHint() accepts half: with 5 columns that is 220
// and 110 pixels beside the labels. A grid without columns is measured as if it had one.
QSize SyllableTable::sizeHint() const {
    const int columns = std::max<int>(1, static_cast<int>(config_.grid.columns.size()));
    return {kLabelWidth + columns * 44, heightForWidth(kLabelWidth + columns * 44)};
}

QSize SyllableTable::minimumSizeHint() const {
    const int columns = std::max<int>(1, static_cast<int>(config_.grid.columns.size()));
    return {kLabelWidth + columns * 22, heightForWidth(kLabelWidth + columns * 22)};
}

// The width does not matter, since lines keep a fixed height: 24 pixels for the column headings
// plus kCellHeight per line.
int SyllableTable::heightForWidth(int) const {
    return 24 + static_cast<int>(lines().size()) * kCellHeight;
}

void SyllableTable::resizeEvent(QResizeEvent*) {
    place();
}

// Positions the cells and picks a font size for the current width. paintEvent() uses the same
// column width and 24 pixel heading offset, so a change here has to be made there too.
void SyllableTable::place() {
    const int columns = static_cast<int>(config_.grid.columns.size());
    if (columns == 0) return;
    // A widget narrower than the label column would give a negative width, so 1 pixel is the
    // floor.
    const double cellWidth = std::max(1.0, double(width() - kLabelWidth) / columns);
    const double size = cellWidth < 34 ? 14 : 16;
    regular_ = textStyle(size, 500).font();
    bold_ = textStyle(size, 800).font();
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        if (!cells_[i]) continue;
        // With 5 columns, slot 7 is row 1, column 2.
        const int row = static_cast<int>(i / columns), column = static_cast<int>(i % columns);
        const int x = kLabelWidth + static_cast<int>(column * cellWidth);
        // The right edge is computed like the next cell's left one, so rounding leaves no gaps.
        // 230 pixels over 4 columns are 57.5 each and give edges 0, 57, 115, 172 and 230 after the
        // labels, with widths 57, 58, 57 and 58.
        const int right = kLabelWidth + static_cast<int>((column + 1) * cellWidth);
        cells_[i]->setGeometry(x, 24 + row * kCellHeight, right - x, kCellHeight);
    }
}

void SyllableTable::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = tokens::schemeOf(this);
    const int columns = static_cast<int>(config_.grid.columns.size());
    if (columns == 0) return;
    const double cellWidth = std::max(1.0, double(width() - kLabelWidth) / columns);
    p.setFont(textStyle(12, 700).font());
    p.setPen(QColor::fromRgba(scheme.onSurfaceVariant));
    for (int c = 0; c < columns; ++c)
        p.drawText(QRectF(kLabelWidth + c * cellWidth, 0, cellWidth, 22), Qt::AlignCenter,
                   config_.grid.columns[c]);
    const QStringList rows = lines();
    for (int r = 0; r < rows.size(); ++r)
        p.drawText(QRectF(0, 24 + r * kCellHeight, kLabelWidth - 6, kCellHeight),
                   Qt::AlignRight | Qt::AlignVCenter, rows[r]);
}

SyllableGridScreen::SyllableGridScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("syllable-grid-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

SyllableGridScreen::~SyllableGridScreen() {
    *alive_ = false;
    // The hear button refers to the player's playing() notifier, so the widgets have to go before
    // the player does.
    delete scaffold_;
    scaffold_ = nullptr;
    takeSub_ = {};
    if (controller_) controller_->dispose();
    if (player_) player_->dispose();
}

// Created on first use, so a session without a take makes no recorder. One of the callbacks stops
// a playing clip, which the microphone would otherwise pick up; without a player there is nothing
// to wait for.
TrainingTakeController& SyllableGridScreen::controller() {
    if (!controller_) {
        controller_ = makePracticeTakeController(
            {alive_, config_.makeRecorder ? config_.makeRecorder() : nullptr,
             [this](const SentenceAttemptAnalysis& a) { return takeAnalysed(a); },
             [this] { return player_ ? player_->stop() : QtFuture::makeReadyFuture(); },
             [this] {
                 captured_ = chosenSentenceScorer(config_.scorer, config_.language, config_.settings);
             }});
        takeSub_ = controller_->listen([this] { rebuild(); });
    }
    return *controller_;
}

HistoryAudioPlayer& SyllableGridScreen::player() {
    if (!player_)
        player_ = config_.makePlayer ? config_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
    return *player_;
}

void SyllableGridScreen::setRewards(std::vector<PracticeReward> rewards) {
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (summary_) rebuild();
}

// Counts syllables whose latest scored take passed. onFinished receives this number, whereas the
// summary headline counts scored syllables: with 10 entries, 8 scored and 5 passed, the callback
// gets 5 and the headline 8.
int SyllableGridScreen::passedCount() const {
    return static_cast<int>(std::count_if(scores_.begin(), scores_.end(), [](const auto& s) {
        return s.second.status == SentenceStatus::passed;
    }));
}

bool SyllableGridScreen::recordBusy() const {
    return controller_ && isPracticeTakeBusy(controller_->phase());
}

bool SyllableGridScreen::hasResult() const {
    return controller_ && controller_->phase() == PracticeRecordPhase::result;
}

void SyllableGridScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The opening sound is started once per screen: started_ keeps later shows, such as a return
    // from a hidden state, silent.
    if (started_ || config_.set.isEmpty()) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    // Runs from the event loop after the show has been handled. By then the screen may be hidden
    // again or on the summary, hence the second check.
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.lock() && isVisible() && !summary_) playEntry(entry());
    });
}

// A clip that cannot be played is ignored, whether the failure comes through the future or as an
// exception, and practice goes on without the sound.
void SyllableGridScreen::playEntry(const SyllableEntry& e) {
    try {
        (void)player().playAsset(e.asset).onFailed([] {});
    } catch (...) {
    }
}

// Plays a syllable. Any other than the current one becomes the peeked cell; the current one clears
// that highlight. index_ stays put, so the next recording is still of the prompted syllable.
void SyllableGridScreen::tapCell(const SyllableEntry& e) {
    if (summary_ || config_.set.isEmpty()) return;
    if (e.id == entry().id)
        peeked_.reset();
    else
        peeked_ = e.id;
    rebuild();
    playEntry(e);
}

void SyllableGridScreen::startTake(bool reset) {
    if (summary_ || config_.set.isEmpty()) return;
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, reset](bool ok) {
        // The engine may become ready after the learner has gone, and a hidden screen must not
        // open the microphone.
        if (!ok || !alive.lock() || !isVisible()) return;
        if (reset) {
            // Clears the verdict on the page but leaves scores_ alone: until the retake is
            // analysed, the earlier score still counts for the check mark, the summary and
            // passedCount().
            lastScore_.reset();
            controller().reset();
        }
        (void)controller().start(entry().grapheme).onFailed([] {});
    });
}

// Scores the take for the current syllable and draws it before reporting it. This serves review as
// well: a retake there replaces the score that the summary shows afterwards.
QFuture<void> SyllableGridScreen::takeAnalysed(const SentenceAttemptAnalysis& analysis) {
    if (summary_ || config_.set.isEmpty()) return QtFuture::makeReadyFuture();
    const SyllableEntry current = entry();
    const SentencePracticeScorer scorer =
        captured_ ? *captured_ : measuredSentenceScorer(config_.language, config_.settings);
    const SentenceScore score = scorer.score(analysis);
    lastScore_ = score;
    scores_[index_] = score;
    rebuild();
    return config_.onSpoken ? config_.onSpoken(current, score) : QtFuture::makeReadyFuture();
}

void SyllableGridScreen::next() {
    if (summary_ || config_.set.isEmpty()) return;
    if (isLast()) {
        // Runs before summary_ is set, so rewards handed over inside the callback are stored and
        // then drawn by the rebuild below.
        if (config_.onFinished)
            config_.onFinished(passedCount(), static_cast<int>(config_.set.entries.size()));
        summary_ = true;
        if (player_) (void)player_->stop().onFailed([] {});
        rebuild();
        return;
    }
    ++index_;
    lastScore_.reset();
    peeked_.reset();
    // Without a reset the new syllable would open in the old result phase, with Next on offer
    // before any take.
    if (controller_) controller_->reset();
    rebuild();
    playEntry(entry());
}

// Opens a scored syllable again from the summary. Elsewhere, or for an index without a score, it
// does nothing. The stored score becomes lastScore_, so the page shows its earlier verdict.
void SyllableGridScreen::reopen(int index) {
    const auto score = scores_.find(index);
    if (!summary_ || score == scores_.end()) return;
    summary_ = false;
    reviewing_ = true;
    index_ = index;
    lastScore_ = score->second;
    peeked_.reset();
    // The footer links back to the summary only in the result phase, so the controller is put
    // there without a new take, and created if need be.
    controller().showResult();
    rebuild();
}

// Returns to the summary without calling onFinished. next() has already done that, so the session
// is reported once however many syllables are reviewed.
void SyllableGridScreen::backToSummary() {
    if (!reviewing_) return;
    reviewing_ = false;
    summary_ = true;
    if (controller_) controller_->reset();
    if (player_) (void)player_->stop().onFailed([] {});
    rebuild();
}

QWidget* SyllableGridScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const SyllableEntry& e = entry();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    if (controller_ && controller_->failed())
        column->addWidget(centredText(trainingTakeFailureText(*controller_, t), textStyle(15, 600),
                                      "syllable-error", fixedColor(training_views::kFailed)));
    auto* prompt = centredText(e.grapheme, textStyle(56, 800), "syllable-prompt");
    prompt->setLocale(QLocale(training_views::targetLocaleName(config_.language)));
    column->addWidget(prompt);
    if (!e.romanization.isEmpty())
        column->addWidget(
            centredText(e.romanization, textStyle(18, 600), "syllable-romanization", onSurfaceVariant()));
    // Goes through tapCell() so that hearing the prompt also clears a peeked cell. During a take
    // the handler is empty, which keeps the clip out of the recording.
    auto* hear =
        new HearItButton({.label = t.readingHearPassage(),
                          .onPressed = recordBusy() ? std::function<void()>() : [this] { tapCell(entry()); },
                          .playingListenable = player_ ? &player_->playing() : nullptr,
                          .emphasis = HearItEmphasis::primary,
                          .key = QStringLiteral("syllable-play")});
    hear->setMinimumWidth(hear->sizeHint().width());
    column->addWidget(HearItButton::withHalo(hear, body), 0, Qt::AlignHCenter);
    // Empty before the first take of a syllable and again after a retake has begun; both cases
    // show the invitation to speak.
    if (!lastScore_) {
        column->addWidget(
            centredText(t.syllableGridSayIt(), textStyle(16, 700), "syllable-verdict", onSurfaceVariant()));
    } else {
        const SentenceStatus status = lastScore_->status;
        const QString verdict = status == SentenceStatus::unscored ? t.phrasePracticeUnscored()
                                : status == SentenceStatus::passed ? t.phrasePracticeStatusClear()
                                                                   : t.phrasePracticeStatusKeepGoing();
        column->addWidget(
            centredText(verdict, textStyle(18, 800), "syllable-verdict",
                        fixedColor(status == SentenceStatus::passed ? training_views::kPassed
                                                                    : training_views::kFailed)));
    }
    SyllableTable::Config table;
    table.grid = config_.set.grid;
    table.currentId = e.id;
    table.peekedId = peeked_;
    for (const SyllableEntry& s : config_.set.entries) table.sessionIds.insert(s.id);
    // scores_ is keyed by position in the session and the table by id, hence the lookup.
    for (const auto& [index, score] : scores_) table.scoredIds.insert(config_.set.entries[index].id);
    std::weak_ptr<bool> alive = alive_;
    table.onTap = [this, alive](const SyllableEntry& tapped) {
        if (!alive.lock()) return;
        // The tap rebuilds the table the cell sits in: run it after the click has returned.
        QTimer::singleShot(0, this, [this, alive, tapped] {
            if (alive.lock()) tapCell(tapped);
        });
    };
    column->addWidget(new SyllableTable(std::move(table), body));
    column->addStretch(1);
    return body;
}

QWidget* SyllableGridScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    PracticeRecordControls::Config c;
    c.phase = controller_ ? controller_->phase() : PracticeRecordPhase::prompt;
    c.onStop = [this] { (void)controller().stopAndHandle(); };
    c.keyPrefix = QStringLiteral("practice");
    c.isLast = isLast();
    if (c.phase == PracticeRecordPhase::result) {
        c.onRecord = [this] { startTake(true); };
        // In review the button leads back to the summary; next() would move to the following
        // syllable or, on the last one, report the session again.
        if (reviewing_) {
            c.onNext = [this] { backToSummary(); };
            c.nextLabel = t.practiceBackToSummary();
        } else {
            c.onNext = [this] { next(); };
            c.nextLabel = isLast() ? t.practiceSeeResults() : t.practiceNext();
        }
    } else {
        c.onRecord = [this] { startTake(false); };
    }
    column->addWidget(new PracticeRecordControls(std::move(c)));
    return footer;
}

// Lists scored syllables alone; entries without a take get no row. The index is also the argument
// for reopen(), which needs a stored score.
QWidget* SyllableGridScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    for (const auto& [index, score] : scores_) {
        const int i = index;
        auto* row = new PracticeSummaryRow(
            {.word = config_.set.entries[index].grapheme, .score = score.overallScore, .onTap = [this, i] {
                 // reopen() rebuilds the page and replaces the row that was tapped, so it waits
                 // until the click has returned.
                 QTimer::singleShot(0, this, [this, i] { reopen(i); });
             }});
        row->setObjectName(QStringLiteral("syllable-summary-row-%1").arg(index));
        rows.push_back(row);
    }
    auto* summary = new PracticeSessionSummary(
        {.headline = t.phrasePracticeSummaryHeadline(static_cast<int>(scores_.size()),
                                                     static_cast<int>(config_.set.entries.size())),
         .subhead = t.phrasePracticeSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        this);
    summary->setObjectName(QStringLiteral("syllable-summary"));
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("syllable-summary-done"));
    return summary;
}

void SyllableGridScreen::rebuild() {
    if (!scaffold_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.entries.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exerciseSyllableGrid();
    c.title = t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = true;
    c.showViewMenu = true;
    c.showMicIndicator = true;
    c.hasWork = index_ >= 1 || !scores_.empty();
    c.finished = summary_;
    if (!summary_ && hasResult()) {
        // Review is tested first: with the last syllable open in review, isLast() is true as well,
        // and next() would report the session a second time.
        if (reviewing_)
            c.finishOnClose = [this] { backToSummary(); };
        else if (isLast())
            c.finishOnClose = [this] { next(); };
    }
    c.onLeave = [this] {
        // Tests controller_ directly, so leaving before any take does not create a controller just
        // to cancel it.
        if (controller_) (void)controller_->cancel();
    };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("syllable-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    if (summary_) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 8, 24, 24);
        layout->addWidget(buildSummary());
        layout->addStretch(1);
        c.body = column;
    } else {
        c.body = buildBody();
        c.footer = buildFooter();
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
