// Kills a process in the middle of its preference writes, again and again, and checks the
// file it leaves behind always reads whole.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "services/prefs/preference_store.hpp"

using namespace tarvello::app;

namespace {

constexpr const char* kWriterEnv = "TV_PREFS_CRASH_WRITER";

QString payloadFor(std::int64_t n) {
    return QString::number(n).repeated(20'000);  // large enough that a write takes a while
}

// The child: the re-executed test binary writes until it is killed. It runs as a global
// environment, so it starts inside main, before any test.
class WriterChild : public testing::Environment {
  public:
    void SetUp() override {
        const char* path = std::getenv(kWriterEnv);
        if (!path) return;
        PreferenceStore store(QString::fromLocal8Bit(path));
        for (std::int64_t n = store.getInt("counter").value_or(0) + 1;; ++n) {
            if (getppid() == 1) _exit(0);  // the test is gone: never outlive it
            store.setString("payload", payloadFor(n));
            store.setInt("counter", n).waitForFinished();
        }
    }
};
[[maybe_unused]] testing::Environment* const kWriterChild =
    testing::AddGlobalTestEnvironment(new WriterChild);

}  // namespace

TEST(PreferenceCrash, KilledWritersNeverLeaveAnUnreadableFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    std::mt19937 random(42);
    std::int64_t lastCounter = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv(kWriterEnv, QFile::encodeName(path).constData(), 1);
            execl("/proc/self/exe", "writer", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Kill at a random moment: before, during or between writes.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(2'000, 200'000)(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        QStringList problems;
        PreferenceStore back(path, [&](const QString& e, const QString& d) { problems << e + ": " + d; });
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        if (!QFileInfo::exists(path)) continue;  // killed before its first write finished
        const std::int64_t counter = back.getInt("counter").value_or(-1);
        EXPECT_GE(counter, lastCounter) << "a write that finished is never lost";
        // The payload is set just before the counter, so a file holds it for n or n + 1.
        const QString payload = back.getString("payload").value_or(QString());
        EXPECT_TRUE(payload == payloadFor(counter) || payload == payloadFor(counter + 1))
            << "counter " << counter << ", payload of " << payload.size() << " characters";
        lastCounter = counter;
    }
    EXPECT_GT(lastCounter, 0) << "the writers got some writes done";
    EXPECT_FALSE(QFileInfo::exists(path + ".bad"));
}
