#pragma once
// The markers a phoneme model's vocabulary holds beside its sounds ("<s>", "</s>", "<unk>",
// "<pad>" and their like): a path through them was never heard as a sound.

#include <string_view>

namespace tarvello::common {

inline bool isSpecialToken(std::string_view token) {
    return token.size() > 2 && token.front() == '<' && token.back() == '>';
}

}  // namespace tarvello::common
