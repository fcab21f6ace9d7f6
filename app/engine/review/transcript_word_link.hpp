#pragma once

// The small mark a transcript shows between two words where the target language joins or
// separates them (French liaison), and the note it adds to the word's tooltip.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "logic/liaison/french_liaison.hpp"

namespace tarvello::app {

enum class TranscriptLinkVerdict { expected, made, missed, optional, optionalMade, blocked };
enum class TranscriptLinkTone { good, bad, neutral };

struct TranscriptWordLink {
    TranscriptLinkVerdict verdict = TranscriptLinkVerdict::expected;
    QString label;  // the linking sound, such as z, n, t or r
    TranscriptLinkTone tone = TranscriptLinkTone::neutral;
    bool operator==(const TranscriptWordLink&) const = default;
};

// Localised note builders taking the linking sound; a missing builder gives no note.
struct LiaisonNotes {
    std::function<QString(const QString&)> made;
    std::function<QString(const QString&)> missed;
    std::function<QString(const QString&)> wrong;
};

TranscriptWordLink boundaryMarkForEvaluation(const QString& linkingSound,
                                             const std::optional<BoundaryPairEvaluation>& evaluation,
                                             BoundaryRequirement requirement);

bool languageHasLiaisonMarks(const QString& languageCode);

// One mark or none per word (entry i stands between word i and i + 1), from the boundary
// evaluations of the words (entry i for the boundary after word i; none where the boundary
// has no liaison context).
QList<std::optional<TranscriptWordLink>> liaisonLinksForReview(
    const QList<std::optional<FrenchLiaisonEvaluation>>& evaluations, const QString& languageCode,
    const QStringList& words);

// A correctly unmade forbidden liaison, an optional one not taken and an unscored boundary
// are not marked.
std::optional<TranscriptWordLink> liaisonLinkFor(const std::optional<FrenchLiaisonEvaluation>& evaluation);

QString liaisonNoteFor(const std::optional<TranscriptWordLink>& link, const LiaisonNotes& notes);

}  // namespace tarvello::app
