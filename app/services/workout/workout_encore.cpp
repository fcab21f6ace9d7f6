/*
 * Plans extra rounds by simulation. composeEncore copies the day's spoken seconds, practised tiers
 * and targeted sounds, picks an open ring and an exercise kind that helps it, then books the round
 * into those copies as if it had been done in full, so the next pick sees the projected state. The
 * day itself stays unchanged. groupEncore folds neighbouring rounds into rows and depends on the
 * order in which the rounds were made.
 */
#include "services/workout/workout_encore.hpp"

#include <QHash>

#include <cmath>
#include <functional>
#include <optional>

#include "services/exercises/exercise_kind.hpp"
#include "services/workout/workout_composer.hpp"

namespace tarvello::app {

namespace {

constexpr int kEncoreMaxRounds = 5;
constexpr int kEncoreMaxUsesPerKind = 3;

// The estimated spoken seconds of one round of the kind.
int encoreVoiceGain(const ExerciseKind& kind) {
    // Zero also keeps listening kinds out of voice rounds, which they could not move forward.
    if (kind.evidence == ExerciseEvidence::perception) return 0;
    if (kind.itemsPerSession >= 2) return kind.itemsPerSession * 3;
    // Kinds with fewer than two items are estimated from their length: 5 minutes give 5 * 60 *
    // 0.35 = 105 seconds.
    return static_cast<int>(std::lround(kind.minutes * 60 * 0.35));
}

// The kind with the lowest catalogue rank among those `eligible` accepts, earliest on a tie.
const ExerciseKind* encoreFirstByRank(const QList<ExerciseKind>& kinds,
                                      const std::function<bool(const ExerciseKind&)>& eligible) {
    // The result points into `kinds`, so the caller's list must stay alive and unchanged while it
    // is used.
    const ExerciseKind* best = nullptr;
    for (const ExerciseKind& k : kinds)
        if (eligible(k) && (!best || k.catalogRank < best->catalogRank)) best = &k;
    return best;
}

}  // namespace

QList<EncoreRound> composeEncore(const DailyActivity& day, const EncoreInputs& inputs) {
    QList<ExerciseKind> offerable;
    for (const ExerciseKind& k : exerciseKinds())
        if (inputs.offerableKindIds.contains(k.id)) offerable.append(k);
    QList<EncoreRound> rounds;
    if (offerable.isEmpty()) return rounds;

    qint64 voiceSeconds = day.spokenMs / 1000;
    QSet<ExerciseTier> tiers = day.tiersPractised;
    QSet<QString> targets = day.targetsPractised;
    QStringList candidates;
    // Keeps the order of the error sounds, so aim rounds take the most frequent untargeted one
    // first.
    for (const QString& sound : inputs.topErrorSounds)
        if (day.focusSounds.contains(sound)) candidates.append(sound);
    QHash<QString, int> uses;
    QSet<ActivityRingId> exhausted;
    const int voiceGoal = day.targets.voiceSeconds;
    const int soundsTarget = day.soundsTarget();

    // Each pass either adds a round or exhausts a ring, so the loop ends even when no kind fits.
    while (rounds.size() < kEncoreMaxRounds) {
        std::optional<ActivityRingId> ring;
        // The order of these tests is the priority: range, then aim, then voice. A ring is passed
        // over once its projected goal is met or it is exhausted.
        if (tiers.size() < 3 && !exhausted.contains(ActivityRingId::range))
            ring = ActivityRingId::range;
        else if (targets.size() < soundsTarget && !exhausted.contains(ActivityRingId::aim))
            ring = ActivityRingId::aim;
        else if (voiceSeconds < voiceGoal && !exhausted.contains(ActivityRingId::voice))
            ring = ActivityRingId::voice;
        if (!ring) break;

        const auto fresh = [&uses](const ExerciseKind& k) {
            return uses.value(k.id) < kEncoreMaxUsesPerKind;
        };
        const ExerciseKind* kind = nullptr;
        std::optional<QString> sound;
        switch (*ring) {
            case ActivityRingId::aim:
                for (const QString& s : candidates)
                    if (!targets.contains(s)) {
                        sound = s;
                        break;
                    }
                if (sound)
                    kind = encoreFirstByRank(
                        offerable, [&](const ExerciseKind& k) { return k.phonemeFocus && fresh(k); });
                break;
            case ActivityRingId::range:
                kind = encoreFirstByRank(
                    offerable, [&](const ExerciseKind& k) { return !tiers.contains(k.tier) && fresh(k); });
                break;
            case ActivityRingId::voice:
                for (const ExerciseKind& k : offerable)
                    if (fresh(k) && encoreVoiceGain(k) > 0 &&
                        (!kind || encoreVoiceGain(k) > encoreVoiceGain(*kind)))
                        kind = &k;
                break;
        }
        if (!kind) {
            // Exhaustion can be final because tiers, targets and use counts only grow, so a ring
            // with no match now cannot gain one in a later pass.
            exhausted.insert(*ring);
            continue;
        }

        WorkoutBlock block;
        block.id = QStringLiteral("encore-%1").arg(rounds.size() + 1);
        block.kind = blockKindOfExercise(kind->id);
        block.reason = *ring == ActivityRingId::aim     ? WorkoutBlockReason::errorRepair
                       : *ring == ActivityRingId::range ? WorkoutBlockReason::connectedSpeech
                                                        : WorkoutBlockReason::transferCheck;
        block.estimatedMinutes = kind->minutes;
        block.countsForStability = kind->evidence == ExerciseEvidence::production;
        if (*ring == ActivityRingId::aim) block.targetPhonemes = {*sound};
        block.exerciseKindId = kind->id;
        rounds.append({block, *ring});

        // With 100 seconds spoken and a goal of 120, a kind of 10 items adds 30, and the voice
        // ring counts as closed on the next pass.
        uses[kind->id] += 1;
        voiceSeconds += encoreVoiceGain(*kind);
        tiers.insert(kind->tier);
        if (*ring == ActivityRingId::aim) targets.insert(*sound);
    }
    return rounds;
}

QList<EncoreGroup> groupEncore(const QList<EncoreRound>& rounds) {
    QList<EncoreGroup> groups;
    for (const EncoreRound& r : rounds) {
        // Only neighbours merge, and the row keeps the first round's block and ring: kinds A, A,
        // B, A give rows of 2, 1 and 1.
        if (!groups.isEmpty() && groups.last().block.exerciseKindId == r.block.exerciseKindId)
            groups.last().count += 1;
        else
            groups.append({r.block, r.ring, 1});
    }
    return groups;
}

}  // namespace tarvello::app
