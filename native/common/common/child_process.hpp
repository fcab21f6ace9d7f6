#pragma once
// One outside program run to its end under a time limit. The child gets its own
// process group, default signal handling, death with this process (SIGKILL),
// stdin from the given bytes (written whole, then closed) or /dev/null, and
// close-on-exec pipes for stdout and stderr; all three are served in one poll
// loop, so neither a child that never reads nor one with a chatty stderr can
// stall the caller. The time limit covers the whole run, writing included: at
// the deadline the group gets SIGTERM, and SIGKILL after the grace period. Once the child has ended, output
// still coming from a grandchild is read for at most a second more. Blocks the calling thread; safe to run
// from several threads at once.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::common {

struct ChildRunSpec {
    std::string program;                 // a path; no search is made
    std::vector<std::string> arguments;  // after the program name
    // "NAME=value" entries; none gives the child this process's environment.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::string> standardInput;  // none: /dev/null
    std::chrono::milliseconds timeLimit{60'000};
    std::chrono::milliseconds killGrace{500};
};

struct ChildRunOutcome {
    bool started = false;
    std::string startError;  // when not started
    bool timedOut = false;   // the time limit ran out and the group was signalled
    int exitStatus = -1;     // the exit status, or 128 + the signal that ended it
    std::string standardOutput;
    std::string standardError;
};

ChildRunOutcome runChildToEnd(const ChildRunSpec& spec);

// Sends the signal to every child of runChildToEnd that still runs (the child
// itself, not its group), so a program shutting down need not wait for runs it no
// longer wants.
void signalRunningChildren(int signal);

// Writing to a pipe whose reader is gone must fail with EPIPE, not end the program.
// runChildToEnd calls it before it writes a child's stdin.
void ignoreSigpipe();

}  // namespace tarvello::common
