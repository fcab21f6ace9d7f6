#pragma once
// The statement interface of the worker's connection: typed table writes checked against the
// schema, queries, transactions and the change records they publish. Used on the worker
// thread only.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/db/sqlite_database.hpp"
#include "engine/db/tables.hpp"

namespace tarvello::app {

enum class UpdateKind { Insert, Update, Delete };

// One changed table, as change notifications publish it.
struct TableUpdate {
    std::string table;
    UpdateKind kind;
    bool operator==(const TableUpdate&) const = default;
    bool operator<(const TableUpdate& o) const { return std::tie(table, kind) < std::tie(o.table, o.kind); }
};
using TableUpdates = std::set<TableUpdate>;

enum class InsertMode { Insert, InsertOrIgnore, InsertOrReplace };

// ON CONFLICT (target) DO UPDATE SET …; without an update part the inserted values are assigned again.
struct Upsert {
    std::vector<std::string> target;  // empty: the primary key
    std::optional<Insertable> update;
};

// The statement interface of the worker's connection. Writes through a table object are checked
// and recorded for change notification; raw SQL (execute, select) publishes nothing.
class Connection {
  public:
    explicit Connection(Database& database) : db_(database) {}

    Database& raw() { return db_; }
    void execute(const std::string& sql, const std::vector<SqlValue>& args = {}) { db_.execute(sql, args); }
    std::vector<ResultRow> select(const std::string& sql, const std::vector<SqlValue>& args = {}) {
        return db_.select(sql, args);
    }

    // Returns SQLite's last inserted row id.
    std::int64_t insert(const TableInfo& table, const Insertable& values,
                        InsertMode mode = InsertMode::Insert,
                        const std::optional<Upsert>& upsert = std::nullopt);
    // Returns the written row, or nothing when SQLite ignored the insert.
    std::optional<ResultRow> insertReturning(const TableInfo& table, const Insertable& values,
                                             InsertMode mode = InsertMode::Insert,
                                             const std::optional<Upsert>& upsert = std::nullopt);
    // Sets the insertable's columns on the rows `where` selects (no WHERE when empty); returns rows changed.
    std::int64_t update(const TableInfo& table, const Insertable& values, const std::string& where = {},
                        const std::vector<SqlValue>& args = {});
    std::int64_t deleteWhere(const TableInfo& table, const std::string& where = {},
                             const std::vector<SqlValue>& args = {});

    template <class R, class C, class X>
    std::int64_t insert(const Table<R, C>& table, const X& value, InsertMode mode = InsertMode::Insert,
                        const std::optional<Upsert>& upsert = std::nullopt) {
        return insert(table.info(), toInsertable(value), mode, upsert);
    }
    template <class R, class C, class X>
    std::optional<R> insertReturning(const Table<R, C>& table, const X& value,
                                     InsertMode mode = InsertMode::Insert,
                                     const std::optional<Upsert>& upsert = std::nullopt) {
        auto row = insertReturning(table.info(), toInsertable(value), mode, upsert);
        if (!row) return std::nullopt;
        return readRow<R>(*row);
    }
    template <class R, class C, class X>
    std::int64_t update(const Table<R, C>& table, const X& value, const std::string& where = {},
                        const std::vector<SqlValue>& args = {}) {
        return update(table.info(), toInsertable(value), where, args);
    }
    template <class R, class C>
    std::int64_t deleteWhere(const Table<R, C>& table, const std::string& where = {},
                             const std::vector<SqlValue>& args = {}) {
        return deleteWhere(table.info(), where, args);
    }
    // Runs `sql` and reads every result row into the table's row record.
    template <class R, class C>
    std::vector<R> selectRows(const Table<R, C>& table, const std::string& sql,
                              const std::vector<SqlValue>& args = {}, const std::string& prefix = {}) {
        std::vector<R> out;
        for (const ResultRow& r : db_.select(sql, args)) out.push_back(table.readRow(r, prefix));
        return out;
    }

    // Runs `body` in one transaction; a throw rolls back and drops the changes it recorded.
    void transaction(const std::function<void()>& body);

    // The tables changed since the last call, with the changes the foreign keys cause.
    TableUpdates takeChanges();

  private:
    std::string insertSql(const TableInfo& table, const Insertable& values, InsertMode mode,
                          const std::optional<Upsert>& upsert, bool returning, std::vector<SqlValue>& args);
    void recordDelete(const std::string& table);

    Database& db_;
    TableUpdates changes_;
    int transactionDepth_ = 0;
};

}  // namespace tarvello::app
