/*
 * Expands one column list per table several times, as plain fields, as companion slots and as
 * visitor calls, so the three cannot drift apart in order or type. The templates in row_codec.hpp
 * walk a record through visitFields and use the index it passes to find the matching entry in
 * tableInfo().columns. Adding, removing or moving a column therefore belongs in the column table,
 * not here.
 */
#pragma once

// Row records and companions of the 19 tables, generated from the column table.
// A row record holds one stored row exactly as stored; a companion holds the column
// values of an insert or update, each slot absent or present.

#include <cstddef>

#include "engine/db/schema_columns.hpp"
#include "engine/db/table_info.hpp"
#include "engine/db/value.hpp"

namespace tarvello::app {

// Nullability is worked out at compile time from the column's constraint text, so changing that
// text can change the C++ type of the field. The empty braces value-initialise it, so a
// default-built record holds zero in a number field rather than an indeterminate value.
#define TV_DB_ROW_FIELD(col, field, type, cons) FieldType<SqlType::type, nullableFor(cons)> field{};
// The slot wraps the same field type as the row record, so a nullable column has three states:
// absent, present with null, and present with a value. companionColumnValues skips only the absent
// ones, which lets an update set a column to null.
#define TV_DB_SLOT(col, field, type, cons) Value<FieldType<SqlType::type, nullableFor(cons)>> field{};
// The index rises by one per column in declaration order. With three columns the visitor gets 0, 1
// and 2, the same positions as in tableInfo().columns.
#define TV_DB_VISIT(col, field, type, cons) f(i++, self.field);
// The table's ROWID argument is pasted onto the macro name to pick this slot or the empty variant.
#define TV_DB_ROWID_SLOT_ROWID Value<std::int64_t> rowid{};
#define TV_DB_ROWID_SLOT_NO_ROWID
// Visited last, so its index equals the number of declared columns: after three columns it gets 3.
// That is past the end of columns, and companionColumnValues and companionText take such an index
// to mean "rowid"; visiting it earlier would shift every later column's name.
#define TV_DB_ROWID_VISIT_ROWID f(i++, self.rowid);
#define TV_DB_ROWID_VISIT_NO_ROWID

// clang-format off
#define TV_DB_DECLARE_RECORDS(sql, accessor, TableT, RowT, CompT, ROWID, tcons)                       \
    struct RowT {                                                                                     \
        TV_DB_COLUMNS_##sql(TV_DB_ROW_FIELD)                                                          \
        static const TableInfo& tableInfo();                                                          \
        static constexpr const char* typeName = #RowT;                                                \
        static constexpr bool isCompanion = false;                                                    \
        template <class Self, class F>                                                                \
        static void visitFields(Self& self, F&& f) {                                                  \
            std::size_t i = 0;                                                                        \
            TV_DB_COLUMNS_##sql(TV_DB_VISIT)                                                          \
        }                                                                                             \
        bool operator==(const RowT&) const = default;                                                 \
    };                                                                                                \
    struct CompT {                                                                                    \
        TV_DB_COLUMNS_##sql(TV_DB_SLOT)                                                               \
        TV_DB_ROWID_SLOT_##ROWID                                                                      \
        static const TableInfo& tableInfo();                                                          \
        static constexpr const char* typeName = #CompT;                                               \
        static constexpr bool isCompanion = true;                                                     \
        /* Visits the declared columns, then `rowid` where the table has that slot. */                \
        template <class Self, class F>                                                                \
        static void visitFields(Self& self, F&& f) {                                                  \
            std::size_t i = 0;                                                                        \
            TV_DB_COLUMNS_##sql(TV_DB_VISIT)                                                          \
            TV_DB_ROWID_VISIT_##ROWID                                                                 \
        }                                                                                             \
        bool operator==(const CompT&) const = default;                                                \
    };

// clang-format on

TV_DB_TABLES(TV_DB_DECLARE_RECORDS)

#undef TV_DB_DECLARE_RECORDS

// The declarations of every table, in the order the schema creates them.
const std::vector<const TableInfo*>& allTableInfos();
// Returns a reference to a static object, so callers may hold on to it.
const TableInfo& tableInfoNamed(std::string_view sqlName);  // throws std::out_of_range

}  // namespace tarvello::app
