/*
 * Lets the user plan a word practice: choose a mode, then either a number of words or a typed list
 * that is checked and reviewed before the start. pickPracticePlan opens the dialog and returns a
 * future, which yields the plan or nothing when the user backs out. Inside, the handlers change a
 * small shared state (mode, count, parsed words, whether the review is showing) and then call
 * refresh, which derives the visible widgets from it. Typed text is parsed on every edit, and the
 * parse result feeds the counter, the warnings, the review and the final plan.
 */
#include "screens/word_practice/word_practice_plan_dialog.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <map>

#include "data/prosody/pace/text_language_guess.hpp"
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/word_practice/practice_chips.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

namespace {

// The order matters: the selector stores its segments and chips by index into this array, and
// ModeSegment treats index 0 and index 3 as the rounded ends of the row. Adding or moving a mode
// means checking both.
constexpr std::array kModes{WordPracticeMode::coach, WordPracticeMode::random, WordPracticeMode::topErrors,
                            WordPracticeMode::custom};

// custom leaves the switch by break and is answered by the last return, so there is a value on
// every path. With no default label, compilers can still warn when a new mode is not handled here.
QString modeLabel(const AppLocalizations& t, WordPracticeMode mode) {
    switch (mode) {
        case WordPracticeMode::coach:
            return t.wordPracticeModeCoach();
        case WordPracticeMode::random:
            return t.wordPracticeModeRandom();
        case WordPracticeMode::topErrors:
            return t.wordPracticeModeTopErrors();
        case WordPracticeMode::custom:
            break;
    }
    return t.wordPracticeModeCustom();
}

QString modeHint(const AppLocalizations& t, WordPracticeMode mode) {
    switch (mode) {
        case WordPracticeMode::coach:
            return t.wordPracticeModeCoachHint();
        case WordPracticeMode::random:
            return t.wordPracticeModeRandomHint();
        case WordPracticeMode::topErrors:
            return t.wordPracticeModeTopErrorsHint();
        case WordPracticeMode::custom:
            break;
    }
    return t.wordPracticeModeCustomHint();
}

TvIcon modeIcon(WordPracticeMode mode) {
    switch (mode) {
        case WordPracticeMode::coach:
            return TvIcon::autoAwesome;
        case WordPracticeMode::random:
            return TvIcon::repeat;
        case WordPracticeMode::topErrors:
            return TvIcon::tableChart;
        case WordPracticeMode::custom:
            break;
    }
    return TvIcon::plus;
}

// Builds a wrapping label whose font and colour are set once, from the values passed in. An empty
// key leaves the label without an object name.
QLabel* planText(const QString& text, int size, int weight, QRgb color, QWidget* parent,
                 const QString& key = {}) {
    auto* label = new QLabel(text, parent);
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// Empties a layout so that it can be filled again. takeAt hands over ownership of the item, so it
// is deleted here, while its widget goes at the next return to the event loop and still exists as
// a child until then. Widgets inside a nested layout would not be removed, so add widgets directly
// to the layouts cleared this way.
void planClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

// Both ends of a range count as inside it.
bool planInRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [lo, hi] : ranges)
        if (c >= lo && c <= hi) return true;
    return false;
}

// Digits, spaces, punctuation and letters of other scripts give no value, so they do not weigh in
// the script count. For example U+0416 lies in 0x400 to 0x52F and is Cyrillic, while '7' (0x37) is
// in no range.
std::optional<PracticeScript> planScriptOf(char32_t c) {
    if (planInRanges(c, {{0x41, 0x5A}, {0x61, 0x7A}, {0xC0, 0x24F}, {0x1E00, 0x1EFF}}))
        return PracticeScript::latin;
    if (planInRanges(c, {{0x400, 0x52F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}}))
        return PracticeScript::cyrillic;
    return std::nullopt;
}

// A segment of the wide mode control: one of a row of equal, joined buttons.
class ModeSegment final : public QAbstractButton {
  public:
    ModeSegment(const QString& label, TvIcon icon, int index, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), index_(index) {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(13);
        f.setWeight(QFont::Weight(700));
        setFont(f);
        setMinimumWidth(60);
    }
    // The 52 pixels beside the text exceed the 44 that paintEvent reserves, so a segment at its
    // hinted width shows its label uncut. The selector also relies on this width when it decides
    // between segments and chips.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 52, 40}; }

  protected:
    // Empty so that a click does not toggle the checked state. Otherwise clicking the selected
    // segment would uncheck it; the state comes from WordPracticeModeSelector::setSelected
    // instead.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        // The half pixel inset keeps a one pixel line, which is centred on its path, inside the
        // widget. The other boxes painted in this dialog use the same inset.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = QColor::fromRgba(s.primary);
        fill.setAlphaF(0.16f);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? fill : QColor(Qt::transparent));
        const double r = index_ == 0 || index_ == 3 ? 20 : 0;
        p.drawRoundedRect(box, r, r);
        // Every segment but the first draws the line at its left edge, so two neighbours share one
        // separator.
        if (index_ > 0) {
            p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
            p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
        }
        const QColor ink = QColor::fromRgba(isChecked() ? s.primary : s.onSurface);
        // Icon and text are centred as one block: 18 for the icon, 6 for the gap, then the text.
        // With a width of 150 and a label 60 wide, w is 84 and x is 33, so the icon starts at 33
        // and the text at 57.
        const QString label = TvText::elidedAtWord(fontMetrics(), text(), width() - 44);
        const int w = fontMetrics().horizontalAdvance(label) + 24;
        const int x = (width() - w) / 2;
        paintIcon(p, icon_, QRectF(x, height() / 2.0 - 9, 18, 18), ink);
        p.setPen(ink);
        p.drawText(QRect(x + 24, 0, w - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

  private:
    TvIcon icon_;
    // Position in the row, from 0 to 3; it decides the corner radius and the separator.
    int index_;
};

// The rounded outline around the segments.
class SegmentFrame final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tokens::schemeOf(this).outline), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};

// The box the reviewed words wrap in.
class WordsBox final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor outline = QColor::fromRgba(s.outlineVariant);
        outline.setAlphaF(0.8f);
        p.setPen(QPen(outline, 1));
        p.setBrush(QColor::fromRgba(s.surfaceContainerLow));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

}  // namespace

QString practiceScriptLabel(const AppLocalizations& t, PracticeScript script) {
    return script == PracticeScript::latin ? t.wordPracticeScriptLatin() : t.wordPracticeScriptCyrillic();
}

// A language in neither list, such as "ja", has no expected script, and that switches the script
// warning off for it.
std::optional<PracticeScript> expectedPracticeScript(const QString& languageTag) {
    static const QStringList cyrillic{"ru", "uk", "bg", "be", "mk"};
    static const QStringList latin{"ca", "cs", "da", "de", "en", "es", "fi", "fr", "hr", "id", "it",
                                   "nl", "no", "pl", "pt", "ro", "sk", "sl", "sv", "tr", "vi"};
    const QString base = baseLanguageCode(languageTag, QString());
    if (cyrillic.contains(base)) return PracticeScript::cyrillic;
    if (latin.contains(base)) return PracticeScript::latin;
    return std::nullopt;
}

// Warns when the typed words are mostly in another script than the language uses. It needs at
// least three recognised letters, and the leading script must hold at least 60 percent of them.
// For "en" with "кот", "дом" and "cat", Cyrillic has 6 of 9 letters, about 0.67, so there is a
// warning; with "дом" and "cat" the share is 0.5 and there is none.
std::optional<QString> customPracticeScriptWarning(const AppLocalizations& t, const QString& languageTag,
                                                   const QStringList& words) {
    const std::optional<PracticeScript> expected = expectedPracticeScript(languageTag);
    if (!expected) return std::nullopt;
    std::map<PracticeScript, int> counts;
    std::map<PracticeScript, int> firstAt;
    int total = 0, position = 0;
    // toUcs4 yields whole code points, so a character outside the basic plane is counted once and
    // not as two surrogates.
    for (char32_t c : words.join(QString()).toUcs4()) {
        ++position;
        const std::optional<PracticeScript> script = planScriptOf(c);
        if (!script) continue;
        ++total;
        // The old count is tested before the increment takes effect, so firstAt keeps the position
        // of the first letter of each script. Positions start at 1 and also count characters that
        // belong to neither script.
        if (counts[*script]++ == 0) firstAt[*script] = position;
    }
    if (total < 3) return std::nullopt;
    // counts cannot be empty here, because total is at least 3 and each counted letter made an
    // entry.
    PracticeScript dominant = counts.begin()->first;
    for (const auto& [script, n] : counts) {
        const int best = counts[dominant];
        // The larger count wins; on equal counts, the script that appeared first in the text.
        if (n > best || (n == best && firstAt[script] < firstAt[dominant])) dominant = script;
    }
    if (dominant == *expected || double(counts[dominant]) / total < 0.6) return std::nullopt;
    return t.wordPracticeScriptWarning(practiceScriptLabel(t, dominant),
                                       pitchLanguageLabelForFamily(baseLanguageCode(languageTag, QString())),
                                       practiceScriptLabel(t, *expected));
}

// Gives at most one warning. The script check comes first, and the guess from the words themselves
// is used only when that check finds nothing. No guess, or a guess equal to the base language,
// means no warning.
std::optional<QString> customPracticeLanguageWarning(const AppLocalizations& t, const QString& languageTag,
                                                     const QStringList& words) {
    if (words.isEmpty()) return std::nullopt;
    if (std::optional<QString> script = customPracticeScriptWarning(t, languageTag, words)) return script;
    const std::optional<QString> family = roughPitchLanguageFamily(words.join(QLatin1Char(' ')));
    const QString base = baseLanguageCode(languageTag, QString());
    if (!family || *family == base) return std::nullopt;
    return t.wordPracticeLanguageWarning(pitchLanguageLabelForFamily(*family),
                                         pitchLanguageLabelForFamily(base));
}

// Tells the user what the parser changed. Duplicates are the tokens that did not become words of
// their own: 5 tokens and 3 words give 2 duplicates. The result is never empty, since a line
// saying that nothing was cleaned stands in when no other applies.
QStringList customWordsCleanupLines(const AppLocalizations& t, const CustomPracticeWordsParseResult& parse) {
    QStringList lines;
    const int duplicates = parse.tokenCount - int(parse.words.size());
    if (duplicates > 0) lines << t.wordPracticeCleanupDuplicates(duplicates);
    if (parse.numericChunkCount > 0) lines << t.wordPracticeCleanupNumeric(parse.numericChunkCount);
    if (parse.hadPunctuation) lines << t.wordPracticeCleanupPunctuation();
    if (lines.isEmpty()) lines << t.wordPracticeCleanupNone();
    return lines;
}

PracticePlanWarning::PracticePlanWarning(TvIcon icon, PracticePlanWarningTone tone, const QString& text,
                                         QWidget* parent)
    : QWidget(parent), icon_(icon), tone_(tone) {
    setObjectName(tone == PracticePlanWarningTone::error ? QStringLiteral("practice-plan-warning-error")
                                                         : QStringLiteral("practice-plan-warning-caution"));
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the icon that paintEvent draws: 12 inset, 18 icon, 8 gap.
    // Change it together with the icon rectangle there, or text and icon will overlap.
    row->setContentsMargins(12 + 18 + 8, 12, 12, 12);
    const QRgb ink = tone == PracticePlanWarningTone::error ? tokens::schemeOf(parent).error : 0xFF7A4B00;
    label_ = planText(text, 14, 700, ink, this);
    row->addWidget(label_);
}

QString PracticePlanWarning::text() const {
    return label_->text();
}

void PracticePlanWarning::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    const bool error = tone_ == PracticePlanWarningTone::error;
    QColor ink = QColor::fromRgba(error ? s.error : 0xFF7A4B00);
    // A scheme whose errorContainer is 0 falls back to its error colour. Only the error fill is
    // made translucent; the caution fill is a fixed opaque colour.
    QColor fill =
        error ? QColor::fromRgba(s.errorContainer ? s.errorContainer : s.error) : QColor(0xFF, 0xF1, 0xC9);
    if (error) fill.setAlphaF(0.42f);
    QColor border = ink;
    border.setAlphaF(0.22f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    paintIcon(p, icon_, QRectF(12, 13, 18, 18), ink);
}

// Builds two versions of the same choice, a row of joined segments and a wrapping set of chips,
// and resizeEvent shows one of them. Both call onChanged with the mode and leave the selection
// alone, so the owner must answer with setSelected for the new choice to appear.
WordPracticeModeSelector::WordPracticeModeSelector(int availableCount, WordPracticeMode selected,
                                                   std::function<void(WordPracticeMode)> onChanged,
                                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("word-practice-mode-selector"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    segments_ = new SegmentFrame(this);
    segments_->setObjectName(QStringLiteral("word-practice-mode-segmented"));
    auto* row = new QHBoxLayout(segments_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("word-practice-mode-compact"));
    auto* flow = new FlowLayout(chips_, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(kModes.size()); ++i) {
        const WordPracticeMode mode = kModes[size_t(i)];
        // With no words available only the custom mode can be chosen, because it brings its own
        // words. WordPracticePlanDialog::selectMode applies the same rule.
        const bool enabled = mode == WordPracticeMode::custom || availableCount > 0;
        const auto pick = [onChanged, mode] {
            if (onChanged) onChanged(mode);
        };
        auto* segment = new ModeSegment(modeLabel(t, mode), modeIcon(mode), i, segments_);
        segment->setObjectName(QStringLiteral("word-practice-mode-") + wordPracticeModeName(mode));
        segment->setEnabled(enabled);
        connect(segment, &QAbstractButton::clicked, segment, pick);
        row->addWidget(segment, 1);
        segmentButtons_ << segment;
        auto* chip = new PracticeChoiceChip(
            modeLabel(t, mode), QStringLiteral("word-practice-mode-chip-") + wordPracticeModeName(mode), pick,
            chips_, modeIcon(mode));
        chip->setEnabled(enabled);
        flow->addWidget(chip);
        chipButtons_ << chip;
    }
    stack->addWidget(segments_);
    stack->addWidget(chips_);
    chips_->hide();
    // Must come after the loop, since setSelected indexes both button lists for every mode.
    setSelected(selected);
}

// Updates both sets, including the hidden one, so the selection is already right when a resize
// swaps them.
void WordPracticeModeSelector::setSelected(WordPracticeMode mode) {
    for (int i = 0; i < int(kModes.size()); ++i) {
        segmentButtons_[i]->setChecked(kModes[size_t(i)] == mode);
        chipButtons_[i]->setChecked(kModes[size_t(i)] == mode);
        segmentButtons_[i]->update();
        chipButtons_[i]->update();
    }
}

// Returns the button of the version now in use, so the result for the same mode changes when the
// selector switches between segments and chips.
QAbstractButton* WordPracticeModeSelector::button(WordPracticeMode mode) const {
    const int i = int(std::find(kModes.begin(), kModes.end(), mode) - kModes.begin());
    return compact_ ? chipButtons_[i] : segmentButtons_[i];
}

void WordPracticeModeSelector::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Chips also where the segments' labels (longer in some languages) would be cut.
    // The segments share the width equally, so the widest label decides.
    int widest = 0;
    for (const QAbstractButton* b : segmentButtons_) widest = std::max(widest, b->sizeHint().width());
    const int needed = widest * int(segmentButtons_.size());
    // The hints come from the segments even while the chips are showing, so the result depends on
    // the width and the labels and not on the current version. With a widest label of 130, four
    // segments need 520, and the larger of that and kSegmentedWidth is the limit; a width equal to
    // the limit keeps the segments.
    const bool compact = width() < std::max(kSegmentedWidth, needed);
    // Stops here when nothing changes, so that ordinary resizes do not touch visibility or ask for
    // a new layout.
    if (compact == compact_) return;
    compact_ = compact;
    segments_->setVisible(!compact);
    chips_->setVisible(compact);
    updateGeometry();
}

// Builds the widgets for every step at once; refresh then shows those that fit the state. Without
// available words it starts in custom mode, otherwise in coach mode.
WordPracticePlanDialog::WordPracticePlanDialog(int availableCount, QString languageCode,
                                               std::function<QFuture<bool>()> languageCheck, Close close,
                                               QWidget* parent)
    : QWidget(parent),
      available_(availableCount),
      languageCode_(std::move(languageCode)),
      mode_(availableCount < 1 ? WordPracticeMode::custom : WordPracticeMode::coach),
      customWords_(parseCustomPracticeWords(QString())),
      close_(std::move(close)) {
    setObjectName(QStringLiteral("word-practice-plan-dialog"));
    // Only presets below the available number are offered, because the "all" chip covers that
    // number itself. With 12 available the chips are 5, 10 and all 12, and 5 is chosen first; with
    // 5 available there is just the "all" chip and count_ is 5.
    for (int n : {5, 10, 15})
        if (n < available_) presets_ << n;
    count_ = presets_.isEmpty() ? available_ : presets_.first();
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const tokens::TvColorScheme& s = tokens::schemeOf(parent ? parent : this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new TvDialogHeader(
        {.title = t.wordCoachTitle(), .tone = TvDialogTone::accent, .titleSize = 22}, this);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());
    selector_ = new WordPracticeModeSelector(
        available_, mode_, [this](WordPracticeMode m) { selectMode(m); }, this);
    column->addWidget(selector_);
    column->addSpacing(10);
    hint_ = planText(QString(), 13, 500, s.onSurfaceVariant, this, QStringLiteral("word-practice-mode-hint"));
    column->addWidget(hint_);
    column->addSpacing(18);

    counts_ = new QWidget(this);
    counts_->setObjectName(QStringLiteral("practice-count-picker"));
    auto* countColumn = new QVBoxLayout(counts_);
    countColumn->setContentsMargins(0, 0, 0, 0);
    countColumn->setSpacing(12);
    countColumn->addWidget(planText(t.practiceCountTitle(), 15, 800, s.onSurface, counts_));
    auto* countChips = new QWidget(counts_);
    auto* countFlow = new FlowLayout(countChips, 8, 8, false);
    countFlow->setContentsMargins(0, 0, 0, 0);
    for (int n : presets_) {
        auto* chip = new PracticeChoiceChip(
            t.practiceCountWords(n), QStringLiteral("practice-count-%1").arg(n),
            [this, n] { selectCount(n); }, countChips);
        countFlow->addWidget(chip);
        countChips_ << chip;
        // countValues_ runs parallel to countChips_: refresh compares the value at an index to
        // mark the chip at the same index, so the two must be appended together.
        countValues_ << n;
    }
    auto* all = new PracticeChoiceChip(
        t.practiceCountAll(available_), QStringLiteral("practice-count-all"),
        [this] { selectCount(available_); }, countChips);
    countFlow->addWidget(all);
    countChips_ << all;
    countValues_ << available_;
    countColumn->addWidget(countChips);
    column->addWidget(counts_);

    entry_ = new QWidget(this);
    entry_->setObjectName(QStringLiteral("word-practice-custom-entry"));
    auto* entryColumn = new QVBoxLayout(entry_);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(planText(t.wordPracticeAddWords(), 15, 800, s.onSurface, entry_), 1);
    // Dropping the focus sends a FocusOut to the input, and eventFilter hides this button in
    // response.
    auto* done = new TvDialogButton({.label = t.commonDone(),
                                     .onPressed = [this] { input_->clearFocus(); },
                                     .kind = TvDialogButtonKind::text,
                                     .key = QStringLiteral("word-practice-custom-done")},
                                    entry_);
    done_ = done;
    done->hide();
    heading->addWidget(done);
    entryColumn->addLayout(heading);
    input_ = new QPlainTextEdit(entry_);
    input_->setObjectName(QStringLiteral("word-practice-custom-input"));
    input_->setPlaceholderText(t.wordPracticePasteHint());
    // Tab moves on to the next control instead of putting a tab character into the word list.
    input_->setTabChangesFocus(true);
    const int line = input_->fontMetrics().lineSpacing();
    // Keeps the input between four and seven lines of text high, with 20 pixels added for its
    // frame and padding.
    input_->setMinimumHeight(line * 4 + 20);
    input_->setMaximumHeight(line * 7 + 20);
    input_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 14px; padding: 6px; }")
                              .arg(QColor::fromRgba(s.surface).name(), QColor::fromRgba(s.onSurface).name(),
                                   QColor::fromRgba(s.outline).name()));
    input_->installEventFilter(this);
    connect(input_, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });
    entryColumn->addWidget(input_);
    counter_ = planText(QString(), 13, 600, s.onSurfaceVariant, entry_,
                        QStringLiteral("word-practice-custom-count"));
    entryColumn->addWidget(counter_);
    entryNotes_ = new QVBoxLayout;
    entryNotes_->setSpacing(8);
    entryColumn->addLayout(entryNotes_);
    column->addWidget(entry_);

    review_ = new QWidget(this);
    review_->setObjectName(QStringLiteral("word-practice-custom-review"));
    reviewLayout_ = new QVBoxLayout(review_);
    reviewLayout_->setContentsMargins(0, 0, 0, 0);
    reviewLayout_->setSpacing(10);
    column->addWidget(review_);
    column->addSpacing(22);
    column->addStretch(1);

    auto* closeButton = new TvDialogButton({.label = t.commonClose(),
                                            .onPressed = [this] { dismiss(); },
                                            .kind = TvDialogButtonKind::text,
                                            .key = QStringLiteral("practice-plan-close")},
                                           this);
    edit_ = new TvDialogButton({.label = t.commonEdit(),
                                .onPressed = [this] { backToEditing(); },
                                .kind = TvDialogButtonKind::soft,
                                .icon = TvIcon::restart,
                                .key = QStringLiteral("practice-plan-edit")},
                               this);
    // Created without an action; the refresh call at the end of the constructor gives it its label
    // and its handler.
    start_ = new TvDialogButton({.label = t.commonStart(),
                                 .kind = TvDialogButtonKind::accent,
                                 .key = QStringLiteral("practice-plan-start")},
                                this);
    column->addWidget(new TvDialogActions({closeButton, edit_, start_}, this));

    if (languageCheck) {
        std::weak_ptr<bool> alive = alive_;
        QFuture<bool> asked;
        // A check that throws before it returns a future is treated as one that answered false, so
        // the dialog still opens.
        try {
            asked = languageCheck();
        } catch (...) {
            asked = QtFuture::makeReadyFuture(false);
        }
        whenDone<bool>(asked, processContext(), [this, alive](QFuture<bool> f) {
            // The answer is delivered through processContext() and not through this dialog, so it
            // may arrive after the dialog is gone. The weak pointer is tested before any member is
            // touched through the captured this.
            if (alive.expired()) return;
            // The failure test must come first, because result() on a failed future throws again.
            // A failed check counts as false.
            languageCheck_ = !failureOf(f) && f.result();
        });
    }
    // Needs all the widgets created above, so it has to stay behind them.
    refresh();
}

// Shows the "done" button while the input has the focus. The event is passed on to the base class
// and not consumed, so the editor still handles its own focus change.
bool WordPracticePlanDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        done_->setVisible(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

// Custom mode depends on the parsed list alone, which must hold a word and stay within the limit.
// The other modes need at least one available word.
bool WordPracticePlanDialog::canStart() const {
    if (mode_ == WordPracticeMode::custom) return !customWords_.isEmpty() && !customWords_.tooMany();
    return available_ > 0;
}

// An empty string means that there is no warning; callers test for that.
QString WordPracticePlanDialog::languageWarning() const {
    return customPracticeLanguageWarning(AppLocalizations::of(this), languageCode_, customWords_.words)
        .value_or(QString());
}

// Leaving custom mode also leaves the review, but customWords_ and the text stay, so coming back
// shows the same list in the entry step.
void WordPracticePlanDialog::selectMode(WordPracticeMode mode) {
    if (mode != WordPracticeMode::custom && available_ < 1) return;
    mode_ = mode;
    if (mode != WordPracticeMode::custom) reviewing_ = false;
    refresh();
}

void WordPracticePlanDialog::selectCount(int count) {
    count_ = count;
    refresh();
}

// Sets no state itself: setPlainText makes the editor emit textChanged, and that handler parses
// the words and refreshes.
void WordPracticePlanDialog::setText(const QString& text) {
    input_->setPlainText(text);
}

// The one place after construction where customWords_ changes. It also ends the review, so the
// review cannot show a list that differs from the text.
void WordPracticePlanDialog::textChanged() {
    customWords_ = parseCustomPracticeWords(input_->toPlainText());
    reviewing_ = false;
    refresh();
}

void WordPracticePlanDialog::backToEditing() {
    reviewing_ = false;
    refresh();
}

// In custom mode the first call only opens the review and the second one closes the dialog with
// the plan. The other modes close at once.
void WordPracticePlanDialog::start() {
    if (!canStart() || closed_) return;
    if (mode_ == WordPracticeMode::custom && !reviewing_) {
        reviewing_ = true;
        refresh();
        return;
    }
    // Set before the callback, so that a start or dismiss made while it runs, or a second click,
    // cannot report a second answer.
    closed_ = true;
    const bool custom = mode_ == WordPracticeMode::custom;
    // In custom mode the count is the number of parsed words and count_ is ignored: 7 words give a
    // plan for 7 even if the 5 chip was chosen earlier. In the other modes the word list is empty.
    WordPracticePlan plan{mode_, custom ? int(customWords_.words.size()) : count_,
                          custom ? customWords_.words : QStringList{}};
    if (close_) close_(plan);
}

// Reports an empty answer, which callers receive as "no plan". It shares closed_ with start, so
// whichever comes first wins.
void WordPracticePlanDialog::dismiss() {
    if (closed_) return;
    closed_ = true;
    if (close_) close_(std::nullopt);
}

// Brings all widgets in line with the state, so each handler changes its fields first and then
// calls this. It can be called repeatedly, as it derives everything anew instead of toggling.
void WordPracticePlanDialog::refresh() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const bool custom = mode_ == WordPracticeMode::custom;
    selector_->setSelected(mode_);
    hint_->setText(modeHint(t, mode_));
    counts_->setVisible(!custom);
    for (int i = 0; i < countChips_.size(); ++i) {
        countChips_[i]->setChecked(countValues_[i] == count_);
        countChips_[i]->update();
    }
    entry_->setVisible(custom && !reviewing_);
    review_->setVisible(custom && reviewing_);
    edit_->setVisible(custom && reviewing_);
    // Only the step being shown is rebuilt; the hidden one may hold old content until it is shown
    // again.
    if (custom && !reviewing_) rebuildEntryNotes();
    if (custom && reviewing_) rebuildReview();
    TvDialogButton::Config c = start_->config();
    c.label = custom && !reviewing_ ? t.wordPracticeReviewPlan() : t.commonStart();
    // An empty function stands for "cannot start". start() repeats the canStart test, so it does
    // not depend on the button alone.
    c.onPressed = canStart() ? std::function<void()>([this] { start(); }) : std::function<void()>();
    start_->setConfig(std::move(c));
    // The card takes the height of the step now shown, once its layout has settled.
    std::weak_ptr<bool> alive = alive_;
    // The window is looked up when the timer fires, and a window that is not a TvDialogHost is
    // left alone.
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.expired()) return;
        if (auto* host = dynamic_cast<TvDialogHost*>(window())) host->layoutCard();
    });
}

void WordPracticePlanDialog::rebuildEntryNotes() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    const int count = int(customWords_.words.size());
    counter_->setText(t.wordPracticeWordCount(count, CustomPracticeWordsParseResult::kMaxWords));
    // The colour is set in both cases, so the counter turns back to normal once the list is short
    // enough again.
    QPalette pal = counter_->palette();
    pal.setColor(QPalette::WindowText,
                 QColor::fromRgba(customWords_.tooMany() ? s.error : s.onSurfaceVariant));
    counter_->setPalette(pal);
    planClear(entryNotes_);
    // The two size notes exclude each other here: a list over the limit shows the error and not
    // the milder caution as well. The language warning is separate and can appear below either.
    if (customWords_.tooMany())
        entryNotes_->addWidget(new PracticePlanWarning(
            TvIcon::info, PracticePlanWarningTone::error,
            t.wordPracticeTooManyError(CustomPracticeWordsParseResult::kMaxWords), entry_));
    else if (customWords_.probablyTooMany())
        entryNotes_->addWidget(new PracticePlanWarning(TvIcon::info, PracticePlanWarningTone::caution,
                                                       t.wordPracticeWarnTooMany(), entry_));
    if (const QString language = languageWarning(); !language.isEmpty())
        entryNotes_->addWidget(
            new PracticePlanWarning(TvIcon::translate, PracticePlanWarningTone::caution, language, entry_));
}

// Builds the review from scratch out of customWords_: heading, count, cleanup notes, warnings and
// the words themselves. Its edit button leads to the same backToEditing as the one in the action
// row.
void WordPracticePlanDialog::rebuildReview() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    planClear(reviewLayout_);
    auto* heading = new QWidget(review_);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(planText(t.wordPracticePlanTitle(), 15, 800, s.onSurface, heading), 1);
    headingRow->addWidget(new TvDialogButton({.label = t.commonEdit(),
                                              .onPressed = [this] { backToEditing(); },
                                              .kind = TvDialogButtonKind::text,
                                              .icon = TvIcon::restart,
                                              .key = QStringLiteral("word-practice-review-edit")},
                                             heading));
    reviewLayout_->addWidget(heading);
    const int count = int(customWords_.words.size());
    reviewLayout_->addWidget(planText(t.wordPracticeUniqueCount(count), 14, 600, s.onSurfaceVariant, review_,
                                      QStringLiteral("word-practice-review-count")));
    auto* summary = new QWidget(review_);
    summary->setObjectName(QStringLiteral("word-practice-cleanup-summary"));
    auto* summaryFlow = new FlowLayout(summary, 8, 8, false);
    summaryFlow->setContentsMargins(0, 0, 0, 0);
    for (const QString& line : customWordsCleanupLines(t, customWords_))
        summaryFlow->addWidget(new PracticePill(line, TvIcon::check, summary));
    reviewLayout_->addWidget(summary);
    if (customWords_.probablyTooMany())
        reviewLayout_->addWidget(new PracticePlanWarning(TvIcon::info, PracticePlanWarningTone::caution,
                                                         t.wordPracticePlanWarnTooMany(), review_));
    if (customWords_.tooMany())
        reviewLayout_->addWidget(new PracticePlanWarning(TvIcon::info, PracticePlanWarningTone::error,
                                                         t.wordPracticePlanLimitReached(), review_));
    if (const QString language = languageWarning(); !language.isEmpty())
        reviewLayout_->addWidget(
            new PracticePlanWarning(TvIcon::translate, PracticePlanWarningTone::caution, language, review_));
    auto* box = new WordsBox(review_);
    box->setObjectName(QStringLiteral("word-practice-review-words"));
    auto* boxLayout = new QVBoxLayout(box);
    // The one pixel margin keeps the scroll area off the border that WordsBox paints.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and its content are made transparent, so that the fill painted by WordsBox
    // shows behind the words.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* words = new QWidget(scroll);
    words->setAutoFillBackground(false);
    auto* flow = new FlowLayout(words, 8, 8, false);
    flow->setContentsMargins(12, 12, 12, 12);
    for (const QString& w : customWords_.words) flow->addWidget(new PracticePill(w, std::nullopt, words));
    scroll->setWidget(words);
    boxLayout->addWidget(scroll);
    box->setMaximumHeight(220);
    // Estimates the height at six words a row, 38 pixels a row and 24 for the top and bottom
    // margins. 13 words give (13 + 5) / 6 = 3 rows and 138 pixels. From 31 words on, six rows
    // would need 252, so the cap of 220 applies and the rest scrolls. The minimum never exceeds
    // the maximum set above.
    box->setMinimumHeight(std::min(220, 24 + 38 * std::max(1, int((customWords_.words.size() + 5) / 6))));
    reviewLayout_->addWidget(box);
}

// Opens the dialog without blocking and completes the future when it finishes. Without a context
// widget the future is ready at once and holds no plan.
QFuture<std::optional<WordPracticePlan>> pickPracticePlan(QWidget* context, const QString& targetLanguage,
                                                          std::function<QFuture<bool>()> languageCheck,
                                                          int largestCount) {
    using Plan = std::optional<WordPracticePlan>;
    if (!context || !context->window()) return QtFuture::makeReadyFuture(Plan());
    Completer<Plan> out;
    auto* card = new TvDialog({.width = 620, .padding = QMargins(28, 28, 28, 28), .scrollable = true});
    auto* host = new TvDialogHost(context->window(), card, true);
    host->setObjectName(QStringLiteral("word-practice-plan-host"));
    // Shared by the close callback, which writes it, and the finished handler, which reads it. It
    // starts empty, so a dialog that finishes without the callback gives no plan.
    auto answer = std::make_shared<Plan>();
    QPointer<TvDialogHost> dialog(host);
    auto* content = new WordPracticePlanDialog(
        largestCount, targetLanguage, std::move(languageCheck),
        [dialog, answer](Plan plan) {
            *answer = std::move(plan);
            if (dialog) dialog->accept();
        },
        card);
    card->setChild(content);
    QObject::connect(host, &QDialog::finished, host, [host, answer, out](int) {
        out.complete(*answer);
        // Deletion is deferred because this runs inside a signal of the host itself.
        host->deleteLater();
    });
    host->open();
    return out.future();
}

}  // namespace tarvello::app
