#include "engine/review/transcript_word_link.hpp"

namespace tarvello::app {

TranscriptWordLink boundaryMarkForEvaluation(const QString& linkingSound,
                                             const std::optional<BoundaryPairEvaluation>& evaluation,
                                             BoundaryRequirement requirement) {
    const auto reading = evaluation ? std::optional(evaluation->reading) : std::nullopt;
    TranscriptLinkVerdict verdict = TranscriptLinkVerdict::expected;
    switch (requirement) {
        case BoundaryRequirement::required:
            verdict = reading == BoundaryReadingMatch::linked     ? TranscriptLinkVerdict::made
                      : reading == BoundaryReadingMatch::unlinked ? TranscriptLinkVerdict::missed
                                                                  : TranscriptLinkVerdict::expected;
            break;
        case BoundaryRequirement::forbidden:
            verdict = TranscriptLinkVerdict::blocked;
            break;
        case BoundaryRequirement::optional:
            verdict = reading == BoundaryReadingMatch::linked ? TranscriptLinkVerdict::optionalMade
                                                              : TranscriptLinkVerdict::optional;
            break;
    }
    const auto status = evaluation ? evaluation->status : BoundaryPairStatus::unscored;
    const TranscriptLinkTone tone = status == BoundaryPairStatus::correct     ? TranscriptLinkTone::good
                                    : status == BoundaryPairStatus::incorrect ? TranscriptLinkTone::bad
                                                                              : TranscriptLinkTone::neutral;
    return {verdict, linkingSound, tone};
}

bool languageHasLiaisonMarks(const QString& languageCode) {
    return languageCode.toLower().startsWith(QStringLiteral("fr"));
}

std::optional<TranscriptWordLink> liaisonLinkFor(const std::optional<FrenchLiaisonEvaluation>& e) {
    if (!e || e->evaluation.status == BoundaryPairStatus::unscored) return std::nullopt;
    if (e->liaison.rule == FrenchLiaisonRule::forbidden &&
        e->evaluation.status == BoundaryPairStatus::correct)
        return std::nullopt;
    if (e->liaison.rule == FrenchLiaisonRule::optional &&
        e->evaluation.reading == BoundaryReadingMatch::unlinked)
        return std::nullopt;
    return boundaryMarkForEvaluation(e->liaison.sound, e->evaluation, e->requirement);
}

QList<std::optional<TranscriptWordLink>> liaisonLinksForReview(
    const QList<std::optional<FrenchLiaisonEvaluation>>& evaluations, const QString& languageCode,
    const QStringList& words) {
    QList<std::optional<TranscriptWordLink>> links(words.size());
    if (!languageHasLiaisonMarks(languageCode) || words.size() < 2) return links;
    for (qsizetype i = 0; i < words.size() && i < evaluations.size(); ++i)
        links[i] = liaisonLinkFor(evaluations[i]);
    return links;
}

QString liaisonNoteFor(const std::optional<TranscriptWordLink>& link, const LiaisonNotes& notes) {
    if (!link) return {};
    const QString sound = link->label.trimmed();
    const auto call = [&](const std::function<QString(const QString&)>& f) {
        return f ? f(sound) : QString();
    };
    switch (link->verdict) {
        case TranscriptLinkVerdict::made:
        case TranscriptLinkVerdict::optionalMade:
            return call(notes.made);
        case TranscriptLinkVerdict::missed:
            return call(notes.missed);
        case TranscriptLinkVerdict::blocked:
            return call(notes.wrong);
        case TranscriptLinkVerdict::expected:
        case TranscriptLinkVerdict::optional:
            return {};
    }
    return {};
}

}  // namespace tarvello::app
