/*
 * Expands the column table into one TableInfo per table and lists them for walking or lookup by
 * SQL name. Each TableInfo is built on the first call to its row type's tableInfo(), and the
 * companion returns that same object, so both agree on column order.
 */
#include "engine/db/rows.hpp"

#include <stdexcept>

namespace tarvello::app {

// Each column entry becomes one ColumnInfo, with the trailing comma separating the entries in the
// braced list.
#define TV_DB_COLUMN_INFO(col, field, type, cons) ColumnInfo{#col, #field, SqlType::type, cons},
#define TV_DB_HAS_ROWID_ROWID true
#define TV_DB_HAS_ROWID_NO_ROWID false

// The function-local static is initialised once, even with concurrent callers, and lives until
// exit, so references and pointers to it can be kept. An empty tcons adds no entry, which leaves
// tableConstraints empty rather than holding a blank constraint.
#define TV_DB_DEFINE_INFO(sql, accessor, TableT, RowT, CompT, ROWID, tcons)          \
    const TableInfo& RowT::tableInfo() {                                             \
        static const TableInfo info = [] {                                           \
            TableInfo t{#sql,                                                        \
                        #TableT,                                                     \
                        #RowT,                                                       \
                        #CompT,                                                      \
                        {TV_DB_COLUMNS_##sql(TV_DB_COLUMN_INFO)},                    \
                        {},                                                          \
                        TV_DB_HAS_ROWID_##ROWID};                                    \
            if (std::string_view(tcons).size()) t.tableConstraints.push_back(tcons); \
            return t;                                                                \
        }();                                                                         \
        return info;                                                                 \
    }                                                                                \
    const TableInfo& CompT::tableInfo() {                                            \
        return RowT::tableInfo();                                                    \
    }

TV_DB_TABLES(TV_DB_DEFINE_INFO)

#define TV_DB_INFO_POINTER(sql, accessor, TableT, RowT, CompT, ROWID, tcons) &RowT::tableInfo(),

const std::vector<const TableInfo*>& allTableInfos() {
    // Holds addresses of the statics, not copies, in the order TV_DB_TABLES lists them.
    static const std::vector<const TableInfo*> all{TV_DB_TABLES(TV_DB_INFO_POINTER)};
    return all;
}

// The match is exact and case-sensitive, by SQL name and not by the C++ type name.
const TableInfo& tableInfoNamed(std::string_view sqlName) {
    for (const TableInfo* t : allTableInfos())
        if (t->sqlName == sqlName) return *t;
    throw std::out_of_range("No table " + std::string(sqlName));
}

}  // namespace tarvello::app
