// The silence auto-stop on level sequences sampled every 80 ms, its configuration by the
// length of the text, and the arming of one take on a level stream and a fake clock.
#include "services/word_recording/silence_auto_stop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvello::app {
namespace {

// Comparisons with this value are false, so a level test must be written in such a way that false
// means not voiced.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A run in which nothing fired has no reason, a time of -1 and no calls. Counting the calls shows
// a second firing, which the reason alone would hide.
struct Fired {
    std::optional<AutoStopReason> reason;
    std::int64_t atMs = -1;
    int calls = 0;
};

// Feeds `level(t)` every 80 ms from 0 until `untilMs`; what fired, and when.
Fired run(const std::function<double(std::int64_t)>& level, std::int64_t untilMs = 6000,
          SilenceAutoStop config = kOneWordAutoStop) {
    Fired f;
    // Declared outside the loop because the callback reads it by reference: the recorded time is
    // that of the sample being added when the controller fires.
    std::int64_t now = 0;
    SilenceAutoStopController c(config, [&](AutoStopReason r) {
        ++f.calls;
        f.reason = r;
        f.atMs = now;
    });
    for (now = 0; now <= untilMs; now += 80) c.add(milliseconds(now), level(now));
    return f;
}

// Quiet at 0.1, speech at 0.5 within [from, to).
std::function<double(std::int64_t)> speech(std::int64_t from, std::int64_t to, double voiced = 0.5) {
    // The end is exclusive: `speech(400, 1040)` has its last voiced sample at 960, and silence is
    // counted from there.
    return [=](std::int64_t t) { return t >= from && t < to ? voiced : 0.1; };
}

// Limits are noticed on a sample, so the times are multiples of 80: 3000 ms is seen at 3040 and
// 5000 ms at 5040. After a last voiced sample at 960, the 900 ms are over at 1860 and seen at
// 1920. The burst has samples at 400 and 480, a span of 80 ms, so it falls short of 220 and the
// take runs to its full length.
TEST(SilenceAutoStop, OneWordTakesEndByTheirReason) {
    const struct {
        const char* name;
        std::function<double(std::int64_t)> level;
        std::optional<AutoStopReason> reason;
        std::int64_t atMs;
    } cases[] = {
        {"quiet throughout: the first sample at or after 3 s", [](std::int64_t) { return 0.1; },
         AutoStopReason::noOnset, 3040},
        {"a word, then silence: 900 ms after the last voiced sample", speech(400, 1040),
         AutoStopReason::silenceAfterSpeech, 960 + 960},
        {"a burst under 220 ms never ends on silence", speech(400, 560), AutoStopReason::maxDuration, 5040},
        {"speaking all along ends at 5 s", speech(80, 99999), AutoStopReason::maxDuration, 5040},
        {"a loud first sample only sets the floor", [](std::int64_t t) { return t == 0 ? 0.9 : 0.1; },
         AutoStopReason::noOnset, 3040},
        {"between +0.1 and +0.18 speech goes on but cannot start",
         [](std::int64_t t) { return t < 400 ? 0.1 : (t < 1040 ? 0.5 : (t < 2000 ? 0.25 : 0.1)); },
         AutoStopReason::silenceAfterSpeech, 1920 + 960},
        {"levels that are not numbers are never voiced", [](std::int64_t t) { return t == 0 ? 0.1 : kNaN; },
         AutoStopReason::noOnset, 3040},
        {"speech, then levels that are not numbers: silence",
         [](std::int64_t t) { return t < 400 ? 0.1 : (t < 1040 ? 0.5 : kNaN); },
         AutoStopReason::silenceAfterSpeech, 960 + 960},
    };
    for (const auto& c : cases) {
        const Fired f = run(c.level);
        EXPECT_EQ(f.reason, c.reason) << c.name;
        EXPECT_EQ(f.atMs, c.atMs) << c.name;
        // The run goes on to 6000 ms, past each expected stop, so a controller that fired again
        // would be counted here.
        EXPECT_EQ(f.calls, 1) << c.name << ": once, whatever follows";
    }
}

TEST(SilenceAutoStop, NoSilenceStopBefore350MsSinceArming) {
    // Onset on the second sample, a long voiced span is impossible before 350 ms: a
    // short configuration shows the age bar on its own.
    SilenceAutoStop quick = kOneWordAutoStop;
    // With these bars at zero, the lone voiced sample at 80 would let the take end at 160. The age
    // bar holds it back: 320 is still under 350, and the next sample is at 400.
    quick.minVoicedSpan = milliseconds(0);
    quick.hangover = milliseconds(0);
    quick.hangoverExtra = milliseconds(0);
    const Fired f = run(speech(80, 160), 2000, quick);
    EXPECT_EQ(f.reason, AutoStopReason::silenceAfterSpeech);
    EXPECT_EQ(f.atMs, 400) << "the first sample at or after 350 ms";
}

TEST(SilenceAutoStop, TheConfigurationFollowsTheReadingUnitsOfTheText) {
    const auto words = [](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i) w << QStringLiteral("mot");
        return w.join(' ');
    };
    // Text without words is treated like one word. From two words on, the limits fit 5 s plus 2 s
    // a word: 2 give 9 s and 19 give 43 s, while 25 would give 55 s and are held at 45 s.
    const struct {
        QString text;
        std::int64_t maxMs, hangoverMs;
    } cases[] = {
        {"", 5000, 900},         {"   ", 5000, 900},       {"café", 5000, 900},
        {"un café", 9000, 3000}, {words(19), 43000, 3000}, {words(25), 45000, 3000},
    };
    for (const auto& c : cases) {
        const SilenceAutoStop s = SilenceAutoStop::forUtterance(c.text);
        EXPECT_EQ(s.maxDuration, milliseconds(c.maxMs)) << c.text.toStdString();
        EXPECT_EQ(s.effectiveHangover(), milliseconds(c.hangoverMs)) << c.text.toStdString();
        // These two do not depend on the length of the text, so they are checked for each row.
        EXPECT_EQ(s.minSpeech, milliseconds(350));
        EXPECT_EQ(s.noOnsetTimeout, milliseconds(3000));
    }
    EXPECT_EQ(SilenceAutoStop::forUtterance(QStringLiteral("mot")), kOneWordAutoStop);
}

// A level stream the test feeds by hand.
struct HandLevels {
    // Held by shared pointer so that a subscription can find its own entry again by address; the
    // callbacks inside cannot be compared.
    std::vector<std::shared_ptr<LevelStream::Listener>> listeners;
    LevelStream stream() {
        return LevelStream([this](LevelStream::Listener l) {
            auto entry = std::make_shared<LevelStream::Listener>(std::move(l));
            listeners.push_back(entry);
            return Subscription([this, entry] { std::erase(listeners, entry); });
        });
    }
    void level(double v) {
        // Walks over a copy, because a listener may end its subscription while it is being called.
        // That erases it from `listeners`, which would break a loop over the list itself; the
        // copied pointer also keeps the listener alive until its call returns.
        for (const auto& l : std::vector(listeners)) l->onLevel(v);
    }
    void error() {
        for (const auto& l : std::vector(listeners)) l->onError(QStringLiteral("gone"));
    }
};

TEST(PracticeAutoStop, ArmingFeedsTheControllerWithTheTimeSinceArming) {
    FakeClock clock;
    clock.advance(12'345);  // arming is the origin, not the clock's start
    HandLevels levels;
    int stops = 0;
    const auto disarm = armPracticeAutoStop(
        levels.stream(), kOneWordAutoStop, [&] { ++stops; }, clock);
    for (int i = 0; i < 37; ++i) {
        levels.level(0.1);
        clock.advance(80);
    }
    EXPECT_EQ(stops, 0) << "2960 ms of quiet";
    levels.level(0.1);  // 2960 ms
    clock.advance(80);
    levels.level(0.1);  // 3040 ms
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(levels.listeners.empty()) << "firing ends the subscription";
    // Disarming after the stop has fired must do nothing, as a caller may do so without knowing
    // that the take ended by itself.
    disarm();
    EXPECT_EQ(stops, 1);
}

// A microphone that delivers its first audio 630 ms after the take was armed: the learner still
// has the whole 3 s of quiet before the take ends, counted from that audio.
TEST(PracticeAutoStop, TheTakesTimeRunsFromItsFirstLevelNotFromArming) {
    FakeClock clock;
    HandLevels levels;
    int stops = 0;
    const auto disarm = armPracticeAutoStop(
        levels.stream(), kOneWordAutoStop, [&] { ++stops; }, clock);
    clock.advance(630);
    for (int i = 0; i < 38; ++i) {
        levels.level(0.1);
        clock.advance(80);
    }
    // The last level came 3590 ms after arming. Time counted from arming would have passed 3 s
    // inside the loop and stopped the take.
    EXPECT_EQ(stops, 0) << "2960 ms of quiet after the first level";
    levels.level(0.1);  // 3040 ms after it
    EXPECT_EQ(stops, 1);
    disarm();
}

TEST(PracticeAutoStop, DisarmingOrAStreamErrorNeverCallsBack) {
    FakeClock clock;
    // Both ways of ending a subscription must leave the same state. The clock carries on from one
    // pass to the next, which does no harm because each arming has its own origin.
    for (const bool byError : {false, true}) {
        HandLevels levels;
        int stops = 0;
        const auto disarm = armPracticeAutoStop(
            levels.stream(), kOneWordAutoStop, [&] { ++stops; }, clock);
        if (byError)
            levels.error();
        else
            disarm();
        EXPECT_TRUE(levels.listeners.empty());
        clock.advance(6000);
        levels.level(0.1);
        // Repeated calls are harmless, and so is a first call after the stream has already ended
        // with an error.
        disarm();
        disarm();
        EXPECT_EQ(stops, 0) << (byError ? "error" : "disarm");
    }
}

}  // namespace
}  // namespace tarvello::app
