#pragma once

// How one take's scores, words and phonemes are judged and coloured: the verdict of a score
// under the learner's tolerance for the take's language, the verdict of a phoneme from its
// expected/heard comparison (with the recogniser confusions the language is known to
// produce softened), and the verdict colours and chip that every review view shares.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "engine/review/review_word_presentation.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app {

using viz::PhoSegKind;

// "FeedbackKind.near"
QString toString(FeedbackKind kind);
PhoSegKind toPhoSegKind(FeedbackKind kind);
FeedbackKind toFeedbackKind(PhoSegKind kind);

// `near` under balanced, `muted` under relaxed, none under strict.
std::optional<PhoSegKind> tunedMismatchKindFor(FeedbackTolerance tolerance);
// Russian's own softening of tuned mismatches; none for every other language.
std::optional<PhoSegKind> languageTunedKindFor(const std::string& language, FeedbackTolerance tolerance);

// The verdict a near-equivalent pair gets instead of its plain diff verdict, or none (an
// empty phone, a protected contrast, a pair the language's rule does not excuse, strict).
std::optional<PhoSegKind> kindForTunedMismatch(const FeedbackDisplayProfile& profile, const QString& actual,
                                               const QString& target);
// A heard/expected pair the recogniser is known to confuse for this language.
bool isLikelyFalsePositiveCandidate(const FeedbackDisplayProfile& profile, const QString& actual,
                                    const QString& target);

// The more severe of two verdicts (muted < ok < near < off); the first on a tie.
PhoSegKind worstKind(PhoSegKind a, PhoSegKind b);

struct FeedbackKindThreshold {
    static FeedbackKind forScore(std::optional<int> score,
                                 const PronunciationScoreThresholds& thresholds = {});
    static FeedbackKind forEditDistance(int distance);
};

struct FeedbackDisplayPolicy {
    FeedbackTolerance tolerance = FeedbackTolerance::balanced;
    PronunciationScoreThresholds thresholds;
    int scoreCorrectionPoints = 0;
    bool softenSubstitutions = false;
    std::optional<PhoSegKind> languageTunedKind;
    std::optional<PhoSegKind> tunedMismatchKind;
    NearEquivalence nearEquivalence;  // empty in the default policy
    std::string language;
    bool preserveLength = false;

    static FeedbackDisplayPolicy forLanguage(const std::string& languageTag, FeedbackTolerance tolerance);

    FeedbackKind feedbackKindForScore(std::optional<int> score) const;
    PhoSegKind kindForScore(std::optional<int> score) const;
    // The verdict of one expected phoneme: none where the diff matched.
    std::optional<PhoSegKind> kindForDiff(std::optional<PhonemeKind> diffKind,
                                          std::optional<PhoSegKind> errorKind,
                                          const std::optional<QString>& actual,
                                          const std::optional<QString>& target) const;
    // The rule scoring takes as its near-equivalence; none under strict.
    NearEquivalence scoringNearEquivalence() const;

  private:
    std::optional<PhoSegKind> tunedMismatch(const QString& actual, const QString& target) const;
};

// The colours that encode a verdict, the same in every view.
struct FeedbackPalette {
    static QRgb ink(FeedbackKind kind);
    static QRgb fill(FeedbackKind kind);
    static int chipBorderWidth(FeedbackKind kind);
    // A small chip: the kind's fill, a bottom rule in its ink, the label in mono 12 bold.
    static QWidget* chipFor(FeedbackKind kind, const QString& label, const QString& tooltip,
                            QWidget* parent = nullptr);
};

struct FeedbackDisplayPolicyColors {
    static QColor foregroundForScore(const FeedbackDisplayPolicy& policy, std::optional<int> score);
};

// The chip of `FeedbackPalette::chipFor`.
class FeedbackChip final : public QWidget {
  public:
    FeedbackChip(FeedbackKind kind, const QString& label, QWidget* parent = nullptr);
    FeedbackKind kind() const { return kind_; }
    // "·" for an empty label.
    QString label() const { return label_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    FeedbackKind kind_;
    QString label_;
};

}  // namespace tarvello::app
