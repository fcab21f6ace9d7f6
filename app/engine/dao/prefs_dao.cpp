#include "engine/dao/prefs_dao.hpp"

#include <algorithm>
#include <set>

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
    // A row another device deleted stays as a tombstone for sync: it reads as no row.
    auto rows =
        c.selectRows(AppPreferences{}, "SELECT * FROM app_preferences WHERE key = ? AND deleted_at IS NULL",
                     {SqlValue(key)});
    if (rows.empty()) return std::nullopt;
    return toAppPreferenceRow(rows.front());
}

QFuture<void> PrefsDao::setAppPreference(const std::string& key, const nlohmann::ordered_json& value,
                                         std::optional<std::int64_t> atMs) {
    const std::int64_t at = atMs.value_or(clock_());
    return db_.run<void>([key, value, at](Connection& c) { writeOn(c, key, value, at); });
}

QFuture<void> PrefsDao::setAppPreferences(PreferenceEntries entries, bool onlyChanged,
                                          std::optional<std::int64_t> atMs) {
    const std::int64_t at = atMs.value_or(clock_());
    return db_.run<void>([entries = std::move(entries), onlyChanged, at](Connection& c) {
        // Later entries of one key win, as one write after the other would.
        std::map<std::string, std::size_t> wanted;  // key -> its last entry
        std::vector<std::string> order;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (wanted.insert_or_assign(entries[i].first, i).second) order.push_back(entries[i].first);
        // Keys the table holds no row of yet: a copy creates them as never edited (time 0), so
        // that a value another device's learner set wins over one nobody chose here.
        std::set<std::string> absent;
        if (onlyChanged) {
            absent.insert(order.begin(), order.end());
            // Read outside the write transaction: a copy that changes nothing takes no write lock.
            constexpr std::size_t kBatch = 500;  // well under SQLite's bound parameter limit
            for (std::size_t from = 0; from < order.size(); from += kBatch) {
                const std::size_t n = std::min(kBatch, order.size() - from);
                std::string sql = "SELECT * FROM app_preferences WHERE key IN (";
                std::vector<SqlValue> args;
                for (std::size_t i = 0; i < n; ++i) {
                    sql += i ? ",?" : "?";
                    args.emplace_back(order[from + i]);
                }
                for (const AppPreference& row : c.selectRows(AppPreferences{}, sql + ")", args)) {
                    absent.erase(row.key);
                    auto it = wanted.find(row.key);
                    if (it != wanted.end() && !row.deletedAt &&
                        row.valueJson == entries[it->second].second.dump())
                        wanted.erase(it);
                }
            }
            if (wanted.empty()) return;
        }
        c.transaction([&] {
            for (const std::string& key : order)
                if (auto it = wanted.find(key); it != wanted.end())
                    writeOn(c, key, entries[it->second].second, absent.count(key) ? 0 : at);
        });
    });
}

QFuture<std::optional<AppPreferenceRow>> PrefsDao::queryAppPreference(const std::string& key) {
    return db_.run<std::optional<AppPreferenceRow>>([key](Connection& c) { return readOn(c, key); });
}

void PrefsDao::updateOn(Connection& c, const std::string& key, const PreferenceChange& change,
                        std::int64_t atMs) {
    const std::optional<nlohmann::ordered_json> value = change(readOn(c, key));
    if (value) writeOn(c, key, *value, atMs);
}

QFuture<void> PrefsDao::updateAppPreference(const std::string& key, PreferenceChange change) {
    DaoClock clock = clock_;
    return db_.transaction<void>([key, change = std::move(change), clock = std::move(clock)](Connection& c) {
        updateOn(c, key, change, clock());
    });
}

QFuture<std::map<std::string, AppPreferenceRow>> PrefsDao::queryAppPreferences() {
    return db_.run<std::map<std::string, AppPreferenceRow>>([](Connection& c) {
        return toMap(c.selectRows(AppPreferences{},
                                  "SELECT * FROM app_preferences WHERE deleted_at IS NULL ORDER BY key ASC"));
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
