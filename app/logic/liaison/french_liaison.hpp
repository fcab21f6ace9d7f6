#pragma once

// French liaison: the sites of a sentence where two words link (found from the words alone:
// which pairs link, with which sound, and whether the link is required, forbidden or optional),
// and the verdict on every site of a take from its per-word heard and expected IPA.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "logic/liaison/boundary_verdicts.hpp"

namespace tarvello::app {

enum class FrenchLiaisonRule { required, forbidden, optional };

BoundaryRequirement requirementOf(FrenchLiaisonRule rule);

// One liaison site, held at the position of the word before the junction.
struct FrenchLiaison {
    QString sound;  // the linking consonant: "z", "n", "t" or "r"
    FrenchLiaisonRule rule = FrenchLiaisonRule::required;
    bool operator==(const FrenchLiaison&) const = default;
};

struct FrenchLiaisonEvaluation {
    FrenchLiaison liaison;
    BoundaryRequirement requirement = BoundaryRequirement::required;
    QString linkedReading;    // tokens joined by single blanks
    QString unlinkedReading;  // likewise
    BoundaryPairEvaluation evaluation;
    bool operator==(const FrenchLiaisonEvaluation&) const = default;
};

// Entry i is the site between word i and word i + 1, or none; the last entry is always none.
QList<std::optional<FrenchLiaison>> findFrenchLiaisons(const QStringList& words);

// One evaluation or none per word. The IPA lists may be shorter than the words: missing
// entries count as empty text.
QList<std::optional<FrenchLiaisonEvaluation>> evaluateFrenchLiaisons(const QStringList& heardIpas,
                                                                     const QStringList& expectedIpas,
                                                                     const QStringList& words);

// The keys the finder compares: the word folded to plain letters (elided article dropped for a
// trigger, "x" for an elided next word).
QString _fold(const QString& text);
QString _triggerKey(const QString& word);
QString _nextKey(const QString& word);

}  // namespace tarvello::app
