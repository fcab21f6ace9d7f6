// The ErrorLibrary's aggregate queries: one read of recent error rows each (the accent ones from the
// per-word days the triggers keep: a word day carries its expected IPA and its count, which is all a
// sound's counts, trends and card are made of), aggregated on the UI thread. Continuations hold the database,
// not the facade, which its user may close meanwhile.
#include "engine/dao/error_library.hpp"

#include "engine/db/app_database.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

ErrorRowsReader& rowsReader(AppDatabase& db) {
    return db.lazyDao<ErrorRowsReader>();
}

}  // namespace

QFuture<PhonemeFamilyMap> ErrorLibrary::queryByFamily(const std::optional<std::string>& languageCode,
                                                      const std::optional<std::string>& workspaceId) {
    return thenOn(rowsReader(*db_).accentRowsIn(kErrorAggregateWindow, languageCode, workspaceId), db_.get(),
                  [languageCode](const std::vector<AggregateRow>& rows) {
                      return aggregateByFamily(rows, languageCode);
                  });
}

QFuture<std::vector<WordAggregate>> ErrorLibrary::queryTopWords(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId,
    bool includeFunctionWords, int limit) {
    ErrorRowsReader& reader = rowsReader(*db_);
    const std::int64_t now = reader.nowMs();
    return thenOn(reader.accentRowsIn(kErrorAggregateWindow, languageCode, workspaceId), db_.get(),
                  [=](const std::vector<AggregateRow>& rows) {
                      return aggregateTopWords(rows, now, languageCode, includeFunctionWords, limit);
                  });
}

QFuture<std::vector<GrammarPattern>> ErrorLibrary::queryGrammarPatterns(
    const std::optional<std::string>& languageCode, int limit,
    const std::optional<std::string>& workspaceId) {
    return thenOn(
        rowsReader(*db_).rowsIn(kErrorAggregateWindow, languageCode, workspaceId, ErrorKind::grammar),
        db_.get(),
        [limit](const std::vector<AggregateRow>& rows) { return aggregateGrammarPatterns(rows, limit); });
}

QFuture<ErrorOverview> ErrorLibrary::queryErrorOverview(const ErrorOverviewQuery& q) {
    auto db = db_;
    return thenOn(queryByFamily(q.languageCode, q.workspaceId), db.get(),
                  [db, q](const PhonemeFamilyMap& byFamily) {
                      return thenOn(
                                 ErrorLibrary(db).queryTopWords(q.languageCode, q.workspaceId,
                                                                q.includeFunctionWords, q.wordLimit),
                                 db.get(),
                                 [db, q, byFamily](const std::vector<WordAggregate>& words) {
                                     return thenOn(
                                         ErrorLibrary(db).queryGrammarPatterns(q.languageCode, q.grammarLimit,
                                                                               q.workspaceId),
                                         db.get(),
                                         [q, byFamily, words](const std::vector<GrammarPattern>& patterns) {
                                             return ErrorOverview{limitByFamily(byFamily, q.soundLimit),
                                                                  words, patterns};
                                         });
                                 })
                          .unwrap();
                  })
        .unwrap();
}

QFuture<std::vector<PhonemeAggregate>> ErrorLibrary::queryTopSounds(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId,
    int limit) {
    return thenOn(queryByFamily(languageCode, workspaceId), db_.get(),
                  [limit](const PhonemeFamilyMap& byFamily) {
                      return ErrorOverview{limitByFamily(byFamily, limit), {}, {}}.topSounds();
                  });
}

QFuture<std::vector<ErrorFrequency>> ErrorLibrary::queryTopErrors(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId) {
    return thenOn(rowsReader(*db_).rowsIn(kErrorAggregateWindow, languageCode, workspaceId), db_.get(),
                  [](const std::vector<AggregateRow>& rows) { return topFrequencies(rows); });
}

QFuture<SoundCardStats> ErrorLibrary::querySoundCard(const std::string& phoneme,
                                                     const std::optional<std::string>& languageCode,
                                                     const std::optional<std::string>& workspaceId) {
    ErrorRowsReader& reader = rowsReader(*db_);
    const std::int64_t now = reader.nowMs();
    return thenOn(reader.accentRowsIn(kSoundCardWindow, languageCode, workspaceId), db_.get(),
                  [=](const std::vector<AggregateRow>& rows) {
                      return soundCardStats(rows, phoneme, languageCode, now);
                  });
}

QFuture<PhonemeTrends> ErrorLibrary::queryAccentTrendsByPhoneme(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId) {
    ErrorRowsReader& reader = rowsReader(*db_);
    const std::int64_t now = reader.nowMs();
    return thenOn(reader.accentRowsIn(kAccentTrendWindow, languageCode, workspaceId), db_.get(),
                  [=](const std::vector<AggregateRow>& rows) {
                      return accentTrendsByPhoneme(rows, languageCode, now);
                  });
}

QFuture<std::map<std::string, std::int64_t>> ErrorLibrary::queryAccentCountsByPhoneme(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId) {
    return thenOn(rowsReader(*db_).accentRowsIn(kSoundCardWindow, languageCode, workspaceId), db_.get(),
                  [languageCode](const std::vector<AggregateRow>& rows) {
                      return accentCountsByPhoneme(rows, languageCode);
                  });
}

}  // namespace tarvello::app
