#pragma once

// Judging one spoken word junction: given the IPA the learner produced and the junction's two
// expected readings (with and without the linking sound), whether the learner linked, did not
// link, or cannot be judged, and whether that was right for what the junction requires. Pure
// text computation.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tarvello::app {

enum class BoundaryRequirement { required, forbidden, optional };

// Which expected reading the heard IPA is closest to.
enum class BoundaryReadingMatch { linked, unlinked, unclear };
enum class BoundaryPairStatus { correct, incorrect, unscored };
// Whether the linking sound itself was heard in its place.
enum class BoundaryJunctionOutcome { made, missed, unknown };

struct BoundaryPairEvaluation {
    BoundaryReadingMatch reading = BoundaryReadingMatch::unclear;
    BoundaryPairStatus status = BoundaryPairStatus::unscored;
    bool operator==(const BoundaryPairEvaluation&) const = default;
};

// "required", "forbidden", "optional" (and the other enums' value names likewise).
const char* nameOf(BoundaryRequirement requirement);
const char* nameOf(BoundaryReadingMatch reading);
const char* nameOf(BoundaryPairStatus status);

// The phone tokens of an IPA text, without stress and length marks. Text with white space is
// split there (a piece of several phones stays one token); text without is split into code
// points, combining diacritics joining the phone before them.
QStringList tokenizeBoundaryIpa(const QString& ipa);

// The operation the alignment gives each token of the longer list.
enum class _Op { same, substituted, absentFromShorter };

// Levenshtein distance with unit costs, tokens compared by exact text.
int _distance(const QStringList& a, const QStringList& b);
// One operation per token of `a` against `b`, walking the distance table back from its end and
// preferring the diagonal, then a step in `b`, then a step in `a`.
std::vector<_Op> _align(const QStringList& a, const QStringList& b);

BoundaryReadingMatch matchJunctionReading(const QString& heardIpa, const QString& linkedIpa,
                                          const QString& unlinkedIpa);

// The token index of the linking sound in the linked reading, or none.
std::optional<int> linkingSoundIndex(const QString& sound, const QString& linkedIpa,
                                     const QString& unlinkedIpa);

BoundaryJunctionOutcome judgeJunction(const QString& sound, const QString& heardIpa, const QString& linkedIpa,
                                      const QString& unlinkedIpa);

// A heard linking sound settles any junction but a forbidden one; otherwise the closer reading
// decides, against what the junction requires.
BoundaryPairEvaluation evaluateBoundaryPair(const QString& sound, const QString& heardIpa,
                                            const QString& linkedIpa, const QString& unlinkedIpa,
                                            BoundaryRequirement requirement);

struct JunctionReadings {
    QString linked;    // the word's tokens, the sound, the next word's tokens; single blanks
    QString unlinked;  // the two words' tokens alone
    bool operator==(const JunctionReadings&) const = default;
};

JunctionReadings junctionReadings(const QString& sound, const QString& nextWordIpa, const QString& wordIpa);

}  // namespace tarvello::app
