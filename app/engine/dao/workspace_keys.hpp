#pragma once
// The keys that scope stored rows and aggregates to a workspace and a word.

#include <string>

namespace tarvello::app {

// The separator of an aggregate key: one U+0000 character.
inline const std::string kAggregateKeySeparator(1, '\0');

// A word aggregate's identity: token, U+0000, expected IPA; nothing trimmed or folded.
std::string aggregateMarkKey(const std::string& token, const std::string& expectedIpa);

// A language code as used inside workspace ids and keys: trimmed, lower-cased, every run of
// characters outside a-z and 0-9 replaced by one "-" (leading or trailing dashes stay).
std::string workspaceSegment(const std::string& languageCode);

// encodeURIComponent of UTF-8 text: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) percent-encoded.
std::string uriComponent(const std::string& text);

// "training.personal_words.v1:" + encoded workspace id + ":" + encoded language code (untrimmed).
std::string personalTrainingWordsPreferenceKey(const std::string& workspaceId,
                                               const std::string& languageCode);

}  // namespace tarvello::app
