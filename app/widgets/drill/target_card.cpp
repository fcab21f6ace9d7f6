/*
 * Builds the two cards that show a learner what to say: one with the sentence, its phonemes,
 * playback buttons and reference wave, the other explaining how a sound is made. The sentence and
 * target phoneme pass through two free functions that decide which words and which phonemes are
 * highlighted, and small child widgets draw the result. Content is fixed at construction, while
 * theme colours are looked up later, when a widget is polished, shown or painted. For the
 * explanation, the phoneme family is first put into the interface language and its labels are then
 * sorted into sound tiles and plain notes. One label parser serves both of those steps, so they
 * agree on what counts as a sound.
 */
#include "widgets/drill/target_card.hpp"

#include "engine/review/drill_scoring.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/drill_look.hpp"
#include "widgets/drill/drill_word_line.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QResizeEvent>

namespace tarvello::app {

namespace {

using namespace drill_look;

bool darkAt(const QWidget* w) {
    return tokens::schemeOf(w).isDark();
}

// The sentence with its marked words, in the large bold word style.
class SentenceLine final : public QWidget {
  public:
    // Adds the word line with an empty config, because its colours depend on the theme found from
    // the widget. The words themselves arrive with the first restyle().
    SentenceLine(const DrillSentence& sentence, const QString& target, QWidget* parent)
        : QWidget(parent), sentence_(sentence), target_(target) {
        setObjectName(QStringLiteral("drill-target-sentence"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        line_ = new DrillWordLine({}, this);
        layout->addWidget(line_);
    }

  protected:
    // Polish comes before the widget is first displayed and Show each time it is shown again, so a
    // card that was hidden picks up the current palette. The event still goes on to QWidget, which
    // needs it for its own handling.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show) restyle();
        return QWidget::event(e);
    }

  private:
    // Rebuilds the whole line config rather than patching colours, so running it repeatedly gives
    // the same result and never adds words twice.
    void restyle() {
        const LibraryPalette& palette = LibraryPalette::of(this);
        const bool dark = darkAt(this);
        const QStringList words = whitespaceWords(sentence_.text);
        // The marks come from splitting the same text with the same function, so mark i belongs to
        // word i.
        const QList<bool> marks = drillSentenceWordMarks(sentence_, target_);
        DrillWordLine::Config c;
        c.family = tokens::kFamilyInter;
        c.pixelSize = 30;
        c.quoteColor = palette.ink;
        for (int i = 0; i < words.size(); ++i) {
            DrillWordRun run{.text = words[i], .color = palette.ink, .weight = 800};
            if (marks.value(i)) {
                // The tint is a little weaker on a dark theme (0.16 against 0.22), while the
                // underline keeps the full colour on both.
                run.tint = withAlpha(kGood, dark ? 0.16 : 0.22);
                run.underline = kGood;
            }
            c.words.append(run);
        }
        line_->setConfig(std::move(c));
    }

    DrillSentence sentence_;
    QString target_;
    DrillWordLine* line_;
};

// "/", the sentence's phonemes, "/", on an outlined panel.
class IpaRow final : public QWidget {
  public:
    // The segments are computed in the initializer list, so they are ready when the body makes one
    // label for each. From then on labels_[i] and segments_[i] describe the same phoneme, and
    // restyle() relies on that pairing.
    IpaRow(const DrillSentence& sentence, const QString& target, const QString& language, QWidget* parent)
        : QWidget(parent), segments_(drillIpaRowSegments(sentence, target, language)) {
        setObjectName(QStringLiteral("drill-target-ipa-row"));
        auto* flow = new FlowLayout(this, 4, 4, false);
        flow->setContentsMargins(12, 8, 12, 8);
        flow->addWidget(slash());
        for (int i = 0; i < segments_.size(); ++i) {
            auto* label = new QLabel(segments_[i].shown, this);
            label->setObjectName(QStringLiteral("drill-ipa-segment-%1").arg(i));
            // A dynamic property that lets the highlighted phoneme be told apart from outside
            // through the label alone. The styling does not read it; restyle() looks at the
            // segment's own flag.
            label->setProperty("target", segments_[i].target);
            labels_.append(label);
            flow->addWidget(label);
        }
        flow->addWidget(slash());
    }
    const QList<DrillIpaSegment>& segments() const { return segments_; }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show) restyle();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the 1 px pen on pixel centres and keeps the
        // whole outline inside the widget. A 200 by 40 widget gets a path from 0.5 to 199.5 across
        // and 0.5 to 39.5 down.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, palette.sunken);
        p.setPen(QPen(palette.line, 1));
        p.drawPath(path);
    }

  private:
    // Makes a new label at each call and remembers it for restyle(). The constructor calls it
    // before and after the phoneme loop, and that order is what places the slashes at the two
    // ends.
    QLabel* slash() {
        auto* l = new QLabel(QStringLiteral("/"), this);
        slashes_.append(l);
        return l;
    }
    void restyle() {
        const LibraryPalette& palette = LibraryPalette::of(this);
        const bool dark = darkAt(this);
        // The family is filled in here, before the colour part is appended, so each later arg()
        // call sees only the placeholders of its own string.
        const QString font = QStringLiteral("font-family:'%1';font-size:18px;").arg(tokens::kFamilyIpa);
        for (QLabel* l : slashes_)
            l->setStyleSheet(font + QStringLiteral("color:%1;").arg(libraryCss(palette.inkMuted)));
        for (int i = 0; i < labels_.size(); ++i) {
            if (segments_[i].target)
                labels_[i]->setStyleSheet(
                    font +
                    QStringLiteral("font-weight:700;color:%1;background:%2;border-radius:5px;padding:0 4px;")
                        .arg(kGoodDark.name(), libraryCss(withAlpha(kGood, dark ? 0.18 : 0.22))));
            else
                labels_[i]->setStyleSheet(
                    font + QStringLiteral("color:%1;padding:0 2px;").arg(libraryCss(palette.inkMuted)));
        }
    }

    QList<DrillIpaSegment> segments_;
    QList<QLabel*> labels_;
    QList<QLabel*> slashes_;
};

}  // namespace

QList<bool> drillSentenceWordMarks(const DrillSentence& sentence, const QString& targetPhoneme) {
    const QStringList words = whitespaceWords(sentence.text);
    const QStringList ipaWords = whitespaceWords(sentence.ipa);
    QList<bool> marks;
    marks.reserve(words.size());
    for (int i = 0; i < words.size(); ++i)
        marks.append(i < ipaWords.size() && splitIpa(ipaWords[i]).contains(targetPhoneme));
    return marks;
}

QList<DrillIpaSegment> drillIpaRowSegments(const DrillSentence& sentence, const QString& targetPhoneme,
                                           const QString& language) {
    QList<DrillIpaSegment> row;
    for (const QString& segment : splitIpa(sentence.ipa)) {
        // Word gaps come out of the split as single spaces. Dropping them makes the row one
        // unbroken run of phonemes, so an index in the row can be lower than the index in the
        // split.
        if (segment == u" ") continue;
        // The target is compared with the raw segment, not with the text shown to the learner,
        // because the display form may be spelled differently for the language.
        row.append({ipaForLearnerDisplay(segment, language), segment == targetPhoneme});
    }
    return row;
}

QString drillReadingKey(const DrillSentence& sentence) {
    return QStringLiteral("drill:") + (sentence.id.isEmpty() ? sentence.text : sentence.id);
}

// Returns the sound between the slashes, or nothing when the label is not of that form. " not /s/
// " gives "s", while "not too tense" gives no value. The match is anchored at both ends and
// case-sensitive, so "Not /s/" is no match, and it expects the English word "not" whatever the
// interface language.
std::optional<QString> notSubstituteTileText(const QString& label) {
    // Static, so the pattern is built on the first call and reused by later ones.
    static const QRegularExpression pattern(QStringLiteral("^not\\s*/(.+)/$"));
    const QRegularExpressionMatch match = pattern.match(label.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).trimmed();
}

// --- target card --------------------------------------------------------------------------------

TargetCard::TargetCard(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-target-card"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    header_ = new QBoxLayout(QBoxLayout::LeftToRight);
    header_->setSpacing(12);
    // The caption has to stay the first item of the header, since layoutHeader() reaches it by
    // index 0. Its stretch of 1 pushes the buttons to the far end of the row.
    header_->addWidget(new ExerciseEyebrow(t.wordCoachNative()), 1, Qt::AlignVCenter);
    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("drill-target-buttons"));
    auto* flow = new FlowLayout(buttons, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    struct Spec {
        QString label;
        HearItEmphasis emphasis;
        TvIcon icon;
        bool playing;
        std::function<void()> tap;
        QString key;
    };
    const Spec specs[] = {
        {t.drillPlayWord(), HearItEmphasis::primary, TvIcon::volume, config_.playingWord, config_.onPlayWord,
         QStringLiteral("drill-play-word")},
        {t.drillSlowHalf(), HearItEmphasis::modifier, TvIcon::speed, config_.playingSlow, config_.onPlaySlow,
         QStringLiteral("drill-play-slow")},
        {t.drillPlayEachSound(), HearItEmphasis::modifier, TvIcon::graphicEq, config_.playingEachSound,
         config_.onPlayEachSound, QStringLiteral("drill-play-each-sound")},
    };
    for (const Spec& spec : specs) {
        auto* button = new HearItButton({.label = spec.label,
                                         .onPressed = config_.enabled ? spec.tap : std::function<void()>{},
                                         .playing = spec.playing,
                                         .emphasis = spec.emphasis,
                                         .icon = spec.icon,
                                         .key = spec.key});
        // The list keeps the button itself, while the layout receives the widget that withHalo()
        // returns for it.
        buttons_.append(button);
        flow->addWidget(HearItButton::withHalo(button, buttons));
    }
    header_->addWidget(buttons, 0);
    column->addLayout(header_);

    // Adding the chip to the layout makes it a child of the body, so from here Qt deletes it
    // together with the card.
    if (config_.voiceChip) column->addWidget(config_.voiceChip, 0, Qt::AlignRight);
    column->addWidget(new SentenceLine(config_.sentence, config_.targetPhoneme, body));
    column->addWidget(new IpaRow(config_.sentence, config_.targetPhoneme, config_.language, body));
    column->addWidget(new ExerciseEyebrow(t.drillTargetWaveform()));
    if (config_.synthesizer) {
        wave_ = new ReferenceWordWave(
            {.word = config_.sentence.text,
             .ipa = config_.sentence.ipa,
             .locale = config_.language,
             .renderText = config_.speechText.isEmpty() ? std::optional<QString>{}
                                                        : std::optional<QString>{config_.speechText},
             .semanticKey = drillReadingKey(config_.sentence),
             .focusPhoneme = config_.targetPhoneme,
             .height = 110,
             .synthesizer = config_.synthesizer,
             .host = config_.player,
             .settings = config_.settings},
            body);
        wave_->setObjectName(QStringLiteral("drill-target-wave"));
        column->addWidget(wave_);
    } else {
        // Nothing can speak the sentence: say so in the wave's place.
        column->addWidget(drillLaneUnavailable(config_.sentence.text, body));
    }
    outer->addWidget(new ExerciseCard(body));
}

void TargetCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHeader(event->size().width());
}

// Switches the header between a row and a column. The width test is strict, so a card exactly
// kStackBelowWidth wide keeps the row. Because the function returns early when the mode is
// unchanged, stacked_ has to agree with the direction the constructor gave the header, which is
// left to right.
void TargetCard::layoutHeader(int width) {
    const bool stacked = width < kStackBelowWidth;
    if (stacked == stacked_) return;
    stacked_ = stacked;
    header_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (QLayoutItem* caption = header_->itemAt(0))
        caption->setAlignment(stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    // In a column the stretch would act on height and open a gap under the caption, so it drops to
    // 0 there and goes back to 1 in the row.
    header_->setStretch(0, stacked ? 0 : 1);
}

// --- how to make ---------------------------------------------------------------------------------

PhonemeFamilyInfo localizedFamily(const AppLocalizations& t, const QString& phoneme,
                                  PhonemeFamilyInfo family) {
    // A reference into the record that is being rewritten. It stays valid because the helper below
    // replaces only the title, feel, how-to and avoid texts, never the id. A family that matches
    // no branch, including an approximant other than the two syllabic ones, is returned with the
    // texts it came with.
    const QString& id = family.familyId;
    // The general record's how-to is the caller's hint, already in the interface language.
    const auto set = [&family](QString title, QString feel, std::optional<QString> howTo, QString avoid) {
        family.title = std::move(title);
        family.feel = std::move(feel);
        if (howTo) family.howTo = std::move(*howTo);
        family.avoid = std::move(avoid);
    };
    if (id == u"dentalFricatives")
        set(t.howToMakeDentalFricativesTitle(), t.howToMakeDentalFricativesFeel(),
            t.howToMakeDentalFricativesHowTo(), t.howToMakeDentalFricativesAvoid());
    else if (id == u"voicedDentalFricatives")
        set(t.howToMakeVoicedDentalFricativesTitle(), t.howToMakeVoicedDentalFricativesFeel(),
            t.howToMakeVoicedDentalFricativesHowTo(), t.howToMakeVoicedDentalFricativesAvoid());
    else if (id == u"nearCloseVowels")
        set(t.howToMakeNearCloseVowelsTitle(), t.howToMakeNearCloseVowelsFeel(),
            t.howToMakeNearCloseVowelsHowTo(), t.howToMakeNearCloseVowelsAvoid());
    else if (id == u"frontVowels")
        set(t.howToMakeFrontVowelsTitle(), t.howToMakeFrontVowelsFeel(), t.howToMakeFrontVowelsHowTo(),
            t.howToMakeFrontVowelsAvoid());
    else if (id == u"backVowels")
        set(t.howToMakeBackVowelsTitle(), t.howToMakeBackVowelsFeel(), t.howToMakeBackVowelsHowTo(),
            t.howToMakeBackVowelsAvoid());
    else if (id == u"labiodentals")
        set(t.howToMakeLabiodentalsTitle(), t.howToMakeLabiodentalsFeel(), t.howToMakeLabiodentalsHowTo(),
            t.howToMakeLabiodentalsAvoid());
    else if (id == u"liquids")
        set(t.howToMakeLiquidsTitle(), t.howToMakeLiquidsFeel(), t.howToMakeLiquidsHowTo(),
            t.howToMakeLiquidsAvoid());
    else if (id == u"approximants" && phoneme == u"ɹ̩")
        set(t.howToMakeFlatPinyinITitle(), t.howToMakeFlatPinyinIFeel(), t.howToMakeFlatPinyinIHowTo(),
            t.howToMakeFlatPinyinIAvoid());
    else if (id == u"approximants" && phoneme == u"ɻ̩")
        set(t.howToMakeCurledPinyinITitle(), t.howToMakeCurledPinyinIFeel(), t.howToMakeCurledPinyinIHowTo(),
            t.howToMakeCurledPinyinIAvoid());
    else if (id == u"rhoticVowels")
        set(t.howToMakeRhoticVowelsTitle(), t.howToMakeRhoticVowelsFeel(), t.howToMakeRhoticVowelsHowTo(),
            t.howToMakeRhoticVowelsAvoid());
    else if (id == u"postalveolars")
        set(t.howToMakePostalveolarsTitle(), t.howToMakePostalveolarsFeel(), t.howToMakePostalveolarsHowTo(),
            t.howToMakePostalveolarsAvoid());
    else if (id == u"finalVoicing")
        set(t.howToMakeFinalVoicingTitle(), t.howToMakeFinalVoicingFeel(), t.howToMakeFinalVoicingHowTo(),
            t.howToMakeFinalVoicingAvoid());
    else if (id == u"general") {
        set(t.howToMakeGeneralTitle(phoneme), t.howToMakeGeneralFeel(), std::nullopt,
            t.howToMakeGeneralAvoid());
        // Its one label names no sound; the "not /x/" labels of the others are read as tiles.
        for (QString& label : family.notSubstitutes)
            if (!notSubstituteTileText(label)) label = t.howToMakeGeneralNotSubstitute();
    }
    return family;
}

HowToMakeCard::HowToMakeCard(QString phoneme, PhonemeFamilyInfo source, QWidget* parent) : QWidget(parent) {
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    // The record has to be localized before its labels are read below, since that step can replace
    // the label of the general family.
    const PhonemeFamilyInfo family = localizedFamily(t, phoneme, std::move(source));
    setObjectName(QStringLiteral("drill-how-to-make"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    // Upper case would alter phonetic symbols, turning "θ" into "Θ", so this caption keeps its
    // letters as they are.
    auto* eyebrow = new ExerciseEyebrow(t.drillHowToMake(phoneme), this,
                                        /*upperCase=*/false);
    eyebrow->setObjectName(QStringLiteral("drill-how-to-make-eyebrow"));
    column->addWidget(eyebrow);
    auto* title = new QLabel(family.title, this);
    title->setObjectName(QStringLiteral("drill-how-to-make-title"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-family:Inter;font-size:20px;font-weight:700;"));
    column->addWidget(title);
    auto* feel = new QLabel(family.feel, this);
    feel->setObjectName(QStringLiteral("drill-how-to-make-feel"));
    feel->setWordWrap(true);
    feel->setStyleSheet(QStringLiteral("font-family:Inter;font-size:14px;"));
    column->addWidget(feel);

    auto* tiles = new QWidget(this);
    auto* flow = new FlowLayout(tiles, 8, 8, false);
    flow->setContentsMargins(0, 4, 0, 0);
    flow->addWidget(new viz::Phoneme(phoneme, viz::PhonemeKind::ok, 28, tiles));
    // Records the sounds in the order of the tiles: the wanted phoneme first, then each sound to
    // avoid.
    tiles_ << phoneme;
    QStringList notes;
    // Splits the labels in one pass. For "not /s/" and "not too tense", the first adds the
    // localized word and an "s" tile, and the second waits in the notes until the tile row is in
    // the column.
    for (const QString& label : family.notSubstitutes) {
        const std::optional<QString> sound = notSubstituteTileText(label);
        if (!sound) {
            notes << label.trimmed();
            continue;
        }
        auto* word = new QLabel(t.drillNotThisSound(), tiles);
        word->setStyleSheet(QStringLiteral("font-family:Inter;font-size:13px;font-weight:600;"));
        flow->addWidget(word);
        flow->addWidget(new viz::Phoneme(*sound, viz::PhonemeKind::off, 28, tiles));
        tiles_ << *sound;
    }
    column->addWidget(tiles);
    // A label that names no sound reads as text under the tiles, never squeezed into one.
    for (const QString& note : notes) {
        auto* line = new QLabel(note, this);
        line->setObjectName(QStringLiteral("drill-how-to-make-note"));
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("font-family:Inter;font-size:13px;font-weight:600;"));
        column->addWidget(line);
    }
}

// The style sheets set in the constructor give fonts but no colours, so the palette decides the
// text colour here. The search also reaches labels nested inside the tile row, and the eyebrow is
// left out to keep its own colour.
bool HowToMakeCard::event(QEvent* e) {
    if (e->type() == QEvent::Polish || e->type() == QEvent::Show) {
        const LibraryPalette& palette = LibraryPalette::of(this);
        for (QLabel* l : findChildren<QLabel*>()) {
            if (l->objectName() == u"drill-how-to-make-eyebrow") continue;
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, palette.ink);
            l->setPalette(pal);
        }
    }
    return QWidget::event(e);
}

void HowToMakeCard::paintEvent(QPaintEvent*) {
    const bool dark = darkAt(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, palette.surface);
    // A second, translucent fill over the surface colour, so the green mixes with the card's
    // surface. The order matters: the surface painted last would cover the tint.
    p.fillPath(path, withAlpha(kGood, dark ? 0.12 : 0.18));
    p.setPen(QPen(kGood, 1));
    p.drawPath(path);
}

}  // namespace tarvello::app
