#pragma once
// The learner's database: one SQLite file per account, opened once per process and shared,
// with its data access objects and change notifications. Opening, closing and notifications
// belong to the UI thread; every query runs on the database worker and answers through a QFuture.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "engine/db/connection.hpp"
#include "engine/db/schema.hpp"
#include "engine/db/tables.hpp"

namespace tarvello::app {

class ActiveAccount;
class DatabaseWorker;
class CapturesDao;
class CoachingDao;
class ErrorsDao;
class PrefsDao;
class UsageDao;

// The open learner database of one file. A file path has one shared instance per process, whose
// only SQLite connection lives on its own worker thread; every operation is asynchronous and its
// result arrives through a QFuture that is finished on the UI thread, so every continuation of it
// runs there (`thenOn(future, context, …)` when the continuation's owner may go first).
// Opening, closing and the shared cache belong to the UI thread.
class AppDatabase : public QObject {
    Q_OBJECT

  public:
    ~AppDatabase() override;

    // ":memory:" and "file::memory:" give a new private in-memory database each time; any other
    // path gives the shared instance of that path text, after the one-time layout reset.
    static QFuture<std::shared_ptr<AppDatabase>> openAt(const QString& path);
    // "quindle.sqlite" in the active account's data folder.
    static QFuture<std::shared_ptr<AppDatabase>> openForActiveAccount(const ActiveAccount& account);
    // Closes every shared database (waiting for opens in progress); the next openAt opens afresh.
    static QFuture<void> closeAllShared();
    static QString fileName() { return QStringLiteral("quindle.sqlite"); }

    // Does nothing for a shared instance; otherwise closes the connection.
    QFuture<void> close();
    QString path() const { return path_; }
    bool isShared() const { return static_cast<bool>(sharedEntry_); }

    // Runs `fn` on the database's connection, after every statement sent before it. Writes through
    // table objects are published to tablesChanged once it has run.
    template <class T>
    QFuture<T> run(std::function<T(Connection&)> fn);
    // As run, inside one transaction: a throw rolls every statement of `fn` back.
    template <class T>
    QFuture<T> transaction(std::function<T(Connection&)> fn);

    // Table objects, bound to this database.
#define TV_DB_TABLE_ACCESSOR(sql, accessor, TableT, RowT, CompT, ROWID, tcons) \
    TableT accessor() const {                                                  \
        return TableT(this);                                                   \
    }
    TV_DB_TABLES(TV_DB_TABLE_ACCESSOR)
#undef TV_DB_TABLE_ACCESSOR

    // Index descriptions: name and CREATE INDEX statement.
#define TV_DB_INDEX_ACCESSOR(accessor, sql) \
    const IndexInfo& accessor() const {     \
        return indexNamed(#sql);            \
    }
    TV_DB_INDEXES(TV_DB_INDEX_ACCESSOR)
#undef TV_DB_INDEX_ACCESSOR

    // Data access objects bound to this database: made on first use, the same object afterwards.
    // Defined by the data access module; UI thread only.
    CapturesDao& capturesDao();
    CoachingDao& coachingDao();
    ErrorsDao& errorsDao();
    PrefsDao& prefsDao();
    UsageDao& usageDao();

    template <class Dao>
    Dao& lazyDao() {
        std::shared_ptr<void>& slot = daos_[std::type_index(typeid(Dao))];
        if (!slot) slot = std::make_shared<Dao>(*this);
        return *static_cast<Dao*>(slot.get());
    }

    struct SharedEntry;

  signals:
    // The tables a write changed, with the changes its foreign keys cause. Emitted on the UI thread.
    void tablesChanged(const tarvello::app::TableUpdates& updates);

  private:
    explicit AppDatabase(const QString& path, bool inMemory);
    // Runs `body` on the connection; `fail` gets its error; `done` follows either.
    void submit(std::function<void(Connection&)> body, std::function<void(std::exception_ptr)> fail,
                std::function<void()> done);
    void publish(const TableUpdates& updates);
    static void openShared(const QString& path, std::shared_ptr<SharedEntry> entry);
    static QFuture<void> hardResetIfPreReset(const QString& path);

    QString path_;
    std::unique_ptr<DatabaseWorker> worker_;  // file databases
    struct MemoryState;
    std::unique_ptr<MemoryState> memory_;  // in-memory databases, on the opening thread
    std::shared_ptr<SharedEntry> sharedEntry_;
    std::map<std::type_index, std::shared_ptr<void>> daos_;
};

template <class T>
QFuture<T> AppDatabase::run(std::function<T(Connection&)> fn) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    submit(
        [promise, fn = std::move(fn)](Connection& c) {
            if constexpr (std::is_void_v<T>)
                fn(c);
            else
                promise->addResult(fn(c));
        },
        [promise](std::exception_ptr e) { promise->setException(e); }, [promise] { promise->finish(); });
    return future;
}

template <class T>
QFuture<T> AppDatabase::transaction(std::function<T(Connection&)> fn) {
    return run<T>([fn = std::move(fn)](Connection& c) -> T {
        if constexpr (std::is_void_v<T>) {
            c.transaction([&] { fn(c); });
        } else {
            std::optional<T> out;
            c.transaction([&] { out.emplace(fn(c)); });
            return std::move(*out);
        }
    });
}

}  // namespace tarvello::app

Q_DECLARE_METATYPE(tarvello::app::TableUpdates)
