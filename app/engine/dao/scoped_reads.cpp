#include "engine/dao/scoped_reads.hpp"

#include "engine/db/row_codec.hpp"

namespace tarvello::app {

std::string workspaceScope(const std::optional<std::string>& workspaceId, std::vector<SqlValue>& args,
                           const std::string& column) {
    if (!workspaceId) return column + " IS NULL";
    args.emplace_back(*workspaceId);
    return column + " = ?";
}

void logSkippedRow(const std::string& table, const ResultRow& row, const char* why) {
    const SqlValue* id = row.find("id");
    const std::string idText = id ? rowcodec::textOf(*id) : std::string("?");
    qWarning("%s: skipping row %s that cannot be read: %s", table.c_str(), idText.c_str(), why);
}

}  // namespace tarvello::app
