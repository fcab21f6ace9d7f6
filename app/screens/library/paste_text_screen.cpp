/*
 * Turns a text the learner pastes or types into a panel of detected sounds and a practice set,
 * then stores the text and starts the set. Practice material is loaded first for the active
 * workspace; analyze() checks the field, runAnalysis() computes marks and set on a pool thread,
 * and rebuildAnalysis() draws the outcome. The counters inputGeneration_ and analysisGeneration_
 * let a late answer be recognised and dropped. set_ is derived from input_, analysis_ and focus_,
 * so code that changes one of these must also clear it.
 */
#include "screens/library/paste_text_screen.hpp"

#include "data/ipa_validation.hpp"
#include "l10n/localization.hpp"
#include "screens/home/shell_controls.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

namespace {

// One colour pair serves both the selected sound chip and the marked words, fixed here instead of
// read from the palette, so the two match whatever the palette is.
constexpr QRgb kPasteMarkFill = 0xFFD8FBE8;
constexpr QRgb kPasteMarkInk = 0xFF0A3A2A;

// The style string is filled in argument order: colour, pixel size, weight, then either the mono
// family or nothing. A null parent is allowed when the caller hands the label to a container that
// adopts it, as the constructor does with the unavailable page.
QLabel* pasteLabel(const QString& text, const QColor& color, int px, int weight, QWidget* parent,
                   bool mono = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;%4")
                             .arg(libraryCss(color))
                             .arg(px)
                             .arg(weight)
                             .arg(mono ? QStringLiteral("font-family:'JetBrains Mono';") : QString()));
    return label;
}

// This screen's panel: a plain title in 18-point extra-bold ink. The ink comes from the screen's
// palette: the panel is built before it joins the window, so its own lookup finds no theme.
LibraryPanel* pastePanel(const QString& title, const QColor& ink, QWidget* child, QWidget* parent) {
    // The header is a callback because the panel makes the label itself, with itself as parent.
    // Title and ink are captured by value, since the callback may outlive the arguments of this
    // call.
    return new LibraryPanel({.header =
                                 [title, ink](QWidget* panel) {
                                     QLabel* label = pasteLabel(title, ink, 18, 800, panel);
                                     label->setObjectName(QStringLiteral("paste-panel-title"));
                                     return label;
                                 }},
                            child, parent);
}

// The most words the panel lists: a label each, so a long text would take seconds to lay out;
// the counts above the list cover the whole text.
constexpr int kMostListedWords = 400;

// The text field: a paste that would make the text longer than a practice text is turned
// away whole before the field lays it out (a long paste would hold the window for seconds).
class PasteTextEdit final : public QPlainTextEdit {
  public:
    PasteTextEdit(std::function<void()> tooLong, QWidget* parent)
        : QPlainTextEdit(parent), tooLong_(std::move(tooLong)) {}

  protected:
    // Qt brings both pasted and dropped text through here. Typed characters and setPlainText(),
    // which setTexts() uses, do not pass this check.
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) {
            // The paste replaces the selection, so selected characters do not count.
            // characterCount() includes the document's closing paragraph mark: with 10 characters
            // in the field and 4 of them selected, kept is 11 - 4 = 7.
            const qsizetype kept = document()->characterCount() - textCursor().selectedText().size();
            // The bound is twice kMaxCharacters, so a paste somewhat over the practice limit still
            // enters the field and gets its verdict from check() when analyze() runs. The
            // qsizetype cast keeps the doubling out of int arithmetic.
            if (kept + source->text().size() > 2 * qsizetype{PasteTextAnalyzer::kMaxCharacters}) {
                tooLong_();
                // Returning without the base call leaves document, selection and undo history as
                // they were.
                return;
            }
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

  private:
    std::function<void()> tooLong_;
};

// Gives 0 for a sound the passage has no entry for, so a chip can print a count without asking
// first. The search is linear and stops at the first match.
int pasteHitCount(const PastedPassage& passage, const QString& sound) {
    for (const auto& [symbol, count] : passage.phonemeHits)
        if (symbol == sound) return count;
    return 0;
}

}  // namespace

// A chosen sound stands alone; without one, up to three top-ranked sounds are used, and mid()
// copes with a shorter list. Example: ranked r, l, s, z and no choice gives r, l, s.
PasteTextFocus pasteTextFocus(const PasteAnalysis& analysis, const std::optional<QString>& focusSound) {
    PasteTextFocus f;
    f.sounds = focusSound ? QStringList{*focusSound} : analysis.rankedSounds.mid(0, 3);
    // The hits keep the passage's order, not the order of the focus sounds.
    for (const auto& hit : analysis.passage.phonemeHits)
        if (f.sounds.contains(hit.first)) f.hits << hit;
    // With no focus sounds, or none that occur in the passage, all hits are returned, so the
    // result is empty only when the passage itself has none.
    if (f.hits.isEmpty()) f.hits = analysis.passage.phonemeHits;
    return f;
}

// Joins the sounds from errors, drills and scripts in that order. Repeated sounds are kept, so a
// caller must not take the list for a set.
QStringList pasteTextCandidateSounds(const TrainingSetPlannerInput& input) {
    QStringList sounds;
    for (const PhonemeAggregate& error : input.topErrorSounds)
        sounds << QString::fromStdString(error.phoneme);
    for (const DrillPhoneme& drilled : input.drills.phonemes) sounds << drilled.symbol;
    for (const BundledScript& script : input.scripts) sounds << script.phonemeHits.keys();
    return sounds;
}

// The text becomes the first item, then each focus sound adds planner items not yet in the list.
// Example: if two sounds bring five items each and share two, the list holds 1 + 5 + 3 = 9, and
// the cut to kMostItems drops the last one. This is called from the pool thread as well as the UI
// thread, so it must work on its arguments alone and touch no widget.
TrainingSet pasteTextTrainingSet(const TrainingSetPlannerInput& input, const PasteAnalysis& analysis,
                                 const std::optional<QString>& focusSound, const AppLocalizations& texts) {
    constexpr int kMostItems = 8;
    const BundledScript script = toBundledScript(analysis.passage);
    const PasteTextFocus focus = pasteTextFocus(analysis, focusSound);
    TrainingSetItem text;
    text.id = QStringLiteral("paste-") + script.script.id;
    text.kind = TrainingSetItemKind::pastedText;
    text.title = script.script.title;
    text.subtitle = texts.pasteTextSubtitle(static_cast<int>(analysis.markedWords.size()));
    text.targetSounds = focus.sounds;
    text.hits = focus.hits;
    text.estimatedSeconds = script.durationSecTarget;
    text.script = script;
    QList<TrainingSetItem> items{text};
    if (!focus.sounds.isEmpty()) {
        // The text itself is a script the planner may rank; it is already the first item.
        TrainingSetPlannerInput withText = input;
        // Prepending goes to a copy, since the caller's input stays in use for later sets.
        withText.scripts.prepend(script);
        const TrainingSetPlanner planner(std::move(withText));
        // The planner's item for this text is recognised by the prefix "script-", while the first
        // item was given "paste-". The two ids differ, so the duplicate test below would let the
        // text in a second time without this comparison.
        const QString textScriptId = QStringLiteral("script-") + script.script.id;
        for (const QString& sound : focus.sounds)
            for (const TrainingSetItem& item : planner.forSelectedSound(sound, 5).items) {
                if (item.id == textScriptId) continue;
                // One exercise can serve several focus sounds; the first sound that brings it
                // decides its place in the list.
                const bool known = std::any_of(items.begin(), items.end(),
                                               [&](const TrainingSetItem& i) { return i.id == item.id; });
                if (!known) items << item;
            }
    }
    QStringList labels;
    for (const QString& sound : focus.sounds) labels << phonemeDisplayLabel(sound);
    TrainingSet set;
    // Without focus sounds the kit is named for the text itself, not "Your your text kit".
    set.title = labels.isEmpty() ? texts.pasteTextKitTitlePlain()
                                 : texts.pasteTextKitTitle(labels.join(QStringLiteral(" + ")));
    set.language = input.languageCode;
    // The text stands first, so this cut can never remove it.
    set.items = items.mid(0, kMostItems);
    set.targetSounds = focus.sounds;
    return set;
}

PasteTextScreen::PasteTextScreen(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("paste-text-screen"));
    const AppLocalizations& t = texts();
    auto* body = new QWidget;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panels' widths leave the side padding for a vertical scroll bar; never scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The frame's paper shows through.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    bodyLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, body);
    bodyLayout_->setSpacing(16);

    auto* composeBody = new QWidget;
    auto* compose = new QVBoxLayout(composeBody);
    compose->setContentsMargins(0, 0, 0, 0);
    compose->setSpacing(12);
    title_ = new QLineEdit(composeBody);
    title_->setObjectName(QStringLiteral("paste-text-title"));
    title_->setPlaceholderText(t.pasteTextTitlePlaceholder());
    compose->addWidget(title_);
    text_ = new PasteTextEdit([this] { sayTooLong(); }, composeBody);
    text_->setObjectName(QStringLiteral("paste-text-text"));
    text_->setPlaceholderText(t.pasteTextHint());
    // The height follows the font: 12 to 18 lines plus 16 pixels. At a line spacing of 20 that is
    // 256 to 376 pixels.
    const int line = text_->fontMetrics().lineSpacing();
    text_->setMinimumHeight(12 * line + 16);
    text_->setMaximumHeight(18 * line + 16);
    compose->addWidget(text_);
    compose->addWidget(new TvButton({.onPressed = [this] { analyze(); },
                                     .label = t.pasteTextAnalyze(),
                                     .prefixIcon = TvIcon::autoAwesome,
                                     .key = QStringLiteral("paste-text-analyze")},
                                    composeBody),
                       0, Qt::AlignLeft);
    const LibraryPalette& p = LibraryPalette::of(parent);
    compose->addWidget(pasteLabel(t.pasteTextRecentTitle(), p.ink, 14, 800, composeBody));
    recent_ = new QWidget(composeBody);
    recent_->setObjectName(QStringLiteral("paste-text-recent"));
    recentLayout_ = new QVBoxLayout(recent_);
    recentLayout_->setContentsMargins(0, 0, 0, 0);
    recentLayout_->setSpacing(6);
    compose->addWidget(recent_);
    compose_ = pastePanel(t.pasteTextPasteOrType(), p.ink, composeBody, body);
    compose_->setObjectName(QStringLiteral("paste-text-compose"));

    analysisBody_ = new QWidget;
    analysisLayout_ = new QVBoxLayout(analysisBody_);
    analysisLayout_->setContentsMargins(0, 0, 0, 0);
    analysisLayout_->setSpacing(16);
    analysisPanel_ = pastePanel(t.pasteTextDetectedSounds(), p.ink, analysisBody_, body);
    analysisPanel_->setObjectName(QStringLiteral("paste-text-analysis"));

    auto* action = new TvButton({.label = t.pasteTextAnalyzePractise(),
                                 .prefixIcon = TvIcon::play,
                                 .key = QStringLiteral("paste-text-practise-header")});
    headerAction_ = action;
    // Loading, unavailable, then the body once the practice material is in.
    stack_ = new QStackedWidget;
    // loadInput() picks these pages by number: 0 loading, 1 unavailable, 2 the body. Adding or
    // moving a page means changing the numbers there too.
    stack_->addWidget(new LoadingState({.key = QStringLiteral("paste-text-loading")}));
    auto* unavailable = pasteLabel(t.workbenchPracticeUnavailable(), p.inkMuted, 15, 500, nullptr);
    unavailable->setObjectName(QStringLiteral("paste-text-unavailable"));
    unavailable->setAlignment(Qt::AlignCenter);
    stack_->addWidget(unavailable);
    stack_->addWidget(scroll);
    chrome_ = new LibraryChrome({.eyebrow = t.pasteTextEyebrow(),
                                 .title = t.pasteTextHeroTitle(),
                                 .actions = {action},
                                 .onBack = env_.back},
                                stack_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome_);
    // These calls need the finished widget tree: rebuildAnalysis() uses the analysis layout and
    // the header button, reloadRecent() the recent list, and relayout() asks chrome_ for its
    // column width.
    rebuildAnalysis();
    reloadRecent();
    relayout();
    workspaceDependenciesChanged(env_.settings);
    // A count above zero means that the call before this already led to a load through
    // updateActiveWorkspace(). Loading again would only make that first request stale, so this
    // covers the case where no load was started.
    if (inputGeneration_ == 0) loadInput();
}

// Everything computed for the old workspace is dropped, while the title and text fields keep their
// content. workspace_ must be assigned before loadInput(), which passes it to the loader.
void PasteTextScreen::updateActiveWorkspace(const ActiveWorkspace& workspace) {
    workspace_ = workspace;
    ++analysisGeneration_;  // an analysis under way was for the old pair
    analyzing_ = false;
    set_.reset();
    analysis_.reset();
    focus_.reset();
    loadInput();
}

// Empties input_ at once, so until the new material arrives runAnalysis() and start() do nothing
// and no set is drawn. It does not clear analysis_ or set_; updateActiveWorkspace() does that
// before calling here.
void PasteTextScreen::loadInput() {
    const int generation = ++inputGeneration_;
    input_.reset();
    stack_->setCurrentIndex(0);
    rebuildAnalysis();
    QPointer<PasteTextScreen> self(this);
    // Only the newest load answers: a workspace change makes an older one stale.
    const auto unavailable = [self, generation] {
        if (self && generation == self->inputGeneration_) self->stack_->setCurrentIndex(1);
    };
    // Without a loader the screen settles on the unavailable page. A failed load, or one that
    // returns no language code, ends on the same page.
    if (!env_.loadInput) {
        unavailable();
        return;
    }
    onFailedOn(thenOn(env_.loadInput(workspace_), this,
                      [self, unavailable, generation](const TrainingSetPlannerInput& input) {
                          // Both tests are needed: the screen may be gone, or a newer loadInput()
                          // may have raised the counter. If loads 1 and 2 are under way and 1
                          // answers last, its generation 1 no longer equals 2 and it changes
                          // nothing.
                          if (!self || generation != self->inputGeneration_) return;
                          if (input.languageCode.isEmpty()) return unavailable();
                          self->input_ = input;
                          self->stack_->setCurrentIndex(2);
                          self->rebuildAnalysis();
                      }),
               this, [unavailable](const std::exception&) { unavailable(); });
}

const AppLocalizations& PasteTextScreen::texts() const {
    return AppLocalizations::of(this);
}

int PasteTextScreen::analysisPanelWidth() const {
    // 526 is what the wide layout spends beside this panel: margins of 40 and 40, the compose
    // panel's 430 and the spacing of 16. A column of 1200 gives 674, one of 800 would give 274 and
    // is raised to 320, and from 1286 on the width stays at 760. Change this number together with
    // those in relayout().
    return std::clamp(chrome_->columnWidth() - 526, 320, 760);
}

void PasteTextScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Runs on every resize, so it must be repeatable: both panels are taken out and the layout is
// filled again from empty. The choice depends on the window's width, not on this widget's own.
void PasteTextScreen::relayout() {
    wide_ = window()->width() >= kWideFrom;
    bodyLayout_->removeWidget(compose_);
    // Only the stretch is left after the panels are out. The loop deletes it; otherwise each
    // resize would add one more.
    bodyLayout_->removeWidget(analysisPanel_);
    while (bodyLayout_->count() > 0) delete bodyLayout_->takeAt(0);
    if (wide_) {
        bodyLayout_->setDirection(QBoxLayout::LeftToRight);
        bodyLayout_->setContentsMargins(40, 8, 40, 40);
        compose_->setFixedWidth(430);
        analysisPanel_->setFixedWidth(analysisPanelWidth());
        bodyLayout_->addWidget(compose_, 0, Qt::AlignTop);
        bodyLayout_->addWidget(analysisPanel_, 0, Qt::AlignTop);
        bodyLayout_->addStretch(1);
    } else {
        bodyLayout_->setDirection(QBoxLayout::TopToBottom);
        bodyLayout_->setContentsMargins(24, 8, 24, 40);
        for (QWidget* w : {compose_, analysisPanel_}) {
            // setFixedWidth() in the wide branch set both minimum and maximum, so both must be
            // released here or the panels would keep their wide sizes when stacked.
            w->setMinimumWidth(0);
            w->setMaximumWidth(QWIDGETSIZE_MAX);
            bodyLayout_->addWidget(w);
        }
        bodyLayout_->addStretch(1);
    }
}

void PasteTextScreen::setTexts(const QString& title, const QString& text) {
    title_->setText(title);
    text_->setPlainText(text);
}

void PasteTextScreen::sayTooLong() {
    TvSnackBar::show(this, texts().pasteTextTooLong(PasteTextAnalyzer::kMaxCharacters), 6000);
}

// The learner's own path into runAnalysis(): the text is trimmed first, so one of blanks alone
// counts as empty, and each refusal shows a message and leaves the previous analysis on screen.
void PasteTextScreen::analyze() {
    const QString text = text_->toPlainText().trimmed();
    if (text.isEmpty()) {
        TvSnackBar::show(this, texts().pasteTextEmptyWarning(), 4000);
        return;
    }
    switch (PasteTextAnalyzer::check(text)) {
        case PasteTextVerdict::tooLong:
            return sayTooLong();
        case PasteTextVerdict::notLetters:
            TvSnackBar::show(this, texts().pasteTextNotLetters(), 6000);
            return;
        case PasteTextVerdict::ok:
            break;
    }
    runAnalysis(text);
}

// Does nothing until practice material is loaded. The old result is cleared before the work
// starts, so the panel cannot offer a set for a text that has been replaced.
void PasteTextScreen::runAnalysis(const QString& text) {
    if (!input_) return;
    // The marks and the set run on a pool thread; the panel shows the work meanwhile, and
    // only the newest run answers.
    const int generation = ++analysisGeneration_;
    analysis_.reset();
    set_.reset();
    analyzing_ = true;
    rebuildAnalysis();
    const QString title = title_->text();
    const AppLocalizations* t = &texts();  // catalogues are immutable and never freed
    QPointer<PasteTextScreen> self(this);
    // The task gets copies of the input, text and title and reads no member, because the screen
    // may change or be destroyed while it runs.
    auto done = runOffUiThread([input = *input_, text, title, t] {
        AnalysedText out;
        out.analysis =
            PasteTextAnalyzer().analyze(input.languageCode, text, title, pasteTextCandidateSounds(input));
        out.unmarkedParts = PasteTextAnalyzer::hasUnmarkedParts(text);
        // The first set is built for the top-ranked sound alone. finish puts the same sound into
        // focus_; the two choices must stay alike, or the ready set would not match the selected
        // chip.
        const std::optional<QString> focus = out.analysis.rankedSounds.isEmpty()
                                                 ? std::nullopt
                                                 : std::optional(out.analysis.rankedSounds.first());
        out.set = pasteTextTrainingSet(input, out.analysis, focus, *t);
        return out;
    });
    const auto finish = [self, generation](std::optional<AnalysedText> result) {
        // A second run, or a workspace change, has raised the counter by the time an outdated
        // result arrives. Returning before analyzing_ is touched keeps the newer run's progress
        // display.
        if (!self || generation != self->analysisGeneration_) return;
        self->analyzing_ = false;
        if (result) {
            // The ranked sounds are read before the analysis is moved away below.
            self->focus_ = result->analysis.rankedSounds.isEmpty()
                               ? std::nullopt
                               : std::optional(result->analysis.rankedSounds.first());
            self->unmarkedParts_ = result->unmarkedParts;
            self->set_ = std::move(result->set);
            self->analysis_ = std::move(result->analysis);
        }
        // Runs after a failure too: analysis_ is still empty then, so the panel goes from the
        // progress display back to the hint.
        self->rebuildAnalysis();
    };
    onFailedOn(thenOn(done, this, [finish](const AnalysedText& result) { finish(result); }), this,
               [finish](const std::exception&) { finish(std::nullopt); });
}

// Fills the fields even when no material is loaded; in that case runAnalysis() returns and the
// passage waits in the editor.
void PasteTextScreen::restore(const PastedPassage& passage) {
    setTexts(passage.title, passage.text);
    // A new passage with a new id: the stored one stays as it was.
    runAnalysis(passage.text);
}

// An empty value means all sounds: the word list is then unfiltered, and the next set is built
// from up to three top-ranked sounds.
void PasteTextScreen::setFocus(const std::optional<QString>& sound) {
    focus_ = sound;
    set_.reset();  // the set follows the focus
    rebuildAnalysis();
}

// Builds the set on first use and keeps it until set_ is cleared. Callers must make sure that
// input_ and analysis_ both hold a value, since they are dereferenced unchecked. The reference is
// good only until the next reset, which is why start() takes a copy.
const TrainingSet& PasteTextScreen::currentSet() {
    if (!set_) set_ = pasteTextTrainingSet(*input_, *analysis_, focus_, texts());
    return *set_;
}

// Clears the panel and draws one of three states: work under way, no analysis yet, or the result.
// analyzing_ is tested before analysis_, because during a run analysis_ is empty and the hint
// would appear instead of the progress display.
void PasteTextScreen::rebuildAnalysis() {
    const AppLocalizations& t = texts();
    const LibraryPalette& p = LibraryPalette::of(this);
    // takeAt() hands over the layout item but not its widget, so each has to be disposed of
    // separately.
    while (QLayoutItem* item = analysisLayout_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    // The cast relies on the constructor having stored a TvButton here. The handler is set only
    // while both an analysis and the material exist, the same condition that start() and
    // currentSet() need.
    static_cast<TvButton*>(headerAction_)
        ->setConfig(
            {.onPressed = analysis_ && input_ ? std::function<void()>([this] { (void)start(); }) : nullptr,
             .label = t.pasteTextAnalyzePractise(),
             .prefixIcon = TvIcon::play,
             .key = QStringLiteral("paste-text-practise-header")});
    if (analyzing_) {
        auto* working = new LoadingState({.key = QStringLiteral("paste-text-analyzing")}, analysisBody_);
        analysisLayout_->addWidget(working);
        working->show();
        return;
    }
    if (!analysis_) {
        auto* hint = pasteLabel(t.pasteTextAnalysisHint(), p.inkSoft, 16, 400, analysisBody_);
        hint->setAlignment(Qt::AlignCenter);
        hint->setObjectName(QStringLiteral("paste-text-analysis-hint"));
        analysisLayout_->addWidget(hint);
        hint->show();
        return;
    }
    const PasteAnalysis& a = *analysis_;
    auto* chips = new QWidget(analysisBody_);
    chips->setObjectName(QStringLiteral("paste-text-sounds"));
    auto* flow = new FlowLayout(chips, 8, 8, true);
    const auto chip = [&](const QString& key, const QString& label, bool selected,
                          std::optional<QString> sound) {
        auto* b = new QPushButton(label, chips);
        b->setObjectName(key);
        b->setCheckable(true);
        b->setChecked(selected);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:14px;padding:5px 12px;font-size:13px;"
                                        "background:%1;color:%2;border:1px solid %3;font-weight:%4;}")
                             .arg(libraryCss(selected ? QColor::fromRgba(kPasteMarkFill) : p.surfaceAlt),
                                  libraryCss(selected ? QColor::fromRgba(kPasteMarkInk) : p.inkSoft),
                                  libraryCss(p.line),
                                  selected ? QStringLiteral("700") : QStringLiteral("500")));
        // No button group is needed for exclusive selection: setFocus() rebuilds the whole row,
        // and each new chip takes its checked state from focus_.
        connect(b, &QPushButton::clicked, this, [this, sound] { setFocus(sound); });
        flow->addWidget(b);
    };
    chip(QStringLiteral("paste-sound-all"), t.pasteTextAllSounds(), !focus_, std::nullopt);
    for (const QString& s : a.rankedSounds)
        chip(QStringLiteral("paste-sound-") + s,
             phonemeDisplayLabel(s) + QStringLiteral(" ×") + QString::number(pasteHitCount(a.passage, s)),
             focus_ == s, s);
    analysisLayout_->addWidget(chips);
    if (unmarkedParts_) {
        auto* note = pasteLabel(t.pasteTextUnmarkedScripts(), p.inkMuted, 13, 400, analysisBody_);
        note->setObjectName(QStringLiteral("paste-text-unmarked-note"));
        analysisLayout_->addWidget(note);
    }

    auto* metrics = new QWidget(analysisBody_);
    auto* row = new QHBoxLayout(metrics);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Repetitions are summed over all sounds of the passage, whatever the focus: hits of 4 and 3
    // give 7. The word count beside it is likewise that of the whole text.
    int reps = 0;
    for (const auto& hit : a.passage.phonemeHits) reps += hit.second;
    const std::pair<QString, QString> tiles[] = {
        {t.pasteTextMetricWords(), QString::number(a.markedWords.size())},
        {t.pasteTextMetricReps(), QString::number(reps)}};
    for (const auto& [label, value] : tiles) {
        auto* tile = new QWidget(metrics);
        tile->setObjectName(QStringLiteral("paste-metric-") + label);
        tile->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(libraryCss(p.surfaceAlt)));
        auto* col = new QVBoxLayout(tile);
        col->setContentsMargins(12, 12, 12, 12);
        auto* v = pasteLabel(value, p.ink, 18, 800, tile);
        v->setObjectName(QStringLiteral("paste-metric-value"));
        col->addWidget(v);
        col->addWidget(pasteLabel(label, p.inkMuted, 11, 400, tile, true));
        row->addWidget(tile, 1);
    }
    analysisLayout_->addWidget(metrics);

    auto* wordsBox = new QScrollArea(analysisBody_);
    wordsBox->setFixedHeight(280);
    wordsBox->setWidgetResizable(true);
    wordsBox->setFrameShape(QFrame::NoFrame);
    wordsBox->viewport()->setAutoFillBackground(false);
    auto* words = new QWidget(wordsBox);
    words->setAutoFillBackground(false);
    words->setObjectName(QStringLiteral("paste-text-words"));
    auto* wordFlow = new FlowLayout(words, 6, 6, true);
    int listed = 0;
    for (const MarkedWord& w : a.markedWords) {
        // The filter comes before the counter, so the limit applies to words that are shown: with
        // a focus, a match late in a long text can still be listed.
        if (focus_ && !w.sounds.contains(*focus_)) continue;
        if (++listed > kMostListedWords) break;
        const bool marked = !w.sounds.isEmpty();
        auto* label = new QLabel(w.word, words);
        label->setObjectName(QStringLiteral("paste-word"));
        label->setProperty("marked", marked);
        label->setStyleSheet(
            QStringLiteral("background:%1;color:%2;font-weight:%3;border-radius:6px;padding:7px 10px;")
                .arg(libraryCss(marked ? QColor::fromRgba(kPasteMarkFill) : p.surfaceAlt),
                     libraryCss(marked ? QColor::fromRgba(kPasteMarkInk) : p.inkSoft),
                     marked ? QStringLiteral("800") : QStringLiteral("500")));
        wordFlow->addWidget(label);
    }
    wordsBox->setWidget(words);
    analysisLayout_->addWidget(wordsBox);

    // The set the practise button starts, each item startable on its own.
    if (input_) {
        const TrainingSet& set = currentSet();
        auto* preview = new QWidget(analysisBody_);
        preview->setObjectName(QStringLiteral("paste-text-set"));
        auto* list = new QVBoxLayout(preview);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(4);
        list->addWidget(pasteLabel(set.title, p.ink, 14, 800, preview));
        for (int i = 0; i < set.items.size(); ++i) {
            const TrainingSetItem& item = set.items[i];
            auto* row = new QPushButton(preview);
            row->setObjectName(QStringLiteral("paste-set-item-") + item.id);
            row->setFlat(true);
            // Rounds to the nearest minute and never shows zero: 89 seconds gives 1, 90 gives 2,
            // and 20 would give 0 but is raised to 1.
            const int minutes = std::max(1, (item.estimatedSeconds + 30) / 60);
            row->setText(item.title + QStringLiteral("  ·  ") + t.durationMinutes(minutes) +
                         QLatin1Char('\n') + item.subtitle);
            row->setStyleSheet(
                QStringLiteral("QPushButton{text-align:left;color:%1;background:%2;border:none;"
                               "border-radius:8px;padding:6px 10px;}")
                    .arg(libraryCss(p.ink), libraryCss(p.surfaceAlt)));
            // The index refers to the set being drawn. It stays right because a change of focus
            // clears the set and rebuilds these rows together.
            connect(row, &QPushButton::clicked, this, [this, i] { (void)start(i); });
            list->addWidget(row);
        }
        analysisLayout_->addWidget(preview);
    }
    analysisLayout_->addWidget(new TvButton({.onPressed = [this] { (void)start(); },
                                             .label = t.pasteTextAnalyzePractise(),
                                             .prefixIcon = TvIcon::play,
                                             .key = QStringLiteral("paste-text-practise")},
                                            analysisBody_),
                               0, Qt::AlignLeft);
    // A child added to a parent that is already visible starts hidden, so the new widgets are
    // shown explicitly. The early returns above do the same for their single widget.
    for (int i = 0; i < analysisLayout_->count(); ++i)
        if (QWidget* w = analysisLayout_->itemAt(i)->widget()) w->show();
}

// Reads the stored texts and redraws the list when they arrive. A failed load is drawn like an
// empty store, with the note that there are no recent texts.
void PasteTextScreen::reloadRecent() {
    if (!env_.ownTexts) return;
    QPointer<PasteTextScreen> self(this);
    const auto show = [self](const QList<PastedPassage>& stored) {
        if (!self) return;
        while (QLayoutItem* item = self->recentLayout_->takeAt(0)) {
            retireWidget(item->widget());
            delete item;
        }
        const LibraryPalette& p = LibraryPalette::of(self);
        if (stored.isEmpty()) {
            auto* none = pasteLabel(AppLocalizations::of(self).pasteTextNoRecent(), p.inkMuted, 13, 400,
                                    self->recent_);
            none->setObjectName(QStringLiteral("paste-text-no-recent"));
            self->recentLayout_->addWidget(none);
            none->show();
            return;
        }
        for (const PastedPassage& passage : stored) {
            QStringList hits;
            for (const auto& [symbol, count] : passage.phonemeHits.mid(0, 3))
                hits << phonemeHitDisplayLabel(symbol, count);
            auto* tile = new QPushButton(self->recent_);
            tile->setObjectName(QStringLiteral("paste-recent-") + passage.id);
            tile->setFlat(true);
            tile->setText(passage.title + QStringLiteral("\n") + hits.join(QStringLiteral("  ")) +
                          QStringLiteral("  ›"));
            tile->setStyleSheet(
                QStringLiteral("QPushButton{text-align:left;color:%1;border:none;padding:2px 0;}")
                    .arg(libraryCss(p.ink)));
            // The passage is captured by value, because the loaded list is gone by the time the
            // tile is clicked.
            connect(tile, &QPushButton::clicked, self, [self, passage] {
                if (self) self->restore(passage);
            });
            self->recentLayout_->addWidget(tile);
            tile->show();
        }
    };
    onFailedOn(thenOn(env_.ownTexts->load(), this, show), this, [show](const std::exception&) { show({}); });
}

// Returns a finished future and does nothing when analysis, material or store is absent.
QFuture<void> PasteTextScreen::start(int item) {
    if (!analysis_ || !input_ || !env_.ownTexts) return QtFuture::makeReadyFuture();
    // Copied before the save begins, so a new focus or analysis chosen while it runs cannot change
    // what is practised.
    const TrainingSet set = currentSet();
    QPointer<PasteTextScreen> self(this);
    // Saved before practice starts, so leaving the practice at once keeps it.
    return thenOn(env_.ownTexts->save(analysis_->passage), this, [self, set, item] {
        if (!self) return;
        self->reloadRecent();
        // The index is checked after the save: one outside the set, or no practise callback, still
        // leaves the text stored but opens nothing.
        if (self->env_.practise && item >= 0 && item < set.items.size()) self->env_.practise(set, item);
    });
}

}  // namespace tarvello::app
