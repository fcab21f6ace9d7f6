// Completing blocks, finishing the day's plan, adopting work done elsewhere and the encore
// inputs: the parts of the workout service that write.

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/dao/error_library.hpp"
#include "engine/dao/workout_block_store.hpp"
#include "engine/db/app_database.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "services/workout/workout_service.hpp"
#include "util/account/active_account.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

const char* motivationActionName(MotivationAction action) {
    switch (action) {
        case MotivationAction::done:
            return "done";
        case MotivationAction::oneMore:
            return "oneMore";
        case MotivationAction::viewPath:
            return "viewPath";
        case MotivationAction::checkMic:
            return "checkMic";
        case MotivationAction::continueUnscored:
            return "continueUnscored";
        case MotivationAction::startReset:
            return "startReset";
    }
    return "done";
}

const char* motivationSurfaceName(MotivationSurface surface) {
    return surface == MotivationSurface::home ? "home" : "postSession";
}

QString trimmedLower(const QString& text) {
    return text.trimmed().toLower();
}

// The skill measurement of a measured block: untrusted unless it has a confidence.
SkillMeasurement skillMeasurementOf(const MeasuredBlock& m) {
    SkillMeasurement s;
    s.confidence = m.confidence.value_or(MeasurementConfidence::unavailable);
    if (m.averageScore) s.averageScore = *m.averageScore;
    return s;
}

// What finishing the plan has learnt so far.
struct PlanFinishFacts {
    TodayWorkout stored;
    bool firstWorkout = false;
    int minutesToday = 0;
    int streakDays = 0;
};

// The message after a finished plan, its impression and the usage events that close the day.
QFuture<WorkoutFinishResult> finishPlanWithMessage(
    std::shared_ptr<ErrorLibrary> library, const QString& workspaceId,
    const QList<WorkoutBlockOutcome>& outcomes, int dailyMinutes, const PlanFinishFacts& facts,
    const std::map<std::string, MotivationImpressionStats>& impressions, const QDateTime& now) {
    QObject* loop = QCoreApplication::instance();
    const MotivationFacts f = motivationFactsForFinish(
        outcomes, {facts.stored.plan.situation, facts.stored.plan.totalEstimatedMinutes(), dailyMinutes,
                   facts.firstWorkout, facts.minutesToday, facts.streakDays});
    int activeSeconds = 0;
    for (const WorkoutBlockOutcome& o : outcomes) activeSeconds += o.seconds;
    const int lowSignalBlocks = f.lowSignalBlocks;
    const std::optional<MotivationMessage> message = selectMotivationMessage(f, now, impressions);
    const nlohmann::ordered_json completed{{"situation", nameOf(facts.stored.plan.situation)},
                                           {"blocks", outcomes.size()},
                                           {"active_seconds", activeSeconds},
                                           {"low_signal_blocks", lowSignalBlocks},
                                           {"workspace_id", workspaceId.toStdString()}};
    const auto recordCompleted = [now, completed, loop](WorkoutFinishResult result) {
        return chainFuture(UsageMetrics::recordEvent(QStringLiteral("workout_completed"), now, completed),
                           loop, [result] { return QtFuture::makeReadyFuture(result); });
    };
    if (!message || !message->intent) return recordCompleted(WorkoutFinishResult{});
    const std::string intent = message->intent->id;
    const std::string surface = motivationSurfaceName(message->intent->surface);
    return chainFuture(library->recordMotivationImpression(now.toUTC(), intent, surface), loop,
                       [=](std::int64_t impressionId) {
                           return chainFuture(
                               UsageMetrics::recordEvent(
                                   QStringLiteral("motivation_impression"), now,
                                   nlohmann::ordered_json{{"intent_id", intent}, {"surface", surface}}),
                               loop, [=] {
                                   return recordCompleted(WorkoutFinishResult{message, impressionId});
                               });
                       });
}

}  // namespace

MotivationFacts motivationFactsForFinish(const QList<WorkoutBlockOutcome>& outcomes,
                                         const WorkoutFinishDay& day) {
    int lowSignalBlocks = 0;
    std::optional<QString> unitId;
    QStringList improved, recovered;
    std::optional<SkillStabilityState> highestPromoted;
    for (const WorkoutBlockOutcome& o : outcomes) {
        if (o.confidence == MeasurementConfidence::low || o.confidence == MeasurementConfidence::unavailable)
            ++lowSignalBlocks;
        if (o.pathStepCompleted && o.block.curriculumStepId) {
            const QString& step = *o.block.curriculumStepId;
            const qsizetype cut = step.lastIndexOf(QStringLiteral("-s"));
            unitId = cut < 0 ? std::nullopt : std::optional(step.left(cut));
        }
        for (const SkillChange& c : o.skillChanges) {
            if (c.promoted) {
                if (c.unitId) improved.append(*c.unitId);
                if (!highestPromoted || c.state > *highestPromoted) highestPromoted = c.state;
            }
            if (c.recovered && c.unitId) recovered.append(*c.unitId);
        }
    }
    MotivationFacts f;
    f.triggers.insert(MotivationTrigger::workoutCompleted);
    if (day.firstWorkout) f.triggers.insert(MotivationTrigger::firstWorkoutCompleted);
    if (day.minutesToday >= day.dailyMinutes) f.triggers.insert(MotivationTrigger::dailyGoalReached);
    if (day.situation == WorkoutSituation::voiceRest)
        f.triggers.insert(MotivationTrigger::voiceRestCompleted);
    if (unitId) f.triggers.insert(MotivationTrigger::pathStepCompleted);
    if (lowSignalBlocks > 0) f.triggers.insert(MotivationTrigger::lowSignal);
    if (!recovered.isEmpty()) f.triggers.insert(MotivationTrigger::refreshRecovered);
    if (isStreakMilestone(day.streakDays)) f.triggers.insert(MotivationTrigger::streakMilestone);
    if (highestPromoted == SkillStabilityState::forming) f.triggers.insert(MotivationTrigger::skillForming);
    if (highestPromoted == SkillStabilityState::reliable) f.triggers.insert(MotivationTrigger::skillReliable);
    if (highestPromoted == SkillStabilityState::stable) f.triggers.insert(MotivationTrigger::skillStable);
    f.minutesToday = day.minutesToday;
    f.planMinutes = day.planMinutes;
    f.streakDays = day.streakDays;
    f.unitId = unitId;
    f.improvedUnits = improved;
    f.recoveredUnits = recovered;
    f.lowSignalBlocks = lowSignalBlocks;

    return f;
}

QFuture<bool> WorkoutService::completeCurriculumStep(const WorkoutBlock& block,
                                                     const QDateTime& finish) const {
    if (!block.curriculumStepId) return QtFuture::makeReadyFuture(false);
    QObject* loop = QCoreApplication::instance();
    const std::shared_ptr<ErrorLibrary> library = library_;
    const QString step = *block.curriculumStepId;
    const std::optional<QString> scenario = block.curriculumScenarioId;
    auto ledger = std::make_shared<RewardLedger>(
        *library, accountKey_.toStdString(), languageCode_.toStdString(),
        workspaceId_.isEmpty() ? std::nullopt : std::optional(workspaceId_.toStdString()));
    return chainFuture(CurriculumProgressStore(*library).markStepCompleted(languageCode_, step, scenario),
                       loop, [library, ledger, step, scenario, finish, loop](bool newlyCompleted) {
                           const std::optional<std::string> scenarioId =
                               scenario ? std::optional(scenario->toStdString()) : std::nullopt;
                           return chainFuture(
                               ledger->grantCompletedMilestone(step.toStdString(), finish, scenarioId), loop,
                               [library, ledger, newlyCompleted](std::vector<RewardTransactionRow>) {
                                   return QtFuture::makeReadyFuture(newlyCompleted);
                               });
                       });
}

QFuture<WorkoutBlockOutcome> WorkoutService::completeBlock(const WorkoutBlock& block, const QDateTime& finish,
                                                           const QDateTime& start,
                                                           const TodayWorkout& today) const {
    QObject* loop = QCoreApplication::instance();
    const WorkoutService self = *this;
    const int seconds = static_cast<int>(
        std::clamp<qint64>(start.secsTo(finish), 0, static_cast<qint64>(block.estimatedMinutes) * 120));
    return chainFuture(measureBlock(block, start, finish), loop, [=](std::optional<MeasuredBlock> measured) {
        if (!measured || !measured->done) throw WorkoutBlockNotCompleted();
        const MeasuredBlock m = *measured;
        return chainFuture(self.completeCurriculumStep(block, finish), loop, [=](bool stepCompleted) {
            return chainFuture(
                prepareSkillEvidence(self.library_, self.workspaceId_, self.languageCode_, finish, block,
                                     skillMeasurementOf(m), today.dayKey),
                loop, [=](std::optional<PreparedSkillEvidence> evidence) {
                    QSet<QString> done = today.doneBlockIds;
                    done.insert(block.id);
                    std::vector<std::string> doneIds;
                    for (const QString& id : done) doneIds.push_back(id.toStdString());
                    std::sort(doneIds.begin(), doneIds.end());
                    // The evidence, the skill's state and the plan's progress commit together: a
                    // retry after a failed write never counts the block twice.
                    QFuture<void> stored = storeWorkoutBlockCompletion(
                        self.library_->database(), evidence ? std::optional(evidence->row) : std::nullopt,
                        evidence ? std::optional(evidence->state) : std::nullopt,
                        today.activeSeconds + seconds, doneIds, finish, today.planRowId);
                    return chainFuture(stored, loop, [=] {
                        nlohmann::ordered_json payload{
                            {"kind", nameOf(block.kind)},
                            {"reason", nameOf(block.reason)},
                            {"seconds", seconds},
                            {"confidence",
                             m.confidence ? measurementConfidenceWire(*m.confidence) : "not_measured"}};
                        if (m.averageScore) payload["average_score"] = *m.averageScore;
                        if (block.curriculumStepId)
                            payload["curriculum_step_id"] = block.curriculumStepId->toStdString();
                        payload["l2_code"] = self.languageCode_.toStdString();
                        payload["workspace_id"] = self.workspaceId_.toStdString();
                        WorkoutBlockOutcome outcome{
                            block,         seconds,
                            m.confidence,  m.averageScore,
                            stepCompleted, evidence ? evidence->changes : QList<SkillChange>{}};
                        return chainFuture(UsageMetrics::recordEvent(
                                               QStringLiteral("workout_block_completed"), finish, payload),
                                           loop, [outcome] { return QtFuture::makeReadyFuture(outcome); });
                    });
                });
        });
    });
}

QFuture<bool> WorkoutService::completePathLesson(const WorkoutBlock& block, const QDateTime& finish,
                                                 const QDateTime& start) const {
    QObject* loop = QCoreApplication::instance();
    const WorkoutService self = *this;
    return chainFuture(measureBlock(block, start, finish), loop, [=](std::optional<MeasuredBlock> measured) {
        if (!measured || !measured->done || !block.curriculumStepId) return QtFuture::makeReadyFuture(false);
        const MeasuredBlock m = *measured;
        return chainFuture(self.completeCurriculumStep(block, finish), loop, [=](bool) {
            return chainFuture(
                self.recordSkillEvidence(finish, block, skillMeasurementOf(m), dayKey(finish.toLocalTime())),
                loop, [=](QList<SkillChange>) {
                    nlohmann::ordered_json payload{{"kind", nameOf(block.kind)}, {"source", "curriculum"}};
                    if (m.averageScore) payload["average_score"] = *m.averageScore;
                    payload["curriculum_step_id"] = block.curriculumStepId->toStdString();
                    payload["workspace_id"] = self.workspaceId_.toStdString();
                    payload["l2_code"] = self.languageCode_.toStdString();
                    return chainFuture(
                        UsageMetrics::recordEvent(QStringLiteral("workout_block_completed"), finish, payload),
                        loop, [] { return QtFuture::makeReadyFuture(true); });
                });
        });
    });
}

QFuture<WorkoutFinishResult> WorkoutService::finishPlan(const QList<WorkoutBlockOutcome>& outcomes,
                                                        int dailyMinutes, const TodayWorkout& today,
                                                        const QDateTime& nowIn) const {
    QObject* loop = QCoreApplication::instance();
    const WorkoutService self = *this;
    const QDateTime now = nowIn.toTimeZone(QTimeZone::systemTimeZone());
    const std::shared_ptr<ErrorLibrary> library = library_;
    auto facts = std::make_shared<PlanFinishFacts>();
    return chainFuture(
        library->queryWorkoutPlanById(today.planRowId), loop, [=](std::optional<WorkoutPlanRow> row) {
            if (!row) throw WorkoutPlanNotCompleted();
            TodayWorkout stored;
            try {
                stored = TodayWorkout::fromRow(*row);
            } catch (const WorkoutPlanFormatError&) {
                throw WorkoutPlanNotCompleted();
            }
            const bool matches =
                QString::fromStdString(row->day) == today.dayKey &&
                QString::fromStdString(row->workspaceId.value_or("")) == self.workspaceId_ &&
                trimmedLower(QString::fromStdString(row->l2Code)) == trimmedLower(self.languageCode_) &&
                !stored.plan.blocks.isEmpty() && stored.isComplete();
            if (!matches) throw WorkoutPlanNotCompleted();
            facts->stored = stored;
            return chainFuture(
                library->queryCompletedWorkoutDays(3650), loop, [=](std::set<std::string> days) {
                    facts->firstWorkout = days.empty();
                    return chainFuture(library->finalizeWorkoutPlan(now.toUTC(), today.planRowId), loop, [=] {
                        auto ledger = std::make_shared<RewardLedger>(
                            *library, self.accountKey_.toStdString(), self.languageCode_.toStdString(),
                            self.workspaceId_.isEmpty() ? std::nullopt
                                                        : std::optional(self.workspaceId_.toStdString()));
                        return chainFuture(
                            ledger->grantDailyPlan(today.dayKey.toStdString(), now.toUTC(), today.planRowId),
                            loop, [=](bool) {
                                (void)ledger;
                                PracticeActivityQuery activity;
                                activity.now = now.toUTC();
                                return chainFuture(
                                    library->queryPracticeActivityGroupedByDay(2, activity), loop,
                                    [=](std::vector<PracticeActivityDay> days) {
                                        for (const PracticeActivityDay& d : days)
                                            if (d.day.date() == now.date())
                                                facts->minutesToday =
                                                    static_cast<int>(std::lround(d.durationS() / 60.0));
                                        auto account = std::make_shared<ActiveAccount>();
                                        account->setAccountKey(self.accountKey_);
                                        return chainFuture(
                                            library->queryPracticeStreak(*account,
                                                                         self.workspaceId_.toStdString()),
                                            loop, [=](int streak) {
                                                (void)account;
                                                facts->streakDays = streak;
                                                return chainFuture(
                                                    library->queryMotivationImpressionStats(), loop,
                                                    [=](std::map<std::string, MotivationImpressionStats>
                                                            stats) {
                                                        return finishPlanWithMessage(
                                                            library, self.workspaceId_, outcomes,
                                                            dailyMinutes, *facts, stats, now);
                                                    });
                                            });
                                    });
                            });
                    });
                });
        });
}

QFuture<void> WorkoutService::recordMessageAction(MotivationAction action, std::int64_t impressionId,
                                                  const QDateTime& now) const {
    const std::string name = motivationActionName(action);
    return chainFuture(library_->recordMotivationAction(name, now.toUTC(), impressionId),
                       QCoreApplication::instance(), [name, now] {
                           return UsageMetrics::recordEvent(QStringLiteral("motivation_action"), now,
                                                            nlohmann::ordered_json{{"action", name}});
                       });
}

QFuture<TodayWorkout> WorkoutService::adoptWorkDoneElsewhere(const TodayWorkout& today,
                                                             const QDateTime& now) const {
    QList<WorkoutBlock> pending;
    for (const WorkoutBlock& b : today.plan.blocks)
        if (!today.doneBlockIds.contains(b.id)) pending.append(b);
    if (pending.isEmpty()) return QtFuture::makeReadyFuture(today);
    QObject* loop = QCoreApplication::instance();
    const WorkoutService self = *this;
    const QDateTime local = now.toTimeZone(QTimeZone::systemTimeZone());
    const QDateTime windowStart(local.date(), QTime(0, 0), QTimeZone::systemTimeZone());
    auto adopted = std::make_shared<QSet<QString>>();
    QFuture<void> chain = QtFuture::makeReadyFuture();
    for (const WorkoutBlock& block : pending)
        chain = chainFuture(chain, loop, [self, block, windowStart, local, adopted] {
            // A measurement that fails leaves only that block pending.
            return self.measureBlock(block, windowStart, local)
                .then([adopted, id = block.id](std::optional<MeasuredBlock> m) {
                    if (m && m->done) adopted->insert(id);
                })
                .onFailed([] {});
        });
    return chainFuture(chain, loop, [self, today, local, adopted, loop] {
        if (adopted->isEmpty()) return QtFuture::makeReadyFuture(today);
        TodayWorkout next = today;
        next.doneBlockIds.unite(*adopted);
        std::vector<std::string> ids;
        for (const QString& id : next.doneBlockIds) ids.push_back(id.toStdString());
        std::sort(ids.begin(), ids.end());
        return chainFuture(self.library_->updateWorkoutPlanProgress(today.activeSeconds, ids, local.toUTC(),
                                                                    today.planRowId),
                           loop, [next] { return QtFuture::makeReadyFuture(next); });
    });
}

QFuture<EncoreInputs> WorkoutService::encoreInputs() const {
    QObject* loop = QCoreApplication::instance();
    ErrorOverviewQuery query;
    query.languageCode = languageCode_.toStdString();
    query.workspaceId = workspaceId_.toStdString();
    query.wordLimit = 40;
    const QString code = languageCode_;
    const ExerciseBankChecks checks = checks_;
    QFuture<EncoreInputs> inputs;
    try {
        inputs = chainFuture(
            library_->queryErrorOverview(query), loop, [code, checks, loop](ErrorOverview overview) {
                QStringList sounds;
                for (const PhonemeAggregate& s : overview.topSounds()) {
                    if (sounds.size() == 5) break;
                    sounds.append(QString::fromStdString(s.phoneme));
                }
                return chainFuture(resolveExerciseAvailability(code, !overview.topWords.empty(), checks),
                                   loop, [sounds](ExerciseAvailability available) {
                                       EncoreInputs in;
                                       for (const ExerciseKind& k : offerableExercises(available))
                                           in.offerableKindIds.insert(k.id);
                                       in.topErrorSounds = sounds;
                                       return QtFuture::makeReadyFuture(in);
                                   });
            });
    } catch (...) {
        return QtFuture::makeReadyFuture(EncoreInputs{});
    }
    return inputs.onFailed([] { return EncoreInputs{}; });
}

}  // namespace tarvello::app
