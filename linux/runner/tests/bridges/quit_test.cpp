// The host's end with sound streams open, against the private PulseAudio: a host run quit
// in the middle of a microphone take, with a device listing and a volume read in flight,
// under a check that fails at once on a libpulse context released from a foreign thread
// without its loop's lock (a race that otherwise aborts the process one run in many).
#include "testsupport/e2e/private_servers.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace tarvello::host::testing;

TEST(HostQuit, EndsWithoutTouchingAPulseAudioLoopFromAnotherThread) {
    TV_REQUIRE_PULSE();
    struct Case {
        const char* name;
        QStringList arguments;
        bool clean;
    };
    const Case cases[] = {
        // The way the host program ends.
        {"host ending", {}, true},
        // Returning from main lets Qt Multimedia release its connection at exit: the check
        // catches that, so a clean run above is not a check that never looked.
        {"return from main", {"--return"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", qEnvironmentVariable("TV_PULSE_LOCK_CHECK"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(env);
        probe.start(qEnvironmentVariable("TV_QUIT_PROBE"), c.arguments);
        ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        EXPECT_TRUE(out.contains("quitting")) << "the take never delivered: " << err.toStdString();
        if (c.clean) {
            EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
            EXPECT_FALSE(err.contains("pulse-lock-check")) << err.toStdString();
        } else {
            EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit) << err.toStdString();
            EXPECT_TRUE(err.contains("pulse-lock-check: pa_context_disconnect")) << err.toStdString();
        }
    }
}
