#include "engine/dao/coaching_dao.hpp"

#include "engine/db/app_database.hpp"

namespace tarvello::app {

CoachingDao& AppDatabase::coachingDao() {
    return lazyDao<CoachingDao>();
}

QFuture<void> CoachingDao::putCachedCoaching(const CoachingCacheKey& key, const CoachingContent& content) {
    if (key.tokenNorm.empty()) return QtFuture::makeReadyFuture();
    CoachingCacheCompanion row;
    row.l2Code = key.l2Code;
    row.l1Code = key.l1Code;
    row.readerCode = key.readerCode;
    row.tokenNorm = key.tokenNorm;
    row.expectedIpaNorm = key.expectedIpaNorm;
    row.targetPhone = key.targetPhone;
    row.source = coachingSourceName(key.source);
    row.contentVersion = key.contentVersion;
    row.createdAt = clock_();
    try {
        row.contentJson = toJson(content).dump();
    } catch (const std::exception&) {
        return QtFuture::makeReadyFuture();
    }
    return db_
        .run<void>([row](Connection& c) { c.insert(CoachingCache{}, row, InsertMode::InsertOrReplace); })
        .onFailed([] {});
}

QFuture<std::optional<CoachingContent>> CoachingDao::getCachedCoaching(const CoachingCacheKey& key) {
    if (key.tokenNorm.empty()) return QtFuture::makeReadyFuture(std::optional<CoachingContent>());
    const std::vector<SqlValue> args = {SqlValue(key.l2Code),
                                        SqlValue(key.l1Code),
                                        SqlValue(key.readerCode),
                                        SqlValue(key.tokenNorm),
                                        SqlValue(key.expectedIpaNorm),
                                        SqlValue(key.targetPhone),
                                        SqlValue(coachingSourceName(key.source)),
                                        SqlValue(key.contentVersion)};
    return db_.run<std::optional<CoachingContent>>([args](Connection& c) -> std::optional<CoachingContent> {
        const auto rows = c.selectRows(
            CoachingCache{},
            "SELECT * FROM coaching_cache WHERE l2_code = ? AND l1_code = ? AND "
            "reader_code = ? AND token_norm = ? AND expected_ipa_norm = ? AND target_phone = ? AND "
            "source = ? AND content_version = ? LIMIT 1",
            args);
        if (rows.empty()) return std::nullopt;
        try {
            const auto json = nlohmann::ordered_json::parse(rows.front().contentJson);
            if (!json.is_object()) return std::nullopt;
            return coachingContentFromJson(json);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

}  // namespace tarvello::app
