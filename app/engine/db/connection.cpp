/*
 * Builds the SQL for single-table writes, runs it with bound arguments and keeps a set of changed
 * tables. Inserts and updates check their values first, then grow the SQL text and the argument
 * list side by side. A change is recorded only after its statement ran, so a write that throws
 * adds none. Transactions restore that set on rollback, and takeChanges hands it over and empties
 * it.
 */
#include "engine/db/connection.hpp"

#include "engine/db/integrity.hpp"

namespace tarvello::app {
namespace {

// Appends a column value: a parameter placeholder (binding the value) or the expression itself.
std::string placeholder(const ColumnValue& value, std::vector<SqlValue>& args) {
    // An expression goes into the SQL as written and adds no argument; a value is pushed at the
    // moment its "?" is written, so arguments stay in placeholder order.
    if (const auto* e = std::get_if<SqlExpression>(&value)) return e->sql;
    args.push_back(std::get<SqlValue>(value));
    return "?";
}

// Two bound values a and b give "a = ?, b = ?" with the names quoted, and append two arguments
// after those already in the list.
std::string assignments(const Insertable& values, std::vector<SqlValue>& args) {
    std::string sql;
    for (const auto& [name, value] : values.values) {
        if (!sql.empty()) sql += ", ";
        sql += quoteIdentifier(name) + " = " + placeholder(value, args);
    }
    return sql;
}

const char* verb(InsertMode mode) {
    switch (mode) {
        case InsertMode::InsertOrIgnore:
            return "INSERT OR IGNORE INTO ";
        case InsertMode::InsertOrReplace:
            return "INSERT OR REPLACE INTO ";
        case InsertMode::Insert:
            break;
    }
    return "INSERT INTO ";
}

}  // namespace

std::string Connection::insertSql(const TableInfo& table, const Insertable& values, InsertMode mode,
                                  const std::optional<Upsert>& upsert, bool returning,
                                  std::vector<SqlValue>& args) {
    checkIntegrity(table, values, true);
    // The update part is checked with the same flag that update() passes, not as an insert.
    if (upsert && upsert->update) checkIntegrity(table, *upsert->update, false);

    std::string sql = verb(mode) + quoteIdentifier(table.sqlName);
    if (values.values.empty()) {
        // SQLite does not accept an empty column list, so a row without values needs this form.
        sql += " DEFAULT VALUES";
    } else {
        std::string names, valueSlots;
        for (const auto& [name, value] : values.values) {
            if (!names.empty()) names += ", ", valueSlots += ", ";
            names += quoteIdentifier(name);
            valueSlots += placeholder(value, args);
        }
        sql += " (" + names + ") VALUES (" + valueSlots + ")";
    }
    if (upsert) {
        std::vector<std::string> target = upsert->target.empty() ? table.primaryKey() : upsert->target;
        std::string targetSql;
        for (const auto& t : target) targetSql += (targetSql.empty() ? "" : ", ") + quoteIdentifier(t);
        // Without an update part the values are bound a second time: columns id and name give four
        // arguments, two for VALUES and then two for SET.
        const Insertable& update = upsert->update ? *upsert->update : values;
        sql += " ON CONFLICT(" + targetSql + ") DO UPDATE SET " + assignments(update, args);
    }
    if (returning) sql += " RETURNING *";
    return sql;
}

std::int64_t Connection::insert(const TableInfo& table, const Insertable& values, InsertMode mode,
                                const std::optional<Upsert>& upsert) {
    std::vector<SqlValue> args;
    const std::string sql = insertSql(table, values, mode, upsert, false, args);
    db_.execute(sql, args);
    // The kind is Insert whatever the mode or the upsert made of the statement.
    changes_.insert({table.sqlName, UpdateKind::Insert});
    return db_.lastInsertRowId();
}

std::optional<ResultRow> Connection::insertReturning(const TableInfo& table, const Insertable& values,
                                                     InsertMode mode, const std::optional<Upsert>& upsert) {
    std::vector<SqlValue> args;
    const std::string sql = insertSql(table, values, mode, upsert, true, args);
    // RETURNING makes the insert produce rows, so it runs through select instead of execute.
    auto rows = db_.select(sql, args);
    changes_.insert({table.sqlName, UpdateKind::Insert});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::int64_t Connection::update(const TableInfo& table, const Insertable& values, const std::string& where,
                                const std::vector<SqlValue>& whereArgs) {
    checkIntegrity(table, values, false);
    // An empty SET list is not valid SQL, so nothing runs and no change is recorded.
    if (values.values.empty()) return 0;
    std::vector<SqlValue> args;
    std::string sql = "UPDATE " + quoteIdentifier(table.sqlName) + " SET " + assignments(values, args);
    if (!where.empty()) sql += " WHERE " + where;
    // The WHERE text follows SET, so its arguments must come last: setting name to "x" where id is
    // 7 binds "x", then 7.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    db_.execute(sql, args);
    changes_.insert({table.sqlName, UpdateKind::Update});
    return db_.changes();
}

std::int64_t Connection::deleteWhere(const TableInfo& table, const std::string& where,
                                     const std::vector<SqlValue>& args) {
    std::string sql = "DELETE FROM " + quoteIdentifier(table.sqlName);
    // With no condition the statement deletes every row of the table.
    if (!where.empty()) sql += " WHERE " + where;
    db_.execute(sql, args);
    recordDelete(table.sqlName);
    return db_.changes();
}

// A delete also changes what the schema's foreign keys reach from that table.
void Connection::recordDelete(const std::string& table) {
    changes_.insert({table, UpdateKind::Delete});
    // These lists are kept by hand and must follow the schema's foreign keys. Tables recorded as
    // Update keep their rows, so a captures delete does not lead on to exercise_attempt.
    if (table == "captures") {
        for (const char* t : {"error_entries", "drill_attempts", "word_repair_attempts", "exercise_session"})
            changes_.insert({t, UpdateKind::Update});
        changes_.insert({"word_occurrences", UpdateKind::Delete});
    } else if (table == "exercise_session") {
        changes_.insert({"exercise_attempt", UpdateKind::Delete});
    }
}

void Connection::transaction(const std::function<void()>& body) {
    // Nested calls become savepoints so that an inner failure undoes only its own work.
    const std::string savepoint = "tv_tx_" + std::to_string(transactionDepth_);
    // BEGIN IMMEDIATE takes the write lock before the body runs instead of at its first write. At
    // depth 1 the statement is SAVEPOINT tv_tx_1.
    db_.execute(transactionDepth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT " + savepoint);
    const TableUpdates before = changes_;
    // Raised only once the statement has succeeded, so a failed BEGIN leaves the depth as it was.
    ++transactionDepth_;
    try {
        body();
    } catch (...) {
        // Back to the depth at entry, which tells whether this call opened the transaction or a
        // savepoint.
        --transactionDepth_;
        changes_ = before;
        try {
            if (transactionDepth_ == 0) {
                db_.execute("ROLLBACK");
            } else {
                db_.execute("ROLLBACK TO " + savepoint);
                // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE
                // removes it.
                db_.execute("RELEASE " + savepoint);
            }
        } catch (...) {
        }
        // Errors from the rollback itself are swallowed above, so the caller gets the body's own
        // exception.
        throw;
    }
    --transactionDepth_;
    // Changes of a released savepoint stay in the set and are still dropped if an outer
    // transaction throws.
    db_.execute(transactionDepth_ == 0 ? "COMMIT" : "RELEASE " + savepoint);
}

TableUpdates Connection::takeChanges() {
    TableUpdates out;
    out.swap(changes_);
    return out;
}

}  // namespace tarvello::app
