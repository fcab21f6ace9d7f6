#include "common/tied_spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace tarvello::common {
namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

TEST(TiedSpawn, AFailedExecIsReportedWithItsErrno) {
    TiedSpawnSpec spec;
    spec.program = "/nonexistent/program";
    const auto result = spawnTied(spec);
    EXPECT_EQ(result.pid, -1);
    EXPECT_EQ(result.error, ENOENT);
}

TEST(TiedSpawn, TheChildGetsItsPipesDefaultSignalsAndTheGivenEnvironment) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // Ignored here, so the child must have it back at its default to report "0".
    ::signal(SIGUSR1, SIG_IGN);
    TiedSpawnResult result;
    // Started from a thread that ends at once: the child must not die with it.
    std::thread([&] {
        TiedSpawnSpec spec;
        spec.program = "/bin/sh";
        spec.argv = {
            "sh", "-c",
            "sleep 0.2; echo \"$TIED_MARK $(grep SigIgn /proc/self/status | tr -dc 0-9 | sed 's/^0*//')\""};
        spec.environment = std::vector<std::string>{"TIED_MARK=mark", "PATH=/usr/bin:/bin"};
        spec.standardOutput = out[1];
        result = spawnTied(spec);
    }).join();
    ::signal(SIGUSR1, SIG_DFL);
    ::close(out[1]);
    ASSERT_GT(result.pid, 0);
    EXPECT_EQ(readAll(out[0]), "mark \n");
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(result.pid, &status, 0), result.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace tarvello::common
