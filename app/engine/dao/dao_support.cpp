#include "engine/dao/dao_support.hpp"

namespace tarvello::app {

DaoClock systemDaoClock() {
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

bool isBlank(const std::optional<std::string>& text) {
    return !text || trimmed(*text).empty();
}

SqlFilter& SqlFilter::add(std::string condition, std::vector<SqlValue> values) {
    conditions.push_back(std::move(condition));
    args.insert(args.end(), values.begin(), values.end());
    return *this;
}

SqlFilter& SqlFilter::workspace(const std::optional<std::string>& workspaceId, const std::string& column) {
    if (!isBlank(workspaceId)) add(column + " = ?", {SqlValue(*workspaceId)});
    return *this;
}

SqlFilter& SqlFilter::language(const std::optional<std::string>& code, const std::string& column) {
    if (!code) return *this;
    const std::string t = trimmed(*code);
    if (!t.empty()) add(column + " = ?", {SqlValue(t)});
    return *this;
}

std::string SqlFilter::where() const {
    std::string out;
    for (std::size_t i = 0; i < conditions.size(); ++i) out += (i ? " AND " : " WHERE ") + conditions[i];
    return out;
}

}  // namespace tarvello::app
