/*
 * Draws the close-up of one scored row of a drill run, and holds the free functions that work out
 * what it shows. Those functions take the row and the take's segments and yield the window to cut,
 * the segments moved onto that window, the reference IPA and the sound heard instead. The
 * constructor settles only the window; the first show builds the widgets, and fitTo then adapts
 * them to each width. The window and the moved segments come from separate functions but must
 * describe the same stretch of the take, since the waveform receives both. Leaving the screen and
 * opening the pair drill go through the callbacks in the config when set, otherwise through the
 * shell.
 */
#include "screens/sound_drill/zoom_diff_screen.hpp"

#include "data/phoneme_families.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/sound_drill/drill_parts.hpp"
#include "screens/sound_drill/minimal_pair_screen.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvello::app {

namespace {

// Given to both the player adapter and the waveform config, so the two work with the same length.
// It is a fixed figure: nothing here measures the recording.
constexpr viz::Micros kNominalTake = std::chrono::seconds(3);
// Below this width the zoom lays itself out for a phone.
constexpr int kZoomNarrowWidth = 600;
// The headline's large type, the least it shrinks to, and the score column beside it.
constexpr int kZoomWordPx = 52;
constexpr int kZoomMinWordPx = 24;
constexpr int kZoomScoreColumn = 90;

// A segment that carries no word matches nothing, so it can neither widen a window nor be picked
// as the sound said.
bool ofWord(const viz::PhoSeg& s, const QString& word) {
    return s.word && s.word->compare(word, Qt::CaseInsensitive) == 0;
}

QLabel* text(const QString& t, const QString& style, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setStyleSheet(style);
    return l;
}

}  // namespace

// The fallback to the full list goes with zoomWindowForWord finding nothing: a row without a
// window of its own then shows the whole take, with all of its segments rather than a bare lane.
std::vector<viz::PhoSeg> zoomWordSegments(const std::vector<viz::PhoSeg>& segments, const QString& word) {
    std::vector<viz::PhoSeg> out;
    for (const viz::PhoSeg& s : segments)
        if (ofWord(s, word)) out.push_back(s);
    return out.empty() ? segments : out;
}

// Relies on the segments being in time order, because the end is simply that of the last match.
// Matches at 0.2–0.3 and 0.3–0.5 give 0.2–0.5. Whatever lies between the first and last match
// falls inside the window too.
std::optional<viz::FractionRange> zoomWindowForWord(const std::vector<viz::PhoSeg>& segments,
                                                    const QString& word) {
    std::optional<viz::FractionRange> window;
    for (const viz::PhoSeg& s : segments) {
        if (!ofWord(s, word)) continue;
        if (!window) window = viz::FractionRange{s.start, s.end};
        window->end = s.end;
    }
    return window;
}

// The row's own window wins over the even layout. Keep the precedence in step with
// zoomSegmentsForRow, which moves the segments onto the window chosen here.
std::optional<viz::FractionRange> zoomWindowForRow(const std::vector<viz::PhoSeg>& segments,
                                                   const DrillScoreRow& row) {
    if (row.window) return row.window;
    if (row.leftOut()) return std::nullopt;
    return zoomWindowForWord(segments, row.word);
}

std::vector<viz::PhoSeg> zoomSegmentsForRow(const std::vector<viz::PhoSeg>& segments,
                                            const DrillScoreRow& row) {
    // Nothing of a word left out was said: no stretch of the take is drawn as it, and the even
    // layout of the others, which does not know the word is missing, would misplace theirs.
    if (row.leftOut()) return {};
    std::vector<viz::PhoSeg> out = zoomWordSegments(segments, row.word);
    const std::optional<viz::FractionRange> even = zoomWindowForWord(segments, row.word);
    // With no window of its own the row is cut at the even layout, where the segments already lie,
    // so they go back unmoved. The width test also keeps the division below from dividing by zero.
    if (!row.window || !even || !(even->end > even->start)) return out;
    // A linear map from the even stretch to the row's own. With an even stretch of 0.4–0.6 and a
    // row window of 0.5–0.9 the scale is 2, so a segment at 0.45–0.5 moves to 0.6–0.7. Order and
    // relative lengths are kept.
    const double scale = (row.window->end - row.window->start) / (even->end - even->start);
    for (viz::PhoSeg& s : out) {
        s.start = row.window->start + (s.start - even->start) * scale;
        s.end = row.window->start + (s.end - even->start) * scale;
    }
    return out;
}

// Pairs text and IPA purely by position: in "the red bird" the word "red" is at index 1 and gets
// the second IPA word. The first match wins for a repeated word, and a word beyond the end of the
// shorter list is returned as its own spelling.
QString zoomIpaForWord(const DrillSentence& sentence, const QString& word) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = drillSentenceWords(sentence.text);
    const QStringList ipa = sentence.ipa.split(blanks, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min(words.size(), ipa.size()); ++i)
        if (words[i].compare(word, Qt::CaseInsensitive) == 0) return ipa[i];
    return word;
}

// Only the digits are made here; the localized string puts the rest around them. 7 becomes "07",
// 42 stays "42", 100 keeps its three digits, and a negative score is shown as "00".
QString zoomHeadlineEyebrow(const AppLocalizations& t, int score) {
    // The score reads like a time on purpose ("0.42S"): at least two digits after the point.
    return t.drillZoomWordEyebrow(QString::number(std::max(score, 0)).rightJustified(2, u'0'));
}

std::optional<QString> zoomSoundSaid(const DrillScoreModel& score, const DrillScoreRow& row) {
    // Filters every candidate: an empty sound, or the row's own phoneme, is not a different sound
    // and counts as nothing said.
    const auto another = [&row](const QString& sound) {
        return sound.isEmpty() || sound == row.phoneme ? std::nullopt : std::optional(sound);
    };
    // A single heard sound settles the answer, even when the filter turns it down. Longer lists
    // are compared position by position: heard s ɪ t against expected θ ɪ t gives s. Extra sounds
    // past the shorter list are ignored, and when the shared part is equal the search goes on to
    // the segments.
    if (row.note.kind == DrillNoteKind::heardFor) {
        const QStringList heard = splitIpa(row.note.heard);
        if (heard.size() == 1) return another(heard.first());
        const QStringList expected = splitIpa(row.note.expected);
        for (qsizetype i = 0; i < std::min(heard.size(), expected.size()); ++i)
            if (heard[i] != expected[i]) return another(heard[i]);
    }
    // Here a candidate that the filter turns down does not end the search; a later segment of the
    // word with the same expected sound may still give one.
    for (const viz::PhoSeg& s : score.userSegs)
        if (ofWord(s, row.word) && s.expected == row.phoneme)
            if (const auto said = another(s.label)) return said;
    return std::nullopt;
}

// window() is valid from here on, while header() stays null and accent() an invalid colour until
// the first show has run build.
ZoomDiffScreen::ZoomDiffScreen(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-zoom-screen"));
    window_ = zoomWindowForRow(config_.result.score.userSegs, config_.row);
}

// Widgets are made once. Showing the screen again, such as after a page above it closes, must not
// run build a second time, since that would add another set of widgets and replace the players in
// use.
void ZoomDiffScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (built_) return;
    built_ = true;
    build();
}

void ZoomDiffScreen::build() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    const DrillRunResult& r = config_.result;
    const DrillScoreRow& row = config_.row;
    const bool bad = zoomRowIsBad(row.score);
    // A score of 54 takes the error colour, 55 and up the tertiary one. A tertiary of 0 counts as
    // not set and falls back to secondary.
    accent_ = QColor::fromRgba(bad ? scheme.error : (scheme.tertiary ? scheme.tertiary : scheme.secondary));
    const std::vector<viz::PhoSeg> segs = zoomSegmentsForRow(r.score.userSegs, row);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button and header callbacks hold a guarded pointer, so one that runs after the screen is
    // destroyed does nothing.
    QPointer<ZoomDiffScreen> self(this);
    auto back = [self] {
        if (self) self->popSelf();
    };
    QList<QWidget*> actions;
    actions << new TvButton({.onPressed = back,
                             .label = t.drillBackToResult(),
                             .kind = TvButtonKind::outline,
                             .size = TvButtonSize::sm,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-back-to-result")});
    actions << new TvButton({.onPressed =
                                 [self] {
                                     if (self) self->openPair();
                                 },
                             .label = t.drillTryJustThisWord(),
                             .kind = TvButtonKind::primary,
                             .size = TvButtonSize::sm,
                             .prefixIcon = TvIcon::restart,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-try-just-this-word")});
    header_ = new DesktopHeader(
        {.eyebrow = t.drillZoomEyebrow(r.phoneme),
         .title = row.leftOut() ? t.drillZoomTitleLeftOut(row.word) : t.drillZoomTitle(row.word),
         .actions = actions,
         .back = back,
         .wrapTitle = true},
        this);
    layout->addWidget(header_);

    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = column_ = new QVBoxLayout(content);
    column->setContentsMargins(32, 16, 32, 32);
    column->setSpacing(18);

    // The headline: the sound said, the word it was said in and its score.
    auto* headline = new QWidget(content);
    headline->setObjectName(QStringLiteral("drill-zoom-headline"));
    headline->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name so that the fill and rounded corners stay on this box; a
    // bare declaration would also reach the labels inside. Rename the object and the selector
    // together.
    headline->setStyleSheet(QStringLiteral("#drill-zoom-headline{background:%1;border-radius:16px;}")
                                .arg(drill_parts::cssAlpha(accent_.rgba(), 0.12)));
    auto* hl = headlineLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, headline);
    hl->setContentsMargins(22, 18, 22, 18);
    auto* left = new QVBoxLayout;
    left->addWidget(text(
        zoomHeadlineEyebrow(t, row.score),
        QStringLiteral("font-family:monospace;font-size:11px;font-weight:700;color:%1;").arg(accent_.name()),
        headline));
    // The sound: what was said in its place struck through, then the sound itself; struck alone
    // where nothing was heard there. A word left out is the word struck through.
    const QString dim = drill_parts::cssAlpha(scheme.onSurface, 0.45);
    // Escaped because the line is rich text. Both values go into one arg call, so a percent sign
    // followed by a digit in the text is not taken for a placeholder.
    const auto struck = [&dim](const QString& text) {
        return QStringLiteral("<span style='text-decoration:line-through;color:%1'>%2</span>")
            .arg(dim, text.toHtmlEscaped());
    };
    const QString note = drillNoteText(t, row);
    const QString target = QLatin1Char('/') + row.phoneme + QLatin1Char('/');
    const std::optional<QString> said = zoomSoundSaid(r.score, row);
    QString line;
    // Each branch sets the markup and, beside it, the plain pieces that fitTo measures. For s said
    // in place of θ the tokens are "/s/" and "/θ/". The arrow is not among them: it has a fixed
    // size of 28 px, and the label can wrap around it. A new form of the line needs its tokens set
    // as well, or the type is sized for the wrong text.
    if (row.leftOut()) {
        line = struck(row.word);
        wordLineTokens_ = {row.word};
    } else if (said) {
        const QString heard = QLatin1Char('/') + *said + QLatin1Char('/');
        line = struck(heard) + QStringLiteral("<span style='font-size:28px;color:%1'>  →  </span>").arg(dim) +
               target.toHtmlEscaped();
        wordLineTokens_ = {heard, target};
    } else {
        line = row.note.kind == DrillNoteKind::missed ? struck(target) : target.toHtmlEscaped();
        wordLineTokens_ = {target};
    }
    // No style yet: size and colour come from fitTo at the end of build.
    wordLine_ = text(line, {}, headline);
    wordLine_->setObjectName(QStringLiteral("drill-zoom-word"));
    wordLine_->setAccessibleName(said ? QStringLiteral("/%1/ → %2").arg(*said, target) : target);
    left->addWidget(wordLine_);
    if (!row.leftOut()) {
        auto* word = text(row.word,
                          QStringLiteral("font-size:20px;font-weight:700;color:%1;")
                              .arg(drill_parts::css(scheme.onSurface)),
                          headline);
        word->setObjectName(QStringLiteral("drill-zoom-word-said"));
        left->addWidget(word);
    }
    hl->addLayout(left, 1);
    auto* scoreBox = new QVBoxLayout;
    scoreBox->addWidget(text(t.drillZoomScore(),
                             QStringLiteral("font-family:monospace;font-size:10px;color:%1;")
                                 .arg(drill_parts::css(scheme.onSurfaceVariant)),
                             headline));
    auto* score =
        text(QString::number(row.score),
             QStringLiteral("font-size:36px;font-weight:800;color:%1;").arg(accent_.name()), headline);
    score->setObjectName(QStringLiteral("drill-zoom-score"));
    scoreBox->addWidget(score);
    hl->addLayout(scoreBox);
    column->addWidget(headline);

    // The target word above, the learner's take cut to that word below.
    auto* stacked = new QWidget(content);
    auto* sl = new QVBoxLayout(stacked);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(12);
    sl->addWidget(new ExerciseEyebrow(t.drillZoomTargetAboveYours(), stacked));
    // Without a synthesizer no reference is drawn, and the learner's take stands alone under the
    // eyebrow.
    if (config_.synthesizer)
        sl->addWidget(
            new ReferenceWordWave({.word = row.word,
                                   .ipa = zoomIpaForWord(r.sentence, row.word),
                                   .locale = drillTargetLanguage(r.language, nullptr),
                                   .semanticKey = QStringLiteral("drill-zoom:%1:%2").arg(row.word, r.phoneme),
                                   .focusPhoneme = r.phoneme,
                                   .height = 132,
                                   .synthesizer = config_.synthesizer},
                                  stacked));
    // The deleter calls dispose before freeing the player, so both happen whichever owner lets go
    // last.
    player_ = std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(), [](HistoryAudioPlayer* p) {
        p->dispose();
        delete p;
    });
    // With no recording userPlayer_ stays null and a notice takes the place of the waveform.
    if (!r.audioPath) {
        QLabel* lane = drillLaneUnavailable(t.waveformYou(), stacked);
        lane->setObjectName(QStringLiteral("drill-zoom-lane-unavailable"));
        sl->addWidget(lane);
    } else {
        HistoryToWaveformPlayer::Options o;
        o.ignoreExternalPositionUpdates = true;
        userPlayer_ = std::make_unique<HistoryToWaveformPlayer>(*player_, r.audioPath, kNominalTake, o);
        WaveformHostConfig c;
        // Already moved by zoomSegmentsForRow onto the stretch that speechWindow cuts below.
        // Changing one without the other would shift the marks off the sounds they stand for.
        c.segments = segs;
        c.duration = kNominalTake;
        c.wavPath = r.audioPath;
        // A plain pointer: the adapter still belongs to this screen.
        c.player = userPlayer_.get();
        c.density = viz::ChromeDensity::micro;
        c.presentation = viz::WaveformPresentation::detailed;
        c.laneLabel = t.waveformYou();
        c.showPitch = false;
        // Only the word's stretch of the take is shown and played, its segments rescaled to it.
        c.trimToSpeech = window_.has_value();
        c.speechWindow = window_;
        c.segmentsInClipTime = true;
        c.autofocus = true;
        c.labels.restartTooltip = t.wordCoachRestartWord();
        c.labels.cycleTooltip = t.wordCoachPlayWord();
        auto* review = new WaveformReviewWithEnvelope(std::move(c), stacked);
        review->setObjectName(QStringLiteral("drill-zoom-take"));
        sl->addWidget(review);
    }
    column->addWidget(new ExerciseCard(stacked, {20, 20, 20, 20}, content));

    // What was done, what to do, how it should feel.
    const PhonemeFamilyInfo family =
        localizedFamily(t, r.phoneme, familyForPhoneme(r.phoneme, t.wordCoachGenericHint(r.phoneme)));
    auto* grid = new QWidget(content);
    grid->setObjectName(QStringLiteral("drill-zoom-fix"));
    grid->setAttribute(Qt::WA_StyledBackground);
    grid->setStyleSheet(QStringLiteral("#drill-zoom-fix{background:%1;border-radius:16px;}")
                            .arg(drill_parts::cssAlpha(scheme.primary, 0.08)));
    auto* gl = fixLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, grid);
    gl->setContentsMargins(14, 14, 14, 14);
    gl->setSpacing(12);
    struct Cell {
        QString label, body;
        QRgb fill, ink;
    };
    // A word left out is read again whole: no tongue instruction for a sound that was not said.
    const std::vector<Cell> cells =
        row.leftOut()
            ? std::vector<Cell>{{t.drillZoomWhatYouDid(), note, scheme.errorContainer,
                                 scheme.onErrorContainer},
                                {t.drillZoomWhatToDo(), t.drillZoomLeftOutWhatToDo(row.word),
                                 scheme.primaryContainer, scheme.onPrimaryContainer}}
            : std::vector<Cell>{
                  {t.drillZoomWhatYouDid(), note, scheme.errorContainer, scheme.onErrorContainer},
                  {t.drillZoomWhatToDo(), family.howTo, scheme.primaryContainer, scheme.onPrimaryContainer},
                  {t.drillZoomHowToFeel(), family.feel, scheme.primaryContainer, scheme.onPrimaryContainer}};
    int i = 0;
    for (const auto& cell : cells) {
        auto* box = new QWidget(grid);
        // The index makes each name unique, so the style rule below, which selects by that name,
        // gives each box its own fill.
        box->setObjectName(QStringLiteral("drill-zoom-fix-%1").arg(i++));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:12px;}")
                               .arg(box->objectName(), drill_parts::css(cell.fill)));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(14, 12, 14, 14);
        bl->addWidget(text(cell.label,
                           QStringLiteral("font-size:10px;font-weight:700;letter-spacing:1.2px;color:%1;")
                               .arg(drill_parts::cssAlpha(cell.ink, 0.7)),
                           box));
        bl->addWidget(text(
            cell.body,
            QStringLiteral("font-size:16px;font-weight:700;color:%1;").arg(drill_parts::css(cell.ink)), box));
        // Cells side by side share the height of the tallest; the stretch takes up the slack and
        // keeps label and text at the top.
        bl->addStretch(1);
        gl->addWidget(box, 1);
    }
    column->addWidget(grid);
    column->addStretch(1);
    // Set only once the content has its layout, as QScrollArea requires for the widget it is
    // given.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // Resizes that arrived before the build were ignored, so the current width is applied here.
    fitTo(width());
}

void ZoomDiffScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTo(event->size().width());
}

void ZoomDiffScreen::fitTo(int width) {
    // Until build has made the scroll area there is nothing to adapt.
    if (!scroll_) return;
    // On a phone the page keeps the narrow insets, the score goes under the word and the fix cells
    // stack: side by side, the headline's large type and three cells are wider than the page.
    const bool narrow = width < kZoomNarrowWidth;
    const int inset = narrow ? 20 : 32;
    column_->setContentsMargins(inset, 16, inset, 32);
    headlineLayout_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    fixLayout_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The large line at 52 px, smaller when a token of it would not fit the headline at all.
    const QMargins card = headlineLayout_->contentsMargins();
    // Taken off whether or not the bar is showing, so that its appearance does not change the type
    // size.
    const int scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    double room = width - 2 * inset - card.left() - card.right() - scrollBar;
    // Only side by side does the score take width from the word; stacked, the word has the full
    // line.
    if (!narrow) room -= headlineLayout_->spacing() + kZoomScoreColumn;
    QFont font = wordLine_->font();
    // Always measured at the full size, not at the size now shown, so the line can grow back when
    // the page widens.
    font.setPixelSize(kZoomWordPx);
    font.setWeight(QFont::ExtraBold);
    const QFontMetricsF metrics(font);
    // Starts at 1 so the division below never meets zero.
    double widest = 1;
    for (const QString& token : wordLineTokens_) widest = std::max(widest, metrics.horizontalAdvance(token));
    // Scales by the widest token, as the line can wrap between tokens but not usefully inside one.
    // With 300 px of room and a token 400 px wide at size 52 the result is 39. A token of 700 px
    // would give 22 and is held at 24, as is a negative room on a very small page.
    const int px = std::clamp(int(kZoomWordPx * room / widest), kZoomMinWordPx, kZoomWordPx);
    // Skips restyling while the size is unchanged. The stored size starts at 0, below the minimum,
    // so the first pass always sets the style.
    if (px == wordLinePx_) return;
    wordLinePx_ = px;
    wordLine_->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:800;color:%2;")
                                 .arg(px)
                                 .arg(drill_parts::css(tokens::schemeOf(this).onSurface)));
}

// The adapter was built on a reference to *player_, so it goes first. The destructor is defined in
// this file because the header only forward-declares the adapter, and unique_ptr needs the full
// type to delete it.
ZoomDiffScreen::~ZoomDiffScreen() {
    userPlayer_.reset();
}

// The configured callback replaces the shell entirely. Without one, nothing happens when there is
// no navigator or it has no page to pop.
void ZoomDiffScreen::popSelf() {
    if (config_.pop) return config_.pop(this);
    if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->pageCount() > 0) nav->pop();
}

// Passes on the whole run result rather than this row, along with the same pop callback, so the
// pair screen is left the same way as this one. No parent is given here; the push callback or the
// shell places the new screen.
void ZoomDiffScreen::openPair() {
    auto* screen = new MinimalPairScreen(
        {.result = config_.result, .synthesizer = config_.synthesizer, .pop = config_.pop});
    if (config_.push) return config_.push(this, screen);
    (void)pushShellScreen(this, NavItem::drills, screen);
}

}  // namespace tarvello::app
