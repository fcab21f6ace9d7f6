#include "widgets/word_coach/word_score_caps.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "data/prosody/stress/stress_display.hpp"
#include "l10n/localization.hpp"
#include "tone/pinyin_annotation.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/review/reading_aid_ruby.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

namespace tarvello::app {
namespace {

QString capKindName(WordScoreCapKind kind) {
    switch (kind) {
        case WordScoreCapKind::wrongSound:
            return QStringLiteral("wrongSound");
        case WordScoreCapKind::missedSound:
            return QStringLiteral("missedSound");
        case WordScoreCapKind::weakSound:
            return QStringLiteral("weakSound");
        case WordScoreCapKind::stress:
            return QStringLiteral("stress");
        case WordScoreCapKind::engineWord:
            return QStringLiteral("engineWord");
    }
    return {};
}

QString capLabel(const AppLocalizations& t, WordScoreCapKind kind) {
    switch (kind) {
        case WordScoreCapKind::wrongSound:
            return t.wordScoreCapSoundDiffers();
        case WordScoreCapKind::missedSound:
            return t.wordScoreCapSoundMissing();
        case WordScoreCapKind::weakSound:
            return t.wordScoreCapSoundUnclear();
        case WordScoreCapKind::stress:
            return t.wordScoreCapStressDiffers();
        case WordScoreCapKind::engineWord:
            return t.wordScoreCapHeardDifferentWord();
    }
    return {};
}

bool capIsNear(WordScoreCapKind kind) {
    return kind == WordScoreCapKind::weakSound || kind == WordScoreCapKind::stress;
}

// The cap's 12-pixel icon: swap arrows, a struck circle, a falling line, an underline, a struck ear.
void paintCapIcon(QPainter& p, WordScoreCapKind kind, const QRectF& b, const QColor& ink) {
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double l = b.left(), r = b.right(), t = b.top(), m = b.center().y(), bt = b.bottom();
    switch (kind) {
        case WordScoreCapKind::wrongSound:
            p.drawLine(QPointF(l + 1, t + 3.5), QPointF(r - 1, t + 3.5));
            p.drawPolyline(
                QPolygonF({QPointF(r - 3.5, t + 1), QPointF(r - 1, t + 3.5), QPointF(r - 3.5, t + 6)}));
            p.drawLine(QPointF(r - 1, bt - 3.5), QPointF(l + 1, bt - 3.5));
            p.drawPolyline(
                QPolygonF({QPointF(l + 3.5, bt - 6), QPointF(l + 1, bt - 3.5), QPointF(l + 3.5, bt - 1)}));
            break;
        case WordScoreCapKind::missedSound:
            p.drawEllipse(b.adjusted(1, 1, -1, -1));
            p.drawLine(QPointF(l + 3.5, m), QPointF(r - 3.5, m));
            break;
        case WordScoreCapKind::weakSound:
            p.drawPolyline(QPolygonF({QPointF(l + 1, t + 3), QPointF(l + 5, t + 7), QPointF(l + 7, t + 5),
                                      QPointF(r - 1, bt - 2)}));
            break;
        case WordScoreCapKind::stress:
            p.drawText(b.adjusted(0, -2, 0, -2), Qt::AlignCenter, QStringLiteral("U"));
            p.drawLine(QPointF(l + 2, bt - 0.5), QPointF(r - 2, bt - 0.5));
            break;
        case WordScoreCapKind::engineWord:
            p.drawArc(b.adjusted(2, 1, -2, -3), 0, 180 * 16);
            p.drawLine(QPointF(r - 2, m), QPointF(m, bt - 1));
            p.drawLine(QPointF(l + 1, t + 1), QPointF(r - 1, bt - 1));
            break;
    }
}

}  // namespace

CapChip::CapChip(WordScoreCap cap, bool compareHint, QWidget* parent) : QWidget(parent), cap_(cap) {
    setObjectName(QStringLiteral("word-score-cap-") + capKindName(cap.kind));
    const AppLocalizations& t = AppLocalizations::of(this);
    label_ = capLabel(t, cap.kind);
    setAccessibleName(label_);
    setToolTip(compareHint ? t.wordScoreCapCompareHint(label_) : t.wordScoreCapCappedHint(label_, cap.value));
}

QSize CapChip::sizeHint() const {
    const QFontMetrics fm(tokens::TvTextStyle{tokens::kFamilyInter, 12, 600}.font());
    return {10 + 12 + 6 + fm.horizontalAdvance(label_) + 12, 26};
}

void CapChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PhonemeVisual band = capIsNear(cap_.kind) ? PhonemeVisual::near : PhonemeVisual::off;
    const QColor ink = QColor::fromRgba(0xFF1A1A1A);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ink, 0.8));
    p.setBrush(QColor::fromRgba(wordCoachVisualBackground(band)));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    paintCapIcon(p, cap_.kind, QRectF(10, (height() - 12) / 2.0, 12, 12), ink);
    p.setPen(ink);
    p.setFont(tokens::TvTextStyle{tokens::kFamilyInter, 12, 600}.font());
    p.drawText(QRectF(28, 0, width() - 28 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

WordScoreCapsRow::WordScoreCapsRow(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("word-score-caps-row"));
    const std::vector<WordScoreCap> caps =
        config.breakdown ? config.breakdown->activeCaps() : std::vector<WordScoreCap>{};
    if (caps.empty()) {
        // Nothing held the score down: a box that takes no space.
        setFixedSize(0, 0);
        return;
    }
    QLayout* layout = nullptr;
    if (config.stacked) {
        auto* col = new QVBoxLayout(this);
        col->setSpacing(4);
        col->setAlignment(Qt::AlignHCenter);
        layout = col;
    } else {
        layout = new FlowLayout(this, 4, 4, true);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (const WordScoreCap& cap : caps) {
        auto* chip = new CapChip(cap, config.compareHint, this);
        chips_ << chip;
        if (auto* col = qobject_cast<QVBoxLayout*>(layout))
            col->addWidget(chip, 0, Qt::AlignHCenter);
        else
            layout->addWidget(chip);
    }
}

WordCoachHeaderWord::WordCoachHeaderWord(WordCoachDataPtr data, double scale, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("word-coach-header-word"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const tokens::TvTextStyle face =
        tokens::TvTextStyle{tokens::kFamilyGeist, 36 * scale, 900}.withHeight(1.05);
    const auto word = [&] {
        col->addWidget(
            new TvText({.text = data ? data->word : QString(), .style = face, .alignment = Qt::AlignCenter},
                       this),
            0, Qt::AlignHCenter);
    };
    if (!data || isMandarinTargetLanguage(std::optional<QString>(data->language))) {
        word();
        return;
    }
    const StressDisplay stress = resolveStressDisplay(data->actualStressOrthoIndex, data->expectedIpa,
                                                      data->language, data->stressMarker, data->word);
    if (!stress.expectedOrthoIndex) {
        word();
        return;
    }
    const bool notMeasured = stress.stressNotMeasured();
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    if (notMeasured) {
        auto* caption = new TvText({.text = AppLocalizations::of(this).stressNotMeasured(),
                                    .style = {tokens::kFamilyInter, 14, 700},
                                    .color = fixedColor(scheme.outline),
                                    .alignment = Qt::AlignCenter},
                                   this);
        caption->setObjectName(QStringLiteral("word-coach-stress-not-measured"));
        col->addWidget(caption, 0, Qt::AlignHCenter);
        col->addSpacing(int(2 * scale));
    }
    StressAccentOverlay::Config sc{.text = data->word,
                                   .style = face,
                                   .targetIndex = stress.expectedOrthoIndex,
                                   .heardIndex = stress.spokenOrthoIndex,
                                   .height = 36 * scale * 0.65};
    if (notMeasured) sc.targetColor = scheme.outline;
    auto* strip = new StressAccentOverlay(sc, this);
    strip->setObjectName(QStringLiteral("word-coach-stress-strip"));
    if (notMeasured) strip->setToolTip(AppLocalizations::of(this).stressNotMeasured());
    strip_ = strip;
    col->addWidget(strip);
    word();
}

}  // namespace tarvello::app
