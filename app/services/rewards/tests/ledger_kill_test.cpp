// A process killed while it writes ledger lines never leaves two lines of one event: the test
// binary runs itself as the writer on a real database file and is killed at a random moment.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "../../exercises/tests/settle.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/rewards/reward_ledger.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

constexpr const char* kLedgerWriterDb = "TV_LEDGER_WRITER_DB";

std::shared_ptr<ErrorLibrary> openLedgerFile(const QString& path) {
    return settle(AppDatabase::openAt(path)
                      .then([](std::shared_ptr<AppDatabase> db) {
                          return ErrorLibrary::openOn(std::move(db), NotationServices{});
                      })
                      .unwrap());
}

// The writer: each event asked for twice, under its key and again as a second device would.
TEST(LedgerWriterProcess, WritesUntilKilled) {
    const QByteArray path = qgetenv(kLedgerWriterDb);
    if (path.isEmpty()) GTEST_SKIP() << "run by LedgerKilledMidWrite";
    auto library = openLedgerFile(QString::fromUtf8(path));
    RewardLedger ledger(*library, "guest", "fr-FR", std::string("fr-fr"), nullptr);
    const QDateTime at(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());
    for (int i = 0;; ++i) {
        settle(ledger.grantCompletedLesson("lesson-" + std::to_string(i % 500), at));
        settle(ledger.grantDailyPlan("2025-03-" + std::to_string(1 + i % 28), at, i));
        settle(ledger.grantChallengePayout(i % 300, at, 1));
    }
}

TEST(LedgerKilledMidWrite, NeverLeavesTwoLinesOfOneEvent) {
    QTemporaryDir dir(QDir::tempPath() + "/tv-ledger-kill-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(AppDatabase::fileName());
    settle(openLedgerFile(path)->close());  // created with its schema before the writers race
    settle(AppDatabase::closeAllShared());
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kLedgerWriterDb, path);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LedgerWriterProcess.*"});
        ASSERT_TRUE(writer.waitForStarted());
        QThread::msleep(300 + QRandomGenerator::global()->bounded(700));
        writer.kill();
        writer.waitForFinished();
    }
    auto library = openLedgerFile(path);
    const auto count = [&](const std::string& sql) {
        return settle(library->database().run<std::int64_t>(
            [sql](Connection& c) { return std::get<std::int64_t>(c.select(sql).at(0).values().at(0)); }));
    };
    EXPECT_GT(count("SELECT COUNT(*) FROM reward_transactions"), 0) << "the writer wrote nothing";
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT source_event_id FROM reward_transactions GROUP BY"
                    " source_event_id HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM (SELECT 1 FROM reward_transactions WHERE source_type <> 'workout_plan'"
              " GROUP BY source_type, source_id, asset_id, reason HAVING COUNT(*) > 1)"),
        0);
    EXPECT_LE(count("SELECT COUNT(*) FROM reward_transactions WHERE reason = 'path_lesson_completed'"), 500);
    settle(library->close());
    settle(AppDatabase::closeAllShared());
}

}  // namespace
}  // namespace tarvello::app
