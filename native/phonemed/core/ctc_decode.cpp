/*
 * Turns per-frame ids into spaced phoneme text in one pass.
 */
#include "core/ctc_decode.hpp"

#include "common/vocab_tokens.hpp"

namespace tarvello::phonemed {

std::string ctcDecode(const std::vector<int32_t>& predictedIds, const std::vector<std::string>& vocab,
                      std::optional<int32_t> blankTokenId, const std::optional<std::string>& wordDelimiter) {
    // -1 can stand for "no blank" because negative ids are dropped anyway.
    const int32_t blank = blankTokenId.value_or(-1);
    const std::string delimiter = wordDelimiter.value_or("|");
    std::string out;
    int32_t previous = -1;
    for (int32_t id : predictedIds) {
        const bool repeat = id == previous;
        // Updated before filtering, so a blank separates equal tokens: with blank 0 and 1 as "a",
        // the ids 1 1 0 1 give "a a".
        previous = id;
        if (repeat || id == blank || id < 0 || static_cast<std::size_t>(id) >= vocab.size()) continue;
        const std::string& token = vocab[static_cast<std::size_t>(id)];
        if (token == delimiter || common::isSpecialToken(token)) continue;
        if (!out.empty()) out += ' ';
        out += token;
    }
    return out;
}

}  // namespace tarvello::phonemed
