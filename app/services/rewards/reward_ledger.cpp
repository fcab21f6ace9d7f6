#include "services/rewards/reward_ledger.hpp"

#include <QCoreApplication>
#include <QSet>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/rewards/catalog/reward_bundles.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/economy_version.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {
namespace {

QObject* ledgerLoop() {
    return QCoreApplication::instance();
}

std::string ledgerTargetKey(const std::string& code) {
    return QString::fromStdString(code).trimmed().toLower().toStdString();
}

// "fr" of " fr-FR", "pt" of "pt_BR".
QString ledgerBaseLanguage(const QString& tag) {
    const QString trimmed = tag.trimmed();
    qsizetype cut = trimmed.size();
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (trimmed[i] == u'-' || trimmed[i] == u'_') {
            cut = i;
            break;
        }
    return trimmed.left(cut).toLower();
}

// Every view of XP, crystals, streak or level reloads on the economy revision: a write that
// stored something raises it, on the UI thread, whichever caller asked for the write.
template <typename T, typename Wrote>
QFuture<T> raisingEconomyRevision(QFuture<T> write, Wrote wrote) {
    return thenOn(write, ledgerLoop(), [wrote](const T& value) {
        if (wrote(value)) EconomyRevision::bump();
        return value;
    });
}

bool wroteOne(bool wrote) {
    return wrote;
}

// Runs the writes one after another, each started when the one before has answered.
void writeNextLedgerLine(std::shared_ptr<std::vector<std::function<QFuture<bool>()>>> writes, std::size_t at,
                         std::shared_ptr<std::vector<bool>> results,
                         std::shared_ptr<QPromise<std::vector<bool>>> promise) {
    if (at == writes->size()) {
        promise->addResult(*results);
        promise->finish();
        return;
    }
    QFuture<bool> step;
    try {
        step = (*writes)[at]();
    } catch (...) {
        step = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    thenOn(step, ledgerLoop(), [writes, at, results, promise](QFuture<bool> done) {
        try {
            results->push_back(done.result());
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        writeNextLedgerLine(writes, at + 1, results, promise);
    });
}

}  // namespace

RewardLedger::RewardLedger(ErrorLibrary& library, std::string accountKey, std::string languageCode,
                           std::optional<std::string> workspaceId,
                           std::shared_ptr<const CurriculumScenarioCatalog> catalog)
    : library_(&library),
      account_(std::move(accountKey)),
      languageCode_(std::move(languageCode)),
      target_(ledgerTargetKey(languageCode_)),
      workspaceId_(std::move(workspaceId)),
      catalog_(std::move(catalog)) {}

RewardLedger::RewardLedger(ErrorLibrary& library, std::string accountKey, std::string languageCode,
                           std::optional<std::string> workspaceId)
    : RewardLedger(library, std::move(accountKey), std::move(languageCode), std::move(workspaceId),
                   CurriculumScenarioRepository::loaded()) {}

QFuture<std::vector<bool>> RewardLedger::writeInOrder(std::vector<std::function<QFuture<bool>()>> writes) {
    auto promise = std::make_shared<QPromise<std::vector<bool>>>();
    promise->start();
    QFuture<std::vector<bool>> out = promise->future();
    writeNextLedgerLine(std::make_shared<std::vector<std::function<QFuture<bool>()>>>(std::move(writes)), 0,
                        std::make_shared<std::vector<bool>>(), promise);
    return out;
}

QFuture<std::vector<SessionRewardLine>> RewardLedger::grantSessionReward(
    const QDateTime& time, const SessionReward& reward, std::int64_t sessionRowId,
    std::function<void(Connection&)> withLines) {
    if (reward.empty() && !withLines) return QtFuture::makeReadyFuture(std::vector<SessionRewardLine>{});
    ErrorLibrary* library = library_;
    const std::string account = account_;
    const std::string language = languageCode_;
    const auto workspace = workspaceId_;
    const std::int64_t version = economyVersionForLanguage(catalog_.get(), QString::fromStdString(language));
    return chainFuture(
        library->queryExerciseSessionSyncId(sessionRowId), ledgerLoop(),
        [library, account, language, workspace, version, reward, sessionRowId, time,
         withLines](std::optional<std::string> syncId) {
            const std::string session =
                syncId.value_or("legacy-local-session:" + std::to_string(sessionRowId));
            const QTimeZone zone = library->database().lazyDao<RewardDao>().timeZone();
            std::vector<std::function<bool(Connection&)>> writes;
            for (const SessionRewardLine& line : reward.lines) {
                LedgerEntry entry{.accountId = account,
                                  .amount = line.amount,
                                  .assetId = line.asset,
                                  .economyVersion = version,
                                  .l2Code = language,
                                  .at = time,
                                  .reason = line.reason,
                                  .sourceEventId = "session:" + account + ":" + session + ":" + line.reason +
                                                   ":" + line.asset,
                                  .sourceId = session,
                                  .sourceType = "practice_session",
                                  .workspaceId = workspace};
                if (line.reason == "daily_goal_reached" && line.asset == kCrystalAsset) {
                    const std::string day = localIsoDay(time, zone);
                    writes.push_back([entry, day, zone](Connection& c) {
                        return RewardDao::insertDailyCrystalGrantOn(c, entry, day, zone);
                    });
                } else {
                    const std::string legacy =
                        "session:" + std::to_string(sessionRowId) + ":" + line.reason + ":" + line.asset;
                    writes.push_back([entry, legacy](Connection& c) {
                        return RewardDao::insertGrantIfNoEquivalentOn(c, entry, legacy);
                    });
                }
            }
            return thenOn(
                library->database().transaction<std::vector<bool>>([writes, withLines](Connection& c) {
                    if (withLines) withLines(c);
                    std::vector<bool> written;
                    for (const auto& write : writes) written.push_back(write(c));
                    return written;
                }),
                ledgerLoop(), [reward, closed = bool(withLines)](const std::vector<bool>& written) {
                    std::vector<SessionRewardLine> granted;
                    for (std::size_t i = 0; i < written.size(); ++i)
                        if (written[i]) granted.push_back(reward.lines[i]);
                    // A closed session moves the streak even without new lines.
                    if (closed || !granted.empty()) EconomyRevision::bump();
                    return granted;
                });
        });
}

QFuture<int> RewardLedger::reconcileSessionLines() {
    ErrorLibrary* library = library_;
    const std::string account = account_;
    const std::string language = languageCode_;
    const std::string target = target_;
    const auto workspace = workspaceId_;
    const std::int64_t version = economyVersionForLanguage(catalog_.get(), QString::fromStdString(language));
    const QTimeZone zone = library->database().lazyDao<RewardDao>().timeZone();
    auto written = library->database().transaction<int>([=](Connection& c) {
        const std::vector<SqlValue> scope{SqlValue(account), SqlValue(target),
                                          SqlValue(workspace.value_or(std::string()))};
        const std::string where =
            " FROM reward_transactions WHERE account_id = ? AND lower(trim(l2_code)) = ? AND"
            " IFNULL(workspace_id, '') = ? AND deleted_at IS NULL AND source_type = 'practice_session'"
            " AND asset_id = 'path_xp' AND reason = ";
        std::set<std::string> daysWithLine;
        for (const ResultRow& r : c.select("SELECT created_at" + where + "'first_session_today'", scope))
            daysWithLine.insert(localIsoDay(
                QDateTime::fromMSecsSinceEpoch(std::get<std::int64_t>(r.values().at(0)), QTimeZone::utc()),
                zone));
        // The earliest rewarded session of each day without the line.
        std::map<std::string, std::pair<std::int64_t, std::string>> firstOfDay;
        for (const ResultRow& r :
             c.select("SELECT created_at, source_id" + where + "'session_completed' ORDER BY created_at, id",
                      scope)) {
            const std::int64_t at = std::get<std::int64_t>(r.values().at(0));
            const std::string day = localIsoDay(QDateTime::fromMSecsSinceEpoch(at, QTimeZone::utc()), zone);
            if (!daysWithLine.count(day) && !firstOfDay.count(day))
                firstOfDay.emplace(day, std::make_pair(at, std::get<std::string>(r.values().at(1))));
        }
        int count = 0;
        for (const auto& [day, first] : firstOfDay) {
            const auto& [at, session] = first;
            const auto row = c.select("SELECT id, started_at FROM exercise_session WHERE sync_id = ?",
                                      {SqlValue(session)});
            std::string rowId = session.rfind("legacy-local-session:", 0) == 0
                                    ? session.substr(std::string("legacy-local-session:").size())
                                    : std::string();
            std::int64_t startedAt = at;
            if (!row.empty()) {
                rowId = std::to_string(std::get<std::int64_t>(row.at(0).values().at(0)));
                startedAt = std::get<std::int64_t>(row.at(0).values().at(1));
            }
            // Only an unfinished session with answers earlier that day (its activity counted, its
            // lines never came) took the line from this one; after a free take it stays withheld.
            const QDateTime dayStart =
                QDateTime(QDate::fromString(QString::fromStdString(day), Qt::ISODate), QTime(0, 0), zone);
            const bool cutOffBefore =
                !c.select(
                      "SELECT 1 FROM exercise_session WHERE status IN ('abandoned', 'in_progress') AND"
                      " deleted_at IS NULL AND started_at >= ? AND started_at < ? AND"
                      " IFNULL(workspace_id, '') = ? AND EXISTS (SELECT 1 FROM exercise_attempt a WHERE"
                      " a.session_id = exercise_session.id AND a.deleted_at IS NULL) LIMIT 1",
                      {SqlValue(dayStart.toMSecsSinceEpoch()), SqlValue(startedAt),
                       SqlValue(workspace.value_or(std::string()))})
                     .empty();
            if (!cutOffBefore) continue;
            const LedgerEntry entry{.accountId = account,
                                    .amount = 10,
                                    .assetId = kPathXpAsset,
                                    .economyVersion = version,
                                    .l2Code = language,
                                    .at = QDateTime::fromMSecsSinceEpoch(at, QTimeZone::utc()),
                                    .reason = "first_session_today",
                                    .sourceEventId = "session:" + account + ":" + session +
                                                     ":first_session_today:" + kPathXpAsset,
                                    .sourceId = session,
                                    .sourceType = "practice_session",
                                    .workspaceId = workspace};
            const std::string legacy =
                rowId.empty() ? entry.sourceEventId
                              : "session:" + rowId + ":first_session_today:" + std::string(kPathXpAsset);
            if (RewardDao::insertGrantIfNoEquivalentOn(c, entry, legacy)) ++count;
        }
        return count;
    });
    return raisingEconomyRevision(written, [](int count) { return count > 0; });
}

QFuture<bool> RewardLedger::writeLesson(const std::string& lessonId, const QDateTime& time) {
    const LedgerEntry entry{
        .accountId = account_,
        .amount = 25,
        .assetId = kPathXpAsset,
        .economyVersion = economyVersionForLanguage(catalog_.get(), QString::fromStdString(languageCode_)),
        .l2Code = languageCode_,
        .at = time,
        .reason = "path_lesson_completed",
        .sourceEventId = "lesson:" + account_ + ":" + target_ + ":" + lessonId + ":" + kPathXpAsset,
        .sourceId = lessonId,
        .sourceType = "curriculum_lesson",
        .workspaceId = workspaceId_};
    return raisingEconomyRevision(
        library_->insertRewardGrantIfNoEquivalent(entry, "lesson:" + lessonId + ":" + kPathXpAsset),
        wroteOne);
}

QFuture<bool> RewardLedger::grantCompletedLesson(const std::string& lessonId, const QDateTime& time) {
    return writeLesson(lessonId, time);
}

const CurriculumScenario* RewardLedger::scenarioFor(const std::optional<std::string>& scenarioId) const {
    if (!catalog_) return nullptr;
    return scenarioId ? catalog_->byId(QString::fromStdString(*scenarioId))
                      : catalog_->forLanguage(QString::fromStdString(languageCode_));
}

QFuture<QSet<QString>> RewardLedger::completedSteps(const CurriculumScenario& scenario) {
    return CurriculumProgressStore(*library_).completedStepIds(QString::fromStdString(languageCode_),
                                                               std::nullopt, scenario.scenarioId);
}

QFuture<std::vector<std::string>> RewardLedger::writeMilestone(const CurriculumScenario& scenario,
                                                               const CurriculumScenarioStage& stage,
                                                               const QSet<QString>& completed,
                                                               const QDateTime& time) {
    const bool stageDone = !stage.lessons.isEmpty() &&
                           std::all_of(stage.lessons.begin(), stage.lessons.end(),
                                       [&](const auto& lesson) { return completed.contains(lesson.id); });
    const auto grants = rewardBundleGrants(stage.milestone.rewardBundleId);
    if (!stageDone || !grants) return QtFuture::makeReadyFuture(std::vector<std::string>{});
    const std::string milestone = stage.milestone.id.toStdString();
    auto keys = std::make_shared<std::vector<std::string>>();
    std::vector<std::function<QFuture<bool>()>> writes;
    for (const RewardGrant& grant : *grants) {
        const std::string asset = grant.assetId.toStdString();
        const LedgerEntry entry{
            .accountId = account_,
            .amount = grant.amount,
            .assetId = asset,
            .economyVersion = scenario.economyVersion,
            .l2Code = languageCode_,
            .at = time,
            .reason = "path_stage_completed",
            .sourceEventId = "milestone:" + account_ + ":" + target_ + ":" + milestone + ":" + asset,
            .sourceId = milestone,
            .sourceType = "curriculum_milestone",
            .workspaceId = workspaceId_};
        keys->push_back(entry.sourceEventId);
        ErrorLibrary* library = library_;
        const std::string legacy = "milestone:" + milestone + ":" + asset;
        writes.push_back(
            [library, entry, legacy] { return library->insertRewardGrantIfNoEquivalent(entry, legacy); });
    }
    return chainFuture(writeInOrder(std::move(writes)), ledgerLoop(),
                       [keys](const std::vector<bool>& written) {
                           std::vector<std::string> out;
                           for (std::size_t i = 0; i < written.size(); ++i)
                               if (written[i]) out.push_back((*keys)[i]);
                           if (!out.empty()) EconomyRevision::bump();
                           return QtFuture::makeReadyFuture(out);
                       });
}

QFuture<std::vector<RewardTransactionRow>> RewardLedger::grantCompletedMilestone(
    const std::string& lessonId, const QDateTime& time, const std::optional<std::string>& scenarioId) {
    using Rows = std::vector<RewardTransactionRow>;
    const CurriculumScenario* scenario = scenarioFor(scenarioId);
    if (!scenario ||
        ledgerBaseLanguage(scenario->language) != ledgerBaseLanguage(QString::fromStdString(languageCode_)))
        return QtFuture::makeReadyFuture(Rows{});
    const CurriculumScenarioStage* stage = nullptr;
    for (const auto& candidate : scenario->stages)
        for (const auto& lesson : candidate.lessons)
            if (!stage && lesson.id.toStdString() == lessonId) stage = &candidate;
    if (!stage) return QtFuture::makeReadyFuture(Rows{});
    // The catalogue is kept alive by this chain, so the scenario and stage stay valid.
    auto catalog = catalog_;
    ErrorLibrary* library = library_;
    const std::string language = languageCode_;
    const auto workspace = workspaceId_;
    return chainFuture(completedSteps(*scenario), ledgerLoop(), [=, this](const QSet<QString>& completed) {
        return chainFuture(writeMilestone(*scenario, *stage, completed, time), ledgerLoop(),
                           [catalog, library, language, workspace](const std::vector<std::string>& keys) {
                               if (keys.empty()) return QtFuture::makeReadyFuture(Rows{});
                               return chainFuture(library->queryRewardTransactions(language, workspace),
                                                  ledgerLoop(), [keys](const Rows& rows) {
                                                      Rows out;
                                                      for (const auto& row : rows)
                                                          if (std::find(keys.begin(), keys.end(),
                                                                        row.sourceEventId) != keys.end())
                                                              out.push_back(row);
                                                      return QtFuture::makeReadyFuture(out);
                                                  });
                           });
    });
}

QFuture<void> RewardLedger::reconcilePathProgress(const QDateTime& time) {
    const CurriculumScenario* scenario = scenarioFor(std::nullopt);
    if (!scenario) return QtFuture::makeReadyFuture();
    auto catalog = catalog_;
    return chainFuture(completedSteps(*scenario), ledgerLoop(), [=, this](const QSet<QString>& completed) {
        std::vector<std::function<QFuture<bool>()>> writes;
        if (!completed.isEmpty()) {
            for (const auto& stage : scenario->stages) {
                for (const auto& lesson : stage.lessons)
                    if (completed.contains(lesson.id))
                        writes.push_back(
                            [this, id = lesson.id.toStdString(), time] { return writeLesson(id, time); });
                writes.push_back([this, catalog, scenario, stage = &stage, completed, time] {
                    return chainFuture(writeMilestone(*scenario, *stage, completed, time), ledgerLoop(),
                                       [](const std::vector<std::string>& keys) {
                                           return QtFuture::makeReadyFuture(!keys.empty());
                                       });
                });
            }
        }
        return chainFuture(writeInOrder(std::move(writes)), ledgerLoop(),
                           [catalog](const std::vector<bool>&) { return QtFuture::makeReadyFuture(); });
    });
}

QFuture<bool> RewardLedger::grantDailyPlan(const std::string& planDay, const QDateTime& time,
                                           std::int64_t planRowId) {
    const auto key = [&](const std::string& owner) {
        return "daily:" + nlohmann::json::array({owner, target_, planDay, kPathXpAsset}).dump();
    };
    const LedgerEntry entry{
        .accountId = account_,
        .amount = 20,
        .assetId = kPathXpAsset,
        .economyVersion = economyVersionForLanguage(catalog_.get(), QString::fromStdString(languageCode_)),
        .l2Code = languageCode_,
        .at = time,
        .reason = "daily_plan_completed",
        .sourceEventId = key(account_),
        .sourceId = std::to_string(planRowId),
        .sourceType = kWorkoutPlanSource,
        .workspaceId = workspaceId_};
    return raisingEconomyRevision(
        library_->insertRewardGrantIfNoEquivalent(entry, key(workspaceId_.value_or("default"))), wroteOne);
}

QFuture<bool> RewardLedger::writeChallengeLine(std::int64_t challengeRowId, const QDateTime& time,
                                               std::int64_t amount, bool stake) {
    ErrorLibrary* library = library_;
    LedgerEntry entry{
        .accountId = account_,
        .amount = amount,
        .assetId = kCrystalAsset,
        .economyVersion = economyVersionForLanguage(catalog_.get(), QString::fromStdString(languageCode_)),
        .l2Code = languageCode_,
        .at = time,
        .reason = stake ? "challenge_stake" : "challenge_won",
        .sourceType = "challenge",
        .workspaceId = workspaceId_};
    const std::string suffix = stake ? ":stake" : ":payout";
    return raisingEconomyRevision(
        chainFuture(
            library->queryChallengeSyncId(challengeRowId), ledgerLoop(),
            [library, entry, challengeRowId, stake, suffix](std::optional<std::string> syncId) mutable {
                const std::string challenge =
                    syncId.value_or("legacy-local-challenge:" + std::to_string(challengeRowId));
                entry.sourceId = challenge;
                entry.sourceEventId = "challenge:" + entry.accountId + ":" + challenge + suffix;
                const std::string legacy = "challenge:" + std::to_string(challengeRowId) + suffix;
                return stake ? library->insertRewardSpendIfNoEquivalent(entry, legacy)
                             : library->insertRewardGrantIfNoEquivalent(entry, legacy);
            }),
        wroteOne);
}

QFuture<bool> RewardLedger::spendChallengeStake(std::int64_t challengeRowId, const QDateTime& time,
                                                std::int64_t stake) {
    if (stake < 1) return QtFuture::makeReadyFuture(true);
    return writeChallengeLine(challengeRowId, time, stake, true);
}

QFuture<bool> RewardLedger::grantChallengePayout(std::int64_t challengeRowId, const QDateTime& time,
                                                 std::int64_t payout) {
    if (payout < 1) return QtFuture::makeReadyFuture(false);
    return writeChallengeLine(challengeRowId, time, payout, false);
}

QFuture<std::map<std::string, std::int64_t>> RewardLedger::balances() {
    return library_->queryRewardBalances(languageCode_, workspaceId_);
}

}  // namespace tarvello::app
