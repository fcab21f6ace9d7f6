#pragma once

// Table objects: one type per table, bound to the database that made it and to an optional alias.

#include <optional>
#include <string>

#include "engine/db/integrity.hpp"
#include "engine/db/row_codec.hpp"

namespace tarvello::app {

class AppDatabase;

template <class Row, class Comp>
class Table {
  public:
    using RowType = Row;
    using CompanionType = Comp;

    explicit Table(const AppDatabase* database = nullptr, std::optional<std::string> alias = std::nullopt)
        : database_(database), alias_(std::move(alias)) {}

    static const TableInfo& info() { return Row::tableInfo(); }
    const std::string& sqlName() const { return info().sqlName; }
    const std::string& nameInUse() const { return alias_ ? *alias_ : info().sqlName; }
    const std::optional<std::string>& alias() const { return alias_; }
    const std::vector<ColumnInfo>& columns() const { return info().columns; }
    std::vector<std::string> primaryKey() const { return info().primaryKey(); }
    const std::vector<std::string>& tableConstraints() const { return info().tableConstraints; }
    std::string createTableSql() const { return info().createTableSql(nameInUse()); }
    const AppDatabase* attachedDatabase() const { return database_; }

    Row readRow(const ResultRow& result, const std::string& prefix = {}) const {
        return tarvello::app::readRow<Row>(result, prefix);
    }
    // The same table under another name; "excluded" names the row an upsert proposes.
    Table aliased(std::string alias) const { return Table(database_, std::move(alias)); }
    VerificationResult validateIntegrity(const Insertable& insertable, bool inserting = false) const {
        return tarvello::app::validateIntegrity(info(), insertable, inserting);
    }
    // A reference to one of this table's columns, qualified by the name in use.
    SqlExpression ref(const std::string& column) const {
        if (!info().column(column)) throw std::invalid_argument("No column " + column + " in " + sqlName());
        return SqlExpression{quoteIdentifier(nameInUse()) + "." + quoteIdentifier(column)};
    }

  private:
    const AppDatabase* database_;
    std::optional<std::string> alias_;
};

#define TV_DB_TABLE_ALIAS(sql, accessor, TableT, RowT, CompT, ROWID, tcons) using TableT = Table<RowT, CompT>;
TV_DB_TABLES(TV_DB_TABLE_ALIAS)
#undef TV_DB_TABLE_ALIAS

// An index of the schema: its name and its own CREATE INDEX statement.
struct IndexInfo {
    std::string name;
    std::string createSql;
    bool operator==(const IndexInfo&) const = default;
};

// The update row of the error upsert: four SQL expressions and nothing else.
Insertable errorEntriesCustom(SqlExpression count, SqlExpression updatedAt, SqlExpression deletedAt,
                              SqlExpression targetNotationStamp);

}  // namespace tarvello::app
