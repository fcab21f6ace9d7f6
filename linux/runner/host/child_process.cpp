#include "host/child_process.hpp"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarvello::host {
namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is there; false at end of file or on a hard error.
bool drain(int fd, QByteArray& into) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

int statusOf(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

// Running children by pid. Reaping happens under the same lock, so a pid is never
// signalled after it was reaped (and possibly reused).
std::mutex runningMutex;
std::set<pid_t> running;

pid_t reapIfEnded(pid_t pid, int& wstatus) {
    std::lock_guard lock(runningMutex);
    const pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) running.erase(pid);
    return w;
}

}  // namespace

void signalRunningChildren(int signal) {
    std::lock_guard lock(runningMutex);
    for (pid_t pid : running) ::kill(pid, signal);
}

void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

ChildOutcome runChild(const ChildSpec& spec) {
    ignoreSigpipe();
    ChildOutcome outcome;
    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if ((spec.stdinData && !makePipe(inRead, inWrite)) || !makePipe(outRead, outWrite) ||
        !makePipe(errRead, errWrite)) {
        outcome.launchError = QString::fromLocal8Bit(std::strerror(errno));
        return outcome;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (spec.stdinData) {
        posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, STDERR_FILENO);

    // The child starts with default signal handling, whatever the host ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigmask(&attr, &noMask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string program = QFile::encodeName(spec.program).toStdString();
    std::vector<std::string> argStore{program};
    for (const QString& a : spec.arguments) argStore.push_back(a.toStdString());
    std::vector<std::string> envStore;
    for (auto it = spec.environment.cbegin(); it != spec.environment.cend(); ++it)
        envStore.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());
    std::vector<char*> argv, envp;
    for (auto& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = 0;
    {
        std::lock_guard lock(runningMutex);
        rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
        if (rc == 0) running.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        outcome.launchError = QString::fromLocal8Bit(std::strerror(rc));
        return outcome;
    }
    outcome.launched = true;
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    setNonBlocking(outRead.fd);
    setNonBlocking(errRead.fd);
    if (inWrite.fd >= 0) setNonBlocking(inWrite.fd);

    const auto start = Clock::now();
    const auto termAt = start + spec.timeLimit;
    auto killAt = Clock::time_point::max();
    const QByteArray input = spec.stdinData.value_or(QByteArray());
    qsizetype written = 0;
    if (inWrite.fd >= 0 && input.isEmpty()) inWrite.reset();
    bool reaped = false;
    int wstatus = 0;
    auto drainUntil = Clock::time_point::max();  // after the child ends, a grandchild may hold the pipes

    while (true) {
        if (!reaped) {
            if (reapIfEnded(pid, wstatus) == pid) {
                reaped = true;
                drainUntil = Clock::now() + std::chrono::seconds(1);
            }
        }
        if (reaped && outRead.fd < 0 && errRead.fd < 0) break;
        const auto now = Clock::now();
        if (reaped && now >= drainUntil) break;
        if (!reaped && !outcome.timedOut && now >= termAt) {
            outcome.timedOut = true;
            ::kill(pid, SIGTERM);
            killAt = now + spec.killGrace;
        }
        if (!reaped && now >= killAt) {
            ::kill(pid, SIGKILL);
            killAt = Clock::time_point::max();
        }

        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outRead.fd >= 0) {
            outIdx = n;
            fds[n++] = {outRead.fd, POLLIN, 0};
        }
        if (errRead.fd >= 0) {
            errIdx = n;
            fds[n++] = {errRead.fd, POLLIN, 0};
        }
        if (inWrite.fd >= 0) {
            inIdx = n;
            fds[n++] = {inWrite.fd, POLLOUT, 0};
        }
        // Short polls keep the child's exit and the deadlines observed without SIGCHLD.
        const int waitMs = n == 0 || reaped ? 10 : 50;
        const int ready = n > 0 ? ::poll(fds, n, waitMs) : (::usleep(waitMs * 1000), 0);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (outIdx >= 0 && fds[outIdx].revents && !drain(outRead.fd, outcome.stdoutBytes)) outRead.reset();
        if (errIdx >= 0 && fds[errIdx].revents && !drain(errRead.fd, outcome.stderrBytes)) errRead.reset();
        if (inIdx >= 0 && fds[inIdx].revents) {
            if (fds[inIdx].revents & (POLLERR | POLLHUP)) {
                inWrite.reset();  // the child closed its stdin: the rest is not wanted
            } else {
                const ssize_t w =
                    ::write(inWrite.fd, input.constData() + written, size_t(input.size() - written));
                if (w > 0) written += w;
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) inWrite.reset();
            }
        }
    }
    if (!reaped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        std::lock_guard lock(runningMutex);
        running.erase(pid);
    }
    outcome.status = statusOf(wstatus);
    return outcome;
}

}  // namespace tarvello::host
