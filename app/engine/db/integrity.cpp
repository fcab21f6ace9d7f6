/*
 * Looks up a value for each table column, gathers at most one failure per column, and turns a
 * non-empty list into a single exception whose text has one bullet line per failure. Values whose
 * names match no column are ignored here.
 */
#include "engine/db/integrity.hpp"

namespace tarvello::app {

VerificationResult validateIntegrity(const TableInfo& table, const Insertable& insertable, bool inserting) {
    VerificationResult result;
    for (const ColumnInfo& column : table.columns) {
        const ColumnValue* value = nullptr;
        // The loop doesn't stop at a match, so with a duplicated name the last value is the one
        // checked.
        for (const auto& [name, v] : insertable.values)
            if (name == column.name) value = &v;
        if (value) {
            // Only a plain SqlValue can be tested for null; any other kind of column value passes.
            const auto* plain = std::get_if<SqlValue>(value);
            if (plain && isNull(*plain) && !column.nullable())
                result.emplace_back(column.field, kNotNullableMessage);
        } else if (inserting && column.requiredOnInsert()) {
            result.emplace_back(column.field, kRequiredMessage);
        }
    }
    return result;
}

void checkIntegrity(const TableInfo& table, const Insertable& insertable, bool inserting) {
    const VerificationResult result = validateIntegrity(table, insertable, inserting);
    if (result.empty()) return;
    std::string message = "Sorry, " + insertable.text + " cannot be used for that because: \n";
    for (const auto& [field, failure] : result) message += "\u2022 " + field + ": " + failure + "\n";
    throw InvalidDataException(message);
}

}  // namespace tarvello::app
