/*
 * Judgement runs along two paths that end in the same four verdicts. A score is corrected, clamped
 * and banded against the policy's thresholds, while an expected/heard phoneme pair is first tried
 * as an excusable confusion and then falls back to its plain diff verdict. `forLanguage` resolves
 * tolerance and language once into a plain value, which the const methods read without changing.
 * The verdict then picks ink, fill and border width from the palette, and the chip paints itself
 * from those.
 */
#include "widgets/review/feedback_display_policy.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "engine/scoring/phoneme_equivalence.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "tv_design_tokens/tv_theme.hpp"

namespace tarvello::app {

QString toString(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::ok:
            return QStringLiteral("FeedbackKind.ok");
        case FeedbackKind::near:
            return QStringLiteral("FeedbackKind.near");
        case FeedbackKind::off:
            return QStringLiteral("FeedbackKind.off");
        case FeedbackKind::muted:
            break;
    }
    return QStringLiteral("FeedbackKind.muted");
}

// The two enumerations list the same four values in the same order.
PhoSegKind toPhoSegKind(FeedbackKind kind) {
    // The cast goes by position, so adding or moving a value in one enumeration without the other
    // changes verdicts and the compiler does not object.
    return static_cast<PhoSegKind>(static_cast<int>(kind));
}
FeedbackKind toFeedbackKind(PhoSegKind kind) {
    return static_cast<FeedbackKind>(static_cast<int>(kind));
}

std::optional<PhoSegKind> tunedMismatchKindFor(FeedbackTolerance tolerance) {
    switch (tolerance) {
        case FeedbackTolerance::balanced:
            return PhoSegKind::near;
        case FeedbackTolerance::relaxed:
            return PhoSegKind::muted;
        case FeedbackTolerance::strict:
            break;
    }
    return std::nullopt;
}

// The comparison is exact, so a full tag such as "ru-RU" would get none; both callers here pass
// the profile's family.
std::optional<PhoSegKind> languageTunedKindFor(const std::string& language, FeedbackTolerance tolerance) {
    if (language != "ru") return std::nullopt;
    return tunedMismatchKindFor(tolerance);
}

namespace {

std::string trimmed(const std::optional<QString>& s) {
    return s ? s->trimmed().toStdString() : std::string();
}

// The pair is near-equivalent under the language's rule and no protected contrast.
bool excusedPair(const std::string& language, const NearEquivalence& rule, const std::string& actual,
                 const std::string& target) {
    if (actual.empty() || target.empty()) return false;
    // Asked before the rule, so a protected contrast stays a mismatch even where the rule would
    // excuse it. Target comes first in these calls, the reverse of this function's own parameters.
    if (_isProtectedContrast(language, target, actual)) return false;
    return rule && rule(target, actual);
}

// Ranks a verdict for `worstKind` by an explicit number instead of the enumeration's order. Muted
// ranks lowest, so any other verdict wins over it.
int severity(PhoSegKind k) {
    switch (k) {
        case PhoSegKind::muted:
            return 0;
        case PhoSegKind::ok:
            return 1;
        case PhoSegKind::near:
            return 2;
        case PhoSegKind::off:
            break;
    }
    return 3;
}

}  // namespace

std::optional<PhoSegKind> kindForTunedMismatch(const FeedbackDisplayProfile& profile, const QString& actual,
                                               const QString& target) {
    if (!excusedPair(profile.family, profile.nearEquivalence, trimmed(actual), trimmed(target)))
        return std::nullopt;
    // Under strict both look-ups give none, so even an excused pair keeps its plain verdict.
    if (auto k = languageTunedKindFor(profile.family, profile.tolerance)) return k;
    return tunedMismatchKindFor(profile.tolerance);
}

// Tolerance plays no part here. After the empty and protected checks come three mismatch tests
// that take no language, and then the profile's own list of pairs.
bool isLikelyFalsePositiveCandidate(const FeedbackDisplayProfile& profile, const QString& actual,
                                    const QString& target) {
    const std::string a = trimmed(actual);
    const std::string t = trimmed(target);
    if (a.empty() || t.empty()) return false;
    if (_isProtectedContrast(profile.family, t, a)) return false;
    if (isYodVowelMismatch(t, a) || isPalatalizationOnlyMismatch(t, a) || isReducedVowelMismatch(t, a))
        return true;
    return isLikelyFalsePositivePair(t, a, profile.likelyFalsePositives);
}

PhoSegKind worstKind(PhoSegKind a, PhoSegKind b) {
    return severity(b) > severity(a) ? b : a;
}

FeedbackKind FeedbackKindThreshold::forScore(std::optional<int> score,
                                             const PronunciationScoreThresholds& thresholds) {
    switch (pronunciationScoreBandFor(score, true, thresholds)) {
        case PronunciationScoreBand::good:
            return FeedbackKind::ok;
        case PronunciationScoreBand::near:
            return FeedbackKind::near;
        case PronunciationScoreBand::off:
            return FeedbackKind::off;
        case PronunciationScoreBand::unscored:
            break;
    }
    return FeedbackKind::muted;
}

// Distances 0 and 1 are ok, 2 and 3 near, 4 and above off.
FeedbackKind FeedbackKindThreshold::forEditDistance(int distance) {
    if (distance < 2) return FeedbackKind::ok;
    if (distance < 4) return FeedbackKind::near;
    return FeedbackKind::off;
}

FeedbackDisplayPolicy FeedbackDisplayPolicy::forLanguage(const std::string& languageTag,
                                                         FeedbackTolerance tolerance) {
    const FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage(languageTag, tolerance);
    FeedbackDisplayPolicy p;
    p.tolerance = tolerance;
    p.thresholds = profile.thresholds;
    p.scoreCorrectionPoints = 0;
    p.softenSubstitutions = tolerance == FeedbackTolerance::relaxed;
    p.languageTunedKind = languageTunedKindFor(profile.family, tolerance);
    p.tunedMismatchKind = tunedMismatchKindFor(tolerance);
    p.nearEquivalence = profile.nearEquivalence;
    p.language = profile.family;
    p.preserveLength = profile.contrastsLength;
    return p;
}

FeedbackKind FeedbackDisplayPolicy::feedbackKindForScore(std::optional<int> score) const {
    // Caught before the arithmetic: no score is muted, while a score of 0 is judged like any other
    // number.
    if (!score) return FeedbackKind::muted;
    // A correction can push a score past the scale, so 98 with 5 points added is judged as 100,
    // not 103. `forLanguage` sets the correction to 0.
    return FeedbackKindThreshold::forScore(std::clamp(*score + scoreCorrectionPoints, 0, 100), thresholds);
}

PhoSegKind FeedbackDisplayPolicy::kindForScore(std::optional<int> score) const {
    return toPhoSegKind(feedbackKindForScore(score));
}

std::optional<PhoSegKind> FeedbackDisplayPolicy::tunedMismatch(const QString& actual,
                                                               const QString& target) const {
    if (!excusedPair(language, nearEquivalence, trimmed(actual), trimmed(target))) return std::nullopt;
    return languageTunedKind ? languageTunedKind : tunedMismatchKind;
}

// Tries the answers in order: no difference, an excused confusion, then the plain verdict combined
// with the error's own. An excused pair returns before `errorKind` is read, so under balanced it
// is near even when `errorKind` is off.
std::optional<PhoSegKind> FeedbackDisplayPolicy::kindForDiff(std::optional<PhonemeKind> diffKind,
                                                             std::optional<PhoSegKind> errorKind,
                                                             const std::optional<QString>& actual,
                                                             const std::optional<QString>& target) const {
    if (!diffKind || *diffKind == PhonemeKind::match) return std::nullopt;
    if (auto tuned = tunedMismatch(actual.value_or(QString()), target.value_or(QString()))) return tuned;
    PhoSegKind verdict = PhoSegKind::off;
    // Only a substitution is softened. An absent `errorKind` also compares unequal to off, so
    // under relaxed it still gives near; an `errorKind` of off keeps the verdict off.
    if (*diffKind == PhonemeKind::differ && softenSubstitutions && errorKind != PhoSegKind::off)
        verdict = PhoSegKind::near;
    if (!errorKind) return verdict;
    // `errorKind` cannot lower the verdict: ok against off stays off, and muted against near stays
    // near.
    return worstKind(*errorKind, verdict);
}

NearEquivalence FeedbackDisplayPolicy::scoringNearEquivalence() const {
    // The rule stays stored in the policy under strict; scoring is handed an empty one, while the
    // display side is kept strict by the empty tuned kinds.
    return tolerance == FeedbackTolerance::strict ? NearEquivalence{} : nearEquivalence;
}

QRgb FeedbackPalette::ink(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::ok:
            return 0xFF16D488;
        case FeedbackKind::near:
            return 0xFFF0B429;
        case FeedbackKind::off:
            return 0xFFFF5B5B;
        case FeedbackKind::muted:
            break;
    }
    return 0xFFB5B1A8;
}

QRgb FeedbackPalette::fill(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::ok:
            return 0xFFD8FBE8;
        case FeedbackKind::near:
            return 0xFFFFF1C9;
        case FeedbackKind::off:
            return 0xFFFFE0DC;
        case FeedbackKind::muted:
            break;
    }
    return 0xFFEFECE5;
}

// The rule thickens with the verdict, 1 for ok and muted, 2 for near, 3 for off, so near and off
// can be told apart without colour.
int FeedbackPalette::chipBorderWidth(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::near:
            return 2;
        case FeedbackKind::off:
            return 3;
        case FeedbackKind::ok:
        case FeedbackKind::muted:
            break;
    }
    return 1;
}

QWidget* FeedbackPalette::chipFor(FeedbackKind kind, const QString& label, const QString& tooltip,
                                  QWidget* parent) {
    auto* chip = new FeedbackChip(kind, label, parent);
    if (!tooltip.isEmpty()) chip->setToolTip(tooltip);
    return chip;
}

QColor FeedbackDisplayPolicyColors::foregroundForScore(const FeedbackDisplayPolicy& policy,
                                                       std::optional<int> score) {
    return QColor::fromRgba(FeedbackPalette::ink(policy.feedbackKindForScore(score)));
}

namespace {
QFont chipFont() {
    return tokens::TvTextStyle{tokens::kFamilyMono, 12, 700, 0, 1.2, {}}.font();
}
}  // namespace

FeedbackChip::FeedbackChip(FeedbackKind kind, const QString& label, QWidget* parent)
    : QWidget(parent), kind_(kind), label_(label.isEmpty() ? QStringLiteral("·") : label) {
    setObjectName(QStringLiteral("feedback-chip"));
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FeedbackChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    // Rounded up before the padding so that a fractional width is not cut: a label 30.2 wide gives
    // 31 + 16 = 47, about 8 to each side.
    return QSize(int(std::ceil(fm.horizontalAdvance(label_))) + 16, int(std::ceil(fm.height())) + 8);
}

void FeedbackChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, 6, 6);
    // The clip rounds the fill and the bottom rule together; without it the rule's square ends
    // would stick out of the corners.
    p.setClipPath(clip);
    p.fillRect(r, QColor::fromRgba(FeedbackPalette::fill(kind_)));
    const int bw = FeedbackPalette::chipBorderWidth(kind_);
    // `QRectF::bottom` is the true lower edge, so in a chip 24 high an off rule covers 21 to 24.
    p.fillRect(QRectF(r.left(), r.bottom() - bw, r.width(), bw),
               QColor::fromRgba(FeedbackPalette::ink(kind_)));
    p.setClipping(false);
    p.setPen(QColor::fromRgba(FeedbackPalette::ink(kind_)));
    p.setFont(chipFont());
    p.drawText(r.adjusted(0, 0, 0, -bw), Qt::AlignCenter, label_);
}

}  // namespace tarvello::app
