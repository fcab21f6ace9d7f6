/*
 * Turns the state of a take into widgets, and its clock and levels into what those widgets show.
 * YourTakeCard picks one of three views from its config; during a recording a new config normally
 * goes through updateLive(), which refreshes both time texts, the transcript and the wave, while
 * other changes build the view anew. The free functions hold the arithmetic (time texts, word
 * phases, bar rectangles) apart from the widgets, and the first fill and the later ticks both go
 * through them. ScoreBanner and PerPhonemeScoreboard fill in their texts on construction.
 */
#include "widgets/drill/take_card.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "tv_viz/viz/pho_wave.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/drill_look.hpp"
#include "widgets/drill/drill_word_line.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

using namespace drill_look;

QLabel* styledLabel(const QString& text, const QString& css, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(css);
    return l;
}

// A panel painted with one fill and radius behind its children.
class FilledPanel final : public QWidget {
  public:
    FilledPanel(QColor fill, double radius, QWidget* parent, std::optional<QColor> outline = std::nullopt)
        : QWidget(parent), fill_(fill), radius_(radius), outline_(outline) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path runs half a pixel inside the widget, so a 1-wide outline isn't cut at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        p.fillPath(path, fill_);
        if (outline_) {
            p.setPen(QPen(*outline_, 1));
            p.drawPath(path);
        }
    }

  private:
    QColor fill_;
    double radius_;
    std::optional<QColor> outline_;
};

QIcon iconOf(TvIcon icon, const QColor& color) {
    return iconImage(icon, color);
}

// The outlined restart button of the live view, drawn for the dark panel in either theme.
QToolButton* liveRestartButton(const QString& label, const std::function<void()>& onRestart,
                               QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("drill-take-restart"));
    b->setText(label);
    b->setAccessibleName(label);
    b->setIcon(iconOf(TvIcon::restart, kOffWhite));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;"
                       "font-family:Inter;font-size:13px;font-weight:600;background:transparent;}"
                       "QToolButton:hover{background:%3;}")
            .arg(libraryCss(kOffWhite), libraryCss(withAlpha(kOffWhite, 0.35)),
                 libraryCss(withAlpha(kOffWhite, 0.08))));
    // No callback leaves the button visible but disabled. The lambda holds its own copy, so it
    // doesn't depend on the config the callback came from, which setConfig() replaces.
    b->setEnabled(static_cast<bool>(onRestart));
    if (onRestart) QObject::connect(b, &QToolButton::clicked, b, [onRestart] { onRestart(); });
    return b;
}

DrillWordLine::Config transcriptConfig(const QList<LiveWord>& words) {
    DrillWordLine::Config c;
    c.family = tokens::kFamilyInter;
    c.pixelSize = 26;
    c.quoteColor = withAlpha(kOffWhite, 0.25);
    for (const LiveWord& w : words) {
        // The weight follows the target phoneme, not the phase, so a word keeps its width as the
        // take moves over it and the line doesn't reflow under the reader.
        DrillWordRun run{.text = w.text, .weight = w.holdsTarget ? 800 : 700};
        switch (w.phase) {
            case LiveWordPhase::current:
                run.color = kOffWhite;
                run.tint = withAlpha(kGood, 0.20);
                run.underline = kGood;
                run.underlineWidth = 3;
                break;
            case LiveWordPhase::passed:
                run.color = kGood;
                break;
            case LiveWordPhase::ahead:
                // Words still to come are faint, but those holding the target stand out at 0.58,
                // so the learner can see them approach.
                run.color = withAlpha(kOffWhite, w.holdsTarget ? 0.58 : 0.25);
                break;
        }
        c.words.append(run);
    }
    return c;
}

QString elapsedText(const AppLocalizations& t, std::chrono::milliseconds elapsed,
                    std::chrono::milliseconds target) {
    return t.drillTakeElapsed(drillClockText(elapsed), drillClockText(target));
}

// The seconds are formatted in the language of the texts, so the decimal sign matches the sentence
// around it; the clock texts of elapsedText() keep a point in any language.
QString countdownText(const AppLocalizations& t, std::chrono::milliseconds elapsed,
                      std::chrono::milliseconds target) {
    return t.drillTakeAutoStopIn(drillAutoStopSeconds(QLocale(t.localeName()), elapsed, target));
}

}  // namespace

// The kind alone chooses the text. Close, work and missed name the row's own phoneme, while
// heardFor names the pair stored in the note. heardFor is the case that leaves the switch, so a
// value outside the enumerators would end there as well.
QString drillNoteText(const AppLocalizations& t, const DrillScoreRow& row) {
    switch (row.note.kind) {
        case DrillNoteKind::landed:
            return t.drillNoteLanded();
        case DrillNoteKind::close:
            return t.drillNoteClose(row.phoneme);
        case DrillNoteKind::work:
            return t.drillNoteWork(row.phoneme);
        case DrillNoteKind::missed:
            return t.drillNoteMissed(row.phoneme);
        case DrillNoteKind::leftOut:
            return t.drillNoteLeftOut();
        case DrillNoteKind::unobservable:
            return t.drillNoteUnobservable();
        case DrillNoteKind::noEvidence:
            return t.drillNoteNoEvidence();
        case DrillNoteKind::cannotName:
            return t.drillNoteCannotName();
        case DrillNoteKind::heardFor:
            break;
    }
    return t.drillNoteHeardFor(row.note.heard, row.note.expected);
}

// Gives minutes, seconds and tenths: 83450 ms rounds to 835 tenths, which splits into 1 minute and
// 235 tenths, shown as "01:23.5". Negative durations count as zero. There is no hour field, so an
// hour reads "60:00.0".
QString drillClockText(std::chrono::milliseconds duration) {
    // Tenths first: splitting before rounding shows 59.96 s as "00:60.0".
    const qint64 tenths = std::llround(std::max<qint64>(0, duration.count()) / 100.0);
    const qint64 minutes = tenths / 600;
    const double seconds = static_cast<double>(tenths - minutes * 600) / 10.0;
    // The four places include the point and its tenth, so 5 s pads to "05.0".
    return QString::number(minutes).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           QString::number(seconds, 'f', 1).rightJustified(4, QLatin1Char('0'));
}

// The time left, held between 0 and 600 s: 1500 ms of 6000 gives "4.5" in English and "4,5" in
// German, and a take past its target stays at zero instead of going negative.
QString drillAutoStopSeconds(const QLocale& locale, std::chrono::milliseconds elapsed,
                             std::chrono::milliseconds target) {
    const qint64 remaining = std::clamp<qint64>((target - elapsed).count(), 0, 600'000);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(remaining / 1000.0, 'f', 1);
}

// Places the learner by the clock alone; no speech goes in. The share of the target gone by, times
// the number of words, gives the current one: five words at 3000 of 6000 ms give floor(0.5 × 5) =
// 2, so words 0 and 1 are passed, 2 is current and 3 and 4 lie ahead. Each word gets the same
// time, here 1200 ms, however long it is.
QList<LiveWord> liveTranscriptWords(const DrillSentence& sentence, const QString& targetPhoneme,
                                    std::chrono::milliseconds elapsed, std::chrono::milliseconds target) {
    const QStringList words = whitespaceWords(sentence.text);
    const QStringList ipaWords = whitespaceWords(sentence.ipa);
    const int n = static_cast<int>(words.size());
    QList<LiveWord> out;
    if (n == 0) return out;
    // A target of no length has been reached at once.
    const double p = target.count() > 0 ? static_cast<double>(elapsed.count()) / target.count() : 1.0;
    const double q = std::clamp(p, 0.0, 1.0);
    // At q = 1 the product is n, one past the last index, hence the upper bound.
    const int c = std::clamp(static_cast<int>(std::floor(q * n)), 0, n - 1);
    const bool live = p < 1;
    for (int i = 0; i < n; ++i) {
        // Text and IPA are matched by position, so a word holds the target only if the
        // transcription has a word at the same place; a shorter transcription leaves the words
        // beyond it unmarked.
        LiveWord w{.text = words[i],
                   .holdsTarget = i < ipaWords.size() && splitIpa(ipaWords[i]).contains(targetPhoneme)};
        w.phase = i == c && live ? LiveWordPhase::current
                  : i < c        ? LiveWordPhase::passed
                                 : LiveWordPhase::ahead;
        out.append(w);
    }
    return out;
}

// Works from the right edge: the newest level sits half a slot in from it and older ones step
// left, so a short list fills only the right part and a long one loses its oldest entries. 96 bars
// over 1600 give slots of 16.67 and bars held at 8 wide; at height 132 a level of 0.5 gives half =
// 0.5 × 55.44 = 27.72, a bar 55.44 high.
std::vector<QRectF> liveAmplitudeBars(const QList<double>& levels, double width, double height, int maxBars) {
    std::vector<QRectF> bars;
    if (levels.isEmpty() || maxBars <= 0 || width <= 0) return bars;
    const qsizetype n = std::min<qsizetype>(levels.size(), maxBars);
    const qsizetype first = levels.size() - n;
    // Divided by maxBars, not by the number of levels, so the bars keep their width and spacing
    // while the list is still filling.
    const double slot = width / maxBars;
    const double barWidth = std::clamp(slot - 1.5, 1.5, 8.0);
    const double maxHalf = 0.42 * height;
    const double centre = height / 2;
    bars.reserve(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const double level = std::clamp(levels[first + i], 0.0, 1.0);
        // Silence still draws a bar 3 high. std::clamp needs a lower bound no greater than the
        // upper, which a height below about 3.6 would break without the inner max.
        const double half = std::clamp(level * maxHalf, 1.5, std::max(1.5, maxHalf));
        const double x = width - static_cast<double>(n - 1 - i) * slot - slot / 2;
        bars.emplace_back(x - barWidth / 2, centre - half, barWidth, 2 * half);
    }
    return bars;
}

// --- level wave ----------------------------------------------------------------------------------

LiveAmplitudeWave::LiveAmplitudeWave(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-live-wave"));
    setFixedHeight(static_cast<int>(config_.height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LiveAmplitudeWave::setConfig(Config config) {
    // Compares buffers, not values, and has to do so before the move. config_ shares the list it
    // was given, so an edit by the owner detaches into another buffer and shows as a new pointer,
    // while the copy held here keeps the old address from being reused. Equal pointer and size
    // therefore mean equal levels, found without reading them.
    const bool changed = config.levels.constData() != config_.levels.constData() ||
                         config.levels.size() != config_.levels.size() || config.color != config_.color;
    config_ = std::move(config);
    setFixedHeight(static_cast<int>(config_.height));
    if (changed) update();
}

void LiveAmplitudeWave::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width();
    const double centre = config_.height / 2;
    const QColor dash = withAlpha(kOffWhite, 0.20);
    // Drawn before antialiasing is switched on, 3 wide every 7, so the thin midline stays crisp;
    // the bars then paint over it.
    for (double x = 0; x < w; x += 7) p.fillRect(QRectF(x, centre - 0.5, 3, 1), dash);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(config_.color);
    for (const QRectF& bar : liveAmplitudeBars(config_.levels, w, config_.height, config_.maxBars))
        p.drawRoundedRect(bar, bar.width() / 2, bar.width() / 2);
}

// --- banner and scoreboard -------------------------------------------------------------------------

ScoreBannerColors scoreBannerColors(PronunciationScoreBand band) {
    switch (band) {
        case PronunciationScoreBand::good:
            return {QColor::fromRgba(0xFFD8FBE8), QColor::fromRgba(0xFF0A3A2A)};
        case PronunciationScoreBand::near:
            return {QColor::fromRgba(0xFFFFF1C9), QColor::fromRgba(0xFF24221D)};
        case PronunciationScoreBand::off:
            return {QColor::fromRgba(0xFFFFE0DC), QColor::fromRgba(0xFF7A1D18)};
        case PronunciationScoreBand::unscored:
            break;
    }
    return {QColor::fromRgba(0xFFEFECE5), QColor::fromRgba(0xFFB5B1A8)};
}

// Asks pronunciationScoreBandFor, which also picks the banner's colour, so under the same
// thresholds a hit and a good banner mean the same band.
int drillGoodHits(const QList<DrillScoreRow>& rows, const PronunciationScoreThresholds& thresholds) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const DrillScoreRow& r) {
        return pronunciationScoreBandFor(r.score, true, thresholds) == PronunciationScoreBand::good;
    }));
}

// band_ is computed from config_, and members are initialised in the order the class declares
// them, so config_ has to stand before band_ there.
ScoreBanner::ScoreBanner(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      band_(pronunciationScoreBandFor(config_.score, true, config_.thresholds)) {
    setObjectName(QStringLiteral("drill-score-banner"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    label_ = styledLabel(text(),
                         QStringLiteral("color:%1;font-family:Inter;font-size:22px;font-weight:700;")
                             .arg(scoreBannerColors(band_).text.name()),
                         this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
}

// A missing score reads as a dash, since 0 would look like a result. The hits and the total are
// shown as given; nothing here checks them against the score.
QString ScoreBanner::text() const {
    const QString score = config_.score ? QString::number(*config_.score) : QStringLiteral("—");
    return AppLocalizations::of(this).drillTakeScoreBanner(score, config_.phoneme, config_.hits,
                                                           config_.total);
}

void ScoreBanner::paintEvent(QPaintEvent*) {
    const ScoreBannerColors colors = scoreBannerColors(band_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, colors.panel);
    p.setPen(QPen(withAlpha(colors.text, 0.30), 1));
    p.drawPath(path);
}

namespace {

// A whole row as one button: tile, word, note and score chip are children, and the button itself
// paints only the hover fill. Tile and chip are coloured from different data, the tile from the
// row's kind and the chip from the score against the policy's thresholds.
class ScoreboardRow final : public QAbstractButton {
  public:
    ScoreboardRow(const DrillScoreRow& row, const FeedbackDisplayPolicy& policy, QWidget* parent)
        : QAbstractButton(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(12);
        layout->addWidget(new viz::Phoneme(row.phoneme, tileKind(row.kind), 28, this));
        auto* text = new QWidget(this);
        auto* col = new QVBoxLayout(text);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(1);
        word_ = new QLabel(row.word, text);
        col->addWidget(word_);
        const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
        const QString note = drillNoteText(t, row);
        note_ = new QLabel(note, text);
        note_->setWordWrap(true);
        col->addWidget(note_);
        layout->addWidget(text, 1);
        layout->addWidget(new viz::ScoreChip({.score = row.score,
                                              .size = 40,
                                              .goodThreshold = policy.thresholds.goodScore,
                                              .nearThreshold = policy.thresholds.nearScore},
                                             this));
        // Mouse events pass through the children to the row, so a click on a label or the chip
        // counts as a click on the button. findChildren goes down through the levels below, so
        // this has to run after the last child is added.
        for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Gathers what the children show into one name for a screen reader, since the button has
        // no text of its own.
        setAccessibleName(t.drillTakeRowAccessible(row.word, row.phoneme, row.score, note));
    }
    bool event(QEvent* e) override {
        // The palette of the window the row ends up in.
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show) {
            const LibraryPalette& palette = LibraryPalette::of(this);
            word_->setStyleSheet(QStringLiteral("color:%1;font-family:Inter;font-size:14px;font-weight:700;")
                                     .arg(libraryCss(palette.ink)));
            note_->setStyleSheet(QStringLiteral("color:%1;font-family:Inter;font-size:12px;")
                                     .arg(libraryCss(palette.inkMuted)));
        }
        return QAbstractButton::event(e);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        // A disabled row, such as one without a tap handler, shows no hover fill and so doesn't
        // look clickable.
        if (!isEnabled() || !underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, LibraryPalette::of(this).sunken);
    }
    // underMouse() is read only while painting, so entering and leaving have to ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

  private:
    QLabel* word_;
    QLabel* note_;
};

}  // namespace

PerPhonemeScoreboard::PerPhonemeScoreboard(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("per-phoneme-scoreboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // With no rows the board is a single line of text and rows_ stays empty.
    if (config.rows.isEmpty()) {
        auto* empty = styledLabel(AppLocalizations::of(parent ? parent : this).perPhonemeNoMisses(),
                                  QStringLiteral("color:%1;font-family:Inter;font-size:14px;")
                                      .arg(libraryCss(LibraryPalette::of(parent ? parent : this).inkMuted)),
                                  this);
        empty->setObjectName(QStringLiteral("per-phoneme-empty"));
        column->addWidget(empty);
        return;
    }
    for (int i = 0; i < config.rows.size(); ++i) {
        // The row looks up its texts through the parent passed here, the tree this board joins; it
        // then moves under the board, which owns it from there.
        auto* row = new ScoreboardRow(config.rows[i], config.policy, parent ? parent : this);
        row->setParent(this);
        row->setObjectName(QStringLiteral("per-phoneme-row-%1").arg(i));
        row->setEnabled(static_cast<bool>(config.onTapRow));
        if (config.onTapRow) {
            row->setCursor(Qt::PointingHandCursor);
            // The lambda takes copies of the row and the callback, since config ends with this
            // constructor.
            const DrillScoreRow data = config.rows[i];
            auto tap = config.onTapRow;
            connect(row, &QAbstractButton::clicked, this, [tap, data] { tap(data); });
        }
        rows_.append(row);
        column->addWidget(row);
    }
}

// --- take card -------------------------------------------------------------------------------------

YourTakeCard::YourTakeCard(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-take-card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must exist by now: rebuild() ends by adding the body to it.
    rebuild();
}

// A scored state without a model counts as waiting, which lets the scored view read scoreModel
// without a test of its own.
YourTakeCard::View YourTakeCard::viewFor(const Config& c) const {
    if (c.state == YourTakeState::recording) return View::live;
    if (c.state == YourTakeState::scored && c.scoreModel) return View::scored;
    return View::waiting;
}

// Empty in the live view, which has no heading label.
QString YourTakeCard::headingText() const {
    return heading_ ? heading_->text() : QString();
}

void YourTakeCard::setConfig(Config config) {
    // Decided before the move, while both configs are whole. A new sentence or phoneme builds the
    // panel afresh. Two std::functions can't be compared, so only whether there is a restart
    // callback counts; the button keeps the callback it was built with through updates in place.
    const bool inPlace = view_ == View::live && viewFor(config) == View::live &&
                         config.sentence == config_.sentence &&
                         config.targetPhoneme == config_.targetPhoneme &&
                         static_cast<bool>(config.onRestart) == static_cast<bool>(config_.onRestart);
    config_ = std::move(config);
    if (inPlace) return updateLive();
    rebuild();
}

// Runs only while the live view stands, as the four widgets it writes to are null in the other
// views. Each tick works out the words anew from the elapsed time, and the children hold back
// needless repaints: the transcript ignores an equal config, and the wave asks for one only when
// its list or colour is another.
void YourTakeCard::updateLive() {
    elapsed_->setText(elapsedText(AppLocalizations::of(this), config_.elapsed, config_.targetDuration));
    transcript_->setConfig(transcriptConfig(liveTranscriptWords(config_.sentence, config_.targetPhoneme,
                                                                config_.elapsed, config_.targetDuration)));
    wave_->setConfig({.levels = config_.levels});
    countdown_->setText(countdownText(AppLocalizations::of(this), config_.elapsed, config_.targetDuration));
}

void YourTakeCard::rebuild() {
    if (body_) {
        // Out of the tree at once (lookups see only the new view), deleted once the event that
        // led here (perhaps a click on one of its buttons) has returned.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // These point into the body that was just let go; the branches below set the ones their view
    // has.
    elapsed_ = nullptr;
    transcript_ = nullptr;
    wave_ = nullptr;
    countdown_ = nullptr;
    heading_ = nullptr;
    view_ = viewFor(config_);
    const AppLocalizations& t = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const LibraryPalette& palette = LibraryPalette::of(parentWidget() ? parentWidget() : this);
    const QString headingCss = QStringLiteral("color:%1;font-family:Inter;font-size:20px;font-weight:700;")
                                   .arg(libraryCss(palette.ink));

    if (view_ == View::live) {
        auto* panel = new FilledPanel(kLivePanel, 16, this);
        panel->setObjectName(QStringLiteral("drill-take-live"));
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(20, 18, 20, 18);
        column->setSpacing(12);
        auto* top = new QHBoxLayout;
        auto* caption = new ExerciseEyebrow(t.drillTakeListeningEyebrow(), panel);
        caption->setStyleSheet(QStringLiteral("color:%1;").arg(kGood.name()));
        top->addWidget(caption);
        // The text starts empty, like the countdown, the transcript and the wave: updateLive()
        // fills them, so the first frame and later ticks are worked out in the same way.
        elapsed_ = styledLabel({},
                               QStringLiteral("color:%1;font-family:'JetBrains Mono';font-size:13px;")
                                   .arg(libraryCss(withAlpha(kOffWhite, 0.7))),
                               panel);
        elapsed_->setObjectName(QStringLiteral("drill-take-elapsed"));
        // The rest of the row, the times at its right end; on a phone "target" goes under them
        // rather than the row past the page.
        elapsed_->setWordWrap(true);
        elapsed_->setAlignment(Qt::AlignRight | Qt::AlignTop);
        top->addWidget(elapsed_, 1);
        column->addLayout(top);
        auto* readOnceHint = styledLabel(t.drillTakeReadOnceHint(),
                                         QStringLiteral("color:%1;font-family:Inter;font-size:14px;")
                                             .arg(libraryCss(withAlpha(kOffWhite, 0.75))),
                                         panel);
        // On a phone the hint takes two lines rather than pushing the card past the page.
        readOnceHint->setWordWrap(true);
        column->addWidget(readOnceHint);
        transcript_ = new DrillWordLine({}, panel);
        transcript_->setObjectName(QStringLiteral("drill-live-transcript"));
        column->addWidget(transcript_);
        wave_ = new LiveAmplitudeWave({}, panel);
        column->addWidget(wave_);

        auto* strip = new FilledPanel(withAlpha(kOffWhite, 0.06), 10, panel);
        strip->setObjectName(QStringLiteral("drill-take-status"));
        // The strip's pieces wrap onto a further line where the panel is narrow.
        auto* row = new FlowLayout(strip, 10, 6, false);
        row->setContentsMargins(12, 8, 8, 8);
        auto* readOnce = new ExerciseEyebrow(t.drillTakeReadOnce(), strip);
        readOnce->setStyleSheet(QStringLiteral("color:%1;").arg(kGood.name()));
        row->addWidget(readOnce);
        auto* divider = new FilledPanel(withAlpha(kOffWhite, 0.2), 0, strip);
        divider->setFixedSize(1, 16);
        row->addWidget(divider);
        // Plain texts: the countdown changes on every tick, and rich text is laid out anew each time.
        countdown_ = styledLabel(
            {},
            QStringLiteral("color:%1;font-family:Inter;font-size:13px;font-weight:600;").arg(kGood.name()),
            strip);
        countdown_->setObjectName(QStringLiteral("drill-take-countdown"));
        countdown_->setTextFormat(Qt::PlainText);
        row->addWidget(countdown_);
        auto* hint = styledLabel(t.drillTakePressSpaceSooner(),
                                 QStringLiteral("color:%1;font-family:Inter;font-size:13px;")
                                     .arg(libraryCss(withAlpha(kOffWhite, 0.7))),
                                 strip);
        hint->setTextFormat(Qt::PlainText);
        row->addWidget(hint);
        row->addWidget(liveRestartButton(t.commonRestartTake(), config_.onRestart, strip));
        column->addWidget(strip);
        body_ = panel;
        // Last in the branch, since it writes to the live widgets without testing that they exist.
        updateLive();
    } else if (view_ == View::scored) {
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* top = new QHBoxLayout;
        heading_ = styledLabel(t.commonYourTake(), headingCss, content);
        top->addWidget(heading_, 1);
        top->addWidget(new TvButton({.onPressed = config_.onRestart,
                                     .label = t.commonRestartTake(),
                                     .kind = TvButtonKind::ghost,
                                     .size = TvButtonSize::sm,
                                     .prefixIcon = TvIcon::restart,
                                     .shrinkWrap = true,
                                     .key = QStringLiteral("drill-take-restart")},
                                    content));
        column->addLayout(top);
        column->addWidget(
            new viz::PhoWave({.segments = config_.scoreModel->userSegs, .height = 110}, content));
        body_ = new ExerciseCard(content, {20, 20, 20, 20}, this);
    } else {
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* top = new QHBoxLayout;
        QString heading;
        // This view serves idle, analyzing, failed and a scored state without a model. They share
        // the top row with its record button and differ in the heading and in what stands below
        // it.
        switch (config_.state) {
            case YourTakeState::idle:
                heading = t.drillTitleYourTurn();
                break;
            case YourTakeState::recording:
                heading = t.drillTakeListening();
                break;
            case YourTakeState::analyzing:
                heading = t.drillTakeScoring();
                break;
            case YourTakeState::scored:
                heading = t.commonYourTake();
                break;
            case YourTakeState::failed:
                heading = t.drillTakeCouldNotScore();
                break;
        }
        heading_ = styledLabel(heading, headingCss, content);
        heading_->setObjectName(QStringLiteral("drill-take-heading"));
        top->addWidget(heading_, 1);
        auto* record = new PracticeRecordButton(
            {.onPressed = config_.onRecord, .label = t.commonRecord(), .compact = true}, content);
        record->setObjectName(QStringLiteral("drill-take-record"));
        record->setAccessibleName(t.drillTakeStartRecording());
        top->addWidget(record);
        column->addLayout(top);
        if (config_.state == YourTakeState::failed) {
            // An absent message and an empty one are treated alike, so a failure isn't shown
            // without words.
            const QString message = config_.errorMessage && !config_.errorMessage->isEmpty()
                                        ? *config_.errorMessage
                                        : t.drillTakeAnalysisFailed();
            auto* error = styledLabel(
                message, QStringLiteral("color:%1;font-family:Inter;font-size:14px;").arg(kOff.name()),
                content);
            error->setObjectName(QStringLiteral("drill-take-error"));
            error->setWordWrap(true);
            column->addWidget(error);
        } else if (config_.state == YourTakeState::analyzing) {
            auto* bar = new QProgressBar(content);
            bar->setObjectName(QStringLiteral("drill-take-progress"));
            // A range of 0 to 0 puts QProgressBar in its busy mode, which suits an analysis whose
            // progress isn't reported here.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            column->addWidget(bar);
        } else {
            using viz::PhoSeg;
            // Fixed sample segments, not a recording, shown when idle and for a scored state
            // without a model. They join end to end from 0 to 1, meeting at 0.12, 0.22, 0.36 and
            // 0.48, so moving one bound means moving the neighbour's as well.
            column->addWidget(new viz::PhoWave(
                {.segments =
                     {PhoSeg{.label = {}, .start = 0, .end = 0.12, .kind = PhoSegKind::muted},
                      PhoSeg{
                          .label = QStringLiteral("θ"), .start = 0.12, .end = 0.22, .kind = PhoSegKind::ok},
                      PhoSeg{.label = {}, .start = 0.22, .end = 0.36, .kind = PhoSegKind::muted},
                      PhoSeg{
                          .label = QStringLiteral("s"), .start = 0.36, .end = 0.48, .kind = PhoSegKind::ok},
                      PhoSeg{.label = {}, .start = 0.48, .end = 1.0, .kind = PhoSegKind::muted}},
                 .height = 104},
                content));
        }
        body_ = new ExerciseCard(content, {20, 20, 20, 20}, this);
    }
    layout()->addWidget(body_);
    // A child added to a card already on screen starts hidden; show() brings the new view up
    // within this call. Under a card not yet shown it appears along with the card.
    body_->show();
}

}  // namespace tarvello::app
