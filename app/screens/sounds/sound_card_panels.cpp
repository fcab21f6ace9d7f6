/*
 * Builds the cards of a sound's page: the hero with its glyph, the slips, the wrongly said words,
 * the voicing pair, the starter drills and the articulation panel. Constructors make the content
 * from the data passed in, with strings and palette looked up from the parent, except in the
 * articulation panel, which fills itself once its manifest has loaded and reports the end through
 * loaded_. The cards and starter rows derive from SoundPanelCard, which paints their rounded
 * surface. The hero and the starter rows rearrange themselves in resizeEvent when their width
 * crosses a limit.
 */
#include "screens/sounds/sound_card_panels.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

#include "l10n/app_localizations.hpp"
#include "util/core/sentence_case.hpp"
#include "util/core/then_on.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

// The font goes through setFont, the colour through a style sheet; a later setStyleSheet on the
// label replaces the colour and must state it again. Pass wrap as false for numbers and other text
// that has to stay on one line.
QLabel* text(QWidget* parent, const QString& s, int px, int weight, const QColor& color, bool wrap = true) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(wrap);
    l->setFont(soundChartFont(QStringLiteral("Inter"), px, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(color)));
    return l;
}

QLabel* mono(QWidget* parent, const QString& s, const QColor& color, int px = 11) {
    auto* l = new QLabel(s, parent);
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(px);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(color)));
    return l;
}

QLabel* ipa(QWidget* parent, const QString& s, int px, const QColor& color) {
    auto* l = new QLabel(s, parent);
    l->setFont(soundChartIpaFont(px));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(color)));
    return l;
}

// A box on the glyph surface with "/symbol/" centred in it.
class GlyphBox final : public QWidget {
  public:
    GlyphBox(QString label, int size, int textSize, QWidget* parent)
        : QWidget(parent), label_(std::move(label)), textSize_(textSize) {
        setFixedSize(size, size);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(soundGlyphSurface(this));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        // Starts from the full size at each paint because the box can change: a 120 px box leaves
        // 108 px for the label, an 84 px box 72. The font shrinks by 1 px a step and stops at 8
        // px, where a label that is still too wide is drawn as it is.
        QFont f = soundChartIpaFont(textSize_, QFont::DemiBold);
        // Scaled down to fit on one line.
        while (QFontMetrics(f).horizontalAdvance(label_) > width() - 12 && f.pixelSize() > 8)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.setPen(palette.ink);
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

  private:
    QString label_;
    int textSize_;
};

class SlipBarsRow final : public QWidget {
  public:
    SlipBarsRow(std::vector<SlipBar> bars, QWidget* parent) : QWidget(parent), bars_(std::move(bars)) {
        setObjectName(QStringLiteral("sound-card-slip-bars"));
        setFixedHeight(static_cast<int>(kSlipRowHeight));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double n = static_cast<double>(bars_.size());
        const double gap = 6;
        // The bars share the width left by the gaps: 30 bars on 300 px give (300 - 29 * 6) / 30 =
        // 4.2 px, so the last starts at 29 * 10.2 = 295.8 and ends at the right edge. The test on
        // n avoids dividing by zero when there are no bars.
        const double w = n > 0 ? (width() - (n - 1) * gap) / n : 0;
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            const SlipBar& b = bars_[i];
            p.setBrush(b.red ? QColor::fromRgba(kBandOff) : palette.track);
            p.drawRoundedRect(QRectF(i * (w + gap), height() - b.height, w, b.height), 2, 2);
        }
    }

  private:
    std::vector<SlipBar> bars_;
};

class Pips final : public QWidget {
  public:
    // Room for three pips of 14 px and two gaps of 3 px, 48 px in all. paintEvent steps by 17 = 14
    // + 3, so a fourth colour would start at 51, outside the widget.
    Pips(QList<QColor> colors, QWidget* parent) : QWidget(parent), colors_(std::move(colors)) {
        setFixedSize(3 * 14 + 2 * 3, 6);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < colors_.size(); ++i) {
            p.setBrush(colors_[i]);
            p.drawRoundedRect(QRectF(i * 17, 0, 14, 6), 3, 3);
        }
    }

  private:
    QList<QColor> colors_;
};

QWidget* miniMetaRow(QWidget* parent, const QString& label, const QString& value,
                     const LibraryPalette& palette) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    QLabel* l = mono(row, label, palette.inkMuted, 10);
    // The fixed label width makes the values of stacked rows line up.
    l->setFixedWidth(132);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(text(row, value, 13, QFont::Normal, palette.ink), 1);
    return row;
}

}  // namespace

// Dark themes use inset, others sunken. GlyphBox asks at each paint, while the pair cells and the
// row badges write the colour into a style sheet when they are built.
QColor soundGlyphSurface(const QWidget* widget) {
    const LibraryPalette& palette = LibraryPalette::of(widget);
    return palette.isDark() ? palette.inset : palette.sunken;
}

SoundPanelCard::SoundPanelCard(QWidget* parent) : QWidget(parent) {}

void SoundPanelCard::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.line, 1));
    p.setBrush(palette.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Builds the wide form, glyph beside text; resizeEvent turns it when needed. The confusion and
// feel rows are left out when they have nothing to say, while the family row is added in any case.
SoundHeroGlyphCard::SoundHeroGlyphCard(const QString& phoneme, const PhonemeFamilyInfo& info, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("sound-card-hero"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    glyph_ = new GlyphBox(QLatin1Char('/') + phoneme + QLatin1Char('/'), 120, 48, this);
    text_ = new QWidget(this);
    auto* col = new QVBoxLayout(text_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(mono(text_, texts.soundCardHowToMakeIt(), QColor::fromRgba(kDarkGreen)));
    QLabel* how = text(text_, info.howTo, 16, QFont::Bold, palette.ink);
    how->setObjectName(QStringLiteral("sound-card-how-to"));
    col->addWidget(how);
    if (!info.notSubstitutes.isEmpty()) {
        // A "not /s/" label in the interface language's own order ("/s/ではなく", "/s/ değil").
        QStringList confusions;
        for (const QString& label : info.notSubstitutes) {
            // A label from which no sound can be taken is shown trimmed, in its own words, instead
            // of being dropped.
            const std::optional<QString> sound = notSubstituteTileText(label);
            confusions << (sound ? texts.soundCardNotThisSound(*sound) : label.trimmed());
        }
        col->addWidget(miniMetaRow(text_, texts.soundCardCommonConfusion(),
                                   confusions.join(QStringLiteral(" · ")), palette));
    }
    if (!info.feel.trimmed().isEmpty())
        col->addWidget(miniMetaRow(text_, texts.soundCardFeelForIt(), info.feel, palette));
    col->addWidget(
        miniMetaRow(text_, texts.soundCardFamily(), soundFamilyDisplay(texts, info.familyId), palette));
    col->addStretch(1);
    // A plain QBoxLayout, because resizeEvent casts the layout back to this type to change its
    // direction.
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    layout->addWidget(glyph_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
}

void SoundHeroGlyphCard::resizeEvent(QResizeEvent* e) {
    SoundPanelCard::resizeEvent(e);
    // At 519 px the text goes below an 84 px glyph box, at 520 px it stands beside one of 120 px.
    const bool narrow = width() < 520;
    // Acts on a change of form alone; the new direction and glyph size can bring about further
    // layout passes, which then end here.
    if (narrow == narrow_) return;
    narrow_ = narrow;
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    glyph_->setFixedSize(narrow ? 84 : 120, narrow ? 84 : 120);
}

SoundSlipsCard::SoundSlipsCard(const std::optional<SoundCardStats>& stats, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("sound-card-slips"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    // Without stats there are no days and the total is 0, which leads to the dash and the no-slips
    // line below.
    const std::vector<qint64> days =
        stats ? std::vector<qint64>(stats->dailyCounts.begin(), stats->dailyCounts.end())
              : std::vector<qint64>{};
    const qint64 total = stats ? stats->total : 0;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    header_ = mono(this, texts.soundCardSlipsDays(static_cast<qint64>(days.size())), palette.inkMuted);
    header_->setObjectName(QStringLiteral("sound-card-slips-header"));
    total_ = text(this, total > 0 ? QString::number(total) : QStringLiteral("—"), 22, QFont::Bold,
                  total > 0 ? QColor::fromRgba(kDarkGreen) : palette.inkMuted, false);
    total_->setObjectName(QStringLiteral("sound-card-slips-total"));
    head->addWidget(header_);
    head->addStretch(1);
    head->addWidget(total_);
    col->addLayout(head);
    if (total != 0) {
        bars_ = slipBarsFor(days);
        col->addWidget(new SlipBarsRow(bars_, this));
    } else {
        QLabel* none = text(this, texts.soundCardNoSlipsForSound(), 13, QFont::Normal, palette.inkSoft);
        none->setObjectName(QStringLiteral("sound-card-no-slips"));
        col->addWidget(none);
    }
}

QString SoundSlipsCard::headerText() const {
    return header_->text();
}

QString SoundSlipsCard::totalText() const {
    return total_->text();
}

SoundWordsCard::SoundWordsCard(const std::optional<SoundCardStats>& stats, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("sound-card-words"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(10);
    col->addWidget(mono(this, texts.soundCardWordsYouSaidWrong(), palette.inkMuted));
    // Missing stats and an empty word list look the same: the hint replaces the rows and the
    // constructor ends early.
    if (!stats || stats->words.empty()) {
        QLabel* none = text(this, texts.soundCardPickStarter(), 13, QFont::Normal, palette.inkSoft);
        none->setObjectName(QStringLiteral("sound-card-no-words"));
        col->addWidget(none);
        return;
    }
    const QColor red = QColor::fromRgba(kBandOff);
    for (const SoundCardWord& w : stats->words) {
        auto* row = new QHBoxLayout;
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel* word = text(this, QString::fromStdString(w.token), 15, QFont::Bold, palette.ink, false);
        word->setObjectName(QStringLiteral("sound-card-word"));
        // This replaces the style sheet text() has set, so the colour is given again; without it
        // the word would fall back to the default colour.
        word->setStyleSheet(
            QStringLiteral("color: %1; text-decoration: underline; text-decoration-color: %2;")
                .arg(libraryCss(palette.ink), libraryCss(red)));
        words->addWidget(word);
        words->addWidget(ipa(this,
                             QLatin1Char('/') + QString::fromStdString(w.expectedIpa) + QLatin1Char('/'), 13,
                             palette.inkSoft));
        row->addLayout(words, 1);
        row->addWidget(
            text(this, QStringLiteral("×") + QString::number(w.count), 14, QFont::Bold, red, false), 0,
            Qt::AlignRight | Qt::AlignVCenter);
        col->addLayout(row);
    }
}

SoundFamilyPairCard::SoundFamilyPairCard(const PhonemeFamilyInfo& info, const QString& voiceless,
                                         const QString& voiced, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("family-voicing-pair-card"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(12);
    // The locale goes along because upper case depends on the language: Turkish turns i into İ.
    col->addWidget(mono(this,
                        texts.soundCardFamilyLabel(
                            localeUpperCase(texts.localeName(), soundFamilyDisplay(texts, info.familyId))),
                        palette.inkMuted));
    auto* cells = new QHBoxLayout;
    cells->setSpacing(12);
    const std::pair<QString, QString> pair[] = {{voiceless, texts.soundCardVoiceless()},
                                                {voiced, texts.soundCardVoiced()}};
    for (const auto& [symbol, word] : pair) {
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("pair-cell"));
        cell->setAttribute(Qt::WA_StyledBackground);
        // The selector keeps background and rounding on the cell; without it the labels inside
        // would take them over too.
        cell->setStyleSheet(QStringLiteral("#pair-cell { background: %1; border-radius: 12px; }")
                                .arg(libraryCss(soundGlyphSurface(parent))));
        auto* v = new QVBoxLayout(cell);
        v->setContentsMargins(12, 12, 12, 12);
        QLabel* s = ipa(cell, QLatin1Char('/') + symbol + QLatin1Char('/'), 28, palette.ink);
        s->setAlignment(Qt::AlignCenter);
        v->addWidget(s);
        QLabel* w = text(cell, word, 12, QFont::Normal, palette.inkSoft);
        w->setAlignment(Qt::AlignCenter);
        v->addWidget(w);
        cells->addWidget(cell, 1);
    }
    col->addLayout(cells);
}

// Having no default case lets compilers point out a band that is not handled. An unscored sound
// has no band colour and takes the caller's labelColor.
QColor soundBandColor(PronunciationScoreBand band, const QColor& labelColor) {
    switch (band) {
        case PronunciationScoreBand::good:
            return QColor::fromRgba(kBandGood);
        case PronunciationScoreBand::near:
            return QColor::fromRgba(kBandNear);
        case PronunciationScoreBand::off:
            return QColor::fromRgba(kBandOff);
        case PronunciationScoreBand::unscored:
            break;
    }
    return labelColor;
}

// Returns three colours, as Pips has room for. The first pip is lit in any band at 0.7 alpha: good
// gives 0.7, 0.4, 0.4; near gives 0.7, 0.4, track; off and unscored give 0.7, track, track.
QList<QColor> starterPipColors(PronunciationScoreBand band, const QColor& labelColor, const QColor& track) {
    const QColor c = soundBandColor(band, labelColor);
    const auto alpha = [&](double a) {
        QColor x = c;
        x.setAlphaF(a);
        return x;
    };
    const bool second = band == PronunciationScoreBand::good || band == PronunciationScoreBand::near;
    return {alpha(0.7), second ? alpha(0.4) : track,
            band == PronunciationScoreBand::good ? alpha(0.4) : track};
}

// number counts from 1 and goes into the badge and the object names; the label helpers count from
// 0 and get number - 1.
SoundStarterRow::SoundStarterRow(int number, const DrillSentence& sentence, std::optional<int> lastScore,
                                 const PronunciationScoreThresholds& thresholds,
                                 std::function<void()> onTrain, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("starter-row-%1").arg(number));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    // The clamped score feeds both the band and the text, so they agree: 104 is treated and shown
    // as 100. A missing score stays empty and is shown as a dash.
    const std::optional<int> clamped =
        lastScore ? std::optional<int>(std::clamp(*lastScore, 0, 100)) : std::nullopt;
    band_ = pronunciationScoreBandFor(clamped, true, thresholds);
    const QColor color = soundBandColor(band_, palette.inkMuted);
    pips_ = starterPipColors(band_, palette.inkMuted, palette.track);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    QLabel* badge = text(this, QString::number(number), 12, QFont::Bold, palette.ink, false);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 13px;")
                             .arg(libraryCss(palette.ink), libraryCss(soundGlyphSurface(parent))));
    line->addWidget(badge);
    auto* texts2 = new QVBoxLayout;
    texts2->setSpacing(2);
    QLabel* kind = mono(this, starterKindLabel(texts, number - 1), color, 10);
    kind->setObjectName(QStringLiteral("starter-kind"));
    texts2->addWidget(kind);
    QLabel* s = text(this, sentence.text, 14, QFont::Normal, palette.ink, false);
    s->setMinimumWidth(40);
    // Ignored stops a long sentence from setting the row's width: the label takes what is left,
    // down to 40 px, and cuts off the rest.
    s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts2->addWidget(s);
    line->addLayout(texts2, 1);

    tail_ = new QWidget(this);
    auto* tail = new QHBoxLayout(tail_);
    tail->setContentsMargins(0, 0, 0, 0);
    tail->setSpacing(8);
    tail->addWidget(new Pips(pips_, tail_));
    score_ =
        text(tail_, clamped ? QString::number(*clamped) : QStringLiteral("—"), 13, QFont::Bold, color, false);
    score_->setObjectName(QStringLiteral("starter-score"));
    tail->addWidget(score_);
    tail->addWidget(
        text(tail_, starterDurationLabel(texts, number - 1), 12, QFont::Normal, palette.inkSoft, false));
    inlineSlot_ = new QWidget(this);
    (new QHBoxLayout(inlineSlot_))->setContentsMargins(0, 0, 0, 0);
    line->addWidget(inlineSlot_);
    line->addWidget(new TvButton({.onPressed = std::move(onTrain),
                                  .label = texts.soundCardTrain(),
                                  .kind = TvButtonKind::primary,
                                  .size = TvButtonSize::sm,
                                  .shrinkWrap = true,
                                  .key = QStringLiteral("starter-train-%1").arg(number)},
                                 this));
    col->addLayout(line);
    belowSlot_ = new QWidget(this);
    auto* below = new QHBoxLayout(belowSlot_);
    below->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the tail that is added later, which pushes it to the right.
    below->addStretch(1);
    col->addWidget(belowSlot_);
    // The row starts in its one-line form: tail in the inline slot, lower slot hidden and taking
    // no height.
    inlineSlot_->layout()->addWidget(tail_);
    belowSlot_->hide();
}

QString SoundStarterRow::scoreText() const {
    return score_->text();
}

void SoundStarterRow::resizeEvent(QResizeEvent* e) {
    SoundPanelCard::resizeEvent(e);
    // Below 540 px the tail moves to a second line, which leaves the sentence more room.
    const bool two = width() < 540;
    if (two == twoLines_) return;
    // Adding the tail to the other slot's layout takes it out of the old one and gives it a new
    // parent, so no removal is needed.
    twoLines_ = two;
    (two ? belowSlot_ : inlineSlot_)->layout()->addWidget(tail_);
    belowSlot_->setVisible(two);
    inlineSlot_->setVisible(!two);
}

SoundStarterSection::SoundStarterSection(const QList<DrillSentence>& sentences,
                                         const QMap<QString, int>& lastScores,
                                         const PronunciationScoreThresholds& thresholds,
                                         std::function<void(int index)> onTrain, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sound-card-starters"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(mono(this, texts.soundCardStarterDrillsHeader(sentences.size()), palette.inkMuted));
    titles->addWidget(text(this, texts.soundCardOrderedEasiest(), 18, QFont::Bold, palette.ink));
    head->addLayout(titles, 1);
    // The run-all button and the rows keep their own copies of the callback. Run all calls it with
    // 0, just as the first row does, so going on to the next sentence is up to the callback.
    auto run = onTrain;
    head->addWidget(
        new TvButton({.onPressed = sentences.isEmpty() ? std::function<void()>{} : [run] { run(0); },
                      .label = texts.soundCardRunAll(sentences.size()),
                      .kind = TvButtonKind::outline,
                      .size = TvButtonSize::sm,
                      .prefixIcon = TvIcon::repeat,
                      .shrinkWrap = true,
                      .key = QStringLiteral("starter-run-all")},
                     this),
        0, Qt::AlignBottom);
    col->addLayout(head);
    for (int i = 0; i < sentences.size(); ++i) {
        const DrillSentence& s = sentences[i];
        // Scores are looked up by sentence text, so two sentences with the same text show the same
        // score. A missing entry becomes nullopt, which the row shows as a dash, unlike a real
        // score of 0.
        const auto score = lastScores.constFind(s.text);
        col->addWidget(new SoundStarterRow(
            i + 1, s, score == lastScores.cend() ? std::nullopt : std::optional<int>(*score), thresholds,
            [run, i] { run(i); }, this));
    }
}

SoundArticulationPanel::SoundArticulationPanel(const QString& languageCode, const QString& phoneme,
                                               AssetLoader loader, QWidget* parent)
    : SoundPanelCard(parent) {
    setObjectName(QStringLiteral("sound-card-articulation"));
    // Takes no height until an entry arrives; on a miss it stays that way.
    setFixedHeight(0);
    // Shared because finish is copied into the continuation and a QPromise cannot be copied.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    loaded_ = promise->future();
    QPointer<SoundArticulationPanel> self(this);
    // Runs once for a panel, on success, miss or failure. The panel is filled before the promise
    // finishes, so whoever waits on loaded_ finds the content in place; the guarded pointer skips
    // the filling when the panel has been deleted, but the promise finishes all the same.
    const auto finish = [promise, self, languageCode, phoneme](std::optional<ArticulationEntry> entry) {
        if (!entry) ArticulationCoverage::logMiss(languageCode, phoneme);
        if (self && entry) self->show(*entry);
        promise->finish();
    };
    QFuture<ArticulationManifest> manifest;
    // A load that throws before it returns a future counts as a miss, and loaded_ still finishes.
    try {
        manifest = ArticulationManifest::load(loader);
    } catch (...) {
        finish(std::nullopt);
        return;
    }
    // The miss is logged even when the panel has gone meanwhile.
    thenOn(manifest, QCoreApplication::instance(),
           [finish, languageCode, phoneme](QFuture<ArticulationManifest> done) {
               std::optional<ArticulationEntry> entry;
               // result() throws again what made the load fail; entry then stays empty and finish
               // treats it as a miss.
               try {
                   entry = done.result().certifiedArticulationFor(phoneme, languageCode);
               } catch (...) {
               }
               finish(entry);
           });
}

// Must run at most once, because it installs the panel's layout and a widget takes one layout. It
// fills the panel and frees its height but does not change its visibility.
void SoundArticulationPanel::show(const ArticulationEntry& entry) {
    entry_ = entry;
    const LibraryPalette& palette = LibraryPalette::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(8);
    col->addWidget(mono(this, AppLocalizations::of(this).soundCardTargetArticulation(), palette.inkMuted));
    for (const ArticulationCue& cue : entry.cues) {
        col->addWidget(text(this, cue.headline, 14, QFont::Bold, palette.ink));
        if (!cue.body.isEmpty()) col->addWidget(text(this, cue.body, 13, QFont::Normal, palette.inkSoft));
    }
    // setFixedHeight(0) set both limits, so both are lifted; with the maximum left at 0 the panel
    // would stay flat.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    updateGeometry();
}

}  // namespace tarvello::app
