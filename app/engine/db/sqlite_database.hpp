#pragma once
// A thin layer over the SQLite C API: one connection, prepared statements and result rows.
// Not thread-safe: one owner thread uses a connection and its statements.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/db/sql_value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tarvello::app {

// One row of a query result; columns are found by their result name ("id", or "captures.id" in a join).
class ResultRow {
  public:
    ResultRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values);
    // The value under `name`, or nothing when the result has no such column.
    const SqlValue* find(const std::string& name) const;
    const SqlValue& at(const std::string& name) const;  // throws RowReadError when missing
    const std::vector<std::string>& names() const { return *names_; }
    const std::vector<SqlValue>& values() const { return values_; }

  private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<SqlValue> values_;
};

// A prepared statement of one connection; used only on the thread that owns the connection.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const SqlValue& value);  // 1-based, as SQLite counts
    void bindAll(const std::vector<SqlValue>& values);
    // Runs one step; true while a row is available.
    bool step();
    void reset();
    int columnCount() const;
    std::string columnName(int i) const;
    SqlValue column(int i) const;
    std::shared_ptr<const std::vector<std::string>> columnNames() const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One SQLite connection through the C API. Not thread-safe: one owner thread uses it.
class Database {
  public:
    // Opens (creating when missing) the file at `path`; ":memory:" gives a private in-memory database.
    explicit Database(const std::string& path, bool readOnly = false);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const std::string& sql, const std::vector<SqlValue>& args = {});
    std::vector<ResultRow> select(const std::string& sql, const std::vector<SqlValue>& args = {});
    std::int64_t lastInsertRowId() const;
    std::int64_t changes() const;
    std::int64_t userVersion();
    void setUserVersion(std::int64_t version);
    sqlite3* handle() const { return db_; }

  private:
    // Runs the statement for `sql` from the cache (prepared once per text), reset after use.
    template <class OnRow>
    void run(const std::string& sql, const std::vector<SqlValue>& args, OnRow&& onRow);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

[[noreturn]] void throwSqliteError(sqlite3* db, int code);

}  // namespace tarvello::app
