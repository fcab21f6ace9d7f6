#include "widgets/word_coach/practice_ipa_lines.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/tv_text.hpp"

#include <algorithm>
#include <vector>

namespace tarvello::app {

PhoneticDiffLineConfig practiceIpaLine(std::vector<PhonemeToken> tokens, const QString& languageCode,
                                       const PhoneticColorRow& tones, QRgb stressMark) {
    PhoneticDiffLineConfig c;
    c.tokens = std::move(tokens);
    c.style = phoneticDiffLineStyle(16).withHeight(1.1).withWeight(800);
    c.base = tones.base;
    c.changed = tones.changed;
    c.extra = tones.missing;
    c.stressMark = stressMark;
    c.separator = QStringLiteral(" ");
    c.prefix = QStringLiteral("/");
    c.suffix = QStringLiteral("/");
    c.placeholder = QStringLiteral("/—/");
    // A long phrase breaks between phonemes rather than lose its end at a narrow width.
    c.softWrap = true;
    c.fade = true;
    c.language = languageCode;
    return c;
}

// --- labelled row ---------------------------------------------------------------------------------

PracticeLabeledIpaRow::PracticeLabeledIpaRow(const QString& label, const QString& tooltip,
                                             PhoneticDiffLineConfig line, const QString& key, QWidget* parent)
    : QWidget(parent) {
    setToolTip(tooltip);
    setAccessibleDescription(tooltip);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Sized to its text: "OBJETIVO" and "ZIEL" are not one width.
    label_ = new TvText({.text = label,
                         .style = tokens::TvTextStyle{tokens::kFamilyMono, 9, 700, 0.6},
                         .color = onSurfaceVariant(),
                         .alignment = Qt::AlignRight | Qt::AlignVCenter},
                        this);
    row->addWidget(label_, 0, Qt::AlignTop);
    line_ = new PhoneticDiffLine(std::move(line), this);
    line_->setObjectName(key);
    row->addWidget(line_);
}

void PracticeLabeledIpaRow::alignLabel(int width) {
    label_->setMinimumWidth(width);
}

int PracticeLabeledIpaRow::labelWidth() const {
    return label_->sizeHint().width();
}

void PracticeLabeledIpaRow::mousePressEvent(QMouseEvent* event) {
    // A tap shows the tooltip; the next one dismisses it.
    if (QToolTip::isVisible() && QToolTip::text() == toolTip())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    event->accept();
}

// --- the two lines --------------------------------------------------------------------------------

PracticeIpaLines::PracticeIpaLines(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("practice-ipa-lines"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    build();
}

void PracticeIpaLines::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tones are the theme's at build time.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) build();
}

void PracticeIpaLines::build() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    expected_ = heard_ = nullptr;
    const AppLocalizations& t = AppLocalizations::of(this);
    const std::string expected = config_.expectedIpa.trimmed().toStdString();
    const std::string heard = config_.heardIpa.trimmed().toStdString();
    const std::string locale = config_.languageCode.toStdString();
    const PhoneticTonePalette palette = PhoneticTonePalette::of(this);
    const QString target = t.practiceTargetLabel();
    const PhoneticColorRow expectedTones{palette.missing, palette.matched, palette.target};
    if (!heard.empty()) {
        const PhonemeDiff diff = diffPhonemes(heard, expected, locale);
        const bool stressDiffers = stressPlacementDiffers(diff.heard, diff.expected);
        auto* first = new PracticeLabeledIpaRow(
            localeUpperCase(t.localeName(), target), target,
            practiceIpaLine(diff.expected, config_.languageCode, expectedTones, palette.target),
            QStringLiteral("practice-expected-ipa"), this);
        const PhoneticColorRow heardTones = palette.heardRowTones(std::nullopt);
        auto* second =
            new PracticeLabeledIpaRow(t.learnerLaneLabel(), t.learnerLaneLabel(),
                                      practiceIpaLine(diff.heard, config_.languageCode, heardTones,
                                                      stressDiffers ? heardTones.changed : heardTones.base),
                                      QStringLiteral("practice-heard-ipa"), this);
        const int labelWidth = std::max(first->labelWidth(), second->labelWidth());
        first->alignLabel(labelWidth);
        second->alignLabel(labelWidth);
        expected_ = first->line();
        heard_ = second->line();
        column->addWidget(first, 0, Qt::AlignHCenter);
        column->addWidget(second, 0, Qt::AlignHCenter);
        return;
    }
    // Nothing heard: the target alone, every phone muted but the stress mark.
    std::vector<PhonemeToken> tokens;
    if (!expected.empty()) tokens = diffPhonemes("", expected, locale).expected;
    const QRgb muted = tokens::schemeOf(this).onSurfaceVariant;
    auto* only = new PracticeLabeledIpaRow(
        localeUpperCase(t.localeName(), target), target,
        practiceIpaLine(std::move(tokens), config_.languageCode, {muted, muted, muted}, palette.target),
        QStringLiteral("practice-expected-ipa"), this);
    expected_ = only->line();
    column->addWidget(only, 0, Qt::AlignHCenter);
}

// --- plain comparison -----------------------------------------------------------------------------

PracticeIpaCompare::PracticeIpaCompare(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-ipa-compare"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const auto shown = [&](const QString& ipa) {
        const QString trimmed = ipa.trimmed();
        if (trimmed.isEmpty()) return QStringLiteral("—");
        return QStringLiteral("/") + ipaForLearnerDisplay(trimmed, config.languageCode) + QStringLiteral("/");
    };
    expected_ = shown(config.expectedIpa);
    heard_ = shown(config.heardIpa);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    std::vector<TvText*> labels;
    const auto line = [&](const QString& label, const QString& text, ColorRole color, const QString& key) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* l = new TvText({.text = localeUpperCase(t.localeName(), label),
                              .style = tokens::TvTextStyle{tokens::kFamilyMono, 10, 400, 0.6},
                              .color = onSurfaceVariant()},
                             this);
        labels.push_back(l);
        row->addWidget(l);
        auto* ipa = new TvText(
            {.text = text,
             .style = tokens::TvTextStyle{tokens::kFamilyMono, 14, 500, 0, 1.3, {tokens::kFamilyIpa}},
             .color = std::move(color),
             .elide = true},
            this);
        ipa->setObjectName(key);
        row->addWidget(ipa, 1);
        column->addLayout(row);
    };
    line(t.practiceTargetLabel(), expected_, onSurface(), QStringLiteral("practice-compare-target"));
    line(t.practiceYoursLabel(), heard_, fixedColor(tokens::kTvBrand.danger),
         QStringLiteral("practice-compare-yours"));
    // Each label as wide as its text, both as wide as the wider, so the two IPA lines start together.
    int labelWidth = 0;
    for (const TvText* l : labels) labelWidth = std::max(labelWidth, l->sizeHint().width());
    for (TvText* l : labels) l->setMinimumWidth(labelWidth);
}

QString PracticeIpaCompare::expectedText() const {
    return expected_;
}
QString PracticeIpaCompare::heardText() const {
    return heard_;
}

}  // namespace tarvello::app
