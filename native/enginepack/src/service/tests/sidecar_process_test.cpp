// The supervision mechanics over real pipes, driven through AsrdDaemon (whose
// only particulars are its arguments and request) and the scriptable fake.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <vector>

#include "service/asrd_daemon.hpp"
#include "service/sidecar_process.hpp"
#include "tests/fake_sidecar_fixture.hpp"

namespace tarvello::engine {
namespace {

using Case = DaemonError::Case;

class SupervisionTest : public testing::FakeSidecarTest {
  protected:
    AsrdDaemon daemon(double readyS = 5, double requestS = 5, std::string binary = {}) {
        return AsrdDaemon({binary.empty() ? fake() : binary, "tiny-variant", readyS, requestS});
    }
};

template <class F>
DaemonError errorOf(F&& f) {
    try {
        f();
    } catch (const DaemonError& error) {
        return error;
    }
    ADD_FAILURE() << "no DaemonError";
    return DaemonError::daemonEOF();
}

const std::string okReply = R"(reply {"req_id":"$ID","text":" hi \n"})";

TEST_F(SupervisionTest, StartsWithArgumentsAndPassesStagesInOrder) {
    script(
        "status loading\nstatus-raw {\"req_id\":\"__supervisor_status__\"}\nstatus optimizing\nstatus "
        "warp-9\nbanner\n" +
        okReply + "\nread\n");
    auto asr = AsrdDaemon({fake(), "large-v3-626mb", 5, 5});
    std::vector<std::string> stages;
    asr.setOnWarmupStage([&](const std::string& s) { stages.push_back(s); });
    EXPECT_FALSE(asr.isReady());
    asr.ensureReady();
    EXPECT_TRUE(asr.isReady());
    EXPECT_EQ(stages, (std::vector<std::string>{"loading", "loading", "optimizing", "warp-9", "ready"}));
    EXPECT_EQ(asr.transcribe("/a.wav", "en-US", false).text, "hi");
    EXPECT_NE(log().find("start --daemon large-v3-626mb"), std::string::npos);
    asr.ensureReady();  // already running: nothing new
    EXPECT_EQ(starts(), 1);
}

TEST_F(SupervisionTest, ReadyTimeoutNamesTheBudgetAndTheStderrTail) {
    struct Row {
        std::string script;
        std::string endsWith;
    } rows[] = {
        {"stderr model.bin: loading\nhang\n", "s\n--- daemon stderr ---\nmodel.bin: loading\n"},
        {"hang\n", "s (no stderr captured)"},
    };
    for (const auto& row : rows) {
        script(row.script);
        auto asr = daemon(0.4);
        const auto error = errorOf([&] { asr.ensureReady(); });
        EXPECT_EQ(error.kind(), Case::malformedJSON);
        EXPECT_EQ(error.first().rfind("ready banner timed out after 0.", 0), 0u) << error.first();
        ASSERT_GE(error.first().size(), row.endsWith.size());
        EXPECT_EQ(error.first().substr(error.first().size() - row.endsWith.size()), row.endsWith);
        EXPECT_FALSE(asr.isReady());  // killed
    }
}

TEST_F(SupervisionTest, BadBannersFailTheStartAndStopTheChild) {
    struct Row {
        std::string script;
        std::string text;
    } rows[] = {
        {"stderr oops\nwrite {\"ready\":false,\"req_id\":\"__supervisor_ready__\"}\\n\nhang\n",
         "ready banner: {\"ready\":false,\"req_id\":\"__supervisor_ready__\"}\n--- daemon stderr "
         "---\noops\n"},
        {"write {\"ready\":true}\\n\nhang\n", "ready banner: {\"ready\":true}"},
        {"write   \\n\nhang\n", ""},
        {"write [1]\\n\nhang\n", "[1]"},
    };
    for (const auto& row : rows) {
        script(row.script);
        auto asr = daemon();
        const auto error = errorOf([&] { asr.ensureReady(); });
        EXPECT_EQ(error.kind(), Case::malformedJSON);
        EXPECT_EQ(error.first(), row.text);
        EXPECT_FALSE(asr.isReady());
    }
}

TEST_F(SupervisionTest, MissingOrNonExecutableBinary) {
    const auto plain = dir() / "plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    for (const std::string& path : {(dir() / "absent").string(), plain.string(), dir().string()}) {
        auto asr = daemon(5, 5, path);
        const auto error = errorOf([&] { asr.ensureReady(); });
        EXPECT_EQ(error.kind(), Case::binaryMissing);
        EXPECT_EQ(std::string(error.what()), "binaryMissing(\"" + path + "\")");
    }
}

TEST_F(SupervisionTest, ACrashIsRestartedOnceThenCrashedTwiceUntilShutdown) {
    script("exit 3\n");
    auto asr = daemon();
    EXPECT_EQ(errorOf([&] { asr.ensureReady(); }).kind(), Case::daemonEOF);
    EXPECT_EQ(errorOf([&] { asr.ensureReady(); }).kind(), Case::daemonEOF);  // the one restart
    EXPECT_EQ(errorOf([&] { asr.transcribe("/a.wav", "en", false); }).kind(), Case::crashedTwice);
    EXPECT_STREQ(errorOf([&] { asr.ensureReady(); }).what(), "crashedTwice");
    EXPECT_EQ(starts(), 2);
    asr.shutdown();
    script("banner\n" + okReply + "\n");
    asr.ensureReady();
    EXPECT_EQ(starts(), 3);
}

TEST_F(SupervisionTest, ACrashAfterServingIsRecoveredByTheOneRestart) {
    script("banner\n" + okReply + "\nexit 0\n", 1);
    script("banner\n" + okReply + "\n", 2);
    auto asr = daemon();
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
    for (int i = 0; i < 100 && asr.isReady(); ++i) usleep(10000);
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
    EXPECT_EQ(starts(), 2);
}

TEST_F(SupervisionTest, TwoLinesInOneWriteAreTakenOneAtATime) {
    script(
        "write "
        "{\"req_id\":\"__supervisor_status__\",\"stage\":\"s1\"}\\n{\"ready\":true,\"req_id\":\"__supervisor_"
        "ready__\"}\\n\n"
        "read\nwrite "
        "{\"req_id\":\"$ID\",\"text\":\"one\"}\\n{\"req_id\":\"other\",\"text\":\"two\"}\\n\nread\n");
    auto asr = daemon();
    std::vector<std::string> stages;
    asr.setOnWarmupStage([&](const std::string& s) { stages.push_back(s); });
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "one");
    EXPECT_EQ(stages, (std::vector<std::string>{"loading", "s1", "ready"}));
    const auto error = errorOf([&] { asr.transcribe("/a.wav", "en", false); });
    EXPECT_EQ(error.kind(), Case::reqIdMismatch);
    EXPECT_EQ(error.second(), "other");
}

TEST_F(SupervisionTest, ReplyFailuresLeaveTheChildRunning) {
    script(
        "banner\n"
        "read\nwrite \\xff\\xfe{}\\n\n"
        "reply [1,2]\n"
        "reply    \n"
        "reply {\"req_id\":\"$ID\",\"error\":{\"code\":\"AUDIO_NOT_FOUND\",\"message\":\"gone\"}}\n"
        "reply {\"req_id\":\"nope\",\"error\":{\"code\":7}}\n"
        "reply {\"text\":\"x\"}\n"
        "reply {\"req_id\":\"nope\"}\n" +
        okReply + "\n");
    auto asr = daemon();
    const std::vector<std::string> expected = {
        "malformedJSON(\"non-UTF8 line\")",
        "malformedJSON(\"[1,2]\")",
        "malformedJSON(\"\")",
        "daemonError(code: \"AUDIO_NOT_FOUND\", message: \"gone\")",
        "daemonError(code: \"7\", message: \"?\")",
        "reqIdMismatch(expected: \"",
        "reqIdMismatch(expected: \"",
    };
    for (const auto& text : expected) {
        const auto error = errorOf([&] { asr.transcribe("/a.wav", "en", false); });
        EXPECT_EQ(std::string(error.what()).rfind(text, 0), 0u) << error.what();
        EXPECT_TRUE(asr.isReady());
    }
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
    EXPECT_EQ(starts(), 1);
}

TEST_F(SupervisionTest, MissingReplyIdReadsAsMissing) {
    script("banner\nreply {\"text\":\"x\"}\n");
    auto asr = daemon();
    const auto error = errorOf([&] { asr.transcribe("/a.wav", "en", false); });
    EXPECT_EQ(error.second(), "<missing>");
    EXPECT_EQ(error.first().size(), 12u);
}

TEST_F(SupervisionTest, ATimedOutChildIsReplacedOnceThenCrashedTwice) {
    // The first child answers 0.2 s after its deadline; a hung child must not make
    // every later request wait out its time, and its late line is never taken.
    script("banner\nread\nsleep 700\nwrite {\"req_id\":\"$ID\",\"text\":\"late\"}\\n\nhang\n", 1);
    script("banner\n" + okReply + "\nread\nhang\n", 2);
    auto asr = daemon(5, 0.5);
    EXPECT_STREQ(errorOf([&] { asr.transcribe("/a.wav", "en", false); }).what(), "readTimeout(0.5)");
    EXPECT_FALSE(asr.isReady());
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
    EXPECT_EQ(starts(), 2);
    // The replacement was the one restart.
    EXPECT_STREQ(errorOf([&] { asr.transcribe("/a.wav", "en", false); }).what(), "readTimeout(0.5)");
    EXPECT_EQ(errorOf([&] { asr.transcribe("/a.wav", "en", false); }).kind(), Case::crashedTwice);
    EXPECT_EQ(starts(), 2);
}

TEST_F(SupervisionTest, AWriteFailureKillsTheChildWithoutCountingACrash) {
    script("banner\nclose-stdin\nhang\n", 1);
    script("banner\n" + okReply + "\n", 2);
    auto asr = daemon();
    asr.ensureReady();
    usleep(200000);  // the child has closed its stdin
    const auto error = errorOf([&] { asr.transcribe("/a.wav", "en", false); });
    EXPECT_EQ(error.kind(), Case::daemonError);
    EXPECT_EQ(error.first(), "write_failed");
    EXPECT_FALSE(asr.isReady());
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
    EXPECT_EQ(starts(), 2);
}

TEST_F(SupervisionTest, ChattyStderrIsDrainedAndCaptured) {
    script("stderr-flood 1000000\nbanner\n" + okReply + "\n");
    auto asr = daemon();
    EXPECT_EQ(asr.transcribe("/a.wav", "en", false).text, "hi");
}

TEST_F(SupervisionTest, StderrIsCopiedUnlessTeeIsZero) {
    for (const char* tee : {"1", "0"}) {
        tarvello::testing::ScopedEnv teeEnv("QUINDLE_DAEMON_STDERR_TEE", tee);
        script("stderr tee-marker-line\nsleep 100\nbanner\n");
        ::testing::internal::CaptureStderr();
        {
            auto asr = daemon();
            asr.ensureReady();
            asr.shutdown();
        }
        const std::string copied = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(copied.find("tee-marker-line") != std::string::npos, std::string(tee) == "1") << tee;
    }
}

TEST_F(SupervisionTest, ShutdownOfANeverStartedSupervisorDoesNothing) {
    auto asr = daemon();
    asr.shutdown();
    asr.shutdown();
    EXPECT_EQ(starts(), 0);
}

TEST_F(SupervisionTest, AChildThatIgnoresStdinCloseIsTerminatedAfterTheGracePeriod) {
    script("banner\nignore-term\nhang\n");
    auto asr = daemon();
    asr.ensureReady();
    const auto begin = std::chrono::steady_clock::now();
    asr.shutdown();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(took, 5.0);
    EXPECT_LT(took, 8.0);
    EXPECT_FALSE(asr.isReady());
}

SidecarProcess::Options plainOptions(std::string binary, std::size_t maxReplyLineBytes = 1 << 20) {
    SidecarProcess::Options options;
    options.binaryPath = std::move(binary);
    options.arguments = {"--daemon"};
    options.stderrLabel = "asrd";
    options.readyTimeoutS = 5;
    options.requestTimeoutS = 5;
    options.shutdownGraceS = 0.2;
    options.maxReplyLineBytes = maxReplyLineBytes;
    return options;
}

TEST_F(SupervisionTest, AnOverlongReplyLineFailsTheRequestAndTheNextStartServes) {
    // Bytes with no end of line: the supervisor stops reading at the limit instead of
    // holding them all, and the child (whose stream is out of step) is replaced.
    script("banner\nread\nstdout-flood 5000000\nhang\n", 1);
    script("banner\nreply {\"req_id\":\"$ID\",\"ok\":1}\n", 2);
    SidecarProcess process(plainOptions(fake(), 4096));
    auto guard = process.lock();
    process.ensureAlive();
    const auto error = errorOf([&] { process.exchange({{"op", "x"}}); });
    EXPECT_EQ(error.kind(), Case::malformedJSON);
    EXPECT_EQ(error.first(), "reply line longer than 4096 bytes");
    EXPECT_FALSE(process.isRunning());
    process.ensureAlive();  // a stop by the supervisor is not a crash
    EXPECT_EQ(process.exchange({{"op", "x"}})["ok"], 1);
    // A per-request limit replaces the default one.
    script("banner\nreply {\"req_id\":\"$ID\",\"pad\":\"" + std::string(8000, 'p') + "\"}\n", 3);
    process.kill();
    process.ensureAlive();
    EXPECT_EQ(process.exchange({{"op", "x"}}, 16384)["pad"].get<std::string>().size(), 8000u);
}

TEST_F(SupervisionTest, OnlyTheLastStderrBytesAreKept) {
    script("stderr-flood 3000000\nstderr \\xc3\\xa9last-line-marker\nbanner\nhang\n");
    SidecarProcess process(plainOptions(fake()));
    auto guard = process.lock();
    process.ensureAlive();
    std::string captured;
    for (int i = 0; i < 200 && captured.find("marker") == std::string::npos; ++i) {
        usleep(10000);
        captured = process.capturedStderr();
    }
    EXPECT_LE(captured.size(), 64u * 1024);
    EXPECT_GE(captured.size(), 60u * 1024);
    EXPECT_EQ(captured.substr(captured.size() - 19), "\xc3\xa9last-line-marker\n");
}

TEST_F(SupervisionTest, AChildThatDiesAtStartSaysWhyThroughItsLastStderrLines) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "stderr noise " + std::to_string(i) + "\n";
    script(lines + "stderr cannot open model /m/large.bin: No such file\nexit 3\n");
    auto asr = daemon();
    const auto error = errorOf([&] { asr.ensureReady(); });
    EXPECT_EQ(error.kind(), Case::daemonEOF);
    EXPECT_NE(error.first().find("cannot open model /m/large.bin: No such file"), std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("large.bin"), std::string::npos);
    EXPECT_EQ(error.first().find("noise 5\n"), std::string::npos) << "only the last lines";
    // A child that says nothing still ends as plain daemonEOF.
    script("exit 3\n");
    auto quiet = daemon();
    EXPECT_STREQ(errorOf([&] { quiet.ensureReady(); }).what(), "daemonEOF");
}

bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return !stat || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

TEST_F(SupervisionTest, ABusySidecarDiesWithItsSupervisor) {
    script("pidfile\nbanner\nignore-term\nhang\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t supervisor = ::fork();
    ASSERT_GE(supervisor, 0);
    if (supervisor == 0) {
        ::close(ready[0]);
        auto asr = daemon();
        asr.ensureReady();
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    pid_t sidecar = 0;
    std::ifstream(dir() / "script.pid") >> sidecar;
    ASSERT_GT(sidecar, 0);
    EXPECT_FALSE(processGone(sidecar));
    ::kill(supervisor, SIGKILL);
    ::waitpid(supervisor, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = processGone(sidecar);
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "sidecar " << sidecar << " outlived its supervisor";
    if (!gone) ::kill(sidecar, SIGKILL);
}

}  // namespace
}  // namespace tarvello::engine
