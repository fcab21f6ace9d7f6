/*
 * Turns coached words into repair candidates and passes them to the ordering template: a word's
 * slipped sounds decide its label and, in order and with repeats, become the symbols that patterns
 * are matched against, while null items are dropped first.
 */
#include "screens/word_coach/repair_queue_plan.hpp"

namespace tarvello::app {

namespace {

// An added sound has no expected symbol, so it goes by the one heard.
QString symbolOf(const WordCoachPhoneme& p) {
    return p.expected.isEmpty() ? p.heard : p.expected;
}

}  // namespace

PronunciationLabel wordLabelFor(const WordCoachData& word) {
    bool mismatch = false;
    bool issue = false;
    for (const WordCoachPhoneme& p : word.phonemes) {
        if (p.kind == PhonemeKind::match) continue;
        mismatch = true;
        // A slip without an alignment counts as scoreable and has no label, which makes the word a
        // likely issue. One such slip outweighs unscoreable ones.
        const bool scoreable = p.alignment ? p.alignment->scoreable : true;
        std::optional<PronunciationLabel> label;
        if (p.alignment && p.alignment->label)
            label = pronunciationLabelFromWire(p.alignment->label->toStdString());
        if (scoreable && label != PronunciationLabel::needsReview) issue = true;
    }
    if (!mismatch) return PronunciationLabel::targetMatch;
    return issue ? PronunciationLabel::likelyIssue : PronunciationLabel::needsReview;
}

RepairCandidate<WordCoachDataPtr> repairCandidateFor(const WordCoachDataPtr& word) {
    RepairCandidate<WordCoachDataPtr> c{word, {}, wordLabelFor(*word)};
    for (const WordCoachPhoneme& p : word->phonemes)
        if (p.kind != PhonemeKind::match) c.patternKeys.push_back(symbolOf(p).toStdString());
    return c;
}

WordRepairQueuePlan<WordCoachDataPtr> assembleWordCoachQueue(const PrioritizationResult& prioritization,
                                                             const QList<WordCoachDataPtr>& items) {
    std::vector<RepairCandidate<WordCoachDataPtr>> candidates;
    for (const WordCoachDataPtr& item : items)
        if (item) candidates.push_back(repairCandidateFor(item));
    return assembleRepairQueue(candidates, prioritization);
}

}  // namespace tarvello::app
