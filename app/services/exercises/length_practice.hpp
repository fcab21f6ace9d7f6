#pragma once
// Vowel-length practice: the sound that tells the two words of a length pair apart, the rounds of
// one session over the length sets of the minimal-pair catalogue, and the measured duration of that
// sound in a take (an observation only: it never decides pass or fail).

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>

#include "data/content/minimal_pairs.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/srs/unit_progress.hpp"

namespace tarvello::app {

struct LengthTarget {
    QString phone;  // the short form, without "ː"
    int occurrence = 0;
    bool isLong = false;

    QString expectedIpa() const;
    bool operator==(const LengthTarget&) const = default;
};

struct LengthPair {
    QString shortWord, longWord;
    LengthTarget shortTarget, longTarget;

    // None when the two IPA forms do not differ in exactly one short against long sound.
    static std::optional<LengthPair> resolve(const MinimalPairItem& pair);
    bool operator==(const LengthPair&) const = default;
};

enum class LengthRoundKind { listen, say };

struct LengthRound {
    QString id;
    LengthRoundKind kind = LengthRoundKind::listen;
    QString setId, axis;
    QStringList contrast;
    LengthPair pair;
    QString key;  // set id "#" the pair's index in its set
    bool promptLong = false;
    bool playLong = false;

    QString takeKey() const;
    QString siblingTakeKey() const;
    const QString& wordToSay() const { return promptLong ? pair.longWord : pair.shortWord; }
    const QString& playedWord() const { return playLong ? pair.longWord : pair.shortWord; }
    bool operator==(const LengthRound&) const = default;
};

struct LengthSet {
    QList<LengthRound> rounds;
    bool isEmpty() const { return rounds.isEmpty(); }
};

enum class LengthUnavailableReason { poorQuality, segmentMissing, noAlignment };
const char* wireValue(LengthUnavailableReason reason);

struct LengthObservation {
    int version = 1;
    bool observeOnly = true;
    std::optional<LengthUnavailableReason> unavailableReason;
    std::optional<LengthTarget> target;
    int measuredMs = 0;
    std::optional<int> referenceMs;
    int referenceCount = 0;

    static LengthObservation unavailable(LengthUnavailableReason reason);
    bool isAvailable() const { return !unavailableReason.has_value(); }
    nlohmann::ordered_json toJson() const;
    bool operator==(const LengthObservation&) const = default;
};

// Phones of an IPA text: stress marks, syllable dots, blanks and hyphens skipped, "ː" joined
// to the phone before it, the affricates tɕ dʑ ts dz tʃ dʒ as one phone.
QStringList splitIpaPhones(const QString& ipa);
// The one position where the long form holds the short form's phone + "ː"; none otherwise.
std::optional<LengthTarget> lengthTargetFor(const QString& longIpa, const QString& shortIpa);
bool isVowelPhone(const QString& phone);

using LengthProgressMap = std::map<QString, LengthContrastProgress>;

LengthSet buildLengthSet(const MinimalPairCatalog& catalog, int count, const QStringList& focusPhonemes,
                         const LengthProgressMap& progress, std::int64_t seed,
                         std::optional<FsrsTime> now = std::nullopt);

// `quality` is "good", "fair" or "poor".
LengthObservation observeLength(QList<PhonemeAlignment> alignments, const QString& quality,
                                const LengthTarget& target);

}  // namespace tarvello::app
