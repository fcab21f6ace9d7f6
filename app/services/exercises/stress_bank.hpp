#pragma once
// The stress corpus of a language ("assets/stress/stress.<language>.json": words cut into
// written syllables, with the stressed one), its parser, a process-wide cache of parsed banks, and
// the rounds of one stress session built from the corpus and the learner's progress.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

#include "data/language_registry.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/srs/unit_progress.hpp"

namespace tarvello::app {

struct StressWord {
    QString word;
    QStringList syllables;  // two or more; joined they are `word`
    int stress = 0;         // index of the stressed syllable
    bool ttsSafe = false;
    bool homograph = false;
    QString pos;
    QString context;

    // "record#1" for a homograph, else the word: the id in progress, round ids and attempts.
    QString key() const;
    bool operator==(const StressWord&) const = default;
};

struct StressBank {
    QString language;
    QList<StressWord> words;
    bool operator==(const StressBank&) const = default;
};

enum class StressRoundKind { listen, say };

struct StressRound {
    QString id;
    StressRoundKind kind = StressRoundKind::say;
    StressWord word;
    bool operator==(const StressRound&) const = default;
};

struct StressSet {
    QList<StressRound> rounds;
    bool isEmpty() const { return rounds.isEmpty(); }
};

// Never fails: invalid JSON or a wrongly typed value anywhere gives the empty bank; entries that
// break a rule are skipped.
StressBank parseStressBank(const QByteArray& json, const QString& language);

// The asset language of a learner's language ("en-GB" and "en-AU" read "en-US").
QString stressAssetLanguage(const QString& language);

class StressBankRepository {
  public:
    explicit StressBankRepository(AssetLoader loader = {});
    // Parsed once per asset language for the process; a missing or unreadable asset is the
    // empty bank, cached too.
    QFuture<StressBank> load(const QString& language) const;
    // Tests only: forgets every cached bank.
    static void clearCacheForTesting();

  private:
    AssetLoader loader_;
};

using StressProgressMap = std::map<QString, StressWordProgress>;

// Listen rounds (new speakable words, while two rounds still fit) first, then the say rounds,
// shuffled when there are listen rounds. `now` defaults to the current time.
StressSet buildStressSet(const StressBank& bank, int count, const StressProgressMap& progress,
                         std::int64_t seed, std::optional<FsrsTime> now = std::nullopt);

}  // namespace tarvello::app
