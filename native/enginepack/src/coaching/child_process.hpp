#pragma once
// One outside program run to its end under a time limit. The child gets its own
// process group, stdin from /dev/null and close-on-exec pipes for stdout and
// stderr, which are drained together. At the deadline the whole group is killed
// and reading stops, so a grandchild that holds a pipe open cannot stall us.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvello::engine {

struct ChildRunSpec {
    std::filesystem::path program;       // an absolute path; no search is made
    std::vector<std::string> arguments;  // after the program name
    std::chrono::milliseconds timeLimit{60'000};
};

struct ChildRunOutcome {
    bool started = false;
    std::string startError;  // when not started
    bool timedOut = false;   // the group was killed at the deadline
    int exitStatus = -1;     // the exit status, or 128 + the signal that ended it
    std::string standardOutput;
    std::string standardError;
};

// Blocks the calling thread; safe to run from several threads at once.
ChildRunOutcome runChildToEnd(const ChildRunSpec& spec);

}  // namespace tarvello::engine
