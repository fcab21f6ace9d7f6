#pragma once
// The error library: the facade through which screens and services open, query and write the
// learner's database (takes, errors, practice, rewards, aggregates). Used from the UI thread;
// its work runs on the database worker.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <set>

#include "engine/dao/captures_dao.hpp"
#include "engine/dao/challenges_dao.hpp"
#include "engine/dao/drills_dao.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "engine/dao/errors_dao.hpp"
#include "engine/dao/exercise_dao.hpp"
#include "engine/dao/home_dashboard.hpp"
#include "engine/dao/motivation_dao.hpp"
#include "engine/dao/notation_defaults.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/dao/repair_dao.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/dao/skill_dao.hpp"
#include "engine/dao/sound_cards.hpp"
#include "engine/dao/target_rekey.hpp"
#include "engine/dao/usage_dao.hpp"
#include "engine/dao/workout_plans_dao.hpp"
#include "engine/dao/workspace_summaries.hpp"
#include "wire/analysis_findings.hpp"

namespace tarvello::app {

class ActiveAccount;
class AppDatabase;

// The named arguments of ErrorLibrary::queryErrorOverview.
struct ErrorOverviewQuery {
    std::optional<std::string> languageCode{};
    std::optional<std::string> workspaceId{};
    std::optional<int> soundLimit{};  // none: every sound
    int wordLimit = 40;
    int grammarLimit = 20;
    bool includeFunctionWords = false;
};

// The one way screens and services reach the learner's database: open, query or write, close.
// It holds nothing but its database; closing it leaves the account's shared database open.
class ErrorLibrary {
  public:
    // Opens the active account's database and, in the background, re-keys stale accent entries
    // once their language's notation changed (rekeyIfNotationChanged). Services without a stamp
    // or a phonemiser re-key nothing; the open logs that.
    static QFuture<std::shared_ptr<ErrorLibrary>> open(const ActiveAccount& account,
                                                       NotationServices services);
    // The same with the App's own services (defaultNotationServices) on the host's channels.
    static QFuture<std::shared_ptr<ErrorLibrary>> open(const ActiveAccount& account,
                                                       channels::BinaryMessenger& messenger);
    static QFuture<std::shared_ptr<ErrorLibrary>> openOn(std::shared_ptr<AppDatabase> db,
                                                         NotationServices services);
    QFuture<void> close();
    // The open's background notation check and any re-keying it started.
    QFuture<RekeyReport> notationCheck() const { return notationCheck_; }

    AppDatabase& database() { return *db_; }

    // Preferences and usage events.
    QFuture<void> setAppPreference(const std::string& key, const nlohmann::ordered_json& value);
    // Many preferences in one transaction (PrefsDao::setAppPreferences).
    QFuture<void> setAppPreferences(PrefsDao::PreferenceEntries entries, bool onlyChanged);
    QFuture<std::optional<AppPreferenceRow>> queryAppPreference(const std::string& key);
    // Read, change and write of one row in one transaction on the database worker (PrefsDao).
    QFuture<void> updateAppPreference(const std::string& key, PrefsDao::PreferenceChange change);
    QFuture<std::map<std::string, AppPreferenceRow>> queryAppPreferences();
    QFuture<std::map<std::string, AppPreferenceRow>> queryLiveAppPreferences();
    QFuture<void> insertUsageEvent(const std::string& kind, const QDateTime& at,
                                   const std::string& appVersion,
                                   const std::optional<nlohmann::ordered_json>& payload);
    QFuture<std::vector<UsageEventRow>> queryUsageEvents(const QDateTime& reference,
                                                         std::chrono::milliseconds window);

    // The learner's own training words of a workspace and language, as aggregate keys.
    QFuture<std::set<std::string>> personalTrainingWordKeys(const std::string& languageCode,
                                                            const std::string& workspaceId);
    // Adds or removes one word; the read and the write share one transaction, so overlapping
    // calls never lose each other's change.
    QFuture<void> setPersonalTrainingWord(bool enabled, const std::string& expectedIpa,
                                          const std::string& languageCode, const std::string& token,
                                          const std::string& workspaceId);

    // Takes.
    QFuture<Capture> addCapture(const Capture& capture);
    QFuture<void> addWordOccurrencesForCapture(const Capture& capture);
    QFuture<bool> updateCaptureAnalysis(std::int64_t captureId, std::optional<std::int64_t> score,
                                        std::optional<std::string> title, const std::string& transcriptJson);
    // The take with its error entries and word rows, or its new analysis with its new error
    // entries, each in one transaction (CapturesDao).
    QFuture<Capture> addCaptureWithEntries(const Capture& capture,
                                           std::function<std::vector<ErrorEntry>(std::int64_t)> entriesOf);
    QFuture<bool> replaceCaptureAnalysis(
        std::int64_t captureId, std::optional<std::int64_t> score, std::optional<std::string> title,
        const std::string& transcriptJson, std::vector<ErrorEntry> entries,
        std::optional<CapturesDao::ReviewedScore> reviewedScore = std::nullopt);
    QFuture<bool> deleteCapture(const Capture& capture);
    QFuture<int> deleteCaptures(const std::vector<Capture>& captures);
    QFuture<std::optional<Capture>> captureById(std::int64_t id);
    QFuture<std::map<std::int64_t, Capture>> capturesByIds(const std::vector<std::int64_t>& ids);
    QFuture<std::vector<Capture>> queryRecentCaptures(int limit,
                                                      const std::optional<std::string>& workspaceId = {});

    // Take queries: history, pattern mining, practice statistics and the dashboards' day groups,
    // weekly average and UTC-day streak (the calendar conventions are CapturesDao's).
    QFuture<PatternTakes> queryCapturesForPatterns(const std::string& languageCode, const QDateTime& now,
                                                   const std::optional<std::string>& workspaceId,
                                                   std::shared_ptr<const PatternTakeStamps> known = nullptr);
    QFuture<std::vector<WordOccurrenceRow>> queryWordHistory(const WordHistoryQuery& query);
    QFuture<std::map<std::string, ScriptPracticeStat>> queryPracticeStatsBySourceMode(
        const std::optional<std::string>& workspaceId, const std::optional<std::string>& languageCode = {});
    QFuture<std::vector<CaptureDay>> queryCapturesGroupedByDay(
        int days, const std::optional<QDateTime>& now = {},
        const std::optional<std::string>& workspaceId = {},
        const QTimeZone& zone = QTimeZone::systemTimeZone(), bool withAnalyses = true);
    QFuture<std::optional<double>> queryAvgScore(const std::optional<std::string>& workspaceId);

    // Take maintenance: audio retention and workspace assignment of unscoped rows.
    QFuture<CaptureAudioCleanupResult> deleteCaptureAudio(std::optional<std::chrono::milliseconds> age);
    QFuture<std::int64_t> assignUnscopedRowsToWorkspace(const std::string& l1Code, const std::string& l2Code,
                                                        const std::string& workspaceId);

    // Error entries of a take's analysis, stored one after another, in input order.
    QFuture<std::vector<ErrorEntry>> addAccentMarkers(const std::vector<engine::AccentMarker>& markers,
                                                      const QDateTime& createdAt,
                                                      std::optional<std::int64_t> captureId,
                                                      const PersistedCaptureContext& context);
    QFuture<std::vector<ErrorEntry>> addGrammarErrors(const std::vector<engine::GrammarError>& errors,
                                                      const QDateTime& createdAt,
                                                      std::optional<std::int64_t> captureId,
                                                      const PersistedCaptureContext& context);
    QFuture<std::int64_t> deleteErrorEntriesForCapture(std::int64_t captureId);

    // --- Error aggregates: read-only, over the live error entries of the last 30 days; an absent
    // language or workspace means no filter on it. Defined in error_library_aggregates.cpp.
    QFuture<PhonemeFamilyMap> queryByFamily(const std::optional<std::string>& languageCode,
                                            const std::optional<std::string>& workspaceId);
    QFuture<std::vector<WordAggregate>> queryTopWords(const std::optional<std::string>& languageCode,
                                                      const std::optional<std::string>& workspaceId,
                                                      bool includeFunctionWords = false, int limit = 40);
    QFuture<std::vector<GrammarPattern>> queryGrammarPatterns(const std::optional<std::string>& languageCode,
                                                              int limit,
                                                              const std::optional<std::string>& workspaceId);
    // The three reads above, one after the other.
    QFuture<ErrorOverview> queryErrorOverview(const ErrorOverviewQuery& query);
    // The `limit` sounds with the most errors, highest count first: the overview's topSounds() for
    // that sound limit, from the first of its reads only.
    QFuture<std::vector<PhonemeAggregate>> queryTopSounds(const std::optional<std::string>& languageCode,
                                                          const std::optional<std::string>& workspaceId,
                                                          int limit);
    QFuture<std::vector<ErrorFrequency>> queryTopErrors(const std::optional<std::string>& languageCode,
                                                        const std::optional<std::string>& workspaceId);
    // The sound card of one sound: the last 30 days of accent entries in which it was found.
    QFuture<SoundCardStats> querySoundCard(const std::string& phoneme,
                                           const std::optional<std::string>& languageCode,
                                           const std::optional<std::string>& workspaceId);
    // Per sound, the accent errors of each of the last seven UTC days.
    QFuture<PhonemeTrends> queryAccentTrendsByPhoneme(const std::optional<std::string>& languageCode,
                                                      const std::optional<std::string>& workspaceId);
    // Per sound, the accent errors of the last 30 days.
    QFuture<std::map<std::string, std::int64_t>> queryAccentCountsByPhoneme(
        const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId);
    // --- End of error aggregates.

    // --- Practice activity, streaks and dashboards: read-only. Local days, "today" and "now" are
    // those of the database's PracticeCalendarClock. Defined in error_library_activity.cpp.
    QFuture<std::vector<PracticeActivityDay>> queryPracticeActivityGroupedByDay(
        int days, const PracticeActivityQuery& query = {});
    // One local day with each of its takes an entry of its own (the grouped days count a
    // quarter-hour's takes as one): what a practice day's tooltip lists.
    QFuture<PracticeActivityDay> queryPracticeActivityOfDay(const QDate& day,
                                                            const PracticeActivityQuery& query = {});
    // Consecutive practised local days, protected (shield) days bridging gaps; the shields are the
    // account's for the language (else the workspace's target language).
    QFuture<int> queryPracticeStreak(const ActiveAccount& account,
                                     const std::optional<std::string>& workspaceId,
                                     const std::optional<std::string>& languageCode = {});
    QFuture<HomeDashboard> queryHomeDashboard(const ActiveAccount& account,
                                              const std::optional<std::string>& languageCode,
                                              const std::optional<std::string>& workspaceId,
                                              HomeDashboardTakes takesByDay = HomeDashboardTakes::included);
    // Seconds recorded in live takes started today (local), rounded up.
    QFuture<std::int64_t> queryTodayRecordingSeconds();
    // Most recently active first.
    QFuture<std::vector<WorkspaceSummary>> queryWorkspaceSummaries(const ActiveAccount& account);
    // --- End of practice activity.

    // ---- Rewards economy: the reward ledger (RewardDao).
    QFuture<std::vector<RewardTransactionRow>> queryRewardTransactions(
        const std::string& l2Code, const std::optional<std::string>& workspaceId);
    QFuture<std::map<std::string, std::int64_t>> queryRewardBalances(
        const std::string& l2Code, const std::optional<std::string>& workspaceId);
    QFuture<bool> insertRewardGrantIfNoEquivalent(const LedgerEntry& entry,
                                                  const std::string& alternativeSourceEventId);
    QFuture<bool> insertRewardSpendIfNoEquivalent(const LedgerEntry& entry,
                                                  const std::string& alternativeSourceEventId);
    QFuture<SpendAttempt> insertRewardSpendIfAffordable(const LedgerEntry& entry);
    // Of `accountId`, or of the active account when none is given.
    QFuture<std::int64_t> queryAccountCrystalBalance(
        const ActiveAccount& account, const std::optional<std::string>& accountId = std::nullopt);
    // These four are the active account's.
    QFuture<std::vector<RewardTransactionRow>> queryAccountCrystalTransactions(const ActiveAccount& account);
    QFuture<std::vector<RewardTransactionRow>> queryAccountPathXpTransactions(const ActiveAccount& account,
                                                                              const std::string& target);
    QFuture<std::int64_t> queryAccountPathXpBalance(const ActiveAccount& account, const std::string& target);
    QFuture<std::map<std::string, std::int64_t>> queryPathXpByTarget(const ActiveAccount& account);
    QFuture<std::set<std::string>> queryOwnedCosmeticIds(const std::string& accountId);

    // ---- Rewards economy: streak shields and the equipped frame (RewardDao).
    QFuture<EconomyLanguageStateRow> queryEconomyLanguageState(const EconomyScope& scope);
    QFuture<bool> grantStreakShieldGift(const EconomyScope& scope, std::int64_t economyVersion,
                                        const QDateTime& at, const std::string& sourceEventId);
    QFuture<SpendAttempt> buyStreakShieldIfAffordable(const EconomyScope& scope, std::int64_t economyVersion,
                                                      const QDateTime& at, const std::string& sourceEventId,
                                                      const std::string& sourceId);
    QFuture<void> setEconomyShieldsEquipped(const EconomyScope& scope, std::int64_t wanted,
                                            const QDateTime& at);
    QFuture<void> setEconomyEquippedFrame(const EconomyScope& scope,
                                          const std::optional<std::string>& frameId, const QDateTime& at);
    QFuture<bool> consumeStreakShieldDays(const std::vector<std::string>& localDays,
                                          const EconomyLanguageStateRow& planned, const QDateTime& at);
    QFuture<std::set<std::string>> queryProtectedIsoDays(const EconomyScope& scope);
    // Of the active account.
    QFuture<std::map<std::string, std::set<std::string>>> queryProtectedIsoDaysByWorkspace(
        const ActiveAccount& account);
    QFuture<std::map<std::string, std::string>> queryEquippedFramesByWorkspace(const ActiveAccount& account);
    // ---- Rewards economy: challenges (ChallengeDao).
    QFuture<std::optional<ChallengeRow>> queryActiveChallenge(const std::string& state,
                                                              const std::string& l2Code,
                                                              const std::optional<std::string>& workspaceId);
    QFuture<std::vector<ChallengeRow>> queryRecentChallenges(const std::string& l2Code,
                                                             const std::optional<std::string>& workspaceId);
    QFuture<ChallengeRow> insertChallenge(const NewChallenge& challenge);
    QFuture<void> updateChallengeProgress(std::int64_t id, const QDateTime& at, std::int64_t progress);
    QFuture<void> settleChallengeRow(std::int64_t id, const QDateTime& at, std::int64_t payout,
                                     std::int64_t progress, const std::string& state);
    QFuture<std::optional<std::string>> queryChallengeSyncId(std::int64_t id);
    // ---- Rewards economy: daily workout plans (WorkoutDao).
    QFuture<std::int64_t> insertWorkoutPlan(const NewWorkoutPlan& plan);
    QFuture<std::optional<WorkoutPlanRow>> queryWorkoutPlanForDay(
        const std::string& day, const std::optional<std::string>& workspaceId);
    QFuture<std::optional<WorkoutPlanRow>> queryWorkoutPlanById(std::int64_t id);
    QFuture<void> updateWorkoutPlanProgress(std::int64_t activeSeconds,
                                            const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                            std::int64_t planId);
    QFuture<void> finalizeWorkoutPlan(const QDateTime& at, std::int64_t planId);
    QFuture<std::set<std::string>> queryCompletedWorkoutDays(int days);
    // ---- End of rewards economy.

    // ---- Practice sessions, their attempts and sound drills ----
    QFuture<std::int64_t> startExerciseSession(const NewExerciseSession& session);
    QFuture<std::int64_t> recordExerciseAttempt(const NewExerciseAttempt& attempt,
                                                std::vector<PreferenceEdit> edits = {});
    QFuture<void> finalizeExerciseSession(std::int64_t doneCount, std::int64_t sessionId,
                                          ExerciseSessionStatus status,
                                          std::optional<QDateTime> endedAt = std::nullopt);
    QFuture<std::vector<ExerciseSessionRow>> queryExerciseSessions(
        const std::vector<std::string>& kinds, int limit, int offset = 0,
        const std::optional<std::string>& workspaceId = {});
    QFuture<std::vector<ExerciseAttemptRow>> queryExerciseAttempts(std::int64_t sessionId);
    QFuture<std::optional<std::string>> queryExerciseSessionSyncId(std::int64_t sessionId);
    QFuture<DrillAttempt> addDrillAttempt(const DrillAttempt& attempt);
    // DrillsDao::addDrillAttemptWithSession: the take, its one-take session and the preference
    // rows it changes in one transaction.
    QFuture<DrillAttempt> addDrillAttemptWithSession(const DrillAttempt& attempt,
                                                     const std::optional<NewExerciseSession>& session,
                                                     const NewExerciseAttempt& sessionAttempt,
                                                     const QDateTime& endedAt,
                                                     std::vector<PreferenceEdit> edits = {});
    // Closes as abandoned, with their attempts, the sessions an earlier process left in progress.
    QFuture<int> abandonUnfinishedExerciseSessions();
    QFuture<std::vector<DrillAttempt>> queryRecentDrills(const std::string& phoneme);
    // ---- end of practice sessions ----

    // ---- Skill states, skill evidence and motivation messages ----
    QFuture<void> upsertSkillState(const SkillStateRow& state, const QDateTime& time);
    QFuture<std::optional<SkillStateRow>> querySkillState(const std::string& skillId,
                                                          const std::string& workspaceId);
    QFuture<std::int64_t> insertSkillEvidence(const NewSkillEvidence& evidence);
    QFuture<std::vector<SkillEvidenceRow>> querySkillEvidence(const std::string& skillId,
                                                              const std::optional<std::string>& workspaceId);
    QFuture<std::int64_t> recordMotivationImpression(const QDateTime& at, const std::string& intentId,
                                                     const std::string& surface);
    QFuture<void> recordMotivationAction(const std::string& action, const QDateTime& at,
                                         std::int64_t impressionId);
    QFuture<std::map<std::string, MotivationImpressionStats>> queryMotivationImpressionStats();
    // ---- end of skills and motivation ----

    // ---- Word repair attempts ----
    QFuture<WordRepairAttempt> addRepairAttempt(const WordRepairAttempt& attempt);
    QFuture<std::vector<WordRepairAttempt>> queryRepairAttemptsForWord(
        const std::string& l2Code, const std::string& token, int limit,
        const std::optional<std::string>& expectedIpa = std::nullopt,
        const std::optional<std::string>& workspaceId = std::nullopt);
    QFuture<std::map<std::string, std::vector<WordRepairAttempt>>> queryRepairAttemptsForWords(
        const std::string& l2Code, const std::vector<std::string>& tokens, int limitPerWord,
        const std::optional<std::string>& workspaceId = std::nullopt);
    QFuture<std::vector<WordRepairAttempt>> queryRepairAttempts(const std::string& sessionId,
                                                                const std::string& l2Code,
                                                                const std::string& token,
                                                                const std::string& expectedIpa);
    QFuture<std::optional<WordRepairAttempt>> queryRepairAttemptById(std::int64_t id);
    QFuture<std::set<std::int64_t>> practicedWordIndexes(std::int64_t takeId);
    QFuture<std::set<std::string>> practicedAggregateKeys(const std::string& l2Code,
                                                          const std::optional<std::string>& workspaceId);
    // ---- end of word repair attempts ----

    // Out of line, as OwnedErrorLibrary's: inline, they build the futures' and promises' code in
    // every object that includes this header.
    explicit ErrorLibrary(std::shared_ptr<AppDatabase> db);

  private:
    QFuture<std::vector<ErrorEntry>> addEntries(std::vector<ErrorEntry> entries);

    std::shared_ptr<AppDatabase> db_;
    QFuture<RekeyReport> notationCheck_ = QtFuture::makeReadyFuture(RekeyReport{});
};

// One lazily opened facade for a long-lived view state: overlapping ensure calls share one open,
// and an open that completes after dispose is closed at once.
class OwnedErrorLibrary {
  public:
    using Opener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
    explicit OwnedErrorLibrary(Opener opener);
    ~OwnedErrorLibrary();

    // The held facade (opened on first use); nothing once disposed.
    QFuture<std::shared_ptr<ErrorLibrary>> ensure();
    void dispose();

  private:
    void settle(const std::shared_ptr<ErrorLibrary>& result, std::exception_ptr error);

    Opener opener_;
    QObject context_;  // continuations run on the owner's thread, and not after it is gone
    std::shared_ptr<ErrorLibrary> library_;
    // A QFuture takes one continuation, so each waiting caller has a promise of its own.
    std::vector<std::shared_ptr<QPromise<std::shared_ptr<ErrorLibrary>>>> waiters_;
    bool opening_ = false;
    bool disposed_ = false;
};

}  // namespace tarvello::app
