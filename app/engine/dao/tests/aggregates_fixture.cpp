/*
 * Plants error rows through a direct INSERT, so a test chooses the kind, details text and age
 * itself. The language registry is loaded once for the suite, while each test's set-up puts the
 * error reader's clock on now_, the same value row ages are subtracted from. addAccent builds the
 * details JSON and leaves the storing to addError.
 */
#include "aggregates_fixture.hpp"

#include "data/language_registry.hpp"
#include "engine/dao/error_rows.hpp"

namespace tarvello::app::testing {

void AggregatesTest::SetUpTestSuite() {
    LanguageRegistry::ensureLoaded().waitForFinished();
}

void AggregatesTest::SetUp() {
    DaoTest::SetUp();
    // The lambda reads now_ on every call, so a test that moves now_ moves the reader's clock too.
    db_->lazyDao<ErrorRowsReader>().setClock([this] { return now_; });
}

void AggregatesTest::addError(const RawError& e) {
    const std::int64_t created = now_ - e.ageMs;
    const std::string syncId = "test-" + std::to_string(++serial_);
    const std::vector<SqlValue> args{
        SqlValue(syncId),
        SqlValue(e.kind),
        SqlValue(e.token),
        SqlValue(e.summary.empty() ? e.token : e.summary),
        SqlValue(e.details),
        SqlValue(e.count),
        SqlValue(static_cast<std::int64_t>(serial_)),  // a bucket of its own: no two rows collide
        SqlValue(created),
        SqlValue(created),
        e.l2Code ? SqlValue(*e.l2Code) : SqlValue(),
        e.workspaceId ? SqlValue(*e.workspaceId) : SqlValue()};
    // args is captured by value, so the work owns its values wherever run executes it.
    await(db_->run<void>([args](Connection& c) {
        c.execute(
            "INSERT INTO error_entries (sync_id, kind, token, severity, summary, details, count, "
            "time_bucket, "
            "created_at, updated_at, l2_code, workspace_id) VALUES (?, ?, ?, 'low', ?, ?, ?, ?, ?, ?, ?, ?)",
            args);
    }));
}

void AggregatesTest::addAccent(const std::string& token, const std::string& expectedIpa, std::int64_t ageMs,
                               std::int64_t count, const std::string& actualIpa) {
    RawError e;
    e.token = token;
    e.details = nlohmann::ordered_json{{"expected_ipa", expectedIpa}, {"actual_ipa", actualIpa}}.dump();
    e.count = count;
    e.ageMs = ageMs;
    e.summary = expectedIpa + " \u2192 " + actualIpa;
    addError(e);
}

}  // namespace tarvello::app::testing
