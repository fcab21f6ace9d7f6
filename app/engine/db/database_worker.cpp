#include "engine/db/database_worker.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <set>

#include "engine/db/connection.hpp"
#include "engine/db/private_files.hpp"
#include "engine/db/schema.hpp"

namespace tarvello::app {

namespace {
constexpr int kQueuedQuitGraceMs = 3000;
// How long the application's end waits for queued writes: a few small writes take
// milliseconds; a long read ahead of them should not hold a quitting program for long.
constexpr int kAtExitWaitMs = 5000;

struct LiveWorkers {
    std::mutex mutex;
    std::set<DatabaseWorker*> workers;
    QPointer<QCoreApplication> watchedApp;  // the application whose end waits for them
};

LiveWorkers& liveWorkers() {
    static auto* live = new LiveWorkers;  // never destroyed: workers may outlive static teardown
    return *live;
}

void finishPostedJobsAtExit() {
    (void)DatabaseWorker::finishPostedJobs(kAtExitWaitMs);
}
}  // namespace

// Touched only on the worker thread.
struct DatabaseWorker::State {
    std::string path;
    std::unique_ptr<Database> db;
    std::unique_ptr<Connection> connection;
    std::exception_ptr openError;
    bool opened = false;
    bool closed = false;

    void open() {
        opened = true;
        try {
            const QFileInfo file(QString::fromStdString(path));
            createPrivateFolders(file.absolutePath());
            createPrivateFile(file.absoluteFilePath());
            db = std::make_unique<Database>(file.absoluteFilePath().toStdString());
            runOpenSequence(*db);
            connection = std::make_unique<Connection>(*db);
        } catch (...) {
            openError = std::current_exception();
        }
    }

    void run(const Job& job) {
        if (closed) return job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
        if (!opened) open();
        if (openError) return job(nullptr, openError);
        job(connection.get(), nullptr);
    }
};

DatabaseWorker::DatabaseWorker(std::string path)
    : state_(std::make_shared<State>()), thread_(new QThread), receiver_(new QObject) {
    state_->path = std::move(path);
    thread_->setObjectName(QStringLiteral("tarvello-db"));
    receiver_->moveToThread(thread_);
    thread_->start();
    LiveWorkers& live = liveWorkers();
    const std::lock_guard lock(live.mutex);
    live.workers.insert(this);
    // Once per application object: its post routines run as it is destroyed, after the
    // window's teardown has queued what the pages write as they go.
    if (QCoreApplication* app = QCoreApplication::instance(); app && live.watchedApp != app) {
        live.watchedApp = app;
        qAddPostRoutine(finishPostedJobsAtExit);
    }
}

DatabaseWorker::~DatabaseWorker() {
    {
        LiveWorkers& live = liveWorkers();
        const std::lock_guard lock(live.mutex);
        live.workers.erase(this);
    }
    close({});
    QThread* thread = thread_;
    QMetaObject::invokeMethod(
        receiver_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    if (QThread::currentThread() == thread_) {
        // The last holder let go inside a job: the thread cannot wait for itself, so it ends
        // after the queued jobs and its objects are deleted once it has finished.
        receiver_->deleteLater();
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
        return;
    }
    // Under load an idle worker has been seen to sleep through the queued quit's wake-up, and
    // the wait never ended; after a grace period the thread is asked to stop directly.
    if (!thread_->wait(QDeadlineTimer(kQueuedQuitGraceMs))) {
        thread_->quit();
        thread_->wait();
    }
    delete receiver_;
    delete thread_;
}

void DatabaseWorker::post(Job job) {
    QMetaObject::invokeMethod(
        receiver_, [state = state_, job = std::move(job)] { state->run(job); }, Qt::QueuedConnection);
}

bool DatabaseWorker::finishPostedJobs(int timeoutMs) {
    struct Marks {
        std::mutex mutex;
        std::condition_variable reached;
        std::size_t left = 0;
    };
    auto marks = std::make_shared<Marks>();
    {
        LiveWorkers& live = liveWorkers();
        const std::lock_guard lock(live.mutex);
        for (DatabaseWorker* worker : live.workers) {
            if (QThread::currentThread() == worker->thread_) continue;  // cannot wait for itself
            {
                const std::lock_guard count(marks->mutex);
                ++marks->left;
            }
            // Runs after every job posted before it: jobs run in arrival order.
            QMetaObject::invokeMethod(
                worker->receiver_,
                [marks] {
                    const std::lock_guard count(marks->mutex);
                    if (--marks->left == 0) marks->reached.notify_all();
                },
                Qt::QueuedConnection);
        }
    }
    std::unique_lock lock(marks->mutex);
    return marks->reached.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return marks->left == 0; });
}

void DatabaseWorker::close(std::function<void()> done) {
    QMetaObject::invokeMethod(
        receiver_,
        [state = state_, done = std::move(done)] {
            state->connection.reset();
            state->db.reset();
            state->closed = true;
            if (done) done();
        },
        Qt::QueuedConnection);
}

}  // namespace tarvello::app
