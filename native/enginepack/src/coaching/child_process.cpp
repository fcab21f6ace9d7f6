#include "coaching/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvello::engine {
namespace {

using Clock = std::chrono::steady_clock;

// Gives the group a moment to end on SIGTERM before it is killed outright.
constexpr auto kTerminateGrace = std::chrono::milliseconds(500);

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

struct Pipe {
    Fd read, write;
};

bool openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Whether the child has ended, without reaping it: while it is unreaped its
// process-group id cannot be reused, so signalling the group stays safe.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

void endGroup(pid_t pid) {
    ::kill(-pid, SIGTERM);
    auto giveUp = Clock::now() + kTerminateGrace;
    while (!hasEnded(pid) && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(-pid, SIGKILL);  // also whatever the child left behind in its group
}

int reap(pid_t pid) {
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return statusOf(waitStatus);
}

}  // namespace

ChildRunOutcome runChildToEnd(const ChildRunSpec& spec) {
    ChildRunOutcome outcome;
    Pipe out, err;
    if (!openPipe(out) || !openPipe(err)) {
        outcome.startError = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, out.write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, err.write.get(), STDERR_FILENO);
    // Own group (so it can be killed whole), default signal handling and an
    // empty signal mask whatever this process has set for itself.
    sigset_t defaults, empty;
    sigfillset(&defaults);
    sigemptyset(&empty);
    ::posix_spawnattr_setpgroup(&setup.attributes_, 0);
    ::posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
    ::posix_spawnattr_setsigmask(&setup.attributes_, &empty);
    ::posix_spawnattr_setflags(&setup.attributes_,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argvText{spec.program.string()};
    argvText.insert(argvText.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const auto deadline = Clock::now() + spec.timeLimit;
    int spawned = ::posix_spawn(&pid, argvText.front().c_str(), &setup.actions_, &setup.attributes_,
                                argv.data(), environ);
    if (spawned != 0) {
        outcome.startError = std::strerror(spawned);
        return outcome;
    }
    outcome.started = true;
    out.write.reset();
    err.write.reset();

    pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&outcome.standardOutput, &outcome.standardError};
    char buffer[16384];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            outcome.timedOut = true;
            break;
        }
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                fds[i].fd = -1;  // end of output (the descriptor closes with its Fd)
        }
    }
    // Both pipes ended: the child is about to exit, but it may still hang; the
    // deadline keeps covering the wait.
    while (!outcome.timedOut && !hasEnded(pid)) {
        if (Clock::now() >= deadline)
            outcome.timedOut = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (outcome.timedOut) endGroup(pid);
    outcome.exitStatus = reap(pid);
    return outcome;
}

}  // namespace tarvello::engine
