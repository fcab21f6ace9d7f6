#pragma once
// The pitch-accent catalogue of Japanese: words grouped into contrast groups of words that
// differ only in the mora after which the pitch falls, from
// "assets/pitch_accent/pitch_accent.<language>.json". Lenient: a language without a kana chart,
// a missing or a broken asset reads as the empty catalogue.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "data/language_registry.hpp"

namespace tarvello::app {

// Each character one mora, a small kana joined to the one before; small tsu and the long-vowel
// mark are morae of their own.
QStringList splitMorae(const QString& kana);

struct PitchAccentEntry {
    QString id, word, kana, particle;
    QString pattern;  // "heiban", "atamadaka", "nakadaka" or "odaka"
    int accentMora = 0;
    QString gloss, contrastGroup, status;

    bool isVerified() const { return status == QLatin1String("verified"); }
    QString kanaWithParticle() const { return kana + particle; }
    QStringList moraeWithParticle() const;
    // High (true) or low per mora of the kana, then the particle.
    QList<bool> pitchShape() const;
    bool operator==(const PitchAccentEntry&) const = default;
};

struct PitchAccentGroup {
    QString id;
    QList<PitchAccentEntry> entries;
    // Two or more entries, all verified, with at least two distinct accents.
    bool isTrainable() const;
    bool operator==(const PitchAccentGroup&) const = default;
};

struct PitchAccentCatalog {
    QList<PitchAccentGroup> groups;  // by first appearance in the file
    QList<PitchAccentGroup> trainableGroups() const;
    QList<PitchAccentEntry> verifiedEntries() const;
    bool operator==(const PitchAccentCatalog&) const = default;
};

class PitchAccentFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The pattern an accent mora implies for a word of `moraCount` morae.
QString impliedPitchPattern(int accentMora, int moraCount);

PitchAccentCatalog parsePitchAccentCatalog(const QByteArray& json);

class PitchAccentRepository {
  public:
    explicit PitchAccentRepository(QString languageCode, AssetLoader loader = {});
    // Never fails.
    QFuture<PitchAccentCatalog> load() const;

  private:
    QString languageCode_;
    AssetLoader loader_;
};

}  // namespace tarvello::app
