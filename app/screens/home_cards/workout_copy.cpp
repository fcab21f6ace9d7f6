/*
 * Turns workout, ring and challenge values into the icons and texts a learner sees. Block icons
 * and display labels first try the exercise kind named by the block's id and fall back to the
 * broader block kind when the lookup finds none. The other functions map an enum value straight to
 * a localized text or, for ring values, format the numbers. Nothing here keeps state, so the calls
 * can come in any order.
 */
#include "screens/home_cards/workout_copy.hpp"

#include "l10n/app_localizations.hpp"
#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

namespace {

// A block without an id is looked up with an empty string, so callers have a single optional to
// test.
std::optional<ExerciseKind> kindOf(const WorkoutBlock& block) {
    return exerciseKindById(block.exerciseKindId.value_or(QString()));
}

// Minutes are not capped, and seconds are zero-padded to two digits: 65 gives "1:05" and 3665
// gives "61:05".
QString minutesAndSeconds(int seconds) {
    const int minutes = seconds / 60;
    // The remainder takes the sign of the dividend, so without abs a value of -95 would put a
    // second minus after the colon.
    const int rest = std::abs(seconds % 60);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

}  // namespace

TvIcon workoutBlockIcon(const WorkoutBlock& block) {
    // A resolved exercise kind wins over block.kind, whichever kind of block carries the id.
    if (const auto kind = kindOf(block)) return kind->icon;
    switch (block.kind) {
        case WorkoutBlockKind::wordReview:
            return TvIcon::history;
        case WorkoutBlockKind::pathStep:
            return TvIcon::route;
        case WorkoutBlockKind::reading:
            return TvIcon::menuBook;
        case WorkoutBlockKind::freeSpeech:
            return TvIcon::mic;
        case WorkoutBlockKind::exercise:
            return TvIcon::bolt;
    }
    // Reached only by a value outside the cases above. With no default in the switch, compilers
    // that check enum coverage can warn when a new kind is added without an icon.
    return TvIcon::route;
}

QString workoutBlockLabel(const AppLocalizations& texts, WorkoutBlockKind kind) {
    switch (kind) {
        case WorkoutBlockKind::wordReview:
            return texts.workoutBlockWordReview();
        case WorkoutBlockKind::reading:
            return texts.workoutBlockReading();
        case WorkoutBlockKind::freeSpeech:
            return texts.workoutBlockFreeSpeech();
        // Exercise blocks share the path step's text here, although their fallback icons differ.
        case WorkoutBlockKind::pathStep:
        case WorkoutBlockKind::exercise:
            return texts.workoutBlockPathStep();
    }
    return texts.workoutBlockPathStep();
}

// Goes from the most specific name to the least: the exercise's title, then the curriculum step's
// label, then the general label of the block kind.
QString workoutBlockDisplayLabel(const AppLocalizations& texts, const WorkoutBlock& block) {
    if (const auto kind = kindOf(block)) return exerciseKindTitle(texts, kind->id);
    // The step kind is optional and is dereferenced below, so a path step without one must fall
    // through to the general label.
    if (block.kind == WorkoutBlockKind::pathStep && block.curriculumStepKind)
        return curriculumStepKindLabel(texts, *block.curriculumStepKind);
    return workoutBlockLabel(texts, block.kind);
}

QString workoutBlockReasonLabel(const AppLocalizations& texts, WorkoutBlockReason reason) {
    switch (reason) {
        case WorkoutBlockReason::dueReview:
            return texts.workoutReasonDueReview();
        case WorkoutBlockReason::currentPathStep:
            return texts.workoutReasonCurrentPathStep();
        case WorkoutBlockReason::transferCheck:
            return texts.workoutReasonTransferCheck();
        case WorkoutBlockReason::habitPreservation:
            return texts.workoutReasonHabitPreservation();
        case WorkoutBlockReason::signalSafe:
            return texts.workoutReasonSignalSafe();
        case WorkoutBlockReason::warmup:
            return texts.workoutReasonWarmup();
        case WorkoutBlockReason::errorRepair:
            return texts.workoutReasonErrorRepair();
        case WorkoutBlockReason::connectedSpeech:
            return texts.workoutReasonConnectedSpeech();
    }
    // A reason outside the list yields an empty string rather than a substitute text.
    return {};
}

std::optional<QString> workoutSituationLabel(const AppLocalizations& texts, WorkoutSituation situation) {
    switch (situation) {
        case WorkoutSituation::firstDay:
            return texts.workoutSituationFirstDay();
        case WorkoutSituation::normal:
            return std::nullopt;
        case WorkoutSituation::caughtUp:
            return texts.workoutSituationCaughtUp();
        case WorkoutSituation::lowSignal:
            return texts.workoutSituationLowSignal();
        case WorkoutSituation::voiceRest:
            return texts.workoutSituationVoiceRest();
        case WorkoutSituation::returnAfterAbsence:
            return texts.workoutSituationReturn();
    }
    // An unlisted situation is treated like the normal day, so callers get no line instead of an
    // empty one.
    return std::nullopt;
}

QString activityRingLabel(const AppLocalizations& texts, ActivityRingId ring) {
    switch (ring) {
        case ActivityRingId::voice:
            return texts.workoutRingVoice();
        case ActivityRingId::range:
            return texts.workoutRingRange();
        case ActivityRingId::aim:
            return texts.workoutRingAim();
    }
    return {};
}

QString activityRingHint(const AppLocalizations& texts, ActivityRingId ring) {
    switch (ring) {
        case ActivityRingId::voice:
            return texts.workoutRingVoiceHint();
        case ActivityRingId::range:
            return texts.workoutRingRangeHint();
        case ActivityRingId::aim:
            return texts.workoutRingAimHint();
    }
    return {};
}

QString activityRingValue(const ActivityRing& ring) {
    // The voice ring's value and goal are both counted in seconds: 95 of 1500 reads "1:35 /
    // 25:00". Other rings print their plain numbers.
    if (ring.id == ActivityRingId::voice)
        return minutesAndSeconds(ring.value) + QStringLiteral(" / ") + minutesAndSeconds(ring.goal);
    return QStringLiteral("%1 / %2").arg(ring.value).arg(ring.goal);
}

// The target is narrowed to int for the two day-based texts, so it has to fit one; the stage text
// does not use it.
QString challengeGoalLabel(const AppLocalizations& texts, ChallengeKind kind, std::int64_t target) {
    switch (kind) {
        case ChallengeKind::streakDays:
            return texts.challengeOfferStreakBody(static_cast<int>(target));
        case ChallengeKind::planDays:
            return texts.challengeOfferPlanBody(static_cast<int>(target));
        case ChallengeKind::pathStage:
            return texts.challengeOfferStageBody();
    }
    return {};
}

}  // namespace tarvello::app
