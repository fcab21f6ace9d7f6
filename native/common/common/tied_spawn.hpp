#pragma once
// Starting a child that cannot outlive this process. The child is forked from one
// long-lived thread (a parent-death signal follows the thread that forked, not the
// process) and gets SIGKILL when this process ends, however it ends; it starts
// with default signal handling and an empty signal mask.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvello::common {

struct TiedSpawnSpec {
    std::string program;            // a path; no search is made
    std::vector<std::string> argv;  // argv[0] included
    // "NAME=value" entries; none gives the child this process's environment.
    std::optional<std::vector<std::string>> environment;
    // The child's stdin, stdout and stderr; -1 is /dev/null.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    bool ownProcessGroup = false;
};

struct TiedSpawnResult {
    pid_t pid = -1;
    int error = 0;  // errno of the failed start (fork or exec) when pid is -1
};

TiedSpawnResult spawnTied(const TiedSpawnSpec& spec);

}  // namespace tarvello::common
