#pragma once
// Data access of the synchronised preference rows of the database. Statements run on the
// database worker; results arrive on the caller's loop.

#include <QFuture>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

// One preference row's change that rides in the transaction of another write, so that what an
// action derives (a sound's mastery, a unit's progress) is stored with the row it derives from.
struct PreferenceEdit {
    std::string key;
    std::function<std::optional<nlohmann::ordered_json>(const std::optional<AppPreferenceRow>&)> change;
};

// The synchronised key-value store of JSON values (app_preferences).
class PrefsDao {
  public:
    explicit PrefsDao(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }

    // Replaces the row whole: fresh created_at, no deleted_at or synced_at.
    QFuture<void> setAppPreference(const std::string& key, const nlohmann::ordered_json& value,
                                   std::optional<std::int64_t> atMs = std::nullopt);
    // Many rows in one transaction: either all are stored or, on a failure, none. With
    // `onlyChanged`, rows that already hold their value (and are not deleted) are left as they
    // are, keeping their timestamps and sync mark; when none differs nothing is written at all;
    // rows it creates are stamped 0 (copied, not edited: any real edit elsewhere is later).
    using PreferenceEntries = std::vector<std::pair<std::string, nlohmann::ordered_json>>;
    QFuture<void> setAppPreferences(PreferenceEntries entries, bool onlyChanged,
                                    std::optional<std::int64_t> atMs = std::nullopt);
    // Reads see live rows only: a deleted row (a sync tombstone) reads as none.
    QFuture<std::optional<AppPreferenceRow>> queryAppPreference(const std::string& key);
    // Reads the row, asks `change` for its new value and writes it, in one transaction: overlapping
    // updates of one key never lose each other's change. `change` runs on the database worker;
    // none writes nothing. A failing read, `change` or write writes nothing and fails the future.
    using PreferenceChange =
        std::function<std::optional<nlohmann::ordered_json>(const std::optional<AppPreferenceRow>&)>;
    QFuture<void> updateAppPreference(const std::string& key, PreferenceChange change);
    QFuture<std::map<std::string, AppPreferenceRow>> queryAppPreferences();
    // The live rows whose key starts with "learner_activity.".
    QFuture<std::map<std::string, AppPreferenceRow>> queryLiveAppPreferences();

    // The same statements on a connection already held (inside another transaction).
    static void writeOn(Connection& c, const std::string& key, const nlohmann::ordered_json& value,
                        std::int64_t atMs);
    static std::optional<AppPreferenceRow> readOn(Connection& c, const std::string& key);
    // The read, change and write of updateAppPreference on a connection already held.
    static void updateOn(Connection& c, const std::string& key, const PreferenceChange& change,
                         std::int64_t atMs);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
