#pragma once

// The curated Mandarin readings (entries, polyphone rules, reduplication set) loaded from
// "assets/tone/mandarin_lexicon.v1.json" and combined with the pinyin dictionary, and the
// process-wide holder views wait on. Loaded once per process; used on the UI thread only.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "data/language_registry.hpp"
#include "tarvello_mandarin_readings/mandarin_pinyin_dictionary.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

using mandarin::MandarinPinyinDictionary;
using mandarin::MandarinReading;

inline constexpr const char* kMandarinLexiconAsset = "assets/tone/mandarin_lexicon.v1.json";

// The lexicon text is not an object of the supported schema version.
class MandarinLexiconFormatError : public std::runtime_error {
  public:
    MandarinLexiconFormatError() : std::runtime_error("unsupported mandarin lexicon schema") {}
};

struct MandarinPolyphoneRule {
    QList<QPair<QString, MandarinReading>> contexts;  // context text → reading inside it, asset order
    std::optional<MandarinReading> defaultReading;
};

struct MandarinLexicon {
    QString provider;
    QString providerVersion;
    QHash<QString, MandarinReading> entries;
    QHash<QString, MandarinPolyphoneRule> polyphones;
    QSet<QString> reduplicationNeutral;
    const MandarinPinyinDictionary* dictionary = nullptr;  // none fresh from fromJsonString

    // MandarinLexiconFormatError for another schema; JsonTypeError for a missing or
    // mistyped member. Nothing partial is returned.
    static MandarinLexicon fromJsonString(const QByteArray& json);
    MandarinLexicon withPronunciation(const MandarinPinyinDictionary& pronunciation) const;

    // Reads, parses and attaches the dictionary; the first success is kept for the
    // process, a failure keeps nothing so the next call tries again.
    static QFuture<std::shared_ptr<const MandarinLexicon>> loadFromAsset(
        const AssetLoader& loader = defaultLoader());
    static AssetLoader defaultLoader();

    bool hasPolyphoneRuleFor(const QString& word) const;
};

// The loaded lexicon for views: nothing until the first successful load.
class PinyinLexicon {
  public:
    static Notifier<std::shared_ptr<const MandarinLexicon>>& value();
    // Starts the load unless the lexicon is there or a load is running; a failure leaves
    // `value` empty so that a later call retries.
    static void ensureLoaded(const AssetLoader& loader = MandarinLexicon::defaultLoader());
};

}  // namespace tarvello::app
