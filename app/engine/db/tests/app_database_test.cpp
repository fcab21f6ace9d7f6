#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "db_test_support.hpp"
#include "engine/db/schema.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/core/then_on.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing;

namespace {

class AppDatabaseTest : public ::testing::Test {
  protected:
    void TearDown() override { await(AppDatabase::closeAllShared()); }
    QString file(const QString& name = QStringLiteral("quindle.sqlite")) const { return dir.filePath(name); }

    static CapturesCompanion take(const std::string& syncId) {
        return CapturesCompanion{.syncId = syncId,
                                 .title = "Take",
                                 .startedAt = 1,
                                 .durationS = 1.0,
                                 .transcriptJson = "{}",
                                 .createdAt = 1,
                                 .updatedAt = 1};
    }
    QTemporaryDir dir{tempRoot()};
};

std::int64_t pragma(Connection& c, const std::string& name) {
    return std::get<std::int64_t>(c.select("PRAGMA " + name).at(0).values()[0]);
}

}  // namespace

TEST_F(AppDatabaseTest, FirstStatementSeesTheConnectionSetUp) {
    auto db = openDb(file());
    struct Settings {
        std::int64_t busy, foreignKeys, tempStore, version;
    };
    const Settings s = await(db->run<Settings>([](Connection& c) {
        return Settings{pragma(c, "busy_timeout"), pragma(c, "foreign_keys"), pragma(c, "temp_store"),
                        pragma(c, "user_version")};
    }));
    EXPECT_EQ(s.busy, 5000);
    EXPECT_EQ(s.foreignKeys, 1);
    EXPECT_EQ(s.tempStore, 2);  // MEMORY
    EXPECT_EQ(s.version, schemaVersion);
}

TEST_F(AppDatabaseTest, OpenersOfOnePathShareOneDatabase) {
    auto first = AppDatabase::openAt(file());
    auto second = AppDatabase::openAt(file());  // before the first open has finished
    auto a = await(first);
    auto b = await(second);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(a->isShared());
    await(a->close());  // a shared instance stays open for its other users
    EXPECT_EQ(await(b->run<std::int64_t>([](Connection& c) { return c.insert(Captures(), take("x")); })), 1);

    auto memoryA = openDb(":memory:");
    auto memoryB = openDb(":memory:");
    EXPECT_NE(memoryA.get(), memoryB.get());
    await(memoryA->run<void>([](Connection& c) { c.insert(Captures(), take("m")); }));
    await(memoryA->close());
    EXPECT_THROW(await(memoryA->run<void>([](Connection&) {})), DatabaseClosedError);
    EXPECT_EQ(await(memoryB->run<std::int64_t>([](Connection& c) { return pragma(c, "user_version"); })),
              schemaVersion);
}

TEST_F(AppDatabaseTest, WaitsForAWriterOfAnotherConnection) {
    auto db = openDb(file());
    await(db->run<void>([](Connection&) {}));
    Database other(file().toStdString());
    other.execute("BEGIN IMMEDIATE");
    other.execute(
        "INSERT INTO usage_events (sync_id, event_kind, at, app_version, created_at, updated_at) "
        "VALUES ('u', 'open', 1, '1', 1, 1)");
    auto write = db->run<std::int64_t>([](Connection& c) { return c.insert(Captures(), take("waits")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(write.isFinished()) << "the write waits for the lock";
    other.execute("COMMIT");
    EXPECT_EQ(await(write), 1);
}

TEST_F(AppDatabaseTest, StatementsFromSeveralThreadsRunInArrivalOrder) {
    auto db = openDb(file());
    await(db->run<void>([](Connection& c) { c.execute("CREATE TABLE seq (n INTEGER)"); }));
    std::mutex arrival;  // makes the arrival order observable: number, then send
    int next = 0;
    std::vector<std::thread> senders;
    std::vector<QFuture<void>> futures(1000);
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                std::lock_guard lock(arrival);
                const int n = next++;
                futures[n] = db->run<void>(
                    [n](Connection& c) { c.execute("INSERT INTO seq (n) VALUES (?)", {std::int64_t{n}}); });
            }
        });
    }
    for (auto& s : senders) s.join();
    for (auto& f : futures) await(f);
    auto order = await(db->run<std::vector<std::int64_t>>([](Connection& c) {
        std::vector<std::int64_t> out;
        for (const auto& r : c.select("SELECT n FROM seq ORDER BY rowid"))
            out.push_back(std::get<std::int64_t>(r.values()[0]));
        return out;
    }));
    ASSERT_EQ(order.size(), 1000u);
    for (std::int64_t i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
}

// A statement runs on the database's own thread, but its answer arrives on the UI thread:
// whatever a caller continues with, a plain `then(f)` too, never runs on the worker, and it
// runs after the change notice of the write it answers.
TEST_F(AppDatabaseTest, AnswersAndTheirContinuationsArriveOnTheUiThread) {
    auto db = openDb(file());
    QStringList seen;
    QObject::connect(db.get(), &AppDatabase::tablesChanged, db.get(),
                     [&seen](const TableUpdates&) { seen << QStringLiteral("changed"); });
    QString jobThread;
    QThread* stepThread = nullptr;
    QFuture<int> answered = db->run<int>([&jobThread](Connection& c) {
                                  jobThread = QThread::currentThread()->objectName();
                                  c.execute("CREATE TABLE t (n INTEGER)");
                                  return 1;
                              }).then([&](int v) {
        stepThread = QThread::currentThread();
        seen << QStringLiteral("answered");
        return v + 1;
    });
    EXPECT_EQ(await(answered), 2);
    EXPECT_EQ(jobThread, QStringLiteral("tarvello-db"));
    EXPECT_EQ(stepThread, QCoreApplication::instance()->thread());
    await(db->run<std::int64_t>([](Connection& c) {
                return c.insert(Captures(), take("ordered"));
            }).then([&seen](std::int64_t) { seen << QStringLiteral("inserted"); }));
    EXPECT_EQ(seen.mid(seen.size() - 2), (QStringList{"changed", "inserted"}));

    QThread* failedOn = nullptr;
    QFuture<bool> failed = db->run<int>([](Connection& c) {
                                 c.execute("SELECT * FROM no_such_table");
                                 return 0;
                             }).then([&failedOn](QFuture<int> f) {
        failedOn = QThread::currentThread();
        try {
            f.waitForFinished();
        } catch (const std::exception&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(await(failed));
    EXPECT_EQ(failedOn, QCoreApplication::instance()->thread());
}

TEST_F(AppDatabaseTest, WritesPublishTheirTablesAndCascades) {
    auto db = openDb(file());
    std::vector<TableUpdates> seen;
    QObject::connect(db.get(), &AppDatabase::tablesChanged,
                     [&](const TableUpdates& u) { seen.push_back(u); });

    const std::int64_t id =
        await(db->run<std::int64_t>([](Connection& c) { return c.insert(Captures(), take("a")); }));
    drainEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (TableUpdates{{"captures", UpdateKind::Insert}}));

    await(db->run<void>([](Connection& c) { c.execute("UPDATE captures SET title = 'raw'"); }));
    drainEvents();
    EXPECT_EQ(seen.size(), 1u) << "raw SQL publishes nothing";

    await(db->run<void>([id](Connection& c) { c.deleteWhere(Captures(), "id = ?", {id}); }));
    drainEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (TableUpdates{{"captures", UpdateKind::Delete},
                                     {"drill_attempts", UpdateKind::Update},
                                     {"error_entries", UpdateKind::Update},
                                     {"exercise_session", UpdateKind::Update},
                                     {"word_occurrences", UpdateKind::Delete},
                                     {"word_repair_attempts", UpdateKind::Update}}));

    await(db->run<void>([](Connection& c) { c.deleteWhere(ExerciseSession()); }));
    drainEvents();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], (TableUpdates{{"exercise_attempt", UpdateKind::Delete},
                                     {"exercise_session", UpdateKind::Delete}}));
}

TEST_F(AppDatabaseTest, CascadesReallyHappen) {
    auto db = openDb(file());
    auto counts = await(db->transaction<std::pair<std::int64_t, std::int64_t>>([](Connection& c) {
        const std::int64_t id = c.insert(Captures(), take("a"));
        c.insert(WordOccurrences(), WordOccurrencesCompanion{.syncId = "w",
                                                             .captureId = id,
                                                             .wordIndex = 0,
                                                             .l2Code = "fr",
                                                             .token = "a",
                                                             .tokenNorm = "a",
                                                             .expectedIpa = "a",
                                                             .expectedIpaNorm = "a",
                                                             .captureStartedAt = 1,
                                                             .createdAt = 1,
                                                             .updatedAt = 1});
        c.insert(DrillAttempts(), DrillAttemptsCompanion{.syncId = "d",
                                                         .phoneme = "a",
                                                         .startedAt = 1,
                                                         .sentenceText = "a",
                                                         .captureId = std::optional(id),
                                                         .createdAt = 1,
                                                         .updatedAt = 1});
        c.deleteWhere(Captures(), "id = ?", {id});
        auto left = c.select(
            "SELECT (SELECT COUNT(*) FROM word_occurrences), (SELECT COUNT(*) FROM drill_attempts "
            "WHERE capture_id IS NULL)");
        return std::pair{std::get<std::int64_t>(left[0].values()[0]),
                         std::get<std::int64_t>(left[0].values()[1])};
    }));
    EXPECT_EQ(counts.first, 0);
    EXPECT_EQ(counts.second, 1);
}

TEST_F(AppDatabaseTest, FailedTransactionLeavesNothing) {
    auto db = openDb(file());
    auto failing = db->transaction<void>([](Connection& c) {
        c.insert(Captures(), take("a"));
        c.insert(Captures(), take("a"));  // duplicate sync_id
    });
    EXPECT_THROW(await(failing), SqliteError);
    EXPECT_EQ(await(db->run<std::int64_t>([](Connection& c) {
                  return std::get<std::int64_t>(c.select("SELECT COUNT(*) FROM captures")[0].values()[0]);
              })),
              0);
}

TEST_F(AppDatabaseTest, AFailedOpenFailsEveryStatement) {
    QFile bad(file());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));  // not a database
    bad.close();
    QFile marker(file() + ".layout-v7");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    auto db = openDb(file());  // opening succeeds; the connection opens on the first statement
    EXPECT_THROW(await(db->run<void>([](Connection&) {})), SqliteError);
    EXPECT_THROW(await(db->run<void>([](Connection&) {})), SqliteError);
    EXPECT_EQ(QFileInfo(file()).size(), 4096) << "the file is left as it was";
}

TEST_F(AppDatabaseTest, CloseAllSharedClosesAndReopensAfresh) {
    auto pending = AppDatabase::openAt(file());
    await(AppDatabase::closeAllShared());  // waits for the pending open
    auto old = await(pending);
    EXPECT_FALSE(old->isShared());
    EXPECT_THROW(await(old->run<void>([](Connection&) {})), DatabaseClosedError);
    auto fresh = openDb(file());
    EXPECT_NE(fresh.get(), old.get());
    EXPECT_NO_THROW(await(fresh->run<void>([](Connection&) {})));
}

TEST_F(AppDatabaseTest, OpenForActiveAccountUsesTheAccountFolder) {
    const tarvello::testsupport::ScopedDataHome home{{.subFolder = "data"}};
    ActiveAccount account;
    account.setAccountKey("u42");
    auto db = await(AppDatabase::openForActiveAccount(account));
    EXPECT_EQ(db->path(), home.filePath("data/tarvello/users/u42/quindle.sqlite"));
    await(db->run<void>([](Connection&) {}));
    EXPECT_TRUE(QFileInfo::exists(db->path()));
    EXPECT_TRUE(QFileInfo::exists(db->path() + ".layout-v7"));
    await(AppDatabase::closeAllShared());  // before its folder goes
}

// Services of one account open its database at the same moment (an account switch: the
// settings, the syncs, the reminders): every caller hears the open end, the first ones too,
// and so does a close of every database that comes in meanwhile.
TEST_F(AppDatabaseTest, EveryCallerOfAnOpenUnderWayHearsItsEnd) {
    const QString path = file();
    std::vector<QFuture<std::shared_ptr<AppDatabase>>> heard;
    // The open ends on a later turn of the event loop: all three ask while it runs.
    for (int i = 0; i < 3; ++i)
        heard.push_back(thenOn(AppDatabase::openAt(path), QCoreApplication::instance(),
                               [](std::shared_ptr<AppDatabase> db) { return db; }));
    const auto db = await(heard.back());
    drainEvents();
    for (std::size_t i = 0; i < heard.size(); ++i) {
        ASSERT_TRUE(heard[i].isFinished()) << "caller " << i << " still waits";
        ASSERT_EQ(heard[i].resultCount(), 1) << "caller " << i << " was left without the database";
        EXPECT_EQ(heard[i].result(), db) << "caller " << i;
    }
    // One database for the path, and a second round of callers shares it.
    EXPECT_EQ(await(AppDatabase::openAt(path)), db);

    const QString other = file(QStringLiteral("other.sqlite"));
    QFuture<std::shared_ptr<AppDatabase>> early =
        thenOn(AppDatabase::openAt(other), QCoreApplication::instance(),
               [](std::shared_ptr<AppDatabase> d) { return d; });
    QFuture<void> closed = AppDatabase::closeAllShared();
    await(closed);
    drainEvents();
    ASSERT_TRUE(early.isFinished()) << "the caller before the close still waits";
    ASSERT_EQ(early.resultCount(), 1) << "the caller before the close was left without the database";
}

TEST_F(AppDatabaseTest, LastHolderMayLetGoInsideAJob) {
    auto db = openDb(":memory:");  // keeps the test's cache empty
    auto file = std::make_shared<std::shared_ptr<AppDatabase>>(openDb(this->file()));
    await(AppDatabase::closeAllShared());  // the test now holds the only reference
    std::weak_ptr<AppDatabase> watch = *file;
    auto holder = std::move(*file);
    auto done = holder->run<void>([keep = holder](Connection&) {});  // the job holds it too
    holder.reset();
    EXPECT_THROW(await(done), DatabaseClosedError);
    // The worker lets the job, and with it the last reference, go after the job's answer.
    EXPECT_TRUE(test_wait::waitUntil([&] { return watch.expired(); }, 20000));
}

namespace {

unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

}  // namespace

TEST_F(AppDatabaseTest, TheDatabaseItsJournalAndItsFoldersAreTheLearnersAlone) {
    const mode_t umaskBefore = ::umask(022);
    const QString folder = dir.filePath(QStringLiteral("users/u1"));
    const QString path = QDir(folder).filePath(QStringLiteral("quindle.sqlite"));
    auto db = openDb(path);
    await(db->run<void>([](Connection& c) { c.insert(Captures(), take("a")); }));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("users"))), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    {
        // A write in progress keeps its rollback journal beside the file.
        Database writer(path.toStdString());
        writer.execute("BEGIN IMMEDIATE");
        writer.execute("UPDATE captures SET title = 'b'");
        EXPECT_EQ(modeOf(path + QStringLiteral("-journal")), 0600u);
        writer.execute("ROLLBACK");
    }
    await(AppDatabase::closeAllShared());

    // A file and folder older releases left world-readable are narrowed on the next open.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    db = openDb(path);
    EXPECT_EQ(
        await(db->run<std::int64_t>([](Connection& c) { return c.select("SELECT * FROM captures").size(); })),
        1);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    ::umask(umaskBefore);
}

// The child run of the test below: an answer (with a `then` and an `onFailed` after it) is
// queued to the application, which then goes away without delivering it, as when the App
// quits while a read is in flight.
int answerLeftAtExit(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QTemporaryDir dir{tempRoot()};
    std::shared_ptr<AppDatabase> db = await(AppDatabase::openAt(dir.filePath("quindle.sqlite")));
    QFuture<bool> chained =
        db->run<int>([](Connection&) { return 1; }).then([](int one) { return one == 1; }).onFailed([] {
            return false;
        });
    // The worker runs jobs in order: once the next one runs, the first answer is queued.
    std::atomic<bool> next{false};
    (void)db->run<int>([&next](Connection&) {
        next = true;
        return 0;
    });
    while (!next) QThread::msleep(1);
    return chained.isFinished() ? 1 : 0;
}

TEST(AppDatabaseAtExit, AnAnswerTheApplicationNeverDeliveredEndsTheProcessCleanly) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--answer-left-at-exit")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
}

// The child run of the test below: writes are queued behind a slow job, then the application
// object goes and the process ends without static destructors, as the host program ends.
int writesLeftAtExit(int argc, char** argv) {
    const QString path = QString::fromLocal8Bit(argv[2]);
    auto* app = new QCoreApplication(argc, argv);
    {
        std::shared_ptr<AppDatabase> db = await(AppDatabase::openAt(path));
        (void)db->run<int>([](Connection&) {
            QThread::msleep(300);
            return 0;
        });
        for (const char* syncId : {"last-a", "last-b", "last-c"})
            (void)db->run<std::int64_t>([syncId](Connection& c) {
                return c.insert(Captures(), CapturesCompanion{.syncId = syncId,
                                                              .title = "Take",
                                                              .startedAt = 1,
                                                              .durationS = 1.0,
                                                              .transcriptJson = "{}",
                                                              .createdAt = 1,
                                                              .updatedAt = 1});
            });
    }
    delete app;
    std::fflush(nullptr);
    ::_exit(0);
}

TEST(AppDatabaseAtExit, WritesQueuedAsTheApplicationEndsAreOnDiskAfterTheProcess) {
    const QTemporaryDir dir{tempRoot()};
    const QString path = dir.filePath(QStringLiteral("quindle.sqlite"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writes-left-at-exit"), path});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    std::shared_ptr<AppDatabase> db = openDb(path);
    EXPECT_EQ(await(db->run<std::int64_t>(
                  [](Connection& c) { return std::int64_t(c.select("SELECT * FROM captures").size()); })),
              3);
    await(AppDatabase::closeAllShared());
}
