#pragma once
// One stored SQLite value and the SQL expressions that can stand in for a bound value.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvello::app {

// One stored SQLite value. The schema has only INTEGER, TEXT and REAL columns.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const SqlValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

// SQL text written into a statement in place of a bound parameter.
struct SqlExpression {
    std::string sql;
    bool operator==(const SqlExpression&) const = default;
};

// A column value of an insert or update: bound as a parameter, or written in place.
using ColumnValue = std::variant<SqlValue, SqlExpression>;

// Column values keyed by SQL column name, in declaration order.
using ColumnValues = std::vector<std::pair<std::string, ColumnValue>>;

// An error reported by SQLite, with its extended result code.
class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// A failure that was the disk's being full: a file's DiskFullError, or SQLite's SQLITE_FULL.
bool isDiskFullFailure(std::exception_ptr error);

// A stored row that cannot be read into its row record.
class RowReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A database used after it was closed.
class DatabaseClosedError : public std::runtime_error {
  public:
    DatabaseClosedError() : std::runtime_error("The database has been closed") {}
};

std::string quoteIdentifier(const std::string& name);

}  // namespace tarvello::app
