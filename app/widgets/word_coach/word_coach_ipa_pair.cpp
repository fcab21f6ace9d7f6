/*
 * Draws the target and heard IPA of one word from a single phoneme diff, so that both lines agree
 * on which phones differ. A new config, a theme or style change and the arrival of the shared
 * Mandarin lexicon all lead to build(), which empties the column and lets _build() fill it from
 * top to bottom. Nothing is updated in place, so the line pointers are valid only until the next
 * build. For a Mandarin word without a lexicon, the lines are drawn at once and the load is
 * started from the event loop.
 */
#include "widgets/word_coach/word_coach_ipa_pair.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "data/ipa_transliteration.hpp"
#include "data/prosody/stress/stress_display.hpp"
#include "engine/takes/tone_analysis_json.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tone/mandarin_target_notation.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/review/phonetic_lines.hpp"
#include "widgets/review/review_texts.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// The heard line with its tooltip, which a tap shows and the next tap dismisses.
class TapTooltip final : public QWidget {
  public:
    // Adding the child to the column makes this widget its parent, so deleting the wrapper deletes
    // the heard line too. The tip is also set as the accessible description, because a screen
    // reader user may neither hover nor tap.
    TapTooltip(QWidget* child, const QString& tip, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("word-coach-ipa-stress-not-measured"));
        setAccessibleDescription(tip);
        setToolTip(tip);
        auto* v = reviewColumn(this);
        v->addWidget(child, 0, Qt::AlignLeft);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The application has one tooltip at a time, so visibility alone is not enough: the text
        // tells whether the tip on show is this one or that of another widget.
        if (QToolTip::isVisible() && QToolTip::text() == toolTip())
            QToolTip::hideText();
        else
            QToolTip::showText(e->globalPosition().toPoint(), toolTip(), this);
        e->accept();
    }
};

tokens::TvTextStyle lineStyle(double size) {
    return phoneticDiffLineStyle(size).withHeight(1.0).withWeight(800);
}

}  // namespace

WordCoachIpaPair::WordCoachIpaPair(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("word-coach-ipa-pair"));
    // Rebuilt when the lexicon arrives, whatever the language: the data may change to Mandarin.
    QPointer<WordCoachIpaPair> self(this);
    lexicon_ = PinyinLexicon::value().listen([self](const std::shared_ptr<const MandarinLexicon>&) {
        if (self) self->build();
    });
    // The column has to exist before the first build, which begins by emptying it.
    column_ = reviewColumn(this);
    build();
}

void WordCoachIpaPair::setConfig(Config config) {
    // The data is compared by pointer, not by content. A new object with equal content builds the
    // lines again, while a change made inside the same object goes unnoticed, so callers pass a
    // new object for new data.
    if (config == config_) return;
    config_ = std::move(config);
    build();
}

QString WordCoachIpaPair::targetText() const {
    return target_ ? target_->text() : QString();
}

QString WordCoachIpaPair::heardText() const {
    return heard_ ? heard_->text() : QString();
}

void WordCoachIpaPair::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are the theme's at build time; a theme switch builds the lines again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) build();
}

// The short code is used for transliteration alone; the diff lines and the stress rules get the
// full language tag. Without data the language is empty and the fallback is passed along.
QString WordCoachIpaPair::_languageOf() const {
    const QString language = config_.data ? config_.data->language : QString();
    return baseLanguageCode(language, QStringLiteral("en"));
}

PhoneticDiffLine* WordCoachIpaPair::_coloredIpa(const PhoneticDiffLineConfig& config, const QString& key) {
    auto* line = new PhoneticDiffLine(config, this);
    line->setObjectName(key);
    return line;
}

// The result is what goes into the layout: the heard line itself or a wrapper around it. Either
// way heard_ keeps pointing at the line, so heardText() does not depend on the wrapper.
QWidget* WordCoachIpaPair::_stressTooltip(QWidget* heardLine, bool notMeasured) {
    if (!notMeasured) return heardLine;
    return new TapTooltip(heardLine, reviewTextsOf(this)->stressNotMeasured(), this);
}

void WordCoachIpaPair::build() {
    // Lines are replaced as a whole; none of them is ever on the stack when this runs.
    while (QLayoutItem* item = column_->takeAt(0)) {
        // takeAt hands over the item but does not delete its widget, so both are deleted here. The
        // item for the gap between the lines has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    // The widgets behind these pointers are gone now. Without data they stay null, and
    // targetText() and heardText() return an empty string.
    target_ = nullptr;
    heard_ = nullptr;
    if (config_.data) _build();
}

// Expects data to be set and the column to be empty; build() sees to both.
void WordCoachIpaPair::_build() {
    const WordCoachData& data = *config_.data;
    const QString language = data.language;
    // This local shared pointer keeps the lexicon alive while its raw pointer is used below. It is
    // null until the load has finished.
    const std::shared_ptr<const MandarinLexicon> lexicon = PinyinLexicon::value().value();
    // The one-time load starts from the event loop, never inside a build: a load that ends at once
    // tells the listener, which builds again, now with the lexicon.
    if (!lexicon && isMandarinTargetLanguage(language.toStdString()))
        QTimer::singleShot(0, this, [] { PinyinLexicon::ensureLoaded(); });

    // Trimming makes an IPA of spaces count as empty, so that its line falls back to the
    // placeholder.
    const QString expected = data.expectedIpa.trimmed();
    const QString heard = data.heardIpa.trimmed();
    const LearnerIpaPresentation presentation =
        learnerIpaPresentationForWord(language, lexicon.get(), expected, heard, data.word, data.toneAnalysis);
    // The stress has to be resolved before the diff, because the diff is adapted to it for
    // display. The same result decides later whether the heard line says that stress was not
    // measured.
    const StressDisplay stress =
        resolveStressDisplay(data.actualStressOrthoIndex, expected, language, data.stressMarker, data.word);
    const PhonemeDiff diff = learnerIpaDiffForDisplay(data.learnerIpaDiff(), stress);
    const bool placementDiffers = stressPlacementDiffers(diff.heard, diff.expected);

    const PhoneticTonePalette palette = PhoneticTonePalette::of(this);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    const double scale = config_.scale;
    const QString base = _languageOf();

    // The settings shared by both lines; each line copies them and then adds its own tokens and
    // colours.
    PhoneticDiffLineConfig line;
    line.style = lineStyle(13 * scale);
    line.prefix = QStringLiteral("/");
    line.suffix = QStringLiteral("/");
    line.separator = QStringLiteral(" ");
    line.placeholder = QStringLiteral("/—/");
    line.maxLines = 1;
    line.softWrap = false;
    line.fade = true;
    line.language = language;

    PhoneticDiffLineConfig targetLine = line;
    // For an empty IPA the tokens are left out even if the diff has some, so the line shows /—/
    // rather than a one-sided diff.
    if (!expected.isEmpty()) targetLine.tokens = diff.expected;
    targetLine.base = palette.matched;
    targetLine.changed = palette.target;
    targetLine.stressMark = palette.target;
    targetLine.extra = palette.missing;
    target_ = _coloredIpa(targetLine, QStringLiteral("word-coach-target-ipa"));
    column_->addWidget(target_, 0, Qt::AlignLeft);

    const tokens::TvTextStyle small = lineStyle(10 * scale);
    const auto smallLine = [&](const QString& text, ColorRole color, const QString& key) {
        auto* t = new TvText({.text = text, .style = small, .color = std::move(color)}, this);
        t->setObjectName(key);
        column_->addWidget(t, 0, Qt::AlignLeft);
    };
    if (presentation.mandarinNotation)
        smallLine(presentation.mandarinNotation->mapping(), onSurfaceVariant(),
                  QStringLiteral("word-coach-target-tone-annotation"));
    // An empty transliteration adds no row, so the block does not get a blank line.
    if (config_.showTransliteration) {
        const QString t = transliterateIpa(presentation.expectedIpa, data.nativeLanguage, base);
        if (!t.isEmpty()) smallLine(t, onSurface(), QStringLiteral("word-coach-target-transliteration"));
    }
    // The gap follows the scale like the type sizes: 4 px at 1.0, and 2.88 rounded to 3 px at
    // 0.72.
    column_->addSpacing(qRound(4 * scale));

    const PhoneticColorRow heardTones = palette.heardRowTones(std::nullopt);
    PhoneticDiffLineConfig heardLine = line;
    if (!heard.isEmpty()) heardLine.tokens = diff.heard;
    heardLine.base = heardTones.base;
    heardLine.changed = heardTones.changed;
    heardLine.extra = std::nullopt;  // extra phones look like differing ones
    // The stress mark on the heard line stands out only when the stress is placed differently from
    // the target; otherwise it looks like the phones around it.
    heardLine.stressMark = placementDiffers ? heardTones.changed : heardTones.base;
    heardLine.unmeasuredMark = scheme.outline;
    heard_ = _coloredIpa(heardLine, QStringLiteral("word-coach-heard-ipa"));
    column_->addWidget(_stressTooltip(heard_, stress.stressNotMeasured()), 0, Qt::AlignLeft);

    // When a decoder substitution is withheld, the heard IPA line is still drawn but its
    // transliteration is left out, as it would spell out the heard form once more.
    if (config_.showTransliteration && !data.hasWithheldDecoderSubstitution()) {
        const QString t = transliterateIpa(presentation.heardIpa, data.nativeLanguage, base);
        if (!t.isEmpty())
            smallLine(t, onSurfaceVariant(), QStringLiteral("word-coach-heard-transliteration"));
    }
}

}  // namespace tarvello::app
