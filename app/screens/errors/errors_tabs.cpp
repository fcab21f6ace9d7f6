/*
 * Builds the bodies of the four review tabs from the data in each tab's Config and reports taps
 * through callbacks in the same Config. Words and common words filter their list, draw a first
 * page of rows and append more as the scroll bar nears its end; a new filter, or a width that
 * crosses a layout threshold, starts again from the first page. Sounds and grammar draw everything
 * once in the constructor. A tab without data shows an EmptyState and returns early, so later
 * calls test the row and field pointers before using them.
 */
#include "screens/errors/errors_tabs.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "data/phoneme_inventory.hpp"
#include "l10n/app_localizations.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/error_formatters.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/pattern_trend_arrow.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"

namespace tarvello::app {
namespace {

// The sounds and grammar tabs call this once for the whole tab, while the words tab calls it per
// row. An injected clock makes the relative ages repeatable.
QDateTime nowOf(const std::function<QDateTime()>& now) {
    return now ? now() : QDateTime::currentDateTimeUtc();
}

tokens::TvTextStyle mono(double size, int weight = 400) {
    return tokens::tvMonoStyle().withSize(size).withWeight(weight);
}

// The key becomes the object name, by which findChild can reach the label. Counts and glyphs pass
// false for elide, since a shortened number would read as a different one.
TvText* text(QWidget* parent, const QString& s, tokens::TvTextStyle style, ColorRole color = {},
             const QString& key = {}, bool elide = true) {
    auto* t =
        new TvText({.text = s, .style = std::move(style), .color = std::move(color), .elide = elide}, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

TvText* wrapped(QWidget* parent, const QString& s, tokens::TvTextStyle style, ColorRole color = {}) {
    return new TvText({.text = s, .style = std::move(style), .color = std::move(color), .wrap = true},
                      parent);
}

// A tap area on a rounded fill.
class TapArea final : public ErrorsTapArea {
  public:
    using ErrorsTapArea::ErrorsTapArea;
    // Takes the scheme and is called on each paint, so the colour follows the scheme in force
    // without rebuilding the row. Left unset, as in the word rows, nothing is painted and the
    // parent shows through.
    std::function<QRgb(const tokens::TvColorScheme&)> fill;
    double radius = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!fill) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(fill(tokens::schemeOf(this))));
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

// A short vertical bar in a fixed colour.
class CountBar final : public QWidget {
  public:
    CountBar(QRgb color, QWidget* parent) : QWidget(parent), color_(color) {
        setObjectName(QStringLiteral("word-count-bar"));
        // Publishes the colour as a property, because color_ is private and cannot otherwise be
        // read from outside the widget.
        setProperty("barColor", QVariant::fromValue(uint(color)));
        setFixedSize(4, 26);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color_));
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

  private:
    QRgb color_;
};

// The scroll area takes ownership of the content. Resizable content follows the viewport's width,
// and with the horizontal bar off anything wider would be cut, so rows must be able to shrink.
QScrollArea* scrollOver(QWidget* parent, QWidget* content) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// Empties a layout whose items are widgets placed directly in it, as both row lists are. Widgets
// inside a nested layout would not be reached.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now, deleted once the event that replaced it is handled.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete its widget.
        // That is why the widget is dealt with separately above.
        delete item;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pieces.

ErrorsTapArea::ErrorsTapArea(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, while a click does not move the focus here, so tapping a row
    // leaves the focus in the search field.
    setFocusPolicy(Qt::TabFocus);
}

// The tap counts on release and only inside the area, so pressing, dragging off and letting go
// does nothing. The callback comes last, because it may lead to this widget being replaced.
void ErrorsTapArea::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void ErrorsTapArea::keyPressEvent(QKeyEvent* e) {
    // A handled key ends here. Other keys, or any key without a callback, go on to QWidget, which
    // leaves them for the parent to handle.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) && onTap_) return onTap_();
    QWidget::keyPressEvent(e);
}

ErrorsPill::ErrorsPill(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    if (!config_.key.isEmpty()) setObjectName(config_.key);
    // Fixed in both directions, so the pill keeps the size measured from its text when a layout
    // has space to spare.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// sizeHint measures and paintEvent draws with this one font. If the two differed, the text would
// no longer fit its pill.
QFont ErrorsPill::font() const {
    tokens::TvTextStyle style = config_.mono ? mono(11) : tokens::TvTextStyle{}.withSize(12);
    if (config_.bold) style = style.withWeight(700);
    return style.font();
}

// Adds 8 on the left and right and 3 above and below. Text 40 wide and 15 high gives a pill of 56
// by 21.
QSize ErrorsPill::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(config_.text) + 16, m.height() + 6};
}

void ErrorsPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each edge, so the one-pixel outline is centred inside the widget. On
    // the bare rectangle its outer half would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A border with zero alpha means no outline at all, so a filled pill can simply leave its
    // border transparent.
    p.setPen(qAlpha(config_.border) ? QPen(QColor::fromRgba(config_.border), 1) : QPen(Qt::NoPen));
    p.setBrush(QColor::fromRgba(config_.fill));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(font());
    p.setPen(QColor::fromRgba(config_.foreground));
    p.drawText(rect(), Qt::AlignCenter, config_.text);
}

ErrorsSpark::ErrorsSpark(std::vector<std::int64_t> dailyCounts, QWidget* parent)
    : QWidget(parent), heights_(sparkBarHeights(dailyCounts)) {
    setObjectName(QStringLiteral("word-spark"));
    setFixedHeight(kSparkHeight);
    // Each bar takes 8: 6 drawn and 2 of gap. Five counts need 40. The paint code steps by the
    // same 8, so the two must change together.
    setMinimumWidth(int(heights_.size()) * 8);
}

// Without counts the width is still 8, so the hint never becomes empty.
QSize ErrorsSpark::sizeHint() const {
    return {std::max(8, int(heights_.size()) * 8), kSparkHeight};
}

void ErrorsSpark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor rest = QColor::fromRgba(tokens::schemeOf(this).outlineVariant);
    for (int i = 0; i < heights_.size(); ++i) {
        // Green goes to the last entry, so the counts must run from the oldest day to today.
        p.setBrush(i == heights_.size() - 1 ? QColor::fromRgba(kErrorsGreen) : rest);
        // y grows downwards, so a bar starts at the widget's height less its own height. In a
        // strip 22 high, a bar of 5 starts at 17 and stands on the bottom edge.
        p.drawRoundedRect(QRectF(i * 8, height() - heights_[i], 6, heights_[i]), 1, 1);
    }
}

TargetIpaLine::TargetIpaLine(const WordAggregate& word, const QString& languageCode, QWidget* parent)
    : QWidget(parent),
      plain_(ipaForLearnerDisplay(QString::fromStdString(word.expectedIpa), languageCode).trimmed()),
      tokens_(targetIpaTokens(word, languageCode)) {
    // Runs after both plain_ and tokens_ are set, which the accessible name below needs, as text()
    // chooses between them.
    setObjectName(QStringLiteral("word-target-ipa"));
    // Ignored across, so a long transcription never widens its column. The layout decides the
    // width and the paint code deals with it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text());
}

// Three forms: tokens θ and ɪ give "/θ ɪ/", an IPA that could not be compared gives "/θɪ/", and a
// word without expected IPA gives a bare dash. The same string is used for the accessible name and
// for measuring.
QString TargetIpaLine::text() const {
    if (!tokens_.isEmpty()) {
        QStringList parts;
        for (const TargetIpaToken& t : tokens_) parts << t.text;
        return QStringLiteral("/") + parts.join(QLatin1Char(' ')) + QStringLiteral("/");
    }
    if (plain_.isEmpty()) return QStringLiteral("—");
    return QStringLiteral("/") + plain_ + QStringLiteral("/");
}

QSize TargetIpaLine::sizeHint() const {
    const QFontMetrics m(tokens::tvIpaStyle().withSize(14).withWeight(600).font());
    return {m.horizontalAdvance(text()) + 4, m.height() + 4};
}

// Lets the line shrink to 24 where the full text would otherwise hold a narrow row open. The
// height still comes from the text.
QSize TargetIpaLine::minimumSizeHint() const {
    return {24, sizeHint().height()};
}

void TargetIpaLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    const QColor ink = QColor::fromRgba(scheme.onSurface);
    // The bright red is kept for dark schemes; light ones get a darker red for contrast with the
    // background.
    const QColor slip = QColor::fromRgba(scheme.isDark() ? kErrorsRed : 0xFF9B2A25);
    QFont regular = tokens::tvIpaStyle().withSize(14).withWeight(600).font();
    QFont heavy = tokens::tvIpaStyle().withSize(14).withWeight(900).font();
    // Centres the text between its ascent and descent. With height 24, ascent 14 and descent 4 the
    // baseline is 17, leaving 3 above and 3 below. Both weights share it, so slipped tokens stay
    // level with the others.
    const int baseline = (height() + QFontMetrics(regular).ascent() - QFontMetrics(regular).descent()) / 2;
    // Without tokens nothing can be marked as slipped, so the whole line is drawn in one colour
    // and shortened to the width.
    if (tokens_.isEmpty()) {
        p.setFont(regular);
        p.setPen(ink);
        p.drawText(QPoint(0, baseline), TvText::elidedAtWord(QFontMetrics(regular), text(), width()));
        return;
    }
    int x = 0;
    // Draws one piece and moves x on by its width in its own font. A heavier slipped token is
    // wider, so measuring with the regular font would make the next piece overlap it.
    const auto draw = [&](const QString& s, const QFont& f, const QColor& c) {
        p.setFont(f);
        p.setPen(c);
        p.drawText(QPoint(x, baseline), s);
        x += QFontMetrics(f).horizontalAdvance(s);
    };
    draw(QStringLiteral("/"), regular, ink);
    for (int i = 0; i < tokens_.size(); ++i) {
        if (i > 0) draw(QStringLiteral(" "), regular, ink);
        // A slip differs in weight as well as colour, so it can be told apart without seeing the
        // red.
        draw(tokens_[i].text, tokens_[i].matched ? regular : heavy, tokens_[i].matched ? ink : slip);
    }
    draw(QStringLiteral("/"), regular, ink);
}

// ---------------------------------------------------------------------------------------------
// Words.

WordsTab::WordsTab(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("errors-words-tab"));
    // rebuildRows and buildRow dereference this set, so a missing one is replaced by an empty one.
    // A given set is shared and not copied, so changes made elsewhere count at the next rebuild.
    if (!config_.personalKeys) config_.personalKeys = std::make_shared<std::set<std::string>>();
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The early return leaves no field, rows or scroll area. setSearch, setShowLastSeen and
    // resizeEvent can still be called on such a tab and so check those pointers.
    if (config_.words.empty()) {
        column->addWidget(new EmptyState({.title = texts.errorsNoWords(),
                                          .message = texts.errorsNoWordsBody(),
                                          .icon = TvIcon::search,
                                          .key = QStringLiteral("errors-words-empty")},
                                         this));
        return;
    }
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(10);
    field_ = new TvSearchField({.hint = texts.errorsSearchWords(),
                                .onChanged = [this](const QString& s) { setSearch(s); },
                                .onClear = [this] { setSearch({}); },
                                .size = TvButtonSize::sm,
                                .borderRadius = 18,
                                .fieldKey = QStringLiteral("errors-word-search"),
                                .clearKey = QStringLiteral("errors-word-search-clear")},
                               content);
    // Starts hidden because the search is empty. From then on setSearch decides whether the button
    // shows.
    if (field_->clearButton()) field_->clearButton()->setVisible(false);
    layout->addWidget(field_);
    auto* chipRow = new QHBoxLayout;
    auto* chip = new TvButton({}, content);
    // Sets the chip up from the current onlyMyWords value. It runs once now and again after each
    // click, so colour, tick and checked state agree with the filter.
    const auto chipConfig = [this, chip] {
        const bool on = config_.onlyMyWords;
        chip->setConfig({.onPressed =
                             [this] {
                                 config_.onlyMyWords = !config_.onlyMyWords;
                                 if (config_.onOnlyMyWordsChanged)
                                     config_.onOnlyMyWordsChanged(config_.onlyMyWords);
                                 // The flag is already flipped and reported by now, so the new
                                 // rows are filtered by the new value.
                                 rebuildRows();
                             },
                         .label = AppLocalizations::of(this).errorsOnlyMyWords(),
                         .kind = on ? TvButtonKind::secondary : TvButtonKind::outline,
                         .size = TvButtonSize::sm,
                         .prefixIcon = on ? std::optional(TvIcon::check) : std::nullopt,
                         .shrinkWrap = true,
                         .key = QStringLiteral("errors-only-my-words")});
        // A checkable button flips its own state on a click. Setting it from the flag keeps the
        // flag in charge of what is shown.
        chip->setChecked(on);
    };
    chip->setCheckable(true);
    chipConfig();
    // Set up again from the clicked signal and not inside onPressed, since setConfig would replace
    // the very callback that is still running.
    connect(chip, &QAbstractButton::clicked, this, [chipConfig] { chipConfig(); });
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    layout->addLayout(chipRow);
    // The rows sit in a widget of their own, so a rebuild clears them and leaves the search field,
    // with its focus and cursor, untouched.
    rows_ = new QWidget(content);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    layout->addWidget(rows_);
    layout->addStretch(1);
    scroll_ = scrollOver(this, content);
    scroll_->setObjectName(QStringLiteral("errors-words-scroll"));
    // Loads the next page once fewer than 400 pixels are left. With a maximum of 2000 that is from
    // 1600 on. New rows raise the maximum, so the next page waits for further scrolling, and
    // nothing happens when all rows are shown.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - 400 &&
            std::size_t(shown_.size()) < filtered_.size())
            appendRows();
    });
    column->addWidget(scroll_);
    // Must come before the first rebuildRows, which chooses its layout by it. The width may not be
    // final yet; resizeEvent corrects the choice when the layout gives the tab its real size.
    wide_ = width() >= kWideFrom;
    rebuildRows();
}

// The age is optional only in the narrow layout. Wide rows have a column for it and show it either
// way.
void WordsTab::setShowLastSeen(bool show) {
    if (config_.showLastSeen == show) return;
    config_.showLastSeen = show;
    if (rows_) rebuildRows();
}

void WordsTab::setSearch(const QString& text) {
    if (search_ == text) return;
    // Stored before the field is written to. setText reports the change back into this method, and
    // the equality test above then ends that second call, so the rows are rebuilt once.
    search_ = text;
    // Writes only when the text differs. While the learner types, the field already holds it, and
    // setting it again would move the cursor to the end.
    if (field_ && field_->lineEdit()->text() != text) field_->lineEdit()->setText(text);
    // The clear button is offered only while there is something to clear.
    if (field_ && field_->clearButton()) field_->clearButton()->setVisible(!text.isEmpty());
    if (rows_) rebuildRows();
}

// Tokens of the rows drawn so far, not of all matches. The list grows as pages are appended.
QStringList WordsTab::shownTokens() const {
    return shown_;
}

void WordsTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = width() >= kWideFrom;
    // Resizing within one layout leaves the rows to their stretch factors. Only crossing kWideFrom
    // rebuilds them, which also goes back to the first page.
    if (wide == wide_ || !rows_) return;
    wide_ = wide;
    rebuildRows();
}

// The stretches 16, 10, 14, 9, 6 and 6 repeat those of the wide row, and the 250 at the end
// matches the fixed width of its actions. Change one side alone and titles no longer stand over
// their columns. With 610 to share, the columns get 160, 100, 140, 90, 60 and 60.
QWidget* WordsTab::buildHeader(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("errors-words-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 4, 12, 4);
    const auto label = [&](const QString& s, int stretch, Qt::Alignment align = Qt::AlignLeft) {
        auto* t = new TvText({.text = s,
                              .style = mono(10, 600),
                              .color = onSurfaceVariant(),
                              .elide = true,
                              .upperCase = true,
                              .alignment = align | Qt::AlignVCenter},
                             header);
        // With its own width ignored, a title takes just its stretch share. Otherwise a long
        // translation would widen its column in the header but not in the rows.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(t, stretch);
    };
    label(texts.errorsTableWord(), 16);
    label(localeUpperCase(texts.localeName(), texts.wordPracticeModeCustom()), 10);
    label(texts.errorsTableTarget(), 14);
    label(texts.errorsTableLast5Takes(), 9);
    label(QStringLiteral("×"), 6, Qt::AlignRight);
    label(texts.errorsTableLast(), 6);
    row->addSpacing(250);
    return header;
}

// Makes one row in the wide or narrow form from the same local builders. They capture by reference
// and must run before this method returns, while the callbacks that outlive it capture the tab and
// a copy of the word.
QWidget* WordsTab::buildRow(const WordAggregate& word, QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString token = QString::fromStdString(word.token);
    // The parameter refers to an entry of filtered_, which the next rebuild replaces. Callbacks
    // therefore hold this copy.
    const WordAggregate w = word;
    auto* row = new TapArea(
        [this, w] {
            if (config_.onPractise) config_.onPractise(w);
        },
        parent);
    row->setObjectName(QStringLiteral("word-row-") + token);
    row->setAccessibleName(texts.errorsShowCardFor(token));
    // One colour serves the bar in both layouts and the number in the wide one, so the two cannot
    // disagree about how frequent the word is.
    const QRgb color = wordCountColor(word.count);
    const std::optional<QString> slip = dominantSlipName(texts, word, config_.languageCode);
    const QString age = localizedRelativeAgeLabel(texts, word.lastSeen, nowOf(config_.now));
    // Looked up by token and expected IPA, so practising one pronunciation does not mark another
    // word spelled the same.
    const bool practised = config_.practisedKeys.contains(wordAggregateKey(word));

    const auto wordLabel = [&](QWidget* owner) {
        auto* box = new QWidget(owner);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new CountBar(color, box));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* t = text(box, token, tokens::TvTextStyle{}.withSize(15).withWeight(700), {},
                       QStringLiteral("word-token"));
        // The token gives way and is shortened when space is tight, so a long word cannot push the
        // toggle and buttons out of the row.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(t);
        // Words without a comparable IPA, or without a mismatch, have no slip. They get no second
        // line and their row is lower.
        if (slip) {
            auto* s = text(box, texts.errorsMostCommonSlip(*slip), mono(10), onSurfaceVariant(),
                           QStringLiteral("word-most-common-slip"));
            s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            names->addWidget(s);
        }
        line->addLayout(names, 1);
        return box;
    };
    const auto toggle = [&](QWidget* owner, bool compact) {
        // Starts from the personal keys as they are when the row is built. Without a handler the
        // change gets an already finished future, so the toggle always has one to work with.
        auto* t = new PersonalTrainingToggle(
            {.enabled = config_.personalKeys->contains(wordAggregateKey(word)),
             .onChanged =
                 [this, w](bool add) {
                     return config_.onSetMyWord ? config_.onSetMyWord(w, add) : QtFuture::makeReadyFuture();
                 },
             .compact = compact,
             .buttonKey = QStringLiteral("my-words-") + token},
            owner);
        return t;
    };
    const auto actions = [&](QWidget* owner, bool compact) {
        auto* box = new QWidget(owner);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addStretch(1);
        // The trend arrow takes plain ints, so the 64-bit daily counts are narrowed one by one.
        // Their order is kept, as a trend depends on it.
        QList<int> counts;
        for (std::int64_t c : word.dailyCounts) counts << int(c);
        auto* trend = new PatternTrendArrow(trendFromErrorCounts(counts), false, box);
        trend->setObjectName(QStringLiteral("word-trend"));
        line->addWidget(trend);
        if (practised) {
            auto* mark = new PracticedMark(false, box);
            mark->setObjectName(QStringLiteral("word-practiced"));
            mark->setAccessibleName(texts.practiceMarkPracticed());
            line->addWidget(mark);
        }
        // Does the same as a tap on the row. The button handles its own click, so the row's tap
        // area does not fire as well and the card opens once.
        auto* card = new TvButton({.onPressed =
                                       [this, w] {
                                           if (config_.onPractise) config_.onPractise(w);
                                       },
                                   .label = compact ? QString() : texts.errorsShowCard(),
                                   .kind = TvButtonKind::secondary,
                                   .size = TvButtonSize::sm,
                                   .prefixIcon = compact ? std::optional(TvIcon::link) : std::nullopt,
                                   .shrinkWrap = true,
                                   .key = QStringLiteral("show-card-") + token},
                                  box);
        card->setAccessibleName(texts.errorsShowCardFor(token));
        // The compact button shows an icon alone, so its label moves to the tooltip. The
        // accessible name is set in both forms.
        if (compact) card->setToolTip(texts.errorsShowCard());
        line->addWidget(card);
        return box;
    };

    if (wide_) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(8);
        // Ignoring the widget's own width leaves the column to the stretch factor, so columns line
        // up from row to row whatever they hold. The vertical policy is kept. Here w is the widget
        // and hides the copied word of the same name.
        const auto add = [line](QWidget* w, int stretch) {
            w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
            line->addWidget(w, stretch);
        };
        add(wordLabel(row), 16);
        // The box takes the column's width in place of the toggle. Added directly, the toggle
        // itself would be stretched; the trailing stretch keeps it at the left at its own size.
        auto* toggleBox = new QWidget(row);
        auto* toggleLine = new QHBoxLayout(toggleBox);
        toggleLine->setContentsMargins(0, 0, 0, 0);
        toggleLine->addWidget(toggle(toggleBox, false));
        toggleLine->addStretch(1);
        add(toggleBox, 10);
        add(new TargetIpaLine(word, config_.languageCode, row), 14);
        // Boxed like the toggle, so the column has its full share while the spark stays at the
        // left.
        auto* sparkBox = new QWidget(row);
        auto* sparkLine = new QHBoxLayout(sparkBox);
        sparkLine->setContentsMargins(0, 0, 0, 0);
        sparkLine->addWidget(new ErrorsSpark(word.dailyCounts, sparkBox));
        sparkLine->addStretch(1);
        add(sparkBox, 9);
        auto* count = new TvText({.text = QString::number(word.count),
                                  .style = mono(14, 700),
                                  .color = fixedColor(color),
                                  .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                 row);
        count->setObjectName(QStringLiteral("word-count"));
        add(count, 6);
        add(text(row, age, mono(11), onSurfaceVariant(), QStringLiteral("word-last-seen")), 6);
        QWidget* a = actions(row, false);
        // Equals the space the header keeps at its end. The box is added without the helper above,
        // which would make the layout ignore its width.
        a->setFixedWidth(250);
        line->addWidget(a);
    } else {
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        auto* first = new QHBoxLayout;
        QWidget* label = wordLabel(row);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        first->addWidget(label, 1);
        first->addWidget(toggle(row, true));
        first->addWidget(actions(row, true));
        column->addLayout(first);
        auto* second = new QHBoxLayout;
        second->addWidget(new TargetIpaLine(word, config_.languageCode, row), 1);
        // A count of 7 reads "× 7", and with last seen switched on the age follows after a dot.
        // There are no column titles in this layout, so the sign goes with the number.
        QString tail = QStringLiteral("× ") + QString::number(word.count);
        if (config_.showLastSeen) tail += QStringLiteral(" · ") + age;
        second->addWidget(text(row, tail, mono(11), onSurfaceVariant(), QStringLiteral("word-count"), false));
        column->addLayout(second);
        // A single bar would always be full height or the minimum and show no course over time, so
        // the narrow row needs two days before it adds the spark.
        if (word.dailyCounts.size() >= 2) {
            auto* sparkLine = new QHBoxLayout;
            sparkLine->addWidget(new ErrorsSpark(word.dailyCounts, row));
            sparkLine->addStretch(1);
            column->addLayout(sparkLine);
        }
    }
    return row;
}

// Starts the list over. The layout and shown_ have to be cleared together, because appendRows
// takes the size of shown_ as the index of the next row; a leftover entry would skip words.
void WordsTab::rebuildRows() {
    clearLayout(rowsLayout_);
    shown_.clear();
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Added before the filter runs, so the column titles stay in place even when a search finds
    // nothing.
    if (wide_) rowsLayout_->addWidget(buildHeader(rows_));
    filtered_ = filterErrorWords(config_.words, search_, config_.onlyMyWords, *config_.personalKeys);
    // The message is the only row. filtered_ and shown_ are both empty here, so the scroll handler
    // finds nothing to append.
    if (filtered_.empty()) {
        auto* none = new TvText({.text = texts.errorsSearchNoResults(),
                                 .style = tokens::TvTextStyle{}.withSize(14),
                                 .color = onSurfaceVariant(),
                                 .alignment = Qt::AlignCenter},
                                rows_);
        none->setObjectName(QStringLiteral("errors-word-search-empty"));
        none->setMinimumHeight(64);
        rowsLayout_->addWidget(none);
        return;
    }
    appendRows();
}

void WordsTab::appendRows() {
    // The first screenful is drawn at once; the rest follows as the list scrolls towards its end.
    const std::size_t end = std::min(filtered_.size(), std::size_t(shown_.size()) + kPage);
    // Carries on after the rows already drawn: with 30 shown of 100, the first new index is 30.
    // The end was clamped to the list, so the last page may be shorter.
    for (std::size_t i = std::size_t(shown_.size()); i < end; ++i) {
        // Tests the index in the whole list and not in the page, so a later page also starts with
        // a line between it and the row before.
        if (i > 0) {
            auto* divider = new QWidget(rows_);
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            QPalette p = divider->palette();
            p.setColor(QPalette::Window, QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
            divider->setPalette(p);
            rowsLayout_->addWidget(divider);
            divider->show();
        }
        QWidget* row = buildRow(filtered_[i], rows_);
        rowsLayout_->addWidget(row);
        // A child made once its parent is on screen starts out hidden, as happens for pages added
        // by scrolling. Showing it here makes it appear with the others.
        row->show();
        // Must grow by one per row, since its size is the position for the next page and the test
        // for whether more rows remain.
        shown_ << QString::fromStdString(filtered_[i].token);
    }
}

// ---------------------------------------------------------------------------------------------
// Common words.

CommonWordsTab::CommonWordsTab(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("errors-common-words-tab"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The message says common words are unavailable, not that a search failed. A search without
    // matches is handled in rebuildRows with another text.
    if (config_.words.isEmpty()) {
        column->addWidget(new EmptyState({.title = texts.errorsCommonWords(),
                                          .message = texts.errorsCommonUnavailable(),
                                          .icon = TvIcon::menuBook,
                                          .key = QStringLiteral("errors-common-empty")},
                                         this));
        return;
    }
    // Holds the field and the train button as children but has no layout yet. placeSearchRow gives
    // it one, and swaps it when the width changes.
    searchRow_ = new QWidget(this);
    field_ = new TvSearchField({.hint = texts.errorsSearchWords(),
                                .onChanged = [this](const QString& s) { setSearch(s); },
                                .size = TvButtonSize::sm,
                                .fieldKey = QStringLiteral("common-words-search")},
                               searchRow_);
    train_ = new TvButton({.onPressed =
                               [this] {
                                   if (config_.onTrain) config_.onTrain();
                               },
                           .label = texts.errorsTrainCommonWords(),
                           .size = TvButtonSize::md,
                           .key = QStringLiteral("common-words-train")},
                          searchRow_);
    column->addWidget(searchRow_);
    // Made without a parent, because scrollOver hands it to the scroll area, which then owns it.
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 4, 0, 16);
    rowsLayout_->setSpacing(6);
    // Keeps a short result at the top. Without the alignment the layout would spread a few rows
    // over the whole height.
    rowsLayout_->setAlignment(Qt::AlignTop);
    scroll_ = scrollOver(this, rows_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - 400 && shown_.size() < filtered_.size())
            appendRows();
    });
    column->addWidget(scroll_, 1);
    // Set before the first rebuildRows, which reads it for each row. The 16 is taken off here and
    // in resizeEvent alike; both must use the same sum, or the first resize could rebuild without
    // need.
    rankPills_ = width() - 16 >= kRankPillFrom;
    placeSearchRow();
    rebuildRows();
}

void CommonWordsTab::placeSearchRow() {
    if (!searchRow_) return;
    // A widget takes one layout only, and Qt refuses a second while the first is there. Deleting
    // the old one leaves the field and button alive, as they belong to searchRow_. On the first
    // call there is nothing to delete.
    delete searchRow_->layout();
    QBoxLayout* layout = sideBySide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(searchRow_))
                                     : static_cast<QBoxLayout*>(new QVBoxLayout(searchRow_));
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    // Side by side, the field takes all spare width and the button keeps its own. Stacked, a
    // stretch would go into height, so there is none.
    layout->addWidget(field_, sideBySide_ ? 1 : 0);
    layout->addWidget(train_);
}

void CommonWordsTab::setSearch(const QString& text) {
    if (search_ == text) return;
    // As in the words tab, the value is stored before the field is set, so the change the field
    // reports back stops at the test above.
    search_ = text;
    if (field_ && field_->lineEdit()->text() != text) field_->lineEdit()->setText(text);
    rebuildRows();
}

QStringList CommonWordsTab::shownWords() const {
    return shown_;
}

void CommonWordsTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!rows_) return;
    // The two thresholds are independent. Crossing this one only rearranges the search row and
    // keeps the rows and the scroll position, while the rank threshold below changes each row and
    // so rebuilds them.
    const bool side = width() >= kSideBySideFrom;
    if (side != sideBySide_) {
        sideBySide_ = side;
        placeSearchRow();
    }
    const bool rank = width() - 16 >= kRankPillFrom;
    if (rank != rankPills_) {
        rankPills_ = rank;
        rebuildRows();
    }
}

// Clears the layout and shown_ together, since the next page starts at the size of shown_. The
// guard covers a tab without words, where setSearch can still be called.
void CommonWordsTab::rebuildRows() {
    if (!rows_) return;
    clearLayout(rowsLayout_);
    shown_.clear();
    filtered_ = filterCommonWords(config_.words, search_);
    if (filtered_.isEmpty()) {
        const AppLocalizations& texts = AppLocalizations::of(this);
        rowsLayout_->addWidget(new EmptyState({.title = texts.errorsSearchNoResults(),
                                               .icon = TvIcon::search,
                                               .key = QStringLiteral("errors-common-no-match")},
                                              rows_));
        return;
    }
    appendRows();
}

void CommonWordsTab::appendRows() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    // Thousands of words: rows are made a page at a time as the list scrolls towards its end.
    const qsizetype end = std::min<qsizetype>(filtered_.size(), shown_.size() + kPage);
    // The start is the number of rows already drawn and the end is clamped to the filtered list,
    // so repeated calls go through it without gaps or repeats.
    for (qsizetype i = shown_.size(); i < end; ++i) {
        // Copied, because the tap callback outlives this pass and filtered_ is replaced by the
        // next search.
        const CommonVocabularyWord word = filtered_[i];
        auto* row = new TapArea(
            [this, word] {
                if (config_.onPractise) config_.onPractise(word);
            },
            rows_);
        row->setObjectName(QStringLiteral("common-word-row-") + word.word);
        row->fill = [](const tokens::TvColorScheme& s) { return s.surfaceContainerLow; };
        row->radius = 12;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(8);
        auto* t = text(row, word.word, tokens::TvTextStyle{}.withSize(15).withWeight(800));
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(t, 1);
        // Captures by reference and is called just below, within the same pass of the loop. The
        // pill stores finished colours from the scheme at this moment, unlike the row's fill,
        // which is worked out at each paint.
        const auto metric = [&](const QString& s, const QString& key) {
            line->addWidget(new ErrorsPill({.text = s,
                                            .foreground = scheme.onSurface,
                                            .fill = scheme.surfaceContainerHighest,
                                            .key = key},
                                           row));
        };
        // Depends on the language pair: the same word can be rated differently for learners with
        // another native language.
        metric(texts.errorsDifficulty(
                   commonWordPronunciationDifficulty(word, config_.nativeLanguage, config_.targetLanguage)),
               QStringLiteral("common-word-difficulty"));
        // Left out on narrow tabs, so the word keeps room next to the difficulty pill.
        if (rankPills_)
            metric(texts.errorsFrequencyRank(word.sourceRank), QStringLiteral("common-word-rank"));
        line->addWidget(
            text(row, QStringLiteral("›"), tokens::TvTextStyle{}.withSize(18), onSurfaceVariant()));
        rowsLayout_->addWidget(row);
        row->show();
        shown_ << word.word;
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds.

namespace {

// There is no default case, so a compiler that checks enum switches can point out a family added
// later. Until it has a case, such a family gets the title for other sounds.
QString familyTitle(PhonemeFamily family, const AppLocalizations& t) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return t.errorsFamilyDentalFricatives();
        case PhonemeFamily::sibilants:
            return t.errorsFamilySibilants();
        case PhonemeFamily::rRhoticVowels:
            return t.errorsFamilyRRhoticVowels();
        case PhonemeFamily::vowelLength:
            return t.errorsFamilyVowelLength();
        case PhonemeFamily::finalConsonants:
            return t.errorsFamilyFinalConsonants();
        case PhonemeFamily::paceFiller:
            return t.errorsFamilyPaceFiller();
        case PhonemeFamily::other:
            break;
    }
    return t.errorsFamilyOther();
}

// Mirrors familyTitle case by case. A new family needs an entry in both, or its heading and
// description will not belong together.
QString familyBlurb(PhonemeFamily family, const AppLocalizations& t) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return t.errorsFamilyDentalFricativesBlurb();
        case PhonemeFamily::sibilants:
            return t.errorsFamilySibilantsBlurb();
        case PhonemeFamily::rRhoticVowels:
            return t.errorsFamilyRRhoticVowelsBlurb();
        case PhonemeFamily::vowelLength:
            return t.errorsFamilyVowelLengthBlurb();
        case PhonemeFamily::finalConsonants:
            return t.errorsFamilyFinalConsonantsBlurb();
        case PhonemeFamily::paceFiller:
            return t.errorsFamilyPaceFillerBlurb();
        case PhonemeFamily::other:
            break;
    }
    return t.errorsFamilyOtherBlurb();
}

// Builds the card's content bottom-up and hands it to a TvCard at the end. The grid may give the
// card more height than it asks for, so the content must be able to stretch.
QWidget* soundCard(const PhonemeAggregate& sound, const std::function<void(const QString&)>& onOpen,
                   const QDateTime& now, QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(parent);
    const QString phoneme = QString::fromStdString(sound.phoneme);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(text(body, phoneme, tokens::tvIpaStyle().withSize(28).withWeight(600), {},
                        QStringLiteral("sound-glyph"), false));
    top->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* count = text(body, QStringLiteral("×") + QString::number(sound.count), mono(14, 700), {},
                       QStringLiteral("sound-count"), false);
    // The text helper has no alignment parameter, so the label is configured a second time.
    // setConfig takes a complete Config, which is why text and style are carried over; fields not
    // named go back to their defaults.
    count->setConfig(
        {.text = count->config().text, .style = count->config().style, .alignment = Qt::AlignRight});
    right->addWidget(count);
    auto* age = new TvText({.text = localizedRelativeAgeLabel(texts, sound.lastSeen, now),
                            .style = mono(10),
                            .color = onSurfaceVariant(),
                            .alignment = Qt::AlignRight | Qt::AlignVCenter},
                           body);
    right->addWidget(age);
    top->addLayout(right);
    column->addLayout(top);
    column->addWidget(text(body, localizedPhonemeDisplayName(texts.interfaceTexts(), phoneme),
                           tokens::TvTextStyle{}.withSize(14).withWeight(600)));
    column->addWidget(text(body, QStringLiteral("/") + phoneme + QStringLiteral("/"),
                           tokens::tvIpaStyle().withSize(12), onSurfaceVariant()));
    // An empty pill box would still add the column's spacing of 6 and leave a visible gap, so it
    // is not made at all.
    if (!sound.exampleWords.empty()) {
        auto* pills = new QWidget(body);
        auto* flow = new FlowLayout(pills, 6, 6, false);
        for (const std::string& w : sound.exampleWords)
            flow->addWidget(new ErrorsPill({.text = QString::fromStdString(w),
                                            .foreground = scheme.onSurface,
                                            .border = scheme.outlineVariant,
                                            .key = QStringLiteral("sound-example-word")},
                                           pills));
        column->addWidget(pills);
    }
    if (const std::optional<std::string> hint = sound.hint()) {
        auto* h = wrapped(body, QString::fromStdString(*hint), tokens::TvTextStyle{}.withSize(12),
                          onSurfaceVariant());
        h->setObjectName(QStringLiteral("sound-hint"));
        column->addWidget(h);
    }
    // Takes up the extra height when a neighbour in the same grid row is taller, so the open
    // buttons line up at the bottom of the row.
    column->addStretch(1);
    // The callback copies both the handler and the phoneme. The handler came in by reference and
    // may be gone by the time of the click.
    auto* open = new TvButton({.onPressed =
                                   [onOpen, phoneme] {
                                       if (onOpen) onOpen(phoneme);
                                   },
                               .label = texts.errorsOpenSoundCard(),
                               .size = TvButtonSize::sm,
                               .key = QStringLiteral("sound-card-open-") + phoneme},
                              body);
    column->addWidget(open);
    auto* card = new TvCard({.padding = {16, 14, 16, 14}}, body, parent);
    card->setObjectName(QStringLiteral("errors-sound-card-") + phoneme);
    return card;
}

}  // namespace

SoundCardGrid::SoundCardGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errors-sound-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the enclosing layout ask heightForWidth. The number of columns depends on the width,
    // so no single preferred height would be right.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Only takes the card in and announces a new size. Its position is set by the next resizeEvent, so
// cards are best added before the grid is laid out, as SoundsTab does.
void SoundCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    cards_ << card;
    updateGeometry();
}

// Measures and places with one calculation, so the height promised to the layout is the height
// used. At width 900, five cards 200 high form two rows, with cards at x 0, 304 and 608, and the
// result is 412. It also rewrites columns_ and cardWidth_ when only measuring, so they reflect the
// last width asked for.
int SoundCardGrid::place(int width, bool apply) const {
    columns_ = soundGridColumns(width);
    cardWidth_ = soundCardWidth(width, columns_);
    int y = 0;
    for (int start = 0; start < cards_.size(); start += columns_) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns_, cards_.size()); ++i) {
            QWidget* c = cards_[i];
            // A card that wraps text needs its height at the column's width; others give a plain
            // size hint. The tallest card sets the height of the row.
            rowHeight = std::max(
                rowHeight, c->hasHeightForWidth() ? c->heightForWidth(cardWidth_) : c->sizeHint().height());
        }
        // A second pass over the row, because its height is known only after all its cards are
        // measured. Each card then gets the same height.
        if (apply)
            for (int i = start; i < std::min<int>(start + columns_, cards_.size()); ++i)
                cards_[i]->setGeometry((i - start) * (cardWidth_ + 12), y, cardWidth_, rowHeight);
        y += rowHeight + 12;
    }
    // Takes off the gap added after the last row. A grid without cards would give -12, hence the
    // lower bound of 0.
    return std::max(0, y - 12);
}

int SoundCardGrid::heightForWidth(int width) const {
    return place(width, false);
}

QSize SoundCardGrid::sizeHint() const {
    // Never assumes less than 280, the width of one column, so the hint is usable before the grid
    // has a real size.
    return {280, place(std::max(280, width()), false)};
}

void SoundCardGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The only place where cards are moved. Measuring calls leave them where they are.
    place(width(), true);
}

SoundsTab::SoundsTab(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("errors-sounds-tab"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Keeps the order of byFamily and drops families without sounds, so no empty heading appears.
    // If nothing remains, the tab counts as empty even though byFamily may have entries.
    for (const auto& [family, sounds] : config_.byFamily)
        if (!sounds.empty()) families_ << family;
    if (families_.isEmpty()) {
        column->addWidget(new EmptyState({.title = texts.errorsNoSounds(),
                                          .message = texts.errorsNoSoundsBody(),
                                          .icon = TvIcon::graphicEq,
                                          .key = QStringLiteral("errors-sounds-empty")},
                                         this));
        return;
    }
    // Read once, so the ages on all cards are measured from the same moment.
    const QDateTime now = nowOf(config_.now);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(28);
    for (PhonemeFamily family : families_) {
        const std::vector<PhonemeAggregate>& sounds = config_.byFamily.at(family);
        auto* section = new QWidget(content);
        section->setObjectName(QStringLiteral("errors-family-") + phonemeFamilyName(family));
        auto* s = new QVBoxLayout(section);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(12);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(text(section, familyTitle(family, texts),
                               tokens::TvTextStyle{}.withSize(17).withWeight(700), {},
                               QStringLiteral("errors-family-title"), false));
        header->addWidget(text(section, texts.errorsNSounds(int(sounds.size())), mono(11), onSurfaceVariant(),
                               QStringLiteral("errors-family-count"), false));
        auto* blurb = new TvText({.text = familyBlurb(family, texts),
                                  .style = tokens::TvTextStyle{}.withSize(12),
                                  .color = onSurfaceVariant(),
                                  .elide = true,
                                  .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                 section);
        // Title and count keep their size, while the description takes what is left and is
        // shortened when that is too little.
        blurb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        header->addWidget(blurb, 1);
        s->addLayout(header);
        auto* grid = new SoundCardGrid(section);
        for (const PhonemeAggregate& sound : sounds)
            grid->addCard(soundCard(sound, config_.onOpenSound, now, grid));
        s->addWidget(grid);
        layout->addWidget(section);
    }
    layout->addStretch(1);
    column->addWidget(scrollOver(this, content));
}

// ---------------------------------------------------------------------------------------------
// Grammar.

GrammarTab::GrammarTab(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("errors-grammar-tab"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An account without patterns gets a message about grammar itself, and nothing below is built.
    if (config_.patterns.empty()) {
        column->addWidget(new EmptyState({.title = texts.errorsGrammarOutsideAlpha(),
                                          .message = texts.errorsGrammarBody(),
                                          .icon = TvIcon::autoAwesome,
                                          .key = QStringLiteral("errors-grammar-empty")},
                                         this));
        return;
    }
    const QDateTime now = nowOf(config_.now);
    // Swaps the alpha of the given colour and keeps its red, green and blue. 0xFFFF5B5B becomes
    // 0x1FFF5B5B for the fill, about 12 percent opaque, and 0x66FF5B5B for the border, 40 percent.
    // The text keeps the full colour.
    const auto pill = [](const QString& s, QRgb color, QWidget* parent) {
        return new ErrorsPill({.text = s,
                               .foreground = color,
                               .fill = (color & 0x00FFFFFF) | (0x1F << 24),
                               .border = (color & 0x00FFFFFF) | (0x66 << 24),
                               .bold = true},
                              parent);
    };
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(14);
    for (const GrammarPattern& pattern : config_.patterns) {
        auto* body = new QWidget;
        auto* b = new QVBoxLayout(body);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(8);
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(
            new TvText({.text = localizedRelativeAgeLabel(AppLocalizations::of(this), pattern.lastSeen, now),
                        .style = mono(10).withLetterSpacing(1.2),
                        .color = onSurfaceVariant(),
                        .upperCase = true},
                       body));
        names->addWidget(wrapped(body, QString::fromStdString(pattern.summary),
                                 tokens::TvTextStyle{}.withSize(16).withWeight(700)));
        top->addLayout(names, 1);
        top->addWidget(text(body, QStringLiteral("×") + QString::number(pattern.count),
                            tokens::TvTextStyle{}.withSize(26).withWeight(900), fixedColor(kErrorsRed),
                            QStringLiteral("grammar-count"), false));
        b->addLayout(top);
        for (const GrammarExample& example : pattern.examples) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // Aligned to the top, so the pill stays beside the first line when the sentence wraps
            // onto several.
            line->addWidget(pill(texts.errorsSaid(), kErrorsRed, body), 0, Qt::AlignTop);
            line->addWidget(
                wrapped(body, QString::fromStdString(example.original), tokens::TvTextStyle{}.withSize(13)),
                1);
            // Without a correction the line shows just what was said, over the full width. With
            // one, both texts have a stretch of 1 and share the space evenly.
            if (!example.corrected.empty()) {
                ErrorsPill* fix = pill(texts.errorsFix(), kErrorsGreen, body);
                fix->setObjectName(QStringLiteral("grammar-fix"));
                line->addWidget(fix, 0, Qt::AlignTop);
                line->addWidget(
                    wrapped(body, QString::fromStdString(example.corrected),
                            tokens::TvTextStyle{}.withSize(13).withWeight(600), fixedColor(0xFF0E8A5A)),
                    1);
            }
            b->addLayout(line);
        }
        if (!pattern.explanation.empty()) {
            auto* e = wrapped(body, QString::fromStdString(pattern.explanation),
                              tokens::TvTextStyle{}.withSize(13), onSurfaceVariant());
            e->setObjectName(QStringLiteral("grammar-explanation"));
            b->addWidget(e);
        }
        auto* card = new TvCard({.padding = {18, 16, 18, 16}}, body, content);
        card->setObjectName(QStringLiteral("grammar-pattern-card"));
        layout->addWidget(card);
    }
    // Collects spare height below the cards. Without it a few patterns would be pulled apart to
    // fill the tab.
    layout->addStretch(1);
    column->addWidget(scrollOver(this, content));
}

}  // namespace tarvello::app
