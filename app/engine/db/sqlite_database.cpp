#include "engine/db/sqlite_database.hpp"

#include <sqlite3.h>

#include "util/core/disk_full.hpp"

namespace tarvello::app {

std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool isDiskFullFailure(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const DiskFullError&) {
        return true;
    } catch (const SqliteError& e) {
        return (e.code() & 0xff) == SQLITE_FULL;
    } catch (...) {
        return false;
    }
}

void throwSqliteError(sqlite3* db, int code) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    throw SqliteError(extended, message + " (code " + std::to_string(extended) + ")");
}

ResultRow::ResultRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
    : names_(std::move(names)), values_(std::move(values)) {}

const SqlValue* ResultRow::find(const std::string& name) const {
    for (std::size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i] == name) return &values_[i];
    return nullptr;
}

const SqlValue& ResultRow::at(const std::string& name) const {
    if (const SqlValue* v = find(name)) return *v;
    throw RowReadError("The result has no column " + name);
}

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) throwSqliteError(db_, rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(stmt_, index, *i);
    else if (const auto* d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(stmt_, index, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) throwSqliteError(db_, rc);
}

void Statement::bindAll(const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwSqliteError(db_, rc);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int i) const {
    return sqlite3_column_name(stmt_, i);
}

std::shared_ptr<const std::vector<std::string>> Statement::columnNames() const {
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < columnCount(); ++i) names->push_back(columnName(i));
    return names;
}

SqlValue Statement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, i);
        case SQLITE_NULL:
            return std::monostate{};
        default: {
            // TEXT, and BLOB read as its bytes: the schema stores no blobs.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
        }
    }
}

Database::Database(const std::string& path, bool readOnly) {
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, "Cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    cache_.clear();  // statements are finalised before their connection closes
    sqlite3_close_v2(db_);
}

template <class OnRow>
void Database::run(const std::string& sql, const std::vector<SqlValue>& args, OnRow&& onRow) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        if (cache_.size() >= 256) cache_.clear();  // bounded: writers build a few statement shapes
        it = cache_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
    }
    Statement& st = *it->second;
    struct ResetOnExit {
        Statement& st;
        ~ResetOnExit() { st.reset(); }  // releases locks and bindings whatever happens
    } guard{st};
    st.bindAll(args);
    while (st.step()) onRow(st);
}

void Database::execute(const std::string& sql, const std::vector<SqlValue>& args) {
    run(sql, args, [](Statement&) {});
}

std::vector<ResultRow> Database::select(const std::string& sql, const std::vector<SqlValue>& args) {
    std::vector<ResultRow> rows;
    std::shared_ptr<const std::vector<std::string>> names;
    run(sql, args, [&](Statement& st) {
        if (!names) names = st.columnNames();
        std::vector<SqlValue> values;
        values.reserve(names->size());
        for (int i = 0; i < st.columnCount(); ++i) values.push_back(st.column(i));
        rows.emplace_back(names, std::move(values));
    });
    return rows;
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

std::int64_t Database::userVersion() {
    auto rows = select("PRAGMA user_version");
    return std::get<std::int64_t>(rows.at(0).values().at(0));
}

void Database::setUserVersion(std::int64_t version) {
    execute("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace tarvello::app
