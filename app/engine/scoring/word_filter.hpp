#pragma once

// Which tokens the word aggregates leave out: junk (nothing left after normalising, one
// non-Han character, digits, an upper-case roman numeral) and the function words of a language.

#include <QString>

#include <optional>

namespace tarvello::app {

bool isJunkToken(const QString& token);
// `word` is already normalised (normalizeToken); false for an empty word or no language.
bool isFunctionWord(const QString& word, const std::optional<QString>& languageCode);
// A raw token; an elided form ("l'a", "it's") counts when every piece is junk or a function word.
bool isFunctionWordToken(const QString& token, const std::optional<QString>& languageCode);

}  // namespace tarvello::app
