#pragma once
// The database schema: every table and index in creation order, the current version, and
// the upgrades from each older version.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/db/sqlite_database.hpp"
#include "engine/db/tables.hpp"

namespace tarvello::app {

inline constexpr int schemaVersion = 14;

enum class EntityKind { Table, Index, Trigger };

// One table, index or trigger of the schema, in creation order.
struct SchemaEntity {
    EntityKind kind;
    std::string name;       // SQL name
    std::string createSql;  // the index's or trigger's statement; for a table its CREATE TABLE text
};

// The 21 tables, 35 indexes and 6 triggers in the order a new database creates them.
const std::vector<SchemaEntity>& allSchemaEntities();
const IndexInfo& indexNamed(const std::string& name);  // throws std::out_of_range
// The SQLite type name of an entity kind ("table", "index", "trigger").
const char* sqliteTypeOf(EntityKind kind);
// Rebuilds the per-word accent days from the live error entries.
void refillErrorWordDays(Database& db);
// Soft-deletes the accent entries whose heard sound is their expected one (schema 13).
void dropAccentEntriesHeardAsExpected(Database& db, std::int64_t nowMs);
// Rebuilds the quarter-hour take slots from the live takes.
void refillCaptureSlots(Database& db);
// The length of a take slot in `capture_slots`: slot n holds the takes started in
// [n, n + 1) × this many milliseconds since the epoch.
inline constexpr std::int64_t kCaptureSlotMs = 900'000;
// The length of an accent day in `error_word_days`: day n holds the entries created in
// [n, n + 1) × this many milliseconds since the epoch (UTC days).
inline constexpr std::int64_t kErrorWordDayMs = 86'400'000;

// Runs the creation and upgrade statements on a raw connection, each awaited before the next.
class Migrator {
  public:
    explicit Migrator(Database& db) : db_(db) {}
    void createTable(const std::string& table);
    void createIndex(const std::string& index);
    bool columnExists(const std::string& table, const std::string& column);
    // Adds the table's declared column (as CREATE TABLE writes it) when it is missing.
    void addDeclaredColumnIfMissing(const std::string& table, const std::string& column);
    void addColumnIfMissing(const std::string& table, const std::string& column,
                            const std::string& definition);
    bool indexExists(const std::string& index);
    Database& database() { return db_; }

  private:
    Database& db_;
};

void createSchema(Migrator& m);
void upgradeSchema(Migrator& m, int fromVersion);
// Set-up of every connection: busy timeout and in-memory temporary storage.
void rawSetup(Database& db);
// The opening step of every open: foreign keys on, then the busy timeout again.
void openingStep(Database& db);
// Whether the file holds at least one table of the App's schema (another program's holds none).
bool holdsATableOfTheApp(Database& db);
// A file that holds tables and none of the App's: another program's database. The open
// refuses it before any statement could change it.
class ForeignDatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// Set-up, creation or upgrade, opening step and version, as a connection opens. Throws
// ForeignDatabaseError for another program's file.
void runOpenSequence(Database& db);

}  // namespace tarvello::app
