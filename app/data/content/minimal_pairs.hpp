#pragma once
// The minimal-pair catalogue: per language, sets of word pairs (and larger word groups) that
// differ in one contrast, from "assets/minimal_pairs.<language>.json"; strict, read anew on
// every load. The onboarding example manifest beside it names the recorded example clip of each
// word and the pairs whose teaching audio is missing, which the catalogue leaves out.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "data/language_registry.hpp"

namespace tarvello::app {

struct MinimalPairItem {
    QString left, right, leftIpa, rightIpa;
    bool operator==(const MinimalPairItem&) const = default;
};

struct MinimalPairMember {
    QString text, ipa;
    bool operator==(const MinimalPairMember&) const = default;
};

struct MinimalPairGroup {
    QList<MinimalPairMember> members;  // at least two, distinct texts
    // Every pair of members, i before j: n(n−1)/2 pairs.
    QList<MinimalPairItem> pairs() const;
    bool operator==(const MinimalPairGroup&) const = default;
};

struct MinimalPairSet {
    QString id;
    QString language;
    QString axis;
    QStringList contrast;  // at least two
    QString level, source, license, status;
    QString kind;  // "length" or "segment"
    QList<MinimalPairItem> pairs;
    QList<MinimalPairGroup> groups;
    QString note;

    bool isLengthContrast() const;
    // The pairs, then each group's pairs in group order.
    QList<MinimalPairItem> everyPair() const;
    // Each pair as a two-member group, then the groups.
    QList<MinimalPairGroup> contrastGroups() const;
    bool operator==(const MinimalPairSet&) const = default;
};

// A pair key: the set id, "#", the pair's position among the set's own pairs.
QString minimalPairKey(const QString& setId, int position);

struct MinimalPairCatalog {
    int version = 1;
    QString language;
    QList<MinimalPairSet> sets;

    MinimalPairCatalog withoutUnavailablePairs(const QSet<QString>& unavailable, bool unrenderable) const;
    // All sets for no sounds; else those whose contrast holds one of them (exact text).
    QList<MinimalPairSet> setsForFocusSounds(const QStringList& sounds) const;
    QList<MinimalPairSet> lengthSets() const;
    bool operator==(const MinimalPairCatalog&) const = default;
};

class MinimalPairFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws MinimalPairFormatError, a content type error for a string key of another kind, or the
// JSON decoder's error for text that is not JSON.
MinimalPairCatalog parseMinimalPairCatalog(const QByteArray& json, const QString& fallbackLanguage);

struct TeachingAudioAvailability {
    bool unrenderable = false;
    QSet<QString> unavailablePairs;
    bool operator==(const TeachingAudioAvailability&) const = default;
};

// From the onboarding example manifest; throws the JSON decoder's error for text that is not JSON.
TeachingAudioAvailability teachingAudioAvailability(const QByteArray& manifest, const QString& language);

class MinimalPairRepository {
  public:
    explicit MinimalPairRepository(QString languageCode, AssetLoader loader = {});
    // A missing asset or a format error fails the future; a missing or broken manifest gives
    // the empty catalogue.
    QFuture<MinimalPairCatalog> load() const;

  private:
    QString languageCode_;
    AssetLoader loader_;
};

// The recorded example clip of each word, by language.
struct OnboardingExampleAudio {
    QHash<QString, QHash<QString, QString>> clips;  // language → word → asset path

    static OnboardingExampleAudio fromManifestJson(const QByteArray& text);
    // One shared parse for the process: the first call's loader reads it (the content assets
    // when empty); a failure gives the empty manifest.
    static QFuture<OnboardingExampleAudio> load(const AssetLoader& loader = {});
    // "en-GB" and "en-AU" read the "en-US" clips; no other mapping.
    std::optional<QString> assetFor(const QString& language, const QString& word) const;
    bool operator==(const OnboardingExampleAudio&) const = default;
};

}  // namespace tarvello::app
