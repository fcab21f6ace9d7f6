#pragma once
// The syllable bank: per practice language, a grid of recorded syllables (named rows by named
// columns, each cell a syllable with its spelling, romanization, expected IPA and the clip a
// synthesised reading voice made of it), from "assets/syllables/manifest.json". Only syllables
// marked "verified" are used. The manifest is read once per process; a missing or unreadable
// manifest gives every language the empty grid, a value of the wrong type fails the load.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "data/language_registry.hpp"

namespace tarvello::app {

// How the recordings were voiced (shown by the phrase screen as the prompt's voice).
struct SyllablePromptMetadata {
    QString characterName;
    QString personaId;
    std::optional<qint64> synthesisSeed;

    // From a language object of the manifest; never throws.
    static SyllablePromptMetadata fromJson(const nlohmann::json& language);
    bool operator==(const SyllablePromptMetadata&) const = default;
};

struct SyllableEntry {
    QString id;  // also the kana practice's audio-bank id
    QString grapheme;
    QString romanization;
    QString row;
    QString column;
    QString asset;
    QString expectedIpa;
    QString consonant;  // groups the syllable into starters

    // One syllable object; none unless it is an object with a non-empty "id", "grapheme" and
    // "asset" (numbers read as their decimal text). The "status" is the caller's to check.
    static std::optional<SyllableEntry> tryParse(const nlohmann::json& element);
    bool operator==(const SyllableEntry&) const = default;
};

struct SyllableGrid {
    QString language;
    QStringList rows;       // only rows some entry uses, manifest order
    QStringList columns;    // all of them
    QStringList extraRows;  // filtered like rows
    QList<SyllableEntry> entries;
    SyllablePromptMetadata promptMetadata;

    bool isEmpty() const { return entries.isEmpty(); }
    // The first entry of that row and column, else none.
    const SyllableEntry* entryAt(const QString& row, const QString& column) const;
    // The first entry with that id, else none.
    const SyllableEntry* entryById(const QString& id) const;
    bool operator==(const SyllableGrid&) const = default;
};

// The manifest's grids by language key. Not JSON or not an object: no grid at all. A value of
// the wrong type throws content::ContentTypeError.
QHash<QString, SyllableGrid> parseSyllableManifest(const QByteArray& text);

class SyllableBankRepository {
  public:
    // With a loader of its own the repository reads through it on every load (tests); without,
    // through the process-wide cache of the App's assets.
    explicit SyllableBankRepository(AssetLoader loader = {});

    // The grid under the code's canonical target language, or the empty grid.
    QFuture<SyllableGrid> load(const QString& languageCode) const;
    QFuture<QHash<QString, SyllableGrid>> loadAll() const;

    // Forgets the process-wide grids (tests).
    static void resetCache();

  private:
    AssetLoader loader_;
};

}  // namespace tarvello::app
