#pragma once
// Japanese practice texts cut into words with a kana reading per word, from the shipped
// reading tables, so the engine is told how each word is read.

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "data/language_registry.hpp"

namespace tarvello::app {

// A Japanese text cut into words, with the kana reading sent for each word (empty
// when none is given).
struct JapaneseAnalysisText {
    QStringList words;
    QStringList pronunciations;

    QString spacedText() const { return words.join(QLatin1Char(' ')); }
    bool operator==(const JapaneseAnalysisText&) const = default;
};

using JapaneseReadingMap = QHash<QString, QString>;

inline constexpr const char* kJapaneseReadingsAsset = "assets/reading_aid/readings.ja-JP.json.gz";
inline constexpr const char* kJapaneseContextualAsset =
    "assets/reading_aid/readings.ja-JP.contextual.json.gz";

// Japanese segmentation and readings from the dictionary asset, and the curated words
// of the built-in scripts. The assets are read once per process.
class JapaneseReadings {
  public:
    // True for "ja" and "ja-jp" after trimming and lower-casing.
    static bool supportsLanguage(const std::optional<QString>& languageCode);

    // Loads both assets once; an unreadable asset gives an empty map, never an error.
    static QFuture<void> ensureLoadedAsync(const AssetLoader& loader = defaultLoader());
    static void ensureLoaded(const AssetLoader& loader = defaultLoader());

    // The loaded readings (surface → kana), or null before loading.
    static std::shared_ptr<const JapaneseReadingMap> value();

    // None unless the language is Japanese and the text is not blank.
    static QFuture<std::optional<JapaneseAnalysisText>> prepare(
        const QString& text, const QString& languageCode,
        const std::optional<QString>& scriptId = std::nullopt);

    // The contextual record of the script when its hash matches the text, else the
    // dictionary analysis (character classes alone while nothing is loaded).
    static JapaneseAnalysisText analyze(const QString& text,
                                        const std::optional<QString>& scriptId = std::nullopt);

    static AssetLoader defaultLoader();
};

// The dictionary walk over one text with a given readings map.
JapaneseAnalysisText analyzeWithReadings(const QString& text, const JapaneseReadingMap& readings);

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
QString sha256Hex(const QString& text);

}  // namespace tarvello::app
