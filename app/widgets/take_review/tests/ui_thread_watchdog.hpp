#pragma once

// Ends the test program with every thread's stack when the UI thread stops answering: a
// deadlock would otherwise show only as the program's time limit, with no word of where it
// stood. Answering is a posted call run by the UI thread's event loop; while the tests spin
// that loop, an unanswered call for `patience` means the thread is held inside some call.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvello::app::testing {

// Every thread's stack of this process, by gdb; empty without it.
inline QByteArray stacksOfThisProcess() {
    // gdb, a child, attaches to its parent.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-p"), QString::number(::getpid()), QStringLiteral("-batch"),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    gdb.waitForFinished(120'000);
    return gdb.readAllStandardOutput();
}

class UiThreadWatchdog {
  public:
    // `report`: the file the stacks are also written to, whole.
    UiThreadWatchdog(std::chrono::seconds patience, QString report)
        : patience_(patience), report_(std::move(report)) {
        thread_ = std::thread([this] { watch(); });
    }
    ~UiThreadWatchdog() {
        {
            std::lock_guard lock(s_->mutex);
            s_->ending = true;
        }
        s_->wake.notify_all();
        thread_.join();
    }
    UiThreadWatchdog(const UiThreadWatchdog&) = delete;
    UiThreadWatchdog& operator=(const UiThreadWatchdog&) = delete;

  private:
    // Shared with the posted calls, which may run after the watchdog went.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool ending = false;
        long answered = 0;
    };

    void watch() {
        std::unique_lock lock(s_->mutex);
        for (long asked = 1; !s_->ending; ++asked) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [s = s_, asked] {
                    {
                        std::lock_guard answer(s->mutex);
                        s->answered = asked;
                    }
                    s->wake.notify_all();
                },
                Qt::QueuedConnection);
            if (s_->wake.wait_for(lock, patience_, [&] { return s_->ending || s_->answered == asked; })) {
                // Between two questions the UI thread runs unwatched for a moment only.
                s_->wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return s_->ending; });
                continue;
            }
            lock.unlock();
            stopWithStacks();
        }
    }

    [[noreturn]] void stopWithStacks() const {
        const QByteArray stacks = stacksOfThisProcess();
        QFile file(report_);
        if (file.open(QIODevice::WriteOnly)) file.write(stacks);
        std::fprintf(stderr, "The UI thread stopped answering; every thread's stack (also in %s):\n%s\n",
                     qPrintable(report_), stacks.constData());
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::chrono::seconds patience_;
    QString report_;
    std::shared_ptr<Shared> s_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace tarvello::app::testing
