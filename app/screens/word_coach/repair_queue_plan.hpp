#pragma once

// The order in which the word coach walks several words: the words that show the learner's most
// urgent error pattern first, then those of the next pattern, then the rest in their given
// order. Words whose only slips the recogniser could not judge are left out.

#include "engine/coaching/pattern_prioritization.hpp"
#include "engine/takes/take_enums.hpp"
#include "engine/word_coach/word_coach_data.hpp"

#include <QList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::app {

// Why a queued word was chosen: the pattern, its place among the queue's patterns and how many
// words it placed. The dialog hands it on without reading it.
struct QueuePatternContext {
    std::string patternId;  // the pattern's phone
    int patternRank = 0;    // 0: the most urgent pattern of the queue
    int wordCount = 0;
};

template <typename T>
struct RepairCandidate {
    T payload;
    std::vector<std::string> patternKeys;  // the symbols of the word's slipped phonemes, in order
    PronunciationLabel label = PronunciationLabel::targetMatch;
};

template <typename T>
struct WordRepairQueueEntry {
    T payload;
    std::optional<QueuePatternContext> patternContext;  // only for an entry placed by a pattern
    std::optional<PrioritizedPattern> prioritized;
};

template <typename T>
struct WordRepairQueuePlan {
    std::vector<WordRepairQueueEntry<T>> entries;
    bool unprioritized = true;  // no entry was placed by a pattern

    QList<T> orderedPayloads() const {
        QList<T> out;
        for (const auto& e : entries) out.append(e.payload);
        return out;
    }
    // Keyed by the payload itself: for the word coach's pointers, a copy of a word finds nothing.
    std::map<T, PrioritizedPattern> prioritizedByPayload() const {
        std::map<T, PrioritizedPattern> out;
        for (const auto& e : entries)
            if (e.prioritized) out.emplace(e.payload, *e.prioritized);
        return out;
    }
    std::map<T, QueuePatternContext> contextByPayload() const {
        std::map<T, QueuePatternContext> out;
        for (const auto& e : entries)
            if (e.patternContext) out.emplace(e.payload, *e.patternContext);
        return out;
    }
};

// targetMatch without a slipped phoneme; likelyIssue when a slip is scoreable and not labelled
// as needing review; else needsReview.
PronunciationLabel wordLabelFor(const WordCoachData& word);
RepairCandidate<WordCoachDataPtr> repairCandidateFor(const WordCoachDataPtr& word);

template <typename T>
WordRepairQueuePlan<T> assembleRepairQueue(const std::vector<RepairCandidate<T>>& candidates,
                                           const PrioritizationResult& prioritization) {
    std::vector<const RepairCandidate<T>*> kept;
    for (const auto& c : candidates)
        if (c.label != PronunciationLabel::needsReview) kept.push_back(&c);
    WordRepairQueuePlan<T> plan;
    if (prioritization.isEmpty() || kept.empty()) {
        for (const auto* c : kept) plan.entries.push_back({c->payload, std::nullopt, std::nullopt});
        return plan;
    }
    std::vector<bool> used(kept.size(), false);
    int rank = 0;
    for (const PrioritizedPattern& p : prioritization.patterns) {
        const std::size_t first = plan.entries.size();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (used[i]) continue;
            const auto& keys = kept[i]->patternKeys;
            if (std::find(keys.begin(), keys.end(), p.pattern.phone) == keys.end()) continue;
            used[i] = true;
            plan.entries.push_back({kept[i]->payload, QueuePatternContext{p.pattern.phone, rank, 0}, p});
        }
        const int placed = static_cast<int>(plan.entries.size() - first);
        for (std::size_t e = first; e < plan.entries.size(); ++e)
            plan.entries[e].patternContext->wordCount = placed;
        if (placed > 0) ++rank;
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!used[i]) plan.entries.push_back({kept[i]->payload, std::nullopt, std::nullopt});
    plan.unprioritized = rank == 0;
    return plan;
}

WordRepairQueuePlan<WordCoachDataPtr> assembleWordCoachQueue(const PrioritizationResult& prioritization,
                                                             const QList<WordCoachDataPtr>& items);

}  // namespace tarvello::app
