/*
 * Finds or composes the workout of a local day and gathers the facts it is composed from. Loading
 * asks for the stored plan first and only composes and inserts a new one when there is none or it
 * was abandoned; every successful route then passes through adoptWorkDoneElsewhere. Gathering runs
 * its queries one after another, each started in the continuation of the one before, and collects
 * the results in one shared record because later queries need earlier answers. The continuations
 * hold copies of the service or of its values, so a pending future does not depend on the service
 * object that started it.
 */
#include "services/workout/workout_service.hpp"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/srs/fsrs_due_queue.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

constexpr int kActivityDays = 30;
constexpr int kRecentCaptures = 3;

// A stored plan's row id, or why it could not be stored.
struct StoredPlanId {
    // Read only when error is empty, which loadToday takes as a successful insert.
    std::int64_t id = 0;
    std::string error;
};

// What the gathering has learnt so far, step by step.
struct GatheredWorkoutFacts {
    // The composer gets only the inputs. The overview and the level sit beside them because later
    // steps need them: the level to resolve the path, the overview's words to count due words and
    // to judge which exercises are available.
    WorkoutInputs inputs;
    ErrorOverview overview;
    QString level;
};

// None when the resolved plan has no path or the path has no current step; the composer then gets
// no path step.
std::optional<WorkoutPathStep> pathStepOf(const ResolvedCurriculumPlan& resolved) {
    if (!resolved.path) return std::nullopt;
    const auto position = resolved.path->currentStep();
    if (!position) return std::nullopt;
    const CurriculumStep& step = *position->step;
    // The values are positional, so their order must follow the fields of WorkoutPathStep.
    return WorkoutPathStep{step.id,
                           position->unit->id,
                           step.kind,
                           step.targetPhonemes,
                           resolved.path->scenarioId,
                           resolved.path->revision,
                           step.skillTargetId,
                           step.evidencePolicyId,
                           step.kindId};
}

}  // namespace

WorkoutService::WorkoutService(std::shared_ptr<ErrorLibrary> library, QString workspaceId,
                               QString languageCode, ExerciseBankChecks checks)
    : library_(std::move(library)),
      workspaceId_(std::move(workspaceId)),
      languageCode_(std::move(languageCode)),
      checks_(std::move(checks)) {}

// Does no zone conversion, so the caller must convert first. At 23:30 UTC on the 5th a UTC time
// gives the 5th, although a clock at UTC+2 already shows the 6th.
QString WorkoutService::dayKey(const QDateTime& time) {
    const QDate d = time.date();
    return QString::fromStdString(isoDayFromParts(d.year(), d.month(), d.day()));
}

// The requested minutes matter only when a plan is composed; a stored plan is returned with the
// budget it was made with.
QFuture<TodayWorkout> WorkoutService::loadToday(int requestedMinutes, const QDateTime& now) const {
    // Day key, gathering and adoption all use this one converted time, so a load running across
    // midnight stays on the day it began.
    const QDateTime local = now.toTimeZone(QTimeZone::systemTimeZone());
    const QString day = dayKey(local);
    QObject* loop = QCoreApplication::instance();
    // The continuations may run after this call has returned, so they capture a copy instead of
    // the this pointer.
    const WorkoutService self = *this;
    QFuture<TodayWorkout> loaded = chainFuture(
        library_->queryWorkoutPlanForDay(day.toStdString(), workspaceId_.toStdString()), loop,
        [self, day, local, requestedMinutes, loop](std::optional<WorkoutPlanRow> row) {
            // An abandoned row counts as no plan and falls through to composing a new one.
            if (row && row->status != WorkoutPlanStatus::abandoned)
                return QtFuture::makeReadyFuture(TodayWorkout::fromRow(*row));
            return chainFuture(
                self.gatherInputs(requestedMinutes, local), loop,
                [self, day, local, loop](WorkoutInputs inputs) {
                    const WorkoutPlan plan = composeWorkout(inputs);
                    NewWorkoutPlan stored{day.toStdString(),      self.languageCode_.toStdString(),
                                          local.toUTC(),          plan.toJsonText(),
                                          nameOf(plan.situation), self.workspaceId_.toStdString()};
                    // Two loads of one day may both find no plan (the home load and the start
                    // action); the day's row is unique, so the later insert fails and reads the
                    // plan the earlier one stored.
                    auto inserted = self.library_->insertWorkoutPlan(stored)
                                        .then([](std::int64_t id) {
                                            // Success and failure both become a plain value, so a
                                            // failed insert does not end the chain and the next
                                            // step can choose to read the day again.
                                            return StoredPlanId{id, {}};
                                        })
                                        .onFailed([](const std::exception& e) {
                                            return StoredPlanId{0, e.what()};
                                        });
                    return chainFuture(inserted, loop, [self, plan, day, loop](StoredPlanId stored) {
                        // The row was just written from this plan, so the result is built from
                        // memory with no done blocks and 0 active seconds instead of being read
                        // back.
                        if (stored.error.empty())
                            return QtFuture::makeReadyFuture(
                                TodayWorkout{stored.id, day, plan, {}, 0, WorkoutPlanStatus::ready});
                        return chainFuture(
                            self.library_->queryWorkoutPlanForDay(day.toStdString(),
                                                                  self.workspaceId_.toStdString()),
                            loop, [error = stored.error](std::optional<WorkoutPlanRow> row) {
                                // Finding no usable row here means the insert did not fail because
                                // of a competing load. The insert's own error is then passed on,
                                // since it names the real cause; throwing inside the continuation
                                // fails the returned future.
                                if (!row || row->status == WorkoutPlanStatus::abandoned)
                                    throw std::runtime_error("workout plan: the day's plan was not stored: " +
                                                             error);
                                return QtFuture::makeReadyFuture(TodayWorkout::fromRow(*row));
                            });
                    });
                });
        });
    // Applied after all branches, so a stored, a newly composed and a re-read plan are treated
    // alike.
    return chainFuture(loaded, loop, [self, local](TodayWorkout today) {
        return self.adoptWorkDoneElsewhere(today, local);
    });
}

QFuture<WorkoutInputs> WorkoutService::gatherInputs(int requestedMinutes, const QDateTime& now) const {
    QObject* loop = QCoreApplication::instance();
    // Each nested continuation captures this pointer by value and so writes to the same record. No
    // lock is needed because a step starts only after the previous one has delivered.
    auto facts = std::make_shared<GatheredWorkoutFacts>();
    facts->inputs.languageCode = languageCode_;
    facts->inputs.requestedMinutes = requestedMinutes;
    // The members are copied into locals so that the capturing lambdas below never need the
    // service itself. Using a member inside them would capture this and tie the pending work to
    // its lifetime.
    const std::shared_ptr<ErrorLibrary> library = library_;
    const std::string workspace = workspaceId_.toStdString(), language = languageCode_.toStdString();
    const QString code = languageCode_;
    const ExerciseBankChecks checks = checks_;
    // Calendar days are counted in the system time zone, while the activity query below receives
    // the same moment in UTC.
    const QDate today = now.toTimeZone(QTimeZone::systemTimeZone()).date();

    PracticeActivityQuery activity;
    activity.workspaceId = workspace;
    activity.now = now.toUTC();
    return chainFuture(
        library->queryPracticeActivityGroupedByDay(kActivityDays, activity), loop,
        [=](std::vector<PracticeActivityDay> days) {
            std::optional<QDate> lastActive;
            // A day counts as active only with both a session and some duration, so a session
            // opened and left at 0 seconds does not shorten the absence. The latest date is
            // searched for, so the order of the days does not matter.
            for (const PracticeActivityDay& d : days)
                if (d.sessions() > 0 && d.durationS() > 0 && (!lastActive || d.day.date() > *lastActive))
                    lastActive = d.day.date();
            return chainFuture(
                library->queryRecentCaptures(kRecentCaptures, workspace), loop,
                [=](std::vector<Capture> recent) {
                    WorkoutInputs& in = facts->inputs;
                    in.hasHistory = lastActive.has_value() || !recent.empty();
                    // With the last active day 4 days back this gives 4. A day in the future, as
                    // after a clock change, would be negative and is clamped to 0; the upper end
                    // is 365. Without an active day, a learner with captures counts as 30 days
                    // away and one with none as 0, so a new learner does not look like a returning
                    // one.
                    in.daysSincePractice =
                        lastActive ? static_cast<int>(std::clamp<qint64>(lastActive->daysTo(today), 0, 365))
                                   : (recent.empty() ? 0 : 30);
                    const auto weak = std::count_if(recent.begin(), recent.end(), [](const Capture& c) {
                        const MeasurementConfidence m = captureConfidence(c);
                        return m == MeasurementConfidence::low || m == MeasurementConfidence::unavailable;
                    });
                    // One weak capture is not enough: low, high and unavailable make two weak ones
                    // and set the flag, while low, high and usable do not.
                    in.lowSignal = recent.size() >= 2 && weak >= 2;
                    ErrorOverviewQuery overview;
                    overview.languageCode = language;
                    overview.workspaceId = workspace;
                    overview.wordLimit = 40;
                    return chainFuture(
                        library->queryErrorOverview(overview), loop, [=](ErrorOverview errors) {
                            for (const PhonemeAggregate& sound : errors.topSounds()) {
                                // Keeps the first three sounds in the order the overview lists
                                // them.
                                if (facts->inputs.topErrorSounds.size() == 3) break;
                                facts->inputs.topErrorSounds.append(QString::fromStdString(sound.phoneme));
                            }
                            // The move comes after the sounds are read, because errors must not be
                            // used afterwards; later steps read the overview from the shared
                            // record.
                            facts->overview = std::move(errors);
                            // The level has to be known first, since completed steps are looked up
                            // per language and level, and the path is then resolved from all
                            // three.
                            return chainFuture(
                                CurriculumProgressStore(*library).resolvedLevelFor(code), loop,
                                [=](QString level) {
                                    facts->level = level;
                                    return chainFuture(
                                        CurriculumProgressStore(*library).completedStepIds(code, level), loop,
                                        [=](QSet<QString> completed) {
                                            return chainFuture(
                                                CurriculumPlanResolver(*library).resolve(code, facts->level,
                                                                                         completed),
                                                loop, [=](ResolvedCurriculumPlan resolved) {
                                                    facts->inputs.currentPathStep = pathStepOf(resolved);
                                                    // Due words are counted from the overview's words at
                                                    // the given time, so this must follow the overview
                                                    // query.
                                                    return chainFuture(
                                                        FsrsDueQueue(library, language, workspace)
                                                            .countDue(facts->overview.topWords,
                                                                      fsrsTimeFrom(now)),
                                                        loop, [=](int due) {
                                                            facts->inputs.dueWords = due;
                                                            // The second argument tells whether the learner has
                                                            // any error words at all.
                                                            return chainFuture(
                                                                resolveExerciseAvailability(
                                                                    code, !facts->overview.topWords.empty(),
                                                                    checks),
                                                                loop, [=](ExerciseAvailability available) {
                                                                    for (const ExerciseKind& k :
                                                                         offerableExercises(available))
                                                                        facts->inputs.offerableKinds.insert(
                                                                            k.id);
                                                                    // Last step: the inputs are complete only here, and
                                                                    // a failure in an earlier step means no partly
                                                                    // filled inputs are handed out.
                                                                    return QtFuture::makeReadyFuture(
                                                                        facts->inputs);
                                                                });
                                                        });
                                                });
                                        });
                                });
                        });
                });
        });
}

// A take without a score is unavailable however long it is. Otherwise both limits of a level must
// hold: 6 s with 9 words is high, 6 s with 5 words usable, 1.5 s with 9 words low and 12 s with 2
// words low.
MeasurementConfidence captureConfidence(const Capture& capture) {
    if (!capture.score) return MeasurementConfidence::unavailable;
    const int words = scoredWordCountFromTranscript(capture.transcriptJson);
    // A duration that is not a number passes this test, so an unknown length does not by itself
    // make a take low. It still fails the 5 s comparison below and so reaches usable at best.
    const bool longEnough = !std::isfinite(capture.durationS) || capture.durationS >= 2.0;
    if (longEnough && words >= 3)
        return capture.durationS >= 5.0 && words >= 8 ? MeasurementConfidence::high
                                                      : MeasurementConfidence::usable;
    return MeasurementConfidence::low;
}

}  // namespace tarvello::app
