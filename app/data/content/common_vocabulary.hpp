#pragma once
// The common vocabulary: per locale, frequent words with their IPA, worth practising before a
// take has produced errors of the learner's own, from
// "assets/common_vocabulary/common_vocabulary.<locale>.json"; with the cutting of a word's IPA
// into phones, its pronunciation difficulty for a learner and the practice order.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>

#include "data/language_registry.hpp"
#include "data/word_aggregate.hpp"

namespace tarvello::app {

// A bundle that breaks the format; the message names the key.
class CommonVocabularyFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommonVocabularyWord {
    QString word;
    QString ipa;
    int sourceRank = 0;  // 1 for the most frequent word of the source

    static CommonVocabularyWord fromJson(const nlohmann::json& object);
    // For word practice: no heard IPA, no errors, last seen at the epoch.
    WordAggregate toPracticeAggregate() const;
    bool operator==(const CommonVocabularyWord&) const = default;
};

struct CommonVocabularyBundle {
    QList<CommonVocabularyWord> words;  // asset order
    int sourceRankLimit = 0;

    static CommonVocabularyBundle fromJson(const nlohmann::json& object);
    bool operator==(const CommonVocabularyBundle&) const = default;
};

// The 32 locales a bundle may exist for, in order.
const QStringList& commonVocabularyLocales();

// The phones of a word's IPA in the target's notation: stress, tone and joiner marks
// removed, the longest known symbol or alias taken first, aliases applied, length and
// secondary marks dropped.
QStringList commonVocabularyIpaPhones(const QString& ipa, const QString& targetLanguage);

// 0–100: length (3 a phone, at most 30), consonant clusters (8 a consonant beyond the first
// in a row), 11 for each sound the native language lacks, 6 for a secondary stress.
int commonWordPronunciationDifficulty(const CommonVocabularyWord& word, const QString& nativeLanguage,
                                      const QString& targetLanguage);

class CommonVocabularyRepository {
  public:
    explicit CommonVocabularyRepository(AssetLoader loader = {});

    // None, at once, for a code without a bundle locale; otherwise this repository's one
    // load of that locale (a failed load stays failed).
    QFuture<std::optional<CommonVocabularyBundle>> load(const QString& languageCode);
    // The target's words in practice order (frequent and hard first); empty without a bundle.
    QFuture<QList<CommonVocabularyWord>> ranked(const QString& nativeLanguage, const QString& targetLanguage);

    static bool supports(const QString& languageCode);
    // The bundle locale a code resolves to: the registry's canonical code decides when it
    // knows the code; otherwise the supported locale of the same normalised spelling.
    static std::optional<QString> bundleLanguage(const QString& languageCode);

  private:
    AssetLoader loader_;
    QHash<QString, QFuture<std::optional<CommonVocabularyBundle>>> cache_;
};

}  // namespace tarvello::app
