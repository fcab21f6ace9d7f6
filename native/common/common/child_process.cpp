#include "common/child_process.hpp"

#include "common/tied_spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>

namespace tarvello::common {
namespace {

using Clock = std::chrono::steady_clock;

// Output a grandchild still writes after the child itself has ended is read this long.
constexpr auto kDrainAfterEnd = std::chrono::seconds(1);

class Fd {
  public:
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

bool openPipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is there; false at end of file or on a hard error.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Whether the child has ended, without reaping it: while it is unreaped neither its
// pid nor its process-group id can be reused, so signalling either stays safe.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Children still running, by pid; reaping happens under the same lock, so a pid is
// never signalled after it was reaped.
std::mutex runningMutex;
std::set<pid_t> running;

int reap(pid_t pid) {
    std::lock_guard lock(runningMutex);
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    running.erase(pid);
    return statusOf(waitStatus);
}

}  // namespace

void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void signalRunningChildren(int signal) {
    std::lock_guard lock(runningMutex);
    for (pid_t pid : running) ::kill(pid, signal);
}

ChildRunOutcome runChildToEnd(const ChildRunSpec& spec) {
    ChildRunOutcome outcome;
    if (spec.standardInput) ignoreSigpipe();
    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if ((spec.standardInput && !openPipe(inRead, inWrite)) || !openPipe(outRead, outWrite) ||
        !openPipe(errRead, errWrite)) {
        outcome.startError = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }

    // Own group (so it can be ended whole), default signal handling, an empty signal
    // mask whatever this process has set for itself, and death with this process.
    TiedSpawnSpec tied;
    tied.program = spec.program;
    tied.argv = {spec.program};
    tied.argv.insert(tied.argv.end(), spec.arguments.begin(), spec.arguments.end());
    tied.environment = spec.environment;
    tied.standardInput = spec.standardInput ? inRead.get() : -1;
    tied.standardOutput = outWrite.get();
    tied.standardError = errWrite.get();
    tied.ownProcessGroup = true;

    pid_t pid = -1;
    {
        std::lock_guard lock(runningMutex);
        const TiedSpawnResult spawned = spawnTied(tied);
        if (spawned.pid < 0) {
            outcome.startError = std::strerror(spawned.error);
            return outcome;
        }
        pid = spawned.pid;
        running.insert(pid);
    }
    outcome.started = true;
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    setNonBlocking(outRead.get());
    setNonBlocking(errRead.get());
    const std::string& input = spec.standardInput ? *spec.standardInput : std::string();
    std::size_t written = 0;
    if (inWrite.get() >= 0) {
        setNonBlocking(inWrite.get());
        if (input.empty()) inWrite.reset();
    }

    const auto termAt = Clock::now() + spec.timeLimit;
    auto killAt = Clock::time_point::max();
    auto drainUntil = Clock::time_point::max();
    bool ended = false;
    while (true) {
        if (!ended && hasEnded(pid)) {
            ended = true;
            drainUntil = Clock::now() + kDrainAfterEnd;
        }
        if (ended && outRead.get() < 0 && errRead.get() < 0) break;
        const auto now = Clock::now();
        if (ended && now >= drainUntil) break;
        // The deadline holds even after the child's end: a grandchild in its group
        // that keeps a pipe open is ended with it.
        if (!outcome.timedOut && now >= termAt) {
            outcome.timedOut = true;
            ::kill(-pid, SIGTERM);
            killAt = now + spec.killGrace;
            inWrite.reset();
        }
        if (now >= killAt) {
            ::kill(-pid, SIGKILL);
            killAt = Clock::time_point::max();
        }

        pollfd fds[3];
        int count = 0, outAt = -1, errAt = -1, inAt = -1;
        if (outRead.get() >= 0) fds[outAt = count++] = {outRead.get(), POLLIN, 0};
        if (errRead.get() >= 0) fds[errAt = count++] = {errRead.get(), POLLIN, 0};
        if (inWrite.get() >= 0) fds[inAt = count++] = {inWrite.get(), POLLOUT, 0};
        // Short polls keep the child's end and the deadlines observed without SIGCHLD.
        const int waitMs = ended ? 10 : 50;
        const int ready =
            count > 0 ? ::poll(fds, static_cast<nfds_t>(count), waitMs) : (::usleep(waitMs * 1000), 0);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (outAt >= 0 && fds[outAt].revents && !drain(outRead.get(), outcome.standardOutput))
            outRead.reset();
        if (errAt >= 0 && fds[errAt].revents && !drain(errRead.get(), outcome.standardError)) errRead.reset();
        if (inAt >= 0 && fds[inAt].revents) {
            if (fds[inAt].revents & (POLLERR | POLLHUP)) {
                inWrite.reset();  // the child closed its stdin: the rest is not wanted
            } else {
                const ssize_t n = ::write(inWrite.get(), input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) inWrite.reset();
            }
        }
    }
    // Still unreaped, so the group id is still ours: end whatever is left of it.
    if (!ended || outcome.timedOut) ::kill(-pid, SIGKILL);
    outcome.exitStatus = reap(pid);
    return outcome;
}

}  // namespace tarvello::common
