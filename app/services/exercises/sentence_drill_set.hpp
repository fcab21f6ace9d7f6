#pragma once

// The phrase-style set a phrase screen runs: its items in practice order and who voiced their
// recorded prompts (empty for sets without recordings).

#include <QList>
#include <QString>

#include "data/content/syllable_bank.hpp"
#include "services/exercises/sentence_drill_item.hpp"

namespace tarvello::app {

struct SentenceDrillSet {
    QList<SentenceDrillItem> items;
    SyllablePromptMetadata promptMetadata;
    bool operator==(const SentenceDrillSet&) const = default;
};

}  // namespace tarvello::app
