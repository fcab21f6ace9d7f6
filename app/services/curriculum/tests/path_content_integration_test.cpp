// The path every declared language composes at every practice level, each step's sessions opened
// on the shipped content as their launchers open them for a learner who has no errors yet: the
// same content builders, the learner's level where the launcher reads it, the step's band where
// it reads that, and the sound drill for a sound step whose own content holds none of its targets
// (the curriculum's fallback). The test follows whatever content each language holds.

#include <gtest/gtest.h>

#include <optional>

#include "data/cefr_levels.hpp"
#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/content/pitch_accent.hpp"
#include "data/content/syllable_bank.hpp"
#include "data/language_registry.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "services/curriculum/composed_path.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/exercises/boundary_bank.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/perception_set.hpp"
#include "services/exercises/phrase_bank.hpp"
#include "services/exercises/reading_scripts.hpp"
#include "services/exercises/reading_sets.hpp"
#include "services/exercises/sound_training.hpp"
#include "services/exercises/syllable_sets.hpp"

namespace tarvello::app {
namespace {

template <typename T>
T settled(QFuture<T> future, T otherwise) {
    try {
        future.waitForFinished();
        return future.result();
    } catch (...) {
        return otherwise;
    }
}

// What a language ships, loaded once.
struct Content {
    QString language;
    QList<BundledScript> scripts;
    PhraseBank phrases;
    BoundaryBank boundary;
    MinimalPairCatalog pairs;
    QList<PerceptionGroup> accents;
    std::optional<SyllableGrid> syllables;
    DrillCatalog drills;

    explicit Content(const QString& code) : language(code) {
        scripts = settled(ScriptRepository::loadForLanguage(code), QList<BundledScript>{});
        phrases = settled(PhraseBankRepository().load(code), PhraseBank{});
        boundary = settled(BoundaryBankRepository().load(code), BoundaryBank{});
        pairs = settled(MinimalPairRepository(code).load(), MinimalPairCatalog{});
        accents =
            pitchAccentPerceptionGroups(settled(PitchAccentRepository(code).load(), PitchAccentCatalog{}));
        if (const SyllableGrid grid = settled(SyllableBankRepository().load(code), SyllableGrid{});
            !grid.isEmpty())
            syllables = grid;
        drills = settled(DrillContentRepository(code).load(), DrillCatalog{});
    }

    // The sound drill opens on the first of the sounds: twisters where they make a set, else its
    // drill sentences.
    bool drillOpens(const QStringList& sounds, int count, const QString& level, qint64 seed) const {
        if (sounds.isEmpty()) return false;
        const auto twisters = buildTwisterSet(count, sounds.mid(0, 1), language, level, scripts, seed);
        if (twisters && twisters->items.size() >= kMinTwisterSetLines) return true;
        return !drills.drillSentencesFor(sounds.first(), 1).isEmpty();
    }

    // Why the session does not open, or nothing when it does.
    std::optional<QString> whyNot(const QString& kind, const ExerciseSpec& spec, const QString& level) const {
        const int count = spec.itemCount >= 1 ? spec.itemCount : defaultExerciseItemCount(kind);
        const qint64 seed = spec.contentSeed.value_or(0);
        const QStringList& targets = spec.targetPhonemes;
        const auto opens = [](bool yes, const char* why) {
            return yes ? std::nullopt : std::optional(QString(why));
        };
        if (kind == QLatin1String("speak.free")) return std::nullopt;
        if (kind == QLatin1String("read.warmup")) {
            const auto extract = buildWarmupExtract(level, count, scripts, seed);
            return opens(extract && !extract->lines.isEmpty(), "no warm-up lines");
        }
        if (kind == QLatin1String("read.passage"))
            return opens(pickReadableScript(scripts, spec.levelBand.value_or(level), seed).has_value(),
                         "no passage");
        if (kind == QLatin1String("checkpoint.mixed")) {
            const auto set = buildCheckpointSet(count, language, level, phrases.buildSet(count, level, seed),
                                                scripts, seed);
            return opens(set && !set->items.isEmpty(), "no checkpoint set");
        }
        if (kind == QLatin1String("phrase.chunk")) {
            const auto set = phrases.buildSet(count, level, seed, {.focusPhonemes = targets});
            return opens(set && !set->items.isEmpty(), "no phrase set");
        }
        if (kind == QLatin1String("link.boundary"))
            return opens(!buildBoundarySession(boundary, count, false, level, seed).isEmpty(),
                         "no junctions");
        if (kind == QLatin1String("word.repair"))
            return opens(languageHasCommonVocabulary(language),
                         "no common words for a learner without errors");
        // The sound kinds; where their own content holds nothing for the targets the step drills
        // its first target instead.
        const bool covered = [&] {
            const auto drilled = soundsCoveredFor(language, ExerciseContentNeed::soundDrills);
            return !targets.isEmpty() && drilled && drilled->contains(targets.first());
        }();
        const auto orDrill = [&](bool own, const char* why) {
            return opens(own || (covered && drillOpens(targets, 8, level, seed)), why);
        };
        if (kind == QLatin1String("sound.perception"))
            return orDrill(!buildPerceptionSet(pairs, count, targets, seed, accents).isEmpty(), "no pairs");
        if (kind == QLatin1String("syllable.grid"))
            return orDrill(syllables && !buildSyllableSet(count, targets, *syllables, seed).isEmpty(),
                           "no syllables");
        if (kind == QLatin1String("sound.starter")) {
            const bool own =
                syllables &&
                buildStarterSet(*syllables,
                                targets.isEmpty() ? defaultStarterFocus(*syllables, seed) : targets, count,
                                seed)
                    .has_value();
            return orDrill(own, "no starters");
        }
        if (kind == QLatin1String("sound.drill")) {
            if (targets.isEmpty())
                return opens(!soundTrainingOffer(scripts, drills).isEmpty(), "no sound to train");
            return orDrill(drillOpens(targets, count, level, seed), "no drill for the targets");
        }
        return QStringLiteral("a kind the composer does not lay out");
    }
};

// Word repair is the one kind whose content can be the learner's own: without common words of the
// language it opens only once takes have recorded slips, and a learner without any passes it over
// (the curriculum's wiring marks it done and hands on).
TEST(PathContent, EveryStepOfEveryComposedPathOpensAtEveryLevel) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    int languages = 0, steps = 0;
    for (const LanguageEntry& entry : LanguageRegistry::instance().entries) {
        const QString language = entry.canonical;
        if (!languageHasComposablePath(language)) continue;
        const Content content(normalizeContentLanguage(language));
        bool composed = false;
        for (const QString& level : cefrLadder()) {
            const auto path = composeGeneratedPath(declaredExerciseAvailability(language), language, level);
            if (!path) continue;
            composed = true;
            for (const ComposedPathStage& stage : path->stages)
                for (const ComposedPathStep& step : stage.steps) {
                    ++steps;
                    ASSERT_FALSE(step.sessions.isEmpty()) << step.id.toStdString();
                    const QString kind = mapLegacyExerciseKindId(step.kindId);
                    for (const ExerciseSpec& session : step.sessions) {
                        const auto why = content.whyNot(kind, session, level);
                        if (!why || kind == QLatin1String("word.repair")) continue;
                        ADD_FAILURE() << language.toStdString() << " " << level.toStdString() << " "
                                      << session.id.toStdString() << ": " << why->toStdString();
                    }
                }
        }
        languages += composed;
    }
    EXPECT_GE(languages, 10);
    EXPECT_GT(steps, 0);
}

}  // namespace
}  // namespace tarvello::app
