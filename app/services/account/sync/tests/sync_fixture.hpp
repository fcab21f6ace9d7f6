#pragma once
// What the sync store's tests share: devices as real database files in a temporary folder,
// rows written with every required column filled, stores over a fake clock, and rows read
// back in a form that two devices can compare.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/app_database.hpp"
#include "services/account/sync/learner_sync_store.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app::testing {

inline constexpr std::int64_t kT0 = 1'760'000'000'000;  // 2025-10-09, ms
// The built-in script of en-US in these tests.
inline constexpr const char* kShippedScript = "en-shipped-1";

template <class T>
T wait(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>)
        return future.result();
    else
        future.waitForFinished();
}

// The failure text of a future, "" when it succeeded.
template <class T>
std::string failureOf(QFuture<T> future) {
    try {
        wait(future);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// One device: a learner database file of its own.
class Device {
  public:
    explicit Device(const QString& folder);
    ~Device();
    AppDatabase& db() { return *db_; }
    std::shared_ptr<AppDatabase> shared() { return db_; }
    // Closes the file and opens it again, as a restart does.
    void reopen();

    // Inserts a row into `table` with the required columns filled in, `values` over them;
    // answers its rowid.
    std::int64_t insert(const std::string& table, const SyncJson& values = SyncJson::object());
    void exec(const std::string& sql, const std::vector<SqlValue>& args = {});
    std::vector<ResultRow> rows(const std::string& sql, const std::vector<SqlValue>& args = {});
    SqlValue value(const std::string& sql, const std::vector<SqlValue>& args = {});
    // Every live row of a synced table keyed by its sync id, without local ids (parents as their
    // sync ids), audio paths and sync stamps: what two devices must agree on.
    std::map<std::string, SyncJson> comparable(const std::string& table);

  private:
    QString path_;
    std::shared_ptr<AppDatabase> db_;
};

struct StoreOptions {
    bool personalTexts = false;
    std::function<bool()> current;
    std::shared_ptr<PastedPassageStore> passages;
};

std::unique_ptr<LearnerSyncStore> makeStore(Device& device, FakeClock& clock, StoreOptions options = {});
LearnerSyncStore::ScriptIds testScriptIds();

// A record as the server sends it.
SyncJson pulled(const std::string& kind, const std::string& syncId, std::int64_t revision, SyncJson payload,
                bool deleted = false);
QList<SyncJson> wireOf(const QList<LearnerSyncRecord>& records);
const LearnerSyncRecord* findRecord(const QList<LearnerSyncRecord>& records, const std::string& kind,
                                    const std::string& syncId);

class SyncTest : public ::testing::Test {
  protected:
    void TearDown() override;
    Device& device(const QString& name);

    QTemporaryDir dir_;
    FakeClock clock_{QDateTime::fromMSecsSinceEpoch(kT0, Qt::UTC)};
    std::map<QString, std::unique_ptr<Device>> devices_;
};

}  // namespace tarvello::app::testing
