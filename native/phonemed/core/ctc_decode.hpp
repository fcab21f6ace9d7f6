#pragma once
// Greedy CTC reading of per-frame token ids.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::phonemed {

// Repeats collapse, blanks (none when no blank is given), out-of-range ids, the word delimiter ("|" unless
// given) and the vocabulary's markers ("<s>", "</s>", "<unk>", "<pad>") are dropped; the remaining tokens
// are joined with single spaces.
std::string ctcDecode(const std::vector<int32_t>& predictedIds, const std::vector<std::string>& vocab,
                      std::optional<int32_t> blankTokenId, const std::optional<std::string>& wordDelimiter);

}  // namespace tarvello::phonemed
