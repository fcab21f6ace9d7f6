#pragma once

// Reads shared by the data access objects: the nullable workspace scope and row reading that
// survives a malformed row.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/connection.hpp"

namespace tarvello::app {

// `column = ?` for a workspace id, `column IS NULL` for none: a row stored without a workspace is
// found by asking without one, which `= NULL` never does.
std::string workspaceScope(const std::optional<std::string>& workspaceId, std::vector<SqlValue>& args,
                           const std::string& column = "workspace_id");

void logSkippedRow(const std::string& table, const ResultRow& row, const char* why);

// Runs `sql`, reads each row into the row record R and maps it with `map`. A row that cannot be
// read or mapped (a value of the wrong type or shape, JSON that does not decode, as a sync from
// elsewhere may leave) is logged and left out: one bad row must not fail every read of its table.
template <class R, class Map>
auto readEachRow(Connection& c, const std::string& sql, const std::vector<SqlValue>& args, Map&& map) {
    using Out = std::decay_t<decltype(map(std::declval<const R&>()))>;
    std::vector<Out> out;
    for (const ResultRow& r : c.select(sql, args)) {
        try {
            out.push_back(map(readRow<R>(r)));
        } catch (const RowReadError& e) {
            logSkippedRow(R::tableInfo().sqlName, r, e.what());
        } catch (const nlohmann::json::exception& e) {
            logSkippedRow(R::tableInfo().sqlName, r, e.what());
        }
    }
    return out;
}

}  // namespace tarvello::app
