// The ErrorLibrary's practice activity, streak and dashboard queries. Each awaits its reads one
// after the other; continuations hold the database, not the facade, which its user may close.
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/db/app_database.hpp"
#include "services/account/active_account.hpp"

namespace tarvello::app {
namespace {

PracticeCalendarClock& calendarOf(AppDatabase& db) {
    return db.lazyDao<PracticeCalendarClock>();
}

// Runs `step` (which starts the next read) on the database's thread once `future` is done.
template <class T, class F>
auto andThen(QFuture<T> future, AppDatabase* db, F&& step) {
    return future.then(db, std::forward<F>(step)).unwrap();
}

std::string accountKeyOf(const ActiveAccount& account) {
    return account.accountKey().toStdString();
}

// The language whose shields bridge the streak: the given one, else the workspace's target.
std::string shieldLanguage(const std::optional<std::string>& languageCode,
                           const std::optional<std::string>& workspaceId) {
    if (!isBlank(languageCode)) return *languageCode;
    return l2FromWorkspace(workspaceId).value_or("");
}

QFuture<std::set<std::string>> protectedDaysOf(AppDatabase& db, const std::string& accountKey,
                                               const std::string& language,
                                               const std::optional<std::string>& workspaceId) {
    if (language.empty()) return QtFuture::makeReadyFuture(std::set<std::string>{});
    return db.lazyDao<RewardDao>().protectedIsoDays({accountKey, workspaceId.value_or(""), language});
}

}  // namespace

QFuture<std::vector<PracticeActivityDay>> ErrorLibrary::queryPracticeActivityGroupedByDay(
    int days, const PracticeActivityQuery& query) {
    const PracticeCalendarClock& calendar = calendarOf(*db_);
    const QDateTime reference = query.now.value_or(calendar.now());
    const QTimeZone zone = calendar.zone();
    auto db = db_;
    return andThen(db->capturesDao().queryCapturesGroupedByDay(days, reference, query.workspaceId, zone),
                   db.get(), [db, days, query, reference, zone](const std::vector<CaptureDay>& takes) {
                       return db->usageDao()
                           .queryUsageEvents(reference, std::chrono::hours(24) * days)
                           .then(db.get(), [=](const std::vector<UsageEventRow>& events) {
                               return groupPracticeActivity(takes, events, days, query, reference, zone);
                           });
                   });
}

QFuture<int> ErrorLibrary::queryPracticeStreak(const ActiveAccount& account,
                                               const std::optional<std::string>& workspaceId,
                                               const std::optional<std::string>& languageCode) {
    const PracticeCalendarClock& calendar = calendarOf(*db_);
    const QDateTime now = calendar.now();
    const QTimeZone zone = calendar.zone();
    const std::string key = accountKeyOf(account);
    const std::string language = shieldLanguage(languageCode, workspaceId);
    auto db = db_;
    return andThen(queryPracticeActivityGroupedByDay(60, {languageCode, now, workspaceId}), db.get(),
                   [=](const std::vector<PracticeActivityDay>& days) {
                       return protectedDaysOf(*db, key, language, workspaceId)
                           .then(db.get(), [=, practised = practisedDayTexts(days)](
                                               const std::set<std::string>& protectedDays) {
                               return streakFromPracticeAndProtected(practised, now, protectedDays, zone);
                           });
                   });
}

QFuture<HomeDashboard> ErrorLibrary::queryHomeDashboard(const ActiveAccount& account,
                                                        const std::optional<std::string>& languageCode,
                                                        const std::optional<std::string>& workspaceId) {
    auto db = db_;
    const ActiveAccount accountCopy = account;  // the steps run after this call has returned
    const std::string key = accountKeyOf(account);
    const std::string language = shieldLanguage(languageCode, workspaceId);
    auto board = std::make_shared<HomeDashboard>();
    auto captureStreak = std::make_shared<int>(0);
    auto self = [db] { return ErrorLibrary(db); };

    auto overview = self().queryErrorOverview({.languageCode = languageCode,
                                               .workspaceId = workspaceId,
                                               .soundLimit = 3,
                                               .wordLimit = 3,
                                               .grammarLimit = 3,
                                               .includeFunctionWords = false});
    auto recent = andThen(overview, db.get(), [=](const ErrorOverview& o) {
        board->topSounds = o.topSounds();
        board->topWords = o.topWords;
        board->grammarPatterns = o.grammarPatterns;
        return self().queryRecentCaptures(3, workspaceId);
    });
    auto streak = andThen(recent, db.get(), [=](const std::vector<Capture>& captures) {
        board->recentCaptures = captures;
        return self().queryStreak(workspaceId);
    });
    auto average = andThen(streak, db.get(), [=](int days) {
        *captureStreak = days;
        return self().queryAvgScore(workspaceId);
    });
    auto byDay = andThen(average, db.get(), [=](const std::optional<double>& avg) {
        board->avgScore = avg;
        const PracticeCalendarClock& calendar = calendarOf(*db);
        return self().queryCapturesGroupedByDay(84, calendar.now(), workspaceId, calendar.zone());
    });
    auto activity = andThen(byDay, db.get(), [=](const std::vector<CaptureDay>& days) {
        board->capturesByDay = days;
        return self().queryPracticeActivityGroupedByDay(84, {.workspaceId = workspaceId});
    });
    auto practice = andThen(activity, db.get(), [=](const std::vector<PracticeActivityDay>& days) {
        board->activityByDay = days;
        return self().queryPracticeStreak(accountCopy, workspaceId, languageCode);
    });
    auto protectedDays = andThen(practice, db.get(), [=](int practiceStreak) {
        board->streak = practiceStreak != 0 ? practiceStreak : *captureStreak;
        return protectedDaysOf(*db, key, language, workspaceId);
    });
    return protectedDays.then(db.get(), [board](const std::set<std::string>& days) {
        board->protectedDays = days;
        return *board;
    });
}

QFuture<std::int64_t> ErrorLibrary::queryTodayRecordingSeconds() {
    const PracticeCalendarClock& calendar = calendarOf(*db_);
    return db_->capturesDao().queryTodayRecordingSeconds(calendar.now(), calendar.zone());
}

QFuture<std::vector<WorkspaceSummary>> ErrorLibrary::queryWorkspaceSummaries(const ActiveAccount& account) {
    const PracticeCalendarClock& calendar = calendarOf(*db_);
    const std::int64_t now = msOf(calendar.now());
    const QTimeZone zone = calendar.zone();
    const std::string key = accountKeyOf(account);
    auto db = db_;
    auto rewardsDao = [db]() -> RewardDao& { return db->lazyDao<RewardDao>(); };
    auto totals = std::make_shared<WorkspaceTotals>();
    auto rewards = std::make_shared<WorkspaceRewards>();

    const std::int64_t recentCutoff = now - 7 * std::int64_t{86'400'000};
    auto xp = andThen(db->run<WorkspaceTotals>(
                          [recentCutoff](Connection& c) { return readWorkspaceTotals(c, recentCutoff); }),
                      db.get(), [=](const WorkspaceTotals& read) {
                          *totals = read;
                          return rewardsDao().pathXpByTarget(key);
                      });
    auto lines = andThen(xp, db.get(), [=](const std::map<std::string, std::int64_t>& byTarget) {
        rewards->pathXpByTarget = byTarget;
        QList<QFuture<std::vector<RewardTransactionRow>>> reads;
        for (const auto& [target, amount] : byTarget)
            reads.append(rewardsDao().pathXpTransactionsForTarget(key, target));
        return QtFuture::whenAll(reads.begin(), reads.end());
    });
    auto frames =
        andThen(lines, db.get(), [=](const QList<QFuture<std::vector<RewardTransactionRow>>>& done) {
            auto target = rewards->pathXpByTarget.begin();
            for (const auto& read : done)
                rewards->pathXpTransactionsByTarget.emplace_back((target++)->first, read.result());
            return rewardsDao().equippedFramesByWorkspace(key);
        });
    auto protectedDays = andThen(frames, db.get(), [=](const std::map<std::string, std::string>& byWs) {
        rewards->framesByWorkspace = byWs;
        return rewardsDao().protectedIsoDaysByWorkspace(key);
    });
    return protectedDays.then(db.get(), [=](const std::map<std::string, std::set<std::string>>& byWs) {
        rewards->protectedByWorkspace = byWs;
        return buildWorkspaceSummaries(*totals, *rewards, now, zone);
    });
}

}  // namespace tarvello::app
