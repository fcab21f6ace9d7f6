#include "widgets/take_summary/feedback_tolerance_controls.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_summary/summary_support.hpp"

namespace tarvello::app {

using namespace take_summary;

FeedbackToleranceTexts feedbackToleranceTexts(const AppLocalizations& t, FeedbackTolerance tolerance) {
    switch (tolerance) {
        case FeedbackTolerance::strict:
            return {t.feedbackStrict(), t.feedbackStrictHint(), t.feedbackStrictTooltip()};
        case FeedbackTolerance::balanced:
            return {t.feedbackBalanced(), t.feedbackBalancedHint(), t.feedbackBalancedTooltip()};
        case FeedbackTolerance::relaxed:
            break;
    }
    return {t.feedbackRelaxed(), t.feedbackRelaxedHint(), t.feedbackRelaxedTooltip()};
}

FeedbackToleranceControl::FeedbackToleranceControl(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("feedback-tolerance-control"));
    const auto t = textsOf(parent);
    Segmented<FeedbackTolerance>::Config c;
    for (FeedbackTolerance v :
         {FeedbackTolerance::strict, FeedbackTolerance::balanced, FeedbackTolerance::relaxed}) {
        const auto x = feedbackToleranceTexts(*t, v);
        c.options.push_back({v, x.label, x.hint, x.tooltip});
    }
    c.value = config_.tolerance;
    c.onChanged = [this](const FeedbackTolerance& v) {
        if (config_.onChanged) config_.onChanged(v);
    };
    c.detailed = true;
    c.wrap = !config_.stacked;
    c.vertical = config_.stacked;
    c.key = QStringLiteral("feedback-tolerance");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    segments_ = new Segmented<FeedbackTolerance>(std::move(c));
    l->addWidget(segments_);
}

FeedbackToleranceIndicator::FeedbackToleranceIndicator(Config config, QWidget* parent)
    : QWidget(parent), config_(config) {
    setObjectName(QStringLiteral("feedback-tolerance-indicator"));
    const auto t = textsOf(parent);
    const auto x = feedbackToleranceTexts(*t, config_.tolerance);
    const QString l = t->feedbackToleranceLabel();
    setToolTip(l + QStringLiteral(": ") + x.label + QLatin1Char('\n') + x.tooltip);
    setAccessibleName(l + QStringLiteral(": ") + x.label + QStringLiteral(". ") + x.tooltip);
    setFixedSize(sizeHint());
}

QSize FeedbackToleranceIndicator::sizeHint() const {
    const int s = config_.compact ? 12 : 16;
    return {s, s};
}

void FeedbackToleranceIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(config_.iconColour.value_or(tokens::schemeOf(this).onSurfaceVariant));
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(ink, 1.3));
    p.setBrush(Qt::NoBrush);
    switch (config_.tolerance) {
        case FeedbackTolerance::strict:  // a strong focus mark: target with a filled centre
            p.drawEllipse(r);
            p.setBrush(ink);
            p.drawEllipse(r.center(), r.width() / 5, r.height() / 5);
            break;
        case FeedbackTolerance::balanced:  // an adjust mark: two sliders
            p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.3),
                       QPointF(r.right(), r.top() + r.height() * 0.3));
            p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.7),
                       QPointF(r.right(), r.top() + r.height() * 0.7));
            p.setBrush(ink);
            p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.3), 1.8, 1.8);
            p.drawEllipse(QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.7), 1.8, 1.8);
            break;
        case FeedbackTolerance::relaxed:  // a weak focus mark: a dashed ring
            p.setPen(QPen(ink, 1.1, Qt::DashLine));
            p.drawEllipse(r);
            break;
    }
}

void FeedbackToleranceIndicator::mousePressEvent(QMouseEvent* e) {
    if (QToolTip::isVisible())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), toolTip(), this);
}

FirstTakeBandStyle firstTakeBandStyle(PronunciationScoreBand band) {
    switch (band) {
        case PronunciationScoreBand::good:
            return {0xFFD8FBE8, 0xFF0A3A2A};
        case PronunciationScoreBand::near:
            return {0xFFFFF1C9, 0xFF8A5D00};
        case PronunciationScoreBand::off:
            return {0xFFFFE0DC, 0xFFA8221E};
        case PronunciationScoreBand::unscored:
            break;
    }
    return {0xFFEFECE5, 0xFFB5B1A8};
}

QString firstTakeSentence(const AppLocalizations& t, PronunciationScoreBand band) {
    switch (band) {
        case PronunciationScoreBand::good:
            return t.onboardingFirstTakeScoreGreat();
        case PronunciationScoreBand::near:
            return t.onboardingFirstTakeScoreGood();
        default:
            return t.onboardingFirstTakeScoreKeep();
    }
}

FirstTakeScoreChip::FirstTakeScoreChip(std::optional<int> score, PronunciationScoreThresholds thresholds,
                                       QWidget* parent)
    : QWidget(parent),
      band_(pronunciationScoreBandFor(score, true, thresholds)),
      sentence_(firstTakeSentence(*textsOf(parent), band_)),
      scoreText_(score ? QString::number(*score) : QStringLiteral("–")) {
    setObjectName(QStringLiteral("first-take-score-chip"));
    setAccessibleName(scoreText_ + QStringLiteral(" · ") + sentence_);
    setMinimumHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FirstTakeScoreChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto style = firstTakeBandStyle(band_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(style.fill));
    p.drawRoundedRect(rect(), 12, 12);
    p.setPen(QColor::fromRgba(style.ink));
    const QFont big = tokens::TvTextStyle{}.withSize(48).withWeight(800).withHeight(1.0).font();
    p.setFont(big);
    const int numW = QFontMetrics(big).horizontalAdvance(QStringLiteral("100"));
    p.drawText(QRect(20, 0, numW, height()), Qt::AlignVCenter | Qt::AlignLeft, scoreText_);
    p.setFont(tokens::TvTextStyle{}.withSize(16).withWeight(600).font());
    p.drawText(QRect(20 + numW + 16, 0, width() - numW - 56, height()), Qt::AlignVCenter | Qt::TextWordWrap,
               sentence_);
}

}  // namespace tarvello::app
