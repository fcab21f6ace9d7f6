/*
 * Shows a word's sounds as a row of chips that scrolls sideways when they don't fit.
 * PhonemeChipRow::setConfig() keeps the chips when the sounds are the same and rebuilds them
 * otherwise; both ways end in relayout(), which works out the widths, hands each chip a fresh
 * config and fixes the row's height. A tap travels from the chip through tapChip() to the host's
 * callbacks, and a new selection shows once the host sends it back in a config. The scroller adds
 * a bar and an end cue while there is more to the right, and a help button opens a dialog that
 * explains a chip.
 */
#include "widgets/word_coach/phoneme_chip_row.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "data/ipa_transliteration.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

constexpr int kChipEaseMs = 140;
constexpr int kChipPlayHeight = 40;

QFont chipFont(const QString& family, double size, int weight) {
    return tokens::TvTextStyle{family, size, weight}.font();
}

// The opacity multiplies the colour's own alpha instead of replacing it: a half-transparent colour
// at 0.12 ends at about 0.06.
QColor chipAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// The right-pointing cue over the row's right end: a fade from the surface colour and a chevron.
class PhonemeRowEndCue final : public QWidget {
  public:
    explicit PhonemeRowEndCue(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("phoneme-card-more-cue"));
        setAccessibleName(AppLocalizations::of(this).wordCoachMoreSoundsRight());
        // The cue lies over the chips at the row's right end; without this it would take the taps
        // meant for them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QLinearGradient g(0, 0, width(), 0);
        // Both stops use the surface colour and differ only in opacity, so no other hue enters the
        // fade.
        g.setColorAt(0, chipAlpha(s.surface, 0));
        g.setColorAt(1, chipAlpha(s.surface, 0.94));
        p.fillRect(rect(), g);
        p.setPen(QPen(QColor::fromRgba(s.onSurfaceVariant), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 14, height() / 2.0);
        p.drawPolyline(QPolygonF({c + QPointF(-4, -7), c + QPointF(3, 0), c + QPointF(-4, 7)}));
    }
};

// A chip-shaped sample for the help dialog: a good-band chip of /o/ scored 85, heard closer to /ɑ/.
class SoundCardHelpSampleCard final : public QWidget {
  public:
    explicit SoundCardHelpSampleCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sound-card-help-sample"));
        // The sample is drawn at fixed coordinates and not through PhonemeChip, so a change to the
        // chip's look has to be repeated here. Its last text line ends at 80, within the 92.
        setFixedSize(84, 92);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRgb good = wordCoachVisualColor(PhonemeVisual::good);
        p.setPen(QPen(QColor::fromRgba(good), 1.5));
        p.setBrush(chipAlpha(good, 0.12));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
        p.setFont(chipFont(tokens::kFamilyIpa, 22, 700));
        p.drawText(QRectF(0, 8, width(), 30), Qt::AlignCenter, QStringLiteral("o"));
        p.setPen(QColor::fromRgba(good));
        p.setFont(chipFont(tokens::kFamilyMono, 12, 800));
        p.drawText(QRectF(0, 40, width(), 18), Qt::AlignCenter, QStringLiteral("85"));
        p.setFont(chipFont(tokens::kFamilyIpa, 13, 700));
        p.drawText(QRectF(0, 60, width(), 20), Qt::AlignCenter, QStringLiteral("→ ɑ"));
    }
};

// "/o/" or "85" in a small pill.
QWidget* helpPill(const QString& text, bool scorePill, QWidget* parent) {
    const QRgb good = wordCoachVisualColor(PhonemeVisual::good);
    auto* pill = new TvText({.text = text,
                             .style = {scorePill ? tokens::kFamilyMono : tokens::kFamilyIpa, 13, 700},
                             .color = scorePill ? fixedColor(good) : onSurface(),
                             .alignment = Qt::AlignCenter},
                            parent);
    pill->setContentsMargins(8, 2, 8, 2);
    const tokens::TvColorScheme& s = tokens::schemeOf(parent);
    pill->setAutoFillBackground(false);
    // HexArgb keeps the alpha in the colour's name; the plain name() would turn the 12 percent
    // tint into a solid fill.
    pill->setStyleSheet(QStringLiteral("border-radius: 8px; border: 1px solid %1; background: %2;")
                            .arg(QColor::fromRgba(scorePill ? good : s.outlineVariant).name(),
                                 scorePill ? chipAlpha(good, 0.12).name(QColor::HexArgb)
                                           : QColor::fromRgba(s.surfaceContainerHigh).name()));
    return pill;
}

// A legend line: its text, then its sample.
QWidget* helpLegendLine(const QString& text, QList<QWidget*> samples, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new TvText({.text = text, .style = {tokens::kFamilyInter, 14, 400}, .wrap = true}, line),
                   1);
    for (QWidget* s : samples) {
        // The line takes over its samples, whatever parent they came with; the arrow sample in
        // openHelp() is made without one and gets its owner here.
        s->setParent(line);
        row->addWidget(s, 0, Qt::AlignVCenter);
    }
    return line;
}

}  // namespace

// ---- the chip ----

PhonemeChip::PhonemeChip(Config config, int index, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneme-chip-%1").arg(index));
    setConfig(std::move(config));
    // The chip first appears at its final outline. Should setConfig() have begun an ease, its
    // steps now run between equal widths and show no movement.
    outline_ = outlineFrom_ = outlineTo_;
}

PhonemeChip::~PhonemeChip() = default;

void PhonemeChip::setConfig(Config config) {
    // Read before config_ is replaced, since only a changed selection should ease.
    const bool wasSelected = config_.selected;
    config_ = std::move(config);
    rebuild(wasSelected != config_.selected);
}

void PhonemeChip::rebuild(bool animate) {
    presentation_ = wordCoachPhonemePresentation(config_.phoneme, config_.profile);
    setAccessibleName(mainLabel());
    const double target = config_.selected ? 2.5 : 1;
    // The check is against the width being eased to, not the current one. relayout() sends every
    // chip a config on each resize, and one with the same selection must not restart an ease under
    // way.
    if (target != outlineTo_) {
        // Starting from the current width lets a reversal go on without a jump: a chip deselected
        // halfway from 1 to 2.5 eases back from 1.75.
        outlineFrom_ = outline_;
        outlineTo_ = target;
        Clock& clock = config_.clock ? *config_.clock : Clock::system();
        easeStart_ = clock.monotonicMs();
        if (animate) {
            tick_ = clock.startTimer(
                16, [this] { step(); }, true);
        } else {
            outline_ = target;
        }
    }
    // A compact chip needs playInCompact as well as a callback to get its play button.
    const bool showPlay = config_.onPlay && (!config_.compact || config_.playInCompact);
    if (showPlay && !play_) {
        play_ = new HearItIconButton({}, this);
        play_->setObjectName(QStringLiteral("phoneme-chip-play"));
    } else if (!showPlay && play_) {
        delete play_;
        play_ = nullptr;
    }
    if (play_) {
        // The handler keeps its own copy of the callback, so it does not depend on config_, which
        // the host may replace while the press is handled. The ready future it returns means that
        // the button does not wait for the sound.
        const std::function<void()> onPlay = config_.onPlay;
        play_->setConfig({.label = AppLocalizations::of(this).wordCoachPlayPhoneme(mainLabel()),
                          .onPressed =
                              [onPlay] {
                                  onPlay();
                                  return QtFuture::makeReadyFuture();
                              },
                          .icon = TvIcon::play,
                          .key = QStringLiteral("phoneme-chip-play")});
        // The button is square and no wider than the chip: a chip 36 wide gets 36 by 36, one 84
        // wide gets 40 by 40 placed 22 from the left. It sits below the tap area, so pressing it
        // does not count as a tap on the chip.
        const int side = std::min(kChipPlayHeight, int(config_.width));
        play_->setFixedSize(side, side);
        play_->move((int(config_.width) - side) / 2, tapHeight());
    }
    // This comes after play_ is made or deleted, because sizeHint() adds the button's height only
    // while it exists.
    setFixedSize(sizeHint());
    update();
}

void PhonemeChip::step() {
    Clock& clock = config_.clock ? *config_.clock : Clock::system();
    // Progress comes from the clock and not from a count of ticks, so late ticks do not lengthen
    // the ease. 70 ms in, t is 0.5; past 140 ms the clamp holds it at 1, the width lands exactly
    // on its target and the tick is dropped.
    const double t = std::clamp(double(clock.monotonicMs() - easeStart_) / kChipEaseMs, 0.0, 1.0);
    outline_ = outlineFrom_ + (outlineTo_ - outlineFrom_) * t;
    if (t >= 1) tick_ = {};
    update();
}

QString PhonemeChip::mainLabel() const {
    // An added sound has nothing expected: a dash, as a missed sound has nothing heard, never an
    // empty tile; its heard line names the sound.
    if (config_.phoneme.expected.trimmed().isEmpty() && !config_.phoneme.heard.trimmed().isEmpty())
        return QStringLiteral("—");
    return ipaForLearnerDisplay(config_.phoneme.expected, config_.language.displayLanguage());
}

QString PhonemeChip::heardTooltip() const {
    return phonemeEvidenceTooltip(AppLocalizations::of(this), presentation_.evidence);
}

QString PhonemeChip::heardLine() const {
    // With sounds hidden the line is empty, and tapHeight() leaves out its 18 pixels.
    if (!config_.showSounds) return {};
    return QStringLiteral("→ ") + phonemeChipHeardSign(config_.phoneme, presentation_.evidence,
                                                       config_.useTranscript, config_.language.nativeLanguage,
                                                       config_.language.languageCode,
                                                       config_.language.displayLanguage());
}

// Height of the chip without its play button: padding, label, score line and, when sounds are
// shown, a gap of 2 and the heard line. A roomy chip with sounds takes 8 + 27 + 16 + 18 + 8 = 77,
// a dense one without them 4 + 22 + 16 + 4 = 46. paintEvent() and heardRect() use the same
// paddings and line heights, so they have to change together.
int PhonemeChip::tapHeight() const {
    const int pad = dense() ? 4 : 8;
    const int label = dense() ? 22 : 27;
    return pad + label + 16 + (config_.showSounds ? 2 + 16 : 0) + pad;
}

QSize PhonemeChip::sizeHint() const {
    return {int(std::ceil(config_.width)), tapHeight() + (play_ ? kChipPlayHeight : 0)};
}

QRectF PhonemeChip::tapArea() const {
    return QRectF(0, 0, config_.width, tapHeight());
}

// Measured up from the bottom of the tap area: 77 - 8 - 16 = 53 in a roomy chip, which is also
// where padding, label, score and gap end from the top. Painting and the tooltip both use this
// rectangle, so the tooltip answers just where the line is drawn.
QRectF PhonemeChip::heardRect() const {
    const int pad = dense() ? 4 : 8;
    return QRectF(pad, tapHeight() - pad - 16, config_.width - 2 * pad, 16);
}

void PhonemeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor band = QColor::fromRgba(presentation_.color);
    // The frame moves in by half the outline, 1.25 at full selection, so the stroke grows inwards
    // and is not clipped at the widget's edge.
    const QRectF frame = tapArea().adjusted(outline_ / 2, outline_ / 2, -outline_ / 2, -outline_ / 2);
    p.setPen(QPen(band, outline_));
    p.setBrush(chipAlpha(presentation_.color, 0.12));
    p.drawRoundedRect(frame, 12, 12);
    const int pad = dense() ? 4 : 8;
    const double inner = config_.width - 2 * pad;
    double y = pad;
    // The expected sound, one line with ellipsis.
    const QFont main = chipFont(tokens::kFamilyIpa, dense() ? 18 : 22, 700);
    p.setFont(main);
    p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
    const int labelHeight = dense() ? 22 : 27;
    p.drawText(QRectF(pad, y, inner, labelHeight), Qt::AlignCenter,
               TvText::elidedAtWord(QFontMetrics(main), mainLabel(), int(inner)));
    y += labelHeight;
    // The score; an unscored chip keeps the line's height with nothing drawn.
    p.setFont(chipFont(tokens::kFamilyMono, 12, 800));
    p.setPen(band);
    if (presentation_.displayScore)
        p.drawText(QRectF(pad, y, inner, 16), Qt::AlignCenter, QString::number(*presentation_.displayScore));
    if (config_.showSounds) {
        const QFont heard = chipFont(tokens::kFamilyIpa, 13, 700);
        p.setFont(heard);
        p.drawText(heardRect(), Qt::AlignCenter,
                   TvText::elidedAtWord(QFontMetrics(heard), heardLine(), int(inner)));
    }
}

void PhonemeChip::mouseReleaseEvent(QMouseEvent* e) {
    // The tap counts on release and only inside the tap area, so sliding off the chip or down
    // beside the play button cancels it.
    if (e->button() == Qt::LeftButton && tapArea().contains(e->position()) && config_.onTap) config_.onTap();
    e->accept();
}

bool PhonemeChip::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Only the heard line has a tooltip. Anywhere else an open one is hidden, and returning
        // true keeps QWidget from handling the event as well.
        auto* help = static_cast<QHelpEvent*>(e);
        if (config_.showSounds && heardRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), heardTooltip(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// ---- the scroller ----

OverflowAwarePhonemeScroller::OverflowAwarePhonemeScroller(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("phoneme-card-scroller"));
    setFrameShape(QFrame::NoFrame);
    // relayout() sizes the content itself; a resizable widget would be stretched or squeezed to
    // the viewport instead.
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setObjectName(QStringLiteral("phoneme-card-scrollbar"));
    viewport()->setAutoFillBackground(false);
    // A child of the scroll area and not of the content, so it stays in place while the chips move
    // beneath it.
    cue_ = new PhonemeRowEndCue(this);
    cue_->hide();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { _syncEndCue(); });
    // A resize can change the range while the value stays put, so the value signal alone would
    // leave the cue out of date.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _syncEndCue(); });
}

void OverflowAwarePhonemeScroller::setOverflows(bool overflows) {
    if (overflows == overflows_) return;
    overflows_ = overflows;
    setHorizontalScrollBarPolicy(overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Leaves 8 pixels between the chips and the bar. relayout() adds the same 8 to the row's
    // height, so the two numbers have to agree.
    setViewportMargins(0, 0, 0, overflows ? 8 : 0);
    _syncEndCue();
}

void OverflowAwarePhonemeScroller::_syncEndCue() {
    const QScrollBar* bar = horizontalScrollBar();
    // One pixel of leftover range is ignored: with a maximum of 120 the cue shows at 118 and is
    // gone at 119.
    showEndCue_ = overflows_ && bar->maximum() - bar->value() > 1;
    cue_->setVisible(showEndCue_);
    placeCue();
}

void OverflowAwarePhonemeScroller::resizeEvent(QResizeEvent* e) {
    // The base class goes first, because placeCue() reads the viewport's geometry.
    QScrollArea::resizeEvent(e);
    placeCue();
}

void OverflowAwarePhonemeScroller::placeCue() {
    const QRect v = viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the + 1: a viewport 300 wide starting at 0
    // puts the cue at 258 and ends it flush at 300.
    cue_->setGeometry(v.right() + 1 - 42, v.top(), 42, v.height());
    cue_->raise();
}

// ---- the help button and its dialog ----

SoundCardsHelpButton::SoundCardsHelpButton(bool helpMentionsDetailCard, bool compact, QWidget* parent)
    : QAbstractButton(parent), mentionsDetailCard_(helpMentionsDetailCard), compact_(compact) {
    setObjectName(QStringLiteral("sound-cards-help-button"));
    setCursor(Qt::PointingHandCursor);
    const QString tip = AppLocalizations::of(this).soundCardsHelpTooltip();
    setToolTip(tip);
    setAccessibleName(tip);
    if (compact_) setFixedSize(44, 44);
    connect(this, &QAbstractButton::clicked, this, &SoundCardsHelpButton::openHelp);
}

QSize SoundCardsHelpButton::sizeHint() const {
    return compact_ ? QSize(44, 44) : QSize(40, 40);
}

void SoundCardsHelpButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant);
    const QRectF box(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
    p.setPen(QPen(ink, 1.6));
    p.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.center().x(), box.center().y() - 1),
               QPointF(box.center().x(), box.center().y() + 4.5));
    // With the round cap of the 2 wide pen a single point comes out as the dot above the stem.
    p.drawPoint(QPointF(box.center().x(), box.center().y() - 4.5));
}

void SoundCardsHelpButton::openHelp() {
    // While dialog_ is set a dialog is open, and another press must not stack a second one.
    if (dialog_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* card = new TvDialog({.width = 440, .scrollable = true});
    auto* host = new TvDialogHost(window(), card);
    host->setObjectName(QStringLiteral("sound-cards-help-dialog"));
    dialog_ = host;
    auto* body = new QWidget(card);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Makes a wrapped text owned by body; the defaults are those of the running paragraphs, and
    // the title overrides them.
    const auto text = [body](const QString& s, double size = 14, int weight = 400) {
        return new TvText({.text = s, .style = {tokens::kFamilyInter, size, weight}, .wrap = true}, body);
    };
    col->addWidget(text(t.soundCardsHelpTitle(), 22, 700));
    col->addSpacing(16);
    col->addWidget(new SoundCardHelpSampleCard(body), 0, Qt::AlignLeft);
    col->addSpacing(16);
    col->addWidget(text(t.soundCardsHelpIntro()));
    col->addSpacing(12);
    col->addWidget(
        helpLegendLine(t.soundCardsHelpTarget(), {helpPill(QStringLiteral("/o/"), false, body)}, body));
    col->addSpacing(4);
    col->addWidget(
        helpLegendLine(t.soundCardsHelpScore(), {helpPill(QStringLiteral("85"), true, body)}, body));
    col->addSpacing(4);
    col->addWidget(
        helpLegendLine(t.soundCardsHelpArrow(),
                       {new TvText({.text = QStringLiteral("→"), .style = {tokens::kFamilyInter, 14, 700}}),
                        helpPill(QStringLiteral("/ɑ/"), false, body)},
                       body));
    col->addSpacing(12);
    col->addWidget(text(t.soundCardsHelpExample()));
    col->addSpacing(12);
    col->addWidget(text(t.soundCardsHelpUnscored()));
    if (mentionsDetailCard_) {
        col->addSpacing(12);
        col->addWidget(text(t.soundCardsHelpDetailCardNote()));
    }
    col->addSpacing(20);
    // The close handler holds a guarded pointer, which turns null once the host is destroyed,
    // however that came about.
    QPointer<TvDialogHost> dialog(host);
    col->addWidget(new TvButton({.onPressed =
                                     [dialog] {
                                         // Deletion waits for the event loop, as this runs inside
                                         // a press on a button that belongs to the dialog.
                                         if (dialog) dialog->deleteLater();
                                     },
                                 .label = t.soundCardsHelpGotIt(),
                                 .kind = TvButtonKind::primary,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("sound-cards-help-got-it")},
                                body),
                   0, Qt::AlignRight);
    card->setChild(body);
    host->setModal(true);
    host->show();
}

// ---- the row ----

PhonemeChipRow::PhonemeChipRow(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneme-chip-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // There is no scroller yet, so this first call takes the build() path.
    setConfig(std::move(config));
}

// Without the per-sound predicate every sound counts as playable, as long as there is a play
// callback.
bool PhonemeChipRow::canPlay(int index) const {
    return config_.onPlayPhoneme && (!config_.canPlayPhoneme || config_.canPlayPhoneme(index));
}

// Selection comes first. canPlay() is asked after onSelect has returned, so it goes by the new
// config if the host set one in the meantime.
void PhonemeChipRow::tapChip(int index) {
    if (config_.onSelect) config_.onSelect(index);
    if (canPlay(index)) config_.onPlayPhoneme(index);
}

PhonemeChip::Config PhonemeChipRow::chipConfig(int i) const {
    // The width comes from layout_, so relayout() has to refresh layout_ before it asks for
    // configs. Chips made in build() start with the previous width and are corrected by the
    // relayout() that ends it.
    PhonemeChip::Config c{.phoneme = config_.phonemes[i],
                          .selected = i == config_.selectedIndex,
                          .onTap = [this, i] { const_cast<PhonemeChipRow*>(this)->tapChip(i); },
                          .showSounds = config_.showSounds,
                          .useTranscript = config_.useTranscript,
                          .language = config_.language,
                          .profile = config_.profile,
                          .compact = config_.compact,
                          .playInCompact = config_.playInCompact,
                          .width = layout_.chipWidth,
                          .clock = config_.clock};
    // onPlay stays empty for a sound that can't be played, and that is what keeps the chip from
    // showing a play button.
    if (canPlay(i)) {
        const std::function<void(int)> play = config_.onPlayPhoneme;
        c.onPlay = [play, i] { play(i); };
    }
    return c;
}

void PhonemeChipRow::setConfig(Config config) {
    // Has to be worked out before config_ is overwritten, as it compares the old sounds with the
    // new. It also needs a scroller in place, so a row showing the empty text is rebuilt.
    const bool sameWord = _sameTargets(config.phonemes, config_.phonemes) && empty_ == nullptr && scroller_;
    config_ = std::move(config);
    // Same sounds: update the chips in place so a new selection eases instead of jumping.
    const bool sameChips =
        sameWord && chips_.size() == config_.phonemes.size() && config_.utilityActions.isEmpty();
    if (!sameChips) return build();
    relayout();
}

// Replaces the row's whole content. The chips, the content widget and the utility column belong to
// the scroller and go with it.
void PhonemeChipRow::build() {
    // Deleted from the event loop: a rebuild may run inside a tap on one of the old chips.
    for (QWidget* old : {empty_, static_cast<QWidget*>(scroller_)}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    // The old widgets live on until the event loop runs, but nothing here may reach them any more,
    // so the pointers are cleared at once.
    empty_ = nullptr;
    scroller_ = nullptr;
    content_ = nullptr;
    utility_ = nullptr;
    chips_.clear();
    if (config_.phonemes.isEmpty()) {
        // The row owns the utility actions it is given. With no sounds there is no column to put
        // them in, so they are deleted, and the list is cleared to leave no dangling pointers.
        for (QWidget* w : config_.utilityActions) delete w;
        config_.utilityActions.clear();
        empty_ = new TvText({.text = AppLocalizations::of(this).wordCoachNoPhonemeDetail(),
                             .style = {tokens::kFamilyInter, 14, 400},
                             .color = onSurfaceVariant(),
                             .wrap = true},
                            this);
        empty_->setObjectName(QStringLiteral("phoneme-row-empty"));
        empty_->show();
        relayout();
        return;
    }
    scroller_ = new OverflowAwarePhonemeScroller(this);
    content_ = new QWidget(scroller_);
    content_->setObjectName(QStringLiteral("phoneme-row-content"));
    for (int i = 0; i < config_.phonemes.size(); ++i) chips_ << new PhonemeChip(chipConfig(i), i, content_);
    if (config_.showHelp || !config_.utilityActions.isEmpty()) {
        utility_ = new QWidget(content_);
        utility_->setObjectName(QStringLiteral("phoneme-row-utility-actions"));
        auto* col = new QVBoxLayout(utility_);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        if (config_.showHelp)
            col->addWidget(
                new SoundCardsHelpButton(config_.helpMentionsDetailCard, config_.compact, utility_), 0,
                Qt::AlignHCenter);
        for (QWidget* w : config_.utilityActions) {
            // An action that the host hands in again moves to the new column here, before the
            // event loop deletes the old scroller, and so is not deleted along with it.
            w->setParent(utility_);
            col->addWidget(w, 0, Qt::AlignHCenter);
        }
    }
    scroller_->setWidget(content_);
    scroller_->show();
    relayout();
}

// Needs either the empty text or the scroller with its content to exist, which build() sees to
// before calling it.
void PhonemeChipRow::relayout() {
    const int w = width();
    if (empty_) {
        empty_->setGeometry(0, 0, w, empty_->heightForWidth(w));
        // The row may have no width yet, so the height is asked for at least 1.
        setFixedHeight(empty_->heightForWidth(std::max(w, 1)));
        return;
    }
    // Before the row has a width, -1 is passed in place of 0.
    layout_ = phonemeChipLayout(int(chips_.size()), w > 0 ? w : -1, config_.compact, utility_ != nullptr);
    double x = 0;
    int h = 0;
    for (int i = 0; i < chips_.size(); ++i) {
        // The config goes in before the height is read, because it fixes the chip's size, play
        // button included.
        chips_[i]->setConfig(chipConfig(i));
        chips_[i]->move(int(std::round(x)), 0);
        // x stays fractional and only each position is rounded, so errors don't add up: chips 60.5
        // wide with a gap of 6 land at 0, 67, 133 and 200. No gap follows the last chip, so the
        // utility column starts right at its edge.
        x += layout_.chipWidth + (i + 1 < chips_.size() ? layout_.gap : 0);
        h = std::max(h, chips_[i]->height());
    }
    if (utility_) {
        const QSize u(int(layout_.utilityWidth), utility_->sizeHint().height());
        utility_->setGeometry(int(std::round(x)), 0, u.width(), u.height());
        x += layout_.utilityWidth;
        h = std::max(h, u.height());
    }
    // Rounded up, so a fraction at the right end is not cut off.
    content_->resize(int(std::ceil(x)), h);
    scroller_->setOverflows(layout_.overflows);
    // An overflowing row grows by the 8 pixel gap and the bar's height, which keeps the chips at
    // full height above the bar.
    const int bar = layout_.overflows ? 8 + scroller_->horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(h + bar);
    scroller_->setGeometry(0, 0, w, h + bar);
    // setOverflows() returns early when its value is unchanged, so the cue is checked once more
    // against the final geometry.
    scroller_->_syncEndCue();
}

// Null for an index out of range. A rebuild deletes the chips, so the pointer should not be kept
// across setConfig().
PhonemeChip* PhonemeChipRow::chip(int index) const {
    return index >= 0 && index < chips_.size() ? chips_[index] : nullptr;
}

QSize PhonemeChipRow::sizeHint() const {
    return {400, height()};
}
// A minimum width of 0 lets the row become narrower than its chips, and the scroller takes up the
// rest. The height is the one relayout() fixed.
QSize PhonemeChipRow::minimumSizeHint() const {
    return {0, height()};
}

void PhonemeChipRow::resizeEvent(QResizeEvent*) {
    // relayout() may change the height and so lead back here; the second pass finds the same
    // height for the same width, and it ends there.
    relayout();
}

}  // namespace tarvello::app
