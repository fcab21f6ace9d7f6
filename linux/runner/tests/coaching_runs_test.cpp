#include "host/engine/coaching_runs.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <QElapsedTimer>

using namespace tarvello::host;
using namespace tarvello::host::testing;
using namespace std::chrono_literals;

TEST(CoachingRuns, MissingEngineGivesTheNegativeAnswers) {
    MissingEngined missing;
    EXPECT_FALSE(runCoachingAvailable());
    EXPECT_EQ(runCoachingAvailability(), "device_not_eligible");
    EXPECT_EQ(runGenerateCoaching("{}"), "{\"available\":false}");
}

TEST(CoachingRuns, AnswersFollowStatusAndOutput) {
    struct Case {
        const char* script;
        bool available;
        const char* availability;
        const char* coaching;
    };
    const Case cases[] = {
        {"printf 'true\\n'", true, "true", "true"},
        {"printf 'true\\n'; exit 1", false, "device_not_eligible", "{\"available\":false}"},
        {"printf 'True'", false, "True", "True"},
        {"printf ' model_not_ready \\n'", false, "model_not_ready", "model_not_ready"},
        {"printf '   \\n'", false, "device_not_eligible", "{\"available\":false}"},
        {"printf '\\377'", false, "device_not_eligible", "{\"available\":false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FakeEngined fake(QString::fromUtf8(c.script));
        EXPECT_EQ(runCoachingAvailable(), c.available);
        EXPECT_EQ(runCoachingAvailability(), c.availability);
        EXPECT_EQ(runGenerateCoaching("{}"), c.coaching);
    }
}

TEST(CoachingRuns, EvidenceReachesStdinAndTheOptionIsPassed) {
    FakeEngined fake(
        "[ \"$1\" = --generate-coaching-json ] || exit 5; cat > \"$DIR/evidence\"; printf "
        "'{\"available\":true}'");
    EXPECT_EQ(runGenerateCoaching("{\"word\":\"ü\"}"), "{\"available\":true}");
    EXPECT_EQ(fake.readFile("evidence"), "{\"word\":\"ü\"}");
}

TEST(CoachingRuns, ChildThatNeverReadsLargeEvidenceIsStoppedByTheSixSecondLimit) {
    // Evidence far beyond a pipe buffer to a child that never reads: the write
    // itself must be inside the limit.
    FakeEngined fake("exec sleep 60");
    const QString evidence(3 << 20, 'e');
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runGenerateCoaching(evidence), "{\"available\":false}");
    EXPECT_GE(timer.elapsed(), 5900);
    EXPECT_LT(timer.elapsed(), 8000);
}

TEST(CoachingRuns, ChildIgnoringTerminateIsKilledAfterTheGrace) {
    FakeEngined fake("trap '' TERM; while :; do sleep 0.05; done");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(runCoachingAvailable({300ms, 300ms}));
    EXPECT_GE(timer.elapsed(), 550);
    EXPECT_LT(timer.elapsed(), 4000);
}
