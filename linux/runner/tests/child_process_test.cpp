#include "host/engine/child_process.hpp"

#include <gtest/gtest.h>
#include <QElapsedTimer>

using namespace tarvello::host;
using namespace std::chrono_literals;

namespace {

ChildSpec shell(const QString& script) {
    ChildSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", script};
    spec.environment = {{"PATH", "/usr/bin:/bin"}};
    return spec;
}

}  // namespace

TEST(ChildProcess, ChattyStderrDoesNotStallStdout) {
    // 2 MB on stderr before anything on stdout: a reader of stdout alone would deadlock.
    const ChildOutcome out = runChild(shell("head -c 2000000 /dev/zero >&2; printf done; exit 3"));
    ASSERT_TRUE(out.launched);
    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(out.stderrBytes.size(), 2000000);
    EXPECT_EQ(out.stdoutBytes, "done");
}

TEST(ChildProcess, StdinIsWrittenWholeAndClosed) {
    ChildSpec spec = shell("wc -c");
    spec.stdinData = QByteArray(300000, 'x');
    const ChildOutcome out = runChild(spec);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.stdoutBytes.trimmed(), "300000");
    // Without data the child reads /dev/null, never the host's own stdin.
    EXPECT_EQ(runChild(shell("wc -c")).stdoutBytes.trimmed(), "0");
}

TEST(ChildProcess, TimeLimitCoversAWriteTheChildNeverReads) {
    ChildSpec spec = shell("sleep 30");
    spec.stdinData = QByteArray(4 << 20, 'e');  // far more than a pipe holds
    spec.timeLimit = 300ms;
    QElapsedTimer timer;
    timer.start();
    const ChildOutcome out = runChild(spec);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(out.timedOut);
    EXPECT_EQ(out.status, 128 + 15);
}

TEST(ChildProcess, ChildIgnoringTermIsKilledAfterTheGrace) {
    ChildSpec spec = shell("trap '' TERM; while :; do sleep 0.05; done");
    spec.timeLimit = 200ms;
    spec.killGrace = 300ms;
    QElapsedTimer timer;
    timer.start();
    const ChildOutcome out = runChild(spec);
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(out.timedOut);
    EXPECT_EQ(out.status, 128 + 9);
}

TEST(ChildProcess, LaunchFailureIsReported) {
    ChildSpec spec;
    spec.program = "/nonexistent/program";
    const ChildOutcome out = runChild(spec);
    EXPECT_FALSE(out.launched);
    EXPECT_FALSE(out.launchError.isEmpty());
}
