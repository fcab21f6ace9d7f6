#include "engine/db/table_info.hpp"

#include <stdexcept>

#include "engine/db/sql_value.hpp"

namespace tarvello::app {

const char* sqlTypeWord(SqlType type) {
    switch (type) {
        case SqlType::Integer:
            return "INTEGER";
        case SqlType::Text:
            return "TEXT";
        case SqlType::Real:
            return "REAL";
    }
    return "";
}

bool ColumnInfo::requiredOnInsert() const {
    if (constraint.find("NOT NULL") == std::string::npos) return false;
    if (constraint.find("DEFAULT") != std::string::npos) return false;
    return !(name == "id" && constraint == "NOT NULL PRIMARY KEY AUTOINCREMENT");
}

std::string ColumnInfo::definition() const {
    std::string out = quoteIdentifier(name) + " " + sqlTypeWord(type);
    if (!constraint.empty()) out += " " + constraint;
    return out;
}

const ColumnInfo* TableInfo::column(std::string_view name) const {
    for (const auto& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::string> TableInfo::primaryKey() const {
    for (const auto& c : columns)
        if (c.constraint.find("PRIMARY KEY") != std::string::npos) return {c.name};
    for (const auto& tc : tableConstraints) {
        if (tc.rfind("PRIMARY KEY(", 0) != 0) continue;
        std::vector<std::string> key;
        std::string current;
        for (char ch : tc.substr(12)) {
            if (ch == ',' || ch == ')') {
                key.push_back(current);
                current.clear();
            } else if (ch != ' ') {
                current += ch;
            }
        }
        return key;
    }
    return {};
}

std::string TableInfo::createTableSql(const std::string& nameInUse) const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(nameInUse) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ", ";
        sql += columns[i].definition();
    }
    for (const auto& tc : tableConstraints) sql += ", " + tc;
    return sql + ");";
}

std::string TableInfo::addColumnSql(const std::string& name) const {
    const ColumnInfo* c = column(name);
    if (!c) throw std::invalid_argument("No column " + name + " in " + sqlName);
    return "ALTER TABLE " + quoteIdentifier(sqlName) + " ADD COLUMN " + c->definition() + ";";
}

}  // namespace tarvello::app
