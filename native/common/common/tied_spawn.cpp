#include "common/tied_spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

extern char** environ;

namespace tarvello::common {
namespace {

// Only async-signal-safe calls from here to execve: the parent may have other threads.
[[noreturn]] void becomeChild(const TiedSpawnSpec& spec, pid_t parent, char* const* argv, char* const* envp,
                              int reportFd) {
    const auto fail = [reportFd] {
        const int error = errno;
        while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    };
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    // The parent may have ended before the signal was armed.
    if (::getppid() != parent) ::_exit(127);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
    sigset_t empty;
    sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    if (spec.ownProcessGroup && ::setpgid(0, 0) != 0) fail();
    const int sources[3] = {spec.standardInput, spec.standardOutput, spec.standardError};
    for (int target = 0; target < 3; ++target) {
        int source = sources[target];
        if (source < 0) {
            source = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
            if (source < 0) fail();
        }
        if (source == target) {
            ::fcntl(target, F_SETFD, 0);
        } else if (::dup2(source, target) < 0) {
            fail();
        }
    }
    ::execve(spec.program.c_str(), argv, envp);
    fail();
    ::_exit(127);
}

TiedSpawnResult forkAndExec(const TiedSpawnSpec& spec) {
    std::vector<std::string> argumentTexts = spec.argv;
    if (argumentTexts.empty()) argumentTexts.push_back(spec.program);
    std::vector<std::string> environmentTexts = spec.environment.value_or(std::vector<std::string>{});
    std::vector<char*> argv, envp;
    for (auto& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (auto& text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]), ::close(report[1]);
        return {-1, error};
    }
    if (pid == 0) {
        ::close(report[0]);
        becomeChild(spec, parent, argv.data(), spec.environment ? envp.data() : environ, report[1]);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return {-1, error};
    }
    return {pid, 0};
}

// The thread every tied child is forked from. Never destroyed, so a child started
// late in the program's life is not ended by the thread's exit.
class Spawner {
  public:
    // A forked copy of this process has no spawner thread: it makes its own (the
    // copy's locks may have been taken when it was forked, so the old one is left).
    static Spawner& instance() {
        static std::mutex lock;
        static Spawner* spawner = nullptr;
        std::lock_guard guard(lock);
        if (!spawner || spawner->owner_ != ::getpid()) spawner = new Spawner();
        return *spawner;
    }

    TiedSpawnResult run(const TiedSpawnSpec& spec) {
        std::lock_guard serial(callerMutex_);  // one job at a time
        std::unique_lock lock(mutex_);
        TiedSpawnResult result;
        bool done = false;
        job_ = [&] {
            result = forkAndExec(spec);
            done = true;
        };
        wake_.notify_all();
        finished_.wait(lock, [&] { return done; });
        return result;
    }

  private:
    Spawner() {
        std::thread([this] {
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return static_cast<bool>(job_); });
                auto job = std::move(job_);
                job_ = nullptr;
                job();
                finished_.notify_all();
            }
        }).detach();
    }

    const pid_t owner_ = ::getpid();
    std::mutex callerMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::function<void()> job_;
};

}  // namespace

TiedSpawnResult spawnTied(const TiedSpawnSpec& spec) {
    return Spawner::instance().run(spec);
}

}  // namespace tarvello::common
