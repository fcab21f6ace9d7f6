#pragma once

// What every data access object shares: the clock, time conversion and the common filters.

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/db_row_types.hpp"  // utcFromMs, msOf
#include "engine/db/sql_value.hpp"

namespace tarvello::app {

class Connection;

// One read, its arguments bound on the calling thread, to run on the database's worker: the
// dashboard runs several in one job.
template <class T>
using DbRead = std::function<T(Connection&)>;

// Wall time in epoch milliseconds UTC; DAOs read it on the calling thread and hand the value on.
using DaoClock = std::function<std::int64_t()>;
DaoClock systemDaoClock();

std::string trimmed(const std::string& text);
bool isBlank(const std::optional<std::string>& text);

// A WHERE clause assembled from conditions joined with AND, with their bound values.
struct SqlFilter {
    std::vector<std::string> conditions;
    std::vector<SqlValue> args;

    SqlFilter& add(std::string condition, std::vector<SqlValue> values = {});
    // The workspace rule: applied only for an id that is not blank, compared untrimmed.
    SqlFilter& workspace(const std::optional<std::string>& workspaceId,
                         const std::string& column = "workspace_id");
    // The language rule: the code trimmed; applied only when that is not empty.
    SqlFilter& language(const std::optional<std::string>& code, const std::string& column = "l2_code");
    std::string where() const;  // " WHERE …", or empty
};

}  // namespace tarvello::app
