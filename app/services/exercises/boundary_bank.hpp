#pragma once

// Sentences practised at one word junction (whether a linking sound is made there, must not be
// made, or may be), read from "assets/boundary/boundary.<language>.json", and the sessions made
// from them: a seeded choice of items with quotas per requirement, each item giving a choose,
// a listen and a say trial, interleaved so that one sentence's trials are spread out.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "data/language_registry.hpp"
#include "logic/liaison/boundary_verdicts.hpp"

namespace tarvello::app {

struct BoundaryPoint {
    int afterWord = 0;  // the junction follows this word (0-based)
    QString consonant;  // the linking sound, never empty
    BoundaryRequirement requirement = BoundaryRequirement::optional;
    bool operator==(const BoundaryPoint&) const = default;
};

// The renderings of the sentence with and without the link that the reference voice reads.
struct BoundaryReadings {
    QString linked, unlinked;
    bool isUsable() const;
    bool operator==(const BoundaryReadings&) const = default;
};

struct BoundaryItem {
    QString id, text;
    QString level = QStringLiteral("B1");  // A1 .. C1
    QString ipaLinked, ipaUnlinked;
    BoundaryPoint point;
    std::optional<BoundaryReadings> readings;

    QStringList words() const;
    bool canBeHeard() const;
    bool operator==(const BoundaryItem&) const = default;
};

struct BoundaryBank {
    QString language, phenomenon;
    QList<BoundaryItem> items;

    bool isEmpty() const { return items.isEmpty(); }
    // `count` items of the level (of the whole bank when the level has too few): up to a
    // third forbidden, one optional from six on, the rest required, topped up from the pool.
    QList<BoundaryItem> buildSet(int count, const QString& level, qint64 seed) const;
};

// Never fails: invalid JSON or a wrongly typed value anywhere gives the empty bank; an item
// that breaks a rule is skipped.
BoundaryBank parseBoundaryBank(const QByteArray& json, const QString& language);

// Every repository shares one process-wide cache by trimmed language, failures included.
class BoundaryBankRepository {
  public:
    explicit BoundaryBankRepository(AssetLoader loader = {});
    QFuture<BoundaryBank> load(const QString& language) const;
    static void resetCacheForTesting();

  private:
    AssetLoader loader_;
};

enum class BoundaryTrialKind { choose, listen, say };
const char* nameOf(BoundaryTrialKind kind);

struct BoundaryNoticeChoice {
    QString ipa;
    bool isLinked = false;
    QString spokenText;  // what the reference voice reads: listen trials only
    bool operator==(const BoundaryNoticeChoice&) const = default;
};

struct BoundaryTrial {
    BoundaryItem item;
    BoundaryTrialKind kind = BoundaryTrialKind::say;
    QList<BoundaryNoticeChoice> choices;  // two, none for say
    int correctIndex = -1;

    // The item id, ":" and the kind's name: unique within a session.
    QString id() const;
    bool operator==(const BoundaryTrial&) const = default;
};

struct BoundarySession {
    QString phenomenon;
    QList<BoundaryTrial> trials;
    QList<BoundaryItem> items;
    bool isEmpty() const { return trials.isEmpty(); }
};

// The same bank, count, flag, level and seed always give the same session.
BoundarySession buildBoundarySession(const BoundaryBank& bank, int count, bool canPlayReadings,
                                     const QString& level, qint64 seed);

}  // namespace tarvello::app
