#pragma once
// Compile-time descriptions of the tables: column names, SQL types and nullability, from which
// the typed insert and update objects are made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarvello::app {

enum class SqlType { Integer, Text, Real };

// A column is nullable exactly when its constraint text does not say NOT NULL.
constexpr bool nullableFor(std::string_view constraint) {
    return constraint.find("NOT NULL") == std::string_view::npos;
}

template <SqlType T>
struct SqlCppType;
template <>
struct SqlCppType<SqlType::Integer> {
    using type = std::int64_t;
};
template <>
struct SqlCppType<SqlType::Text> {
    using type = std::string;
};
template <>
struct SqlCppType<SqlType::Real> {
    using type = double;
};

// The field type of a column in row records and companions: optional for a nullable column.
template <SqlType T, bool Nullable>
using FieldType =
    std::conditional_t<Nullable, std::optional<typename SqlCppType<T>::type>, typename SqlCppType<T>::type>;

struct ColumnInfo {
    std::string name;   // SQL name, snake case
    std::string field;  // field name, lower camel case
    SqlType type;
    std::string constraint;  // written verbatim after the type word
    bool nullable() const { return nullableFor(constraint); }
    // NOT NULL without DEFAULT, except an id SQLite assigns.
    bool requiredOnInsert() const;
    std::string definition() const;  // "name" TYPE constraint
};

// The static declaration of one table, made from the column table.
struct TableInfo {
    std::string sqlName;
    std::string tableType;
    std::string rowType;
    std::string companionType;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> tableConstraints;
    bool companionHasRowid = false;

    const ColumnInfo* column(std::string_view name) const;
    std::vector<std::string> primaryKey() const;
    std::string createTableSql(const std::string& nameInUse) const;
    std::string createTableSql() const { return createTableSql(sqlName); }
    std::string addColumnSql(const std::string& column) const;
};

const char* sqlTypeWord(SqlType type);

}  // namespace tarvello::app
