/*
 * Keeps the exercise kinds in one constant table and answers queries by scanning it from the top.
 * Lookups by id first translate legacy ids, so kind and title queries accept both forms, while the
 * filter asks a caller's predicate about the content each row needs. The tables are function-local
 * statics, built once on first use and never changed, so callers can hold the returned references
 * while the program runs.
 */
#include "services/exercises/exercise_kind.hpp"

#include <QHash>

#include "l10n/app_localizations.hpp"

namespace tarvello::app {

// A hand-kept copy of the enumerators: a new need that is not added here stays unseen by callers
// that walk this list.
const QList<ExerciseContentNeed>& allExerciseContentNeeds() {
    using N = ExerciseContentNeed;
    static const QList<N> needs{N::none,         N::readingScripts, N::phrases,          N::soundDrills,
                                N::minimalPairs, N::syllableBank,   N::syllableStarters, N::pinyinUnits,
                                N::kanaUnits,    N::boundaryPack,   N::stressCorpus,     N::lengthContrasts,
                                N::errorHistory};
    return needs;
}

// The enumerator's value is the index into `names`, so both orders must match: `phrases` is 2 and
// picks the third string. An enumerator inserted without its name shifts the names after it, and
// the last one then falls out of range for `at()`.
QString exerciseContentNeedName(ExerciseContentNeed need) {
    static const QStringList names{"none",         "readingScripts", "phrases",          "soundDrills",
                                   "minimalPairs", "syllableBank",   "syllableStarters", "pinyinUnits",
                                   "kanaUnits",    "boundaryPack",   "stressCorpus",     "lengthContrasts",
                                   "errorHistory"};
    return names.at(static_cast<int>(need));
}

const QList<ExerciseKind>& exerciseKinds() {
    using T = ExerciseTier;
    using N = ExerciseContentNeed;
    using E = ExerciseEvidence;
    // The rows fill the struct by position. Four plain ints sit side by side (minutes, catalogue
    // rank, total items, items per session), so two swapped numbers still compile. In
    // `sound.drill`, 3, 50, 16, 8 means 3 minutes, rank 50 and 16 items in sessions of 8, which
    // the planner splits into two. Each id must also match a string in the dispatcher's chain
    // exactly, or launching that kind gives `unavailable`.
    static const QList<ExerciseKind> kinds{
        {"sound.drill",
         "exerciseSoundDrill",
         TvIcon::graphicEq,
         T::sound,
         N::soundDrills,
         {},
         E::production,
         3,
         50,
         16,
         8,
         true,
         true},
        {"sound.starter",
         "exerciseSoundStarter",
         TvIcon::spatialAudio,
         T::sound,
         N::syllableStarters,
         {},
         E::production,
         3,
         40,
         18,
         9,
         true,
         true},
        {"sound.perception",
         "exerciseSoundPerception",
         TvIcon::hearing,
         T::sound,
         N::minimalPairs,
         {},
         E::perception,
         2,
         60,
         10,
         10,
         true,
         true},
        {"syllable.grid",
         "exerciseSyllableGrid",
         TvIcon::gridView,
         T::syllable,
         N::syllableBank,
         {},
         E::production,
         4,
         120,
         24,
         12,
         true,
         true},
        {"kana.chart",
         "exerciseKanaChart",
         TvIcon::translate,
         T::syllable,
         N::kanaUnits,
         {},
         E::production,
         4,
         1000,
         24,
         12,
         true,
         true},
        {"pinyin.chart",
         "exercisePinyinChart",
         TvIcon::tableChart,
         T::syllable,
         N::pinyinUnits,
         {},
         E::production,
         4,
         130,
         20,
         10,
         true,
         true},
        {"word.repair",
         "exerciseWordRepair",
         TvIcon::autoAwesome,
         T::word,
         N::errorHistory,
         {},
         E::production,
         5,
         30,
         20,
         10,
         true,
         false},
        {"stress.place",
         "exerciseStressPlace",
         TvIcon::speed,
         T::word,
         N::stressCorpus,
         {},
         E::production,
         3,
         80,
         20,
         10,
         true,
         false},
        {"length.contrast",
         "exerciseLengthContrast",
         TvIcon::straighten,
         T::word,
         N::lengthContrasts,
         {},
         E::production,
         4,
         110,
         9,
         9,
         true,
         true},
        {"phrase.chunk",
         "exercisePhraseChunk",
         TvIcon::chatBubble,
         T::phrase,
         N::phrases,
         {},
         E::production,
         5,
         20,
         16,
         8,
         true,
         true},
        {"link.boundary",
         "exerciseLinkBoundary",
         TvIcon::link,
         T::phrase,
         N::boundaryPack,
         {},
         E::production,
         4,
         70,
         12,
         6,
         true,
         false},
        {"read.passage",
         "exerciseReadPassage",
         TvIcon::menuBook,
         T::passage,
         N::readingScripts,
         {},
         E::production,
         5,
         90,
         1,
         1,
         true,
         false},
        {"read.warmup",
         "exerciseReadWarmup",
         TvIcon::sunny,
         T::passage,
         N::readingScripts,
         {},
         E::production,
         2,
         10,
         3,
         3,
         true,
         false},
        {"speak.free",
         "exerciseSpeakFree",
         TvIcon::mic,
         T::passage,
         N::none,
         {},
         E::production,
         5,
         100,
         1,
         1,
         true,
         false},
        {"checkpoint.mixed",
         "exerciseCheckpointMixed",
         TvIcon::flag,
         T::passage,
         N::readingScripts,
         {N::phrases},
         E::production,
         6,
         999,
         12,
         12,
         false,
         false},
    };
    return kinds;
}

// A single lookup with the id itself as the default. None of the replacement ids is a legacy key,
// so mapping an id twice gives the same result as mapping it once.
QString mapLegacyExerciseKindId(const QString& id) {
    static const QHash<QString, QString> legacy{{"word_practice", "word.repair"},
                                                {"drill", "sound.drill"},
                                                {"minimal_pair", "sound.perception"},
                                                {"capture", "speak.free"},
                                                {"phrase_practice", "phrase.chunk"}};
    return legacy.value(id, id);
}

std::optional<ExerciseKind> exerciseKindById(const QString& id) {
    const QString mapped = mapLegacyExerciseKindId(id);
    for (const ExerciseKind& kind : exerciseKinds())
        if (kind.id == mapped) return kind;
    return std::nullopt;
}

QList<ExerciseKind> offerableExercises(const std::function<bool(ExerciseContentNeed)>& has) {
    QList<ExerciseKind> offered;
    for (const ExerciseKind& kind : exerciseKinds()) {
        // The predicate is asked about `none` as well, for `speak.free`, and has to answer true
        // there for that kind to be offered.
        if (!has(kind.contentNeed)) continue;
        // An empty list passes. `checkpoint.mixed` is the row with an entry: a language with
        // reading scripts but no phrases loses it and still keeps `read.passage`.
        if (!std::all_of(kind.extraNeeds.begin(), kind.extraNeeds.end(), has)) continue;
        offered.append(kind);
    }
    return offered;
}

QString exerciseKindTitle(const AppLocalizations& texts, const QString& id) {
    const auto kind = exerciseKindById(id);
    if (!kind) return id;
    // Falls back to the id as the caller gave it, not the mapped one: "drill" looks up
    // `exerciseSoundDrill`, and if no text is found the result is "drill".
    return texts.textByName(kind->titleKey).value_or(id);
}

}  // namespace tarvello::app
