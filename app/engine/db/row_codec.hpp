#pragma once

// How row records and companions become column values, text and JSON, and how a result row
// becomes a row record. Written once for every table over the generated field visitors.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>

#include "engine/db/rows.hpp"
#include "engine/db/sql_value.hpp"
#include "engine/db/sqlite_database.hpp"

namespace tarvello::app {

// Whatever gives column values for an insert or update, with its text form for messages.
struct Insertable {
    std::string text;
    ColumnValues values;
};

namespace rowcodec {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Converts a stored value to a column's field type; throws RowReadError when it cannot.
std::int64_t readInteger(const SqlValue& v, const std::string& column);
std::string readText(const SqlValue& v, const std::string& column);
double readReal(const SqlValue& v, const std::string& column);

template <class T>
T readPlain(const SqlValue& v, const std::string& column) {
    if constexpr (std::is_same_v<T, std::int64_t>)
        return readInteger(v, column);
    else if constexpr (std::is_same_v<T, double>)
        return readReal(v, column);
    else
        return readText(v, column);
}

template <class T>
SqlValue toSql(const T& v) {
    if constexpr (IsOptional<T>::value)
        return v ? SqlValue(*v) : SqlValue(std::monostate{});
    else
        return SqlValue(v);
}

std::string textOf(const SqlValue& v);
nlohmann::ordered_json jsonOf(const SqlValue& v);

}  // namespace rowcodec

// Reads a result row into a row record; with a prefix, each column is looked up as prefix.column.
template <class Row>
Row readRow(const ResultRow& result, const std::string& prefix = {}) {
    const TableInfo& info = Row::tableInfo();
    Row row;
    Row::visitFields(row, [&](std::size_t i, auto& field) {
        using F = std::decay_t<decltype(field)>;
        const ColumnInfo& column = info.columns[i];
        const std::string key = prefix.empty() ? column.name : prefix + "." + column.name;
        const SqlValue& v = result.at(key);
        if constexpr (rowcodec::IsOptional<F>::value) {
            if (isNull(v))
                field.reset();
            else
                field = rowcodec::readPlain<typename F::value_type>(v, key);
        } else {
            if (isNull(v)) throw RowReadError("Null value in the non-nullable column " + key);
            field = rowcodec::readPlain<F>(v, key);
        }
    });
    return row;
}

// A row record's column values: every column, leaving out nullable fields that are null.
template <class Row>
ColumnValues rowColumnValues(const Row& row) {
    const TableInfo& info = Row::tableInfo();
    ColumnValues out;
    Row::visitFields(row, [&](std::size_t i, const auto& field) {
        using F = std::decay_t<decltype(field)>;
        if constexpr (rowcodec::IsOptional<F>::value)
            if (!field) return;
        out.emplace_back(info.columns[i].name, rowcodec::toSql(field));
    });
    return out;
}

// A companion's column values: its present slots, in declaration order, then rowid.
template <class Comp>
ColumnValues companionColumnValues(const Comp& comp) {
    const TableInfo& info = Comp::tableInfo();
    ColumnValues out;
    Comp::visitFields(comp, [&](std::size_t i, const auto& slot) {
        if (!slot.present()) return;
        out.emplace_back(i < info.columns.size() ? info.columns[i].name : std::string("rowid"),
                         rowcodec::toSql(slot.value()));
    });
    return out;
}

template <class Row>
std::string rowText(const Row& row) {
    const TableInfo& info = Row::tableInfo();
    std::string out = std::string(Row::typeName) + "(";
    Row::visitFields(row, [&](std::size_t i, const auto& field) {
        if (i) out += ", ";
        out += info.columns[i].field + ": " + rowcodec::textOf(rowcodec::toSql(field));
    });
    return out + ")";
}

template <class Comp>
std::string companionText(const Comp& comp) {
    const TableInfo& info = Comp::tableInfo();
    std::string out = std::string(Comp::typeName) + "(";
    Comp::visitFields(comp, [&](std::size_t i, const auto& slot) {
        if (i) out += ", ";
        out += (i < info.columns.size() ? info.columns[i].field : std::string("rowid")) + ": ";
        out += slot.present() ? "Value(" + rowcodec::textOf(rowcodec::toSql(slot.value())) + ")"
                              : std::string("Value.absent()");
    });
    return out + ")";
}

// The JSON form: one member per column keyed by SQL name, null included.
template <class Row>
nlohmann::ordered_json rowJson(const Row& row) {
    const TableInfo& info = Row::tableInfo();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    Row::visitFields(row, [&](std::size_t i, const auto& field) {
        out[info.columns[i].name] = rowcodec::jsonOf(rowcodec::toSql(field));
    });
    return out;
}

template <class Row>
std::size_t rowHash(const Row& row) {
    std::size_t h = std::hash<std::string_view>{}(Row::typeName);
    Row::visitFields(row, [&](std::size_t, const auto& field) {
        const SqlValue v = rowcodec::toSql(field);
        const std::size_t fh = std::hash<SqlValue>{}(v);
        h ^= fh + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    });
    return h;
}

template <class Row>
Insertable insertableOfRow(const Row& row) {
    return {rowText(row), rowColumnValues(row)};
}
template <class Comp>
Insertable insertableOfCompanion(const Comp& comp) {
    return {companionText(comp), companionColumnValues(comp)};
}

// A row record, a companion or a ready insertable as an insertable.
template <class T>
Insertable toInsertable(const T& value) {
    if constexpr (std::is_same_v<T, Insertable>)
        return value;
    else if constexpr (T::isCompanion)
        return insertableOfCompanion(value);
    else
        return insertableOfRow(value);
}

}  // namespace tarvello::app
