#include "engine/dao/prefs_dao.hpp"

#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

// A LIKE pattern for keys starting with `prefix`, with "\" as the escape character.
std::string likePrefix(const std::string& prefix) {
    std::string out;
    for (char ch : prefix) {
        if (ch == '\\' || ch == '%' || ch == '_') out += '\\';
        out += ch;
    }
    return out + "%";
}

std::map<std::string, AppPreferenceRow> toMap(const std::vector<AppPreference>& rows) {
    std::map<std::string, AppPreferenceRow> out;
    for (const AppPreference& r : rows) out.insert_or_assign(r.key, toAppPreferenceRow(r));
    return out;
}

}  // namespace

PrefsDao& AppDatabase::prefsDao() {
    return lazyDao<PrefsDao>();
}

void PrefsDao::writeOn(Connection& c, const std::string& key, const nlohmann::ordered_json& value,
                       std::int64_t atMs) {
    AppPreferencesCompanion row;
    row.key = key;
    row.syncId = stableSyncId("preference:" + key);
    row.valueJson = value.dump();
    row.createdAt = atMs;
    row.updatedAt = atMs;
    c.insert(AppPreferences{}, row, InsertMode::InsertOrReplace);
}

std::optional<AppPreferenceRow> PrefsDao::readOn(Connection& c, const std::string& key) {
    auto rows =
        c.selectRows(AppPreferences{}, "SELECT * FROM app_preferences WHERE key = ?", {SqlValue(key)});
    if (rows.empty()) return std::nullopt;
    return toAppPreferenceRow(rows.front());
}

QFuture<void> PrefsDao::setAppPreference(const std::string& key, const nlohmann::ordered_json& value,
                                         std::optional<std::int64_t> atMs) {
    const std::int64_t at = atMs.value_or(clock_());
    return db_.run<void>([key, value, at](Connection& c) { writeOn(c, key, value, at); });
}

QFuture<std::optional<AppPreferenceRow>> PrefsDao::queryAppPreference(const std::string& key) {
    return db_.run<std::optional<AppPreferenceRow>>([key](Connection& c) { return readOn(c, key); });
}

QFuture<void> PrefsDao::updateAppPreference(const std::string& key, PreferenceChange change) {
    DaoClock clock = clock_;
    return db_.transaction<void>([key, change = std::move(change), clock = std::move(clock)](Connection& c) {
        const std::optional<nlohmann::ordered_json> value = change(readOn(c, key));
        if (value) writeOn(c, key, *value, clock());
    });
}

QFuture<std::map<std::string, AppPreferenceRow>> PrefsDao::queryAppPreferences() {
    return db_.run<std::map<std::string, AppPreferenceRow>>([](Connection& c) {
        return toMap(c.selectRows(AppPreferences{}, "SELECT * FROM app_preferences ORDER BY key ASC"));
    });
}

QFuture<std::map<std::string, AppPreferenceRow>> PrefsDao::queryLiveAppPreferences() {
    return db_.run<std::map<std::string, AppPreferenceRow>>([](Connection& c) {
        return toMap(
            c.selectRows(AppPreferences{},
                         "SELECT * FROM app_preferences WHERE key LIKE ? ESCAPE '\\' AND deleted_at IS NULL",
                         {SqlValue(likePrefix("learner_activity."))}));
    });
}

}  // namespace tarvello::app
