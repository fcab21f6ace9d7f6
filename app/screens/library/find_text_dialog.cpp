/*
 * Lets a learner search online text sources for a practice text and import one into the library.
 * The chips and the length box set what a search asks for and are saved as preferences; a search
 * or an import then changes the phase, the proposals or the per-proposal state, and
 * rebuildResults() draws the whole pane again from these. Replies arrive later on the dialog's
 * thread, so each first checks that the dialog still exists, and a search reply also that no newer
 * search has begun. The dialog ends through its close callback, with the imported script or with
 * nothing.
 */
#include "screens/library/find_text_dialog.hpp"

#include "l10n/localization.hpp"
#include "screens/home/shell_controls.hpp"
#include "services/prefs/preference_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/sentence_case.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// A maxLines of 0 leaves the height free. Otherwise the label is cut at that many line spacings
// plus px pixels: two lines at 17 px get two spacings and 17 pixels more.
QLabel* findLabel(const QString& text, QRgb color, int px, int weight, QWidget* parent, int maxLines = 0) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;")
                             .arg(libraryCss(QColor::fromRgba(color)))
                             .arg(px)
                             .arg(weight));
    if (maxLines > 0) label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + px);
    return label;
}

// A results pane that asks for all the height it can get: the dialog opens before any
// proposal is in, and sizes itself once, so a pane sized by its content would stay a sliver.
class FillingScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // Only the height is inflated; the width still follows the content.
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), QWIDGETSIZE_MAX / 4}; }
};

void logImportFailure(const char* what) {
    CaptureLog::instance().log(QStringLiteral("find_text.import.failed"),
                               {{"error", QString::fromUtf8(what)}});
}

}  // namespace

// Builds the rows from top to bottom and then fills them. All available sources start out
// selected, and loadPrefs() may narrow that at the end. The body has to read config_, since the
// parameter has been moved from by then.
FindTextDialog::FindTextDialog(Config config, ShelfDialogClose close, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), close_(std::move(close)) {
    setObjectName(QStringLiteral("find-text-dialog"));
    const AppLocalizations& t = texts();
    for (const TextFinderSource& s : availableSources()) selected_ << s.id;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new TvDialogHeader(
        {.title = t.findTextTitle(),
         .subtitle = t.findTextSubtitle(l10n::languageDisplayName(t.localeName(), config_.languageCode)),
         .tone = TvDialogTone::accent,
         .onClose = [this] { close_(std::nullopt); }},
        this);
    column->addWidget(header);
    sourceRow_ = new QWidget(this);
    new FlowLayout(sourceRow_, 8, 8, true);
    column->addWidget(sourceRow_);
    description_ = findLabel({}, tokens::schemeOf(parent).onSurfaceVariant, 13, 500, this);
    description_->setObjectName(QStringLiteral("find-text-sources"));
    column->addWidget(description_);
    queryRow_ = new QGridLayout;
    queryRow_->setSpacing(8);
    query_ = new TvSearchField({.hint = t.findTextSearchHint(),
                                // The clear button shows only while there is a query to clear.
                                .onChanged =
                                    [this](const QString& text) {
                                        // The callback can run before the new field has been
                                        // assigned to query_, hence the null check.
                                        if (query_ && query_->clearButton())
                                            query_->clearButton()->setVisible(!text.isEmpty());
                                    },
                                .onSubmitted = [this](const QString&) { search(); },
                                .onClear =
                                    [this] {
                                        query_->lineEdit()->clear();
                                        query_->clearButton()->setVisible(false);
                                    },
                                .labelText = t.findTextSearchLabel(),
                                .size = TvButtonSize::md,
                                .fieldKey = QStringLiteral("find-text-query"),
                                .clearKey = QStringLiteral("find-text-query-clear")},
                               this);
    if (query_->clearButton()) query_->clearButton()->setVisible(!query_->lineEdit()->text().isEmpty());
    lengthBox_ = new QComboBox(this);
    lengthBox_->setObjectName(QStringLiteral("find-text-length"));
    lengthBox_->setFixedWidth(140);
    // Each item carries its enum value as data, and a choice is read back from that data, not from
    // the row number.
    for (PracticeLength l : {PracticeLength::fifteenSec, PracticeLength::thirtySec, PracticeLength::oneMinute,
                             PracticeLength::twoMinutes, PracticeLength::fiveMinutes})
        lengthBox_->addItem(practiceLengthLabel(l), static_cast<int>(l));
    lengthBox_->setCurrentIndex(static_cast<int>(length_));
    // activated comes only from a choice by the user, not from setCurrentIndex(), so restoring the
    // stored length does not write it back.
    connect(lengthBox_, &QComboBox::activated, this, [this](int index) {
        setLength(static_cast<PracticeLength>(lengthBox_->itemData(index).toInt()));
    });
    searchButton_ = new TvDialogButton({.label = t.findTextSearchButton(),
                                        .onPressed = [this] { search(); },
                                        .kind = TvDialogButtonKind::primary,
                                        .icon = TvIcon::search,
                                        .key = QStringLiteral("find-text-search")},
                                       this);
    surpriseButton_ = new TvDialogButton({.label = t.findTextSurprise(),
                                          .onPressed = [this] { search(true); },
                                          .kind = TvDialogButtonKind::soft,
                                          .icon = TvIcon::repeat,
                                          .key = QStringLiteral("find-text-surprise")},
                                         this);
    // Puts the four widgets into the grid for the first time; resizeEvent() arranges them again
    // once the real width is known.
    placeQueryRow(QueryRow::oneLine);
    column->addLayout(queryRow_);
    auto* scroll = new FillingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The pane takes the dialog's whole height below the rows above it; in a phone-height
    // window those rows take most of it, and the pane keeps room for a proposal.
    scroll->setMinimumHeight(80);
    results_ = new QWidget(scroll);
    results_->setObjectName(QStringLiteral("find-text-results"));
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    resultsLayout_->setSpacing(8);
    scroll->setWidget(results_);
    // The only row with a stretch, so spare height goes to the results.
    column->addWidget(scroll, 1);
    // Both rebuilds must run here and not only through loadPrefs(), which returns at once when
    // there is no preference store.
    rebuildSources();
    rebuildResults();
    loadPrefs();
}

// Below this width the field, the 140-wide length box and both buttons no longer share a line
// without squeezing the field to nothing: the field takes its own line, the length box the next,
// and the two buttons share the third; where their labels need more, the search button stands
// beside the length box and "Surprise me" takes the third line alone.
constexpr int kQueryRowWidth = 600;

// Moves the same four widgets between the grid arrangements. Staying in the current mode costs
// nothing, so resizeEvent() can call this on every resize.
void FindTextDialog::placeQueryRow(QueryRow mode) {
    if (queryMode_ == mode) return;
    queryMode_ = mode;
    // Taking a widget out of the layout neither hides nor deletes it; it stays a child of the
    // dialog, keeping its text and state.
    for (QWidget* w : {static_cast<QWidget*>(query_), static_cast<QWidget*>(lengthBox_),
                       static_cast<QWidget*>(searchButton_), static_cast<QWidget*>(surpriseButton_)})
        queryRow_->removeWidget(w);
    // Stretches outlive the widgets. Left over from a stacked mode, the one on column 1 would give
    // the length box's column half of the spare width on the single line.
    for (int c = 0; c < 4; ++c) queryRow_->setColumnStretch(c, 0);
    switch (mode) {
        case QueryRow::oneLine:
            queryRow_->addWidget(query_, 0, 0);
            queryRow_->addWidget(lengthBox_, 0, 1);
            queryRow_->addWidget(searchButton_, 0, 2);
            queryRow_->addWidget(surpriseButton_, 0, 3);
            queryRow_->setColumnStretch(0, 1);
            break;
        case QueryRow::stacked:
        case QueryRow::stackedButtons:
            queryRow_->addWidget(query_, 0, 0, 1, 2);
            queryRow_->addWidget(lengthBox_, 1, 0, 1, 2, Qt::AlignLeft);
            if (mode == QueryRow::stacked) {
                queryRow_->addWidget(searchButton_, 2, 0);
                queryRow_->addWidget(surpriseButton_, 2, 1);
            } else {
                // The search button beside the length box, "Surprise me" under them.
                queryRow_->removeWidget(lengthBox_);
                // The length box was placed across both columns just above; it had to leave the
                // grid first, or it would be in it twice.
                queryRow_->addWidget(lengthBox_, 1, 0);
                queryRow_->addWidget(searchButton_, 1, 1);
                queryRow_->addWidget(surpriseButton_, 2, 0, 1, 2);
            }
            // Equal stretches share the spare width evenly, in line with the half width that
            // queryRowFor() checks the buttons against.
            queryRow_->setColumnStretch(0, 1);
            queryRow_->setColumnStretch(1, 1);
            break;
    }
}

// Picks the arrangement from the width and the wider of the two buttons. With a spacing of 8, a
// width of 500 leaves (500 - 8) / 2 = 246 for each: a widest button of 240 gives stacked, one of
// 260 gives stackedButtons. From 600 on it is one line, whatever the labels need.
FindTextDialog::QueryRow FindTextDialog::queryRowFor(int width) const {
    const int half = (width - queryRow_->spacing()) / 2;
    const bool buttonsFit =
        std::max(searchButton_->sizeHint().width(), surpriseButton_->sizeHint().width()) <= half;
    return width >= kQueryRowWidth ? QueryRow::oneLine
           : buttonsFit            ? QueryRow::stacked
                                   : QueryRow::stackedButtons;
}

void FindTextDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeQueryRow(queryRowFor(width()));
    // The card was sized while the window changed, before the rows took this width: it takes
    // the height they need now (a card already that tall is left as it is).
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to this dialog, so it does not fire once the dialog is gone. In a
        // window that is not a TvDialogHost there is no card to adjust.
        auto* host = dynamic_cast<TvDialogHost*>(window());
        if (!host) return;
        // The layouts between the rows and the card answer from their caches until their
        // pending relayouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host->layoutCard();
    });
}

const AppLocalizations& FindTextDialog::texts() const {
    return AppLocalizations::of(this);
}

// Lists the sources that serve the text's language, compared by its primary subtag: "en-US" and
// "en_GB" both become "en". A source that names no languages serves every one, and with an empty
// code only such sources are left. Without a finder the list is empty.
QList<TextFinderSource> FindTextDialog::availableSources() const {
    QString code = config_.languageCode.trimmed().toLower();
    code = code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    QList<TextFinderSource> out;
    if (!config_.finder) return out;
    for (const TextFinderSource& s : config_.finder->sources())
        if (s.languages.isEmpty() || (!code.isEmpty() && s.languages.contains(code))) out << s;
    return out;
}

// Restores the saved sources and length over the constructor's defaults. It needs the chips' row
// and the length box to exist already.
void FindTextDialog::loadPrefs() {
    if (!config_.prefs) return;
    const QStringList stored =
        config_.prefs->getStringList(QString::fromLatin1(kSourcesKey)).value_or(QStringList());
    QStringList kept;
    for (const QString& id : stored)
        for (const TextFinderSource& s : availableSources())
            if (s.id == id && !kept.contains(id)) kept << id;
    // If nothing is kept, the default of all sources stands. That includes a saved empty choice: a
    // learner who turned every source off finds them all on at the next opening.
    if (!kept.isEmpty()) selected_ = kept;
    length_ = practiceLengthFromId(config_.prefs->getString(QString::fromLatin1(kLengthKey)));
    // Looks the row up by its data, so it does not depend on the order of the items.
    lengthBox_->setCurrentIndex(lengthBox_->findData(static_cast<int>(length_)));
    // The chips were drawn from the defaults, so they are drawn again for the restored choice.
    rebuildSources();
}

// Without a store the choices last only as long as the dialog. The results of the writes are
// dropped, so a failed one does not disturb the learner.
void FindTextDialog::savePrefs() {
    if (!config_.prefs) return;
    (void)config_.prefs->setStringList(QString::fromLatin1(kSourcesKey), selected_);
    (void)config_.prefs->setString(QString::fromLatin1(kLengthKey), practiceLengthId(length_));
}

// Handles a chip's click: updates the selection, saves it and redraws the chips. Results already
// listed stay as they are until the next search.
void FindTextDialog::toggleSource(const QString& id, bool selected) {
    if (selected && !selected_.contains(id)) {
        // Kept in the sources' order, which the description and the search follow.
        QStringList ordered;
        // Walks the sources instead of appending: with A and C on, turning on B gives A, B, C and
        // not A, C, B.
        for (const TextFinderSource& s : availableSources())
            if (s.id == id || selected_.contains(s.id)) ordered << s.id;
        selected_ = ordered;
    } else if (!selected) {
        selected_.removeAll(id);
    }
    savePrefs();
    rebuildSources();
}

// Takes effect at the next search; it does not repeat the current one.
void FindTextDialog::setLength(PracticeLength length) {
    length_ = length;
    savePrefs();
}

// Brings the chips, the description and the query row in line with selected_. Chips are created on
// the first pass and updated after that, because this also runs inside a chip's own click, where
// replacing the chip would pull away the sender.
void FindTextDialog::rebuildSources() {
    const AppLocalizations& t = texts();
    const auto& scheme = tokens::schemeOf(this);
    QStringList labels;
    for (const TextFinderSource& s : availableSources()) {
        auto* chip = sourceRow_->findChild<QPushButton*>(QStringLiteral("find-source-") + s.id);
        if (!chip) {
            chip = new QPushButton(sourceRow_);
            chip->setObjectName(QStringLiteral("find-source-") + s.id);
            chip->setCheckable(true);
            // The id is copied into the handler, since s belongs to a list that lasts only for
            // this loop.
            connect(chip, &QPushButton::clicked, this,
                    [this, id = s.id](bool checked) { toggleSource(id, checked); });
            sourceRow_->layout()->addWidget(chip);
            chip->show();
        }
        const bool on = selected_.contains(s.id);
        if (on) labels << s.label;
        chip->setText((on ? QStringLiteral("✓ ") : QString()) + s.label);
        // setChecked() does not emit clicked, so it does not lead back into toggleSource().
        chip->setChecked(on);
        chip->setStyleSheet(
            QStringLiteral("QPushButton{border-radius:8px;padding:6px 12px;font-size:13px;"
                           "background:%1;color:%2;border:1px solid %3;}")
                .arg(libraryCss(QColor::fromRgba(on ? scheme.secondaryContainer : scheme.surface)),
                     libraryCss(QColor::fromRgba(on ? scheme.onSecondaryContainer : scheme.onSurface)),
                     libraryCss(QColor::fromRgba(scheme.outlineVariant))));
    }
    const bool any = !selected_.isEmpty();
    description_->setText(any ? t.findTextSearchingSources(labels.join(QStringLiteral(", ")))
                              : t.findTextNoSources());
    // With no source on there is nothing to ask, so typing and both searches are disabled;
    // search() checks for it too.
    query_->setEnabled(any);
    searchButton_->setEnabled(any);
    surpriseButton_->setEnabled(any);
}

// Starts a search over all selected sources and returns at once; the continuations below put in
// the outcome. With surprise set, the request still carries the query and the length.
void FindTextDialog::search(bool surprise) {
    if (selected_.isEmpty() || !config_.finder) return;
    TextFinderRequest request;
    request.languageCode = config_.languageCode;
    // The request has room for one source, so it names the first; the whole selection goes
    // separately to searchAcrossSources(). first() relies on the check above that the list is not
    // empty.
    request.sourceId = selected_.first();
    request.query = query_->lineEdit()->text();
    request.limit = 20;
    request.surprise = surprise;
    request.targetUnits = practiceLengthWordCount(length_);
    // Numbers the search so that late replies can be told apart: if search 2 starts while 1 is
    // running, the reply of 1 finds 2 here and is dropped, whether it succeeded or failed.
    const int generation = ++searchGeneration_;
    // Set before the request goes out, so the pane shows the wait; the earlier proposals stay in
    // proposals_, hidden by the phase.
    phase_ = Phase::searching;
    rebuildResults();
    // Turns null when the dialog is deleted, which can happen while the sources are still
    // answering.
    QPointer<FindTextDialog> self(this);
    onFailedOn(thenOn(searchAcrossSources(config_.finder, request, selected_), this,
                      [self, generation](QList<TextFinderProposal> found) {
                          if (!self || generation != self->searchGeneration_) return;
                          self->proposals_ = std::move(found);
                          self->phase_ = Phase::done;
                          self->rebuildResults();
                      }),
               this, [self, generation](const std::exception&) {
                   if (!self || generation != self->searchGeneration_) return;
                   self->phase_ = Phase::failed;
                   self->rebuildResults();
               });
}

// An id need not be unique across sources, so the source goes in front: id 12 from a and from b
// become "a::12" and "b::12".
QString FindTextDialog::proposalKey(const TextFinderProposal& p) {
    return p.sourceId + QStringLiteral("::") + p.id;
}

// Downloads a proposal, then hands the text to config_.importText to be saved, and keeps the
// resulting script for the card's open button. One import runs at a time: importing_ holds its key
// from here until success or fail clears it, and a second call meanwhile does nothing.
void FindTextDialog::importProposal(const TextFinderProposal& proposal) {
    if (!config_.finder || importing_) return;
    const QString key = proposalKey(proposal);
    importing_ = key;
    rebuildResults();
    QPointer<FindTextDialog> self(this);
    // The one way out for errors of both stages. It takes an exception_ptr and rethrows it to
    // choose a message by type, so the specific types must stay ahead of std::exception. A key put
    // into failed_ takes that proposal off the list.
    const auto fail = [self, key, title = proposal.title](std::exception_ptr error) {
        if (!self) return;
        // Cleared before the redraw below, so the remaining cards get working import buttons
        // again.
        self->importing_.reset();
        const AppLocalizations& t = self->texts();
        QString body;
        try {
            std::rethrow_exception(error);
        } catch (const TextFinderNotUtf8Error&) {
            self->failed_.insert(key);
            body = t.findTextNotUtf8(title);
        } catch (const TextFinderNotPlainTextError&) {
            self->failed_.insert(key);
            body = t.findTextNotPlainText();
        } catch (const TextFinderTooLargeError& e) {
            self->failed_.insert(key);
            logImportFailure(e.what());
            body = t.findTextTooLarge(title, e.limitMb());
        } catch (const TextFinderDownloadException&) {
            // The one failure that does not mark the proposal as failed: its card stays, and the
            // learner can try the download again.
            body = t.findTextSearchFailed();
        } catch (const TextFinderExtractionException& e) {
            // What the cutting said, in English, is for the log; the learner reads why in a sentence.
            self->failed_.insert(key);
            logImportFailure(e.what());
            body = t.findTextImportFailedBody(t.findTextNoPassage());
        } catch (const std::exception& e) {
            self->failed_.insert(key);
            logImportFailure(e.what());
            // No reason is passed in here, so trimmed() removes any blank the sentence leaves at
            // its ends.
            body = t.findTextImportFailedBody(QString()).trimmed();
        } catch (...) {
            self->failed_.insert(key);
            body = t.findTextImportFailedBody(QString()).trimmed();
        }
        self->rebuildResults();
        showShelfAlert(self, QStringLiteral("find-text-alert"), t.findTextImportFailedTitle(), body,
                       t.findTextOk());
    };
    QFuture<TextFinderImport> downloading = config_.finder->importProposal(proposal);
    // The continuation takes the future itself and not its value, so that result() throws inside
    // the try and a failed download reaches fail.
    thenOn(downloading, this, [self, key, fail](QFuture<TextFinderImport> done) {
        if (!self) return;
        try {
            const TextFinderImport import = done.result();
            // A dialog configured without a way to save takes the same path as any other failure,
            // logged with this text.
            if (!self->config_.importText) throw std::runtime_error("no store");
            // The outer try covers only the start of the save. An error from the save itself comes
            // up later, in saved.result(), and needs the inner try.
            thenOn(self->config_.importText(import), self.data(), [self, key, fail](QFuture<Script> saved) {
                if (!self) return;
                try {
                    // result() is evaluated before the insert, so a failed save leaves no entry in
                    // imported_, and fail clears importing_ instead.
                    self->imported_.insert(key, saved.result());
                    self->importing_.reset();
                    self->rebuildResults();
                } catch (...) {
                    fail(std::current_exception());
                }
            });
        } catch (...) {
            fail(std::current_exception());
        }
    });
}

// Empties the pane and fills it again from the phase, the proposals and the import state. Call it
// after every change to one of these, since nothing else updates the cards.
void FindTextDialog::rebuildResults() {
    const AppLocalizations& t = texts();
    // takeAt() hands over the layout item, which has to be deleted here; its widget is a separate
    // object and is retired on its own.
    while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
        // Out of the tree at once, so a lookup by name finds only the new card.
        retireWidget(item->widget());
        delete item;
    }
    const auto& scheme = tokens::schemeOf(this);
    const auto centred = [&](const QString& text, const QString& key) {
        auto* label = findLabel(text, scheme.onSurfaceVariant, 14, 500, results_);
        label->setObjectName(key);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(120);
        resultsLayout_->addWidget(label);
    };
    QList<TextFinderProposal> visible;
    // search() does not clear failed_, so a proposal that failed to import stays hidden when a
    // later search finds it again.
    for (const TextFinderProposal& p : proposals_)
        if (!failed_.contains(proposalKey(p))) visible << p;
    // The phase is checked before the list, so proposals from an earlier search do not show during
    // a new one or after it failed.
    if (phase_ == Phase::none) return centred(t.findTextEmptyHint(), QStringLiteral("find-text-empty"));
    if (phase_ == Phase::searching)
        return centred(QStringLiteral("…"), QStringLiteral("find-text-searching"));
    if (phase_ == Phase::failed) return centred(t.findTextSearchFailed(), QStringLiteral("find-text-failed"));
    if (visible.isEmpty()) return centred(t.findTextNoResults(), QStringLiteral("find-text-no-results"));
    for (const TextFinderProposal& p : visible) {
        const QString key = proposalKey(p);
        auto* card = new QFrame(results_);
        card->setObjectName(QStringLiteral("find-proposal-") + key);
        // Labels are frames too: the rule names the card by a property only it has.
        card->setProperty("proposalCard", true);
        card->setStyleSheet(QStringLiteral("QFrame[proposalCard=\"true\"]{background:%1;border:1px solid %2;"
                                           "border-radius:14px;}")
                                .arg(libraryCss(QColor::fromRgba(scheme.surface)),
                                     libraryCss(QColor::fromRgba(scheme.outlineVariant))));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        auto* text = new QVBoxLayout;
        text->setSpacing(4);
        auto* badge =
            findLabel(localeUpperCase(t.localeName(), p.sourceLabel), scheme.primary, 11, 700, card);
        text->addWidget(badge);
        text->addWidget(findLabel(p.title, scheme.onSurface, 17, 700, card, 2));
        if (p.authors && !p.authors->isEmpty())
            text->addWidget(findLabel(*p.authors, scheme.onSurfaceVariant, 13, 500, card));
        if (p.summary && !p.summary->isEmpty())
            text->addWidget(findLabel(*p.summary, scheme.onSurfaceVariant, 13, 400, card, 2));
        row->addLayout(text, 1);
        TvDialogButton::Config button{.kind = TvDialogButtonKind::primary,
                                      .key = QStringLiteral("find-proposal-action-") + key};
        // Three states in order: being imported, already imported, not yet imported.
        if (importing_ == key) {
            button.label = t.findTextImporting();
            button.busy = true;
        } else if (imported_.contains(key)) {
            // Copied so that the handler holds its own script and does not depend on the map
            // entry.
            const Script script = imported_.find(key).value();
            button.label = t.findTextOpenImported();
            button.icon = TvIcon::play;
            button.onPressed = [this, script] { close_(script); };
        } else {
            button.label = t.findTextImport();
            button.icon = TvIcon::expandMore;
            // While another import runs the button gets no handler; the rebuild at its end gives
            // it one. The proposal is captured by value because visible ends with this function.
            if (!importing_) button.onPressed = [this, p] { importProposal(p); };
        }
        row->addWidget(new TvDialogButton(button, card), 0, Qt::AlignVCenter);
        resultsLayout_->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    resultsLayout_->addStretch(1);
}

// Shows the dialog over the given widget; the future carries the script the learner opened, or
// nothing if the dialog was closed. The builder is mutable because it moves the configuration into
// the dialog, so it can build only one.
QFuture<std::optional<Script>> openFindTextDialog(QWidget* over, FindTextDialog::Config config) {
    return presentShelfDialog(over,
                              {.width = 780, .maxHeight = 760, .radius = 28, .padding = {28, 28, 28, 28}},
                              QStringLiteral("find-text-dialog-host"),
                              [config = std::move(config)](QWidget* card, ShelfDialogClose close) mutable {
                                  return new FindTextDialog(std::move(config), std::move(close), card);
                              });
}

}  // namespace tarvello::app
