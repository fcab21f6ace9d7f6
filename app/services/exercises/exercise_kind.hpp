#pragma once
// The fifteen exercise kinds every practice feature names by id ("sound.drill"): the constant
// table with its columns, the lookup by id (ids of older releases still accepted) and the
// filter of the kinds a language's content can run.

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "util/core/tv_icon.hpp"

namespace tarvello::app {

class AppLocalizations;

// The unit of speech a kind trains, in this order.
enum class ExerciseTier { sound, syllable, word, phrase, passage };

// Whether a kind's results are spoken and scored or listened to and chosen.
enum class ExerciseEvidence { production, perception };

// The content a kind cannot run without; the names are also the keys of an availability.
enum class ExerciseContentNeed {
    none,
    readingScripts,
    phrases,
    soundDrills,
    minimalPairs,
    syllableBank,
    syllableStarters,
    pinyinUnits,
    kanaUnits,
    boundaryPack,
    stressCorpus,
    lengthContrasts,
    errorHistory
};

// Every need, in declaration order.
const QList<ExerciseContentNeed>& allExerciseContentNeeds();
QString exerciseContentNeedName(ExerciseContentNeed need);

// One row of the table; equal exactly when the ids are equal.
struct ExerciseKind {
    QString id;
    QString titleKey;  // the catalogue key of the display title
    TvIcon icon;
    ExerciseTier tier;
    ExerciseContentNeed contentNeed;
    QList<ExerciseContentNeed> extraNeeds;
    ExerciseEvidence evidence;
    int minutes;
    int catalogRank;
    int itemsTotal;
    int itemsPerSession;
    bool inCatalog;
    bool phonemeFocus;

    bool operator==(const ExerciseKind& other) const { return id == other.id; }
};

inline size_t qHash(const ExerciseKind& kind, size_t seed = 0) {
    return qHash(kind.id, seed);
}

// The fifteen kinds in table order, the iteration order of every consumer.
const QList<ExerciseKind>& exerciseKinds();

// The kind id an id of an older release stands for ("drill" → "sound.drill"); others unchanged.
QString mapLegacyExerciseKindId(const QString& id);

// The kind of an id after the legacy mapping; exact and case-sensitive, nothing trimmed.
std::optional<ExerciseKind> exerciseKindById(const QString& id);

// In table order, the kinds whose content need and every further need hold. `inCatalog` does
// not filter here.
QList<ExerciseKind> offerableExercises(const std::function<bool(ExerciseContentNeed)>& has);

// The kind's title in the catalogue; an id the table does not know shows as itself.
QString exerciseKindTitle(const AppLocalizations& texts, const QString& id);

}  // namespace tarvello::app
