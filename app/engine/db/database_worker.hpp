#pragma once
// The thread that owns the one SQLite connection to a database file and runs its jobs in
// order. Jobs may be queued from any thread; they run one at a time on the worker.

#include <exception>
#include <functional>
#include <memory>
#include <string>

class QThread;
class QObject;

namespace tarvello::app {

class Connection;

// The thread that owns the only SQLite connection to one file. The connection opens, and the
// schema is created or upgraded, before the first job runs; jobs run one at a time in arrival order.
class DatabaseWorker {
  public:
    // A job gets the connection, or the error that keeps the database from being used.
    using Job = std::function<void(Connection*, std::exception_ptr)>;

    explicit DatabaseWorker(std::string path);
    ~DatabaseWorker();  // runs the jobs already posted, closes the connection and ends the thread
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    void post(Job job);  // from any thread
    // Closes the connection after the jobs before it; later jobs fail with DatabaseClosedError.
    void close(std::function<void()> done);

    // Blocks until every live worker has run the jobs posted before the call, or until the
    // time is up; false when some had not. The application's end calls it (the host ends its
    // process without running static destructors), so writes queued as the last pages went
    // are on disk, not lost with the threads.
    static bool finishPostedJobs(int timeoutMs);

    struct State;

  private:
    std::shared_ptr<State> state_;
    QThread* thread_;
    QObject* receiver_;
};

}  // namespace tarvello::app
