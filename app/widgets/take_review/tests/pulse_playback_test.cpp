#include "widgets/take_review/history_audio_player.hpp"

#include "testsupport/e2e/private_servers.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/ui_thread_watchdog.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using host::testing::privatePulse;
using testing::spinUntil;

// Streams of the null sink that are playing (not corked).
int soundingStreams() {
    const QString list = privatePulse()->pactl({"list", "sink-inputs"});
    return int(list.count(QStringLiteral("Corked: no")));
}

// Streams of the null sink, playing or not.
int openStreams() {
    return int(privatePulse()
                   ->pactl({"list", "short", "sink-inputs"})
                   .trimmed()
                   .split(u'\n', Qt::SkipEmptyParts)
                   .size());
}

struct Rig {
    AudioStage stage;
    CaptureLog log;
    OnsetSafeCache onset;
    QTemporaryDir dir;
    QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(200, 4000));
    // Lead silence enough that the player plays the file itself.
    QString word = testing::writeFile(dir.filePath("word.wav"), testing::toneWav(200, 300));

    std::unique_ptr<TapedeckHistoryPlayer> player(std::chrono::milliseconds stall = 5s) {
        return std::make_unique<TapedeckHistoryPlayer>(TapedeckOptions{.playbackStallTimeout = stall,
                                                                       .stage = &stage,
                                                                       .log = &log,
                                                                       .onsetCache = &onset,
                                                                       .lowVolumeCheck = false});
    }
    int failures() const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String("audio.playback.failed")) ++n;
        return n;
    }
};

TEST(PulsePlayback, ThePositionAdvancesAndASecondPlayerSilencesTheFirst) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto first = rig.player();
    auto second = rig.player();

    first->play(rig.take);
    ASSERT_TRUE(spinUntil([&] { return first->playing().value() && first->position().value() > 0.3; }, 8000))
        << "position " << first->position().value();
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000));

    second->play(rig.take);
    ASSERT_TRUE(
        spinUntil([&] { return second->playing().value() && second->position().value() > 0.3; }, 8000));
    EXPECT_FALSE(first->playing().value());
    EXPECT_FALSE(first->pending().value());
    const double stopped = first->position().value();
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000)) << "only the second sounds";
    // Asserts that nothing happens: the stopped playback must not move, so a fixed wait, as no event says it
    // did not.
    spinUntil([] { return false; }, 300);
    EXPECT_DOUBLE_EQ(first->position().value(), stopped);
    EXPECT_EQ(rig.failures(), 0);
    second->stop();
}

TEST(PulsePlayback, AStalledOutputIsReportedAsAFailedPlayback) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto player = rig.player(2000ms);
    // A suspended sink takes no audio: the position never moves.
    bool ok = false;
    privatePulse()->pactl({"suspend-sink", host::testing::PrivatePulse::kSink, "1"}, &ok);
    ASSERT_TRUE(ok);
    player->play(rig.take);
    const bool failed = spinUntil([&] { return rig.failures() == 1; }, 10000);
    privatePulse()->pactl({"suspend-sink", host::testing::PrivatePulse::kSink, "0"});
    ASSERT_TRUE(failed) << "position " << player->position().value();
    EXPECT_FALSE(player->pending().value());
    EXPECT_FALSE(player->loadedSourceKey().has_value()) << "the next play reloads";
}

// Pages that go while their first clip is still opening: each player is destroyed a few
// turns of the loop after asking for its clip, at every stage of the clip's opening. None
// may block the loop or end the program, none may keep sounding, and the next page's
// clip plays. A teardown that waits on the opening clip holds the loop for a second or
// more a round: so many rounds run the program past its time limit.
TEST(PulsePlayback, PlayersDestroyedWhileTheirClipOpensLetTheNextClipPlay) {
    TV_REQUIRE_PULSE();
    Rig rig;
    const QString clip = QStringLiteral("test_clips/clip.wav");
    for (int round = 0; round < 150; ++round) {
        auto player = rig.player();
        player->playAsset(clip);
        for (int turn = 0; turn < round % 12; ++turn) QCoreApplication::processEvents();
        player.reset();
    }
    auto next = rig.player();
    next->playAsset(clip);
    ASSERT_TRUE(spinUntil([&] { return next->playing().value() && next->position().value() > 0.1; }, 8000))
        << "position " << next->position().value();
    EXPECT_TRUE(spinUntil([&] { return soundingStreams() <= 1; }, 3000))
        << "only the last page's clip sounds";
    EXPECT_EQ(rig.failures(), 0);
    next->stop();
    EXPECT_TRUE(spinUntil([] { return openStreams() == 0; }, 8000))
        << openStreams() << " streams never closed";
}

// Threads that keep the cores of this program busy, as the other programs of a loaded
// machine do: the sound threads then run late against the UI thread. Where other programs
// already keep the cores busy (a test run beside a build), only the cores they leave idle
// are taken: more would slow those programs and load this one no further.
class BusyCores {
  public:
    explicit BusyCores(int threads) {
        double load = 0;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
        if (cores > 0 && getloadavg(&load, 1) == 1)
            threads = std::clamp(cores - int(std::lround(load)), 0, threads);
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A learner moving on while a word plays, on a loaded machine: the playing clip is stopped,
// sought in, replaced by another clip or its player destroyed, as its stream starts, while it
// sounds or once it has played out. The UI thread must never be held by the clip's stream (the
// watchdog ends the program with every thread's stack if it is), nothing given up may keep
// sounding, and the next clip plays.
TEST(PulsePlayback, PlayersStoppedSoughtReplacedOrDestroyedWhileTheirClipPlaysNeverHoldTheLoop) {
    TV_REQUIRE_PULSE();
    Rig rig;
    testing::UiThreadWatchdog watchdog(std::chrono::seconds(30),
                                       QDir::temp().filePath(QStringLiteral("tvl-playback-stacks.txt")));
    BusyCores busy(2);
    const QString clip = QStringLiteral("test_clips/clip.wav");
    enum class Cut { stop, seek, newSource, destroy };
    enum class When { starting, sounding, ended };
    struct Case {
        Cut cut;
        When when;
    };
    const Case cases[] = {
        {Cut::stop, When::starting},      {Cut::stop, When::sounding},      {Cut::seek, When::sounding},
        {Cut::newSource, When::starting}, {Cut::newSource, When::sounding}, {Cut::newSource, When::ended},
        {Cut::destroy, When::starting},   {Cut::destroy, When::sounding},   {Cut::destroy, When::ended},
    };
    std::unique_ptr<TapedeckHistoryPlayer> player;
    for (int round = 0; round < 144; ++round) {
        const Case c = cases[round % std::size(cases)];
        if (!player) player = rig.player();
        // A bundled clip, a short file and a long one.
        QFuture<void> played;
        switch (round / int(std::size(cases)) % 3) {
            case 0:
                played = player->playAsset(clip);
                break;
            case 1:
                played = player->play(rig.word);
                break;
            default:
                played = player->play(rig.take);
                break;
        }
        switch (c.when) {
            case When::starting:
                for (int turn = 0; turn < round % 5; ++turn) QCoreApplication::processEvents();
                break;
            case When::sounding:
                ASSERT_TRUE(spinUntil(
                    [&] {
                        return player->playing().value() && player->position().value() >= 0.02 * (round % 4);
                    },
                    8000))
                    << "round " << round << "\n"
                    << testing::stacksOfThisProcess().toStdString();
                break;
            case When::ended:
                ASSERT_TRUE(
                    spinUntil([&] { return played.isFinished() || player->position().value() > 1; }, 8000))
                    << "round " << round;
                break;
        }
        switch (c.cut) {
            case Cut::stop:
                player->stop();
                break;
            case Cut::seek:
                player->seek(std::chrono::milliseconds(10 * (round % 7)));
                break;
            case Cut::newSource:
                break;  // the next round's clip replaces it
            case Cut::destroy:
                player.reset();
                break;
        }
    }
    player.reset();
    auto next = rig.player();
    next->playAsset(clip);
    ASSERT_TRUE(spinUntil([&] { return next->playing().value() && next->position().value() > 0.1; }, 8000))
        << "position " << next->position().value();
    EXPECT_TRUE(spinUntil([&] { return soundingStreams() <= 1; }, 3000)) << "only the last clip sounds";
    next->stop();
    EXPECT_TRUE(spinUntil([] { return openStreams() == 0; }, 8000))
        << openStreams() << " streams never closed";
}

// Bytes that are no clip fail the play with the reason, and no stream is opened for them.
TEST(PulsePlayback, AClipThatCannotBeReadFailsItsPlayAndOpensNoStream) {
    TV_REQUIRE_PULSE();
    Rig rig;
    const QByteArray whole = testing::toneWav(0, 200);
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no such file
    };
    const Case cases[] = {
        {"missing.wav", {}},
        {"noise.wav", QByteArray("not a wave file at all, only words")},
        {"cut.wav", whole.left(30)},
        {"empty.wav", testing::toneWav(0, 0)},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const QString path = rig.dir.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) testing::writeFile(path, c.bytes);
        auto player = rig.player();
        QFuture<void> played = player->play(path);
        ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000)) << c.name;
        EXPECT_EQ(rig.failures(), ++failures) << c.name;
        EXPECT_FALSE(player->playing().value()) << c.name;
        EXPECT_FALSE(player->pending().value()) << c.name;
        EXPECT_EQ(openStreams(), 0) << c.name;
    }
    // A bundled clip that is not there.
    auto player = rig.player();
    QFuture<void> played = player->playAsset(QStringLiteral("test_clips/none.wav"));
    ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000));
    EXPECT_EQ(rig.failures(), ++failures);
}

// Where the output is in the clip, followed through a seek, a clip's end, a second play of
// the finished clip and a playlist's change of clip.
TEST(PulsePlayback, ThePositionFollowsSeeksEndsReplaysAndPlaylists) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto player = rig.player();
    std::vector<double> seen;
    Subscription positions = player->position().listen([&](double p) { seen.push_back(p); });

    // A seek while playing goes on from the new position, never from the old one.
    QFuture<void> played = player->play(rig.take);
    ASSERT_TRUE(
        spinUntil([&] { return player->playing().value() && player->position().value() > 0.2; }, 8000));
    player->seek(std::chrono::milliseconds(3500));
    ASSERT_TRUE(spinUntil([&] { return player->position().value() >= 3.5; }, 8000));
    seen.clear();
    ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000))
        << "position " << player->position().value();
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(*std::min_element(seen.begin(), seen.end()), 3.5);
    EXPECT_NEAR(seen.back(), 4.2, 0.05) << "it plays out to the clip's end";
    EXPECT_FALSE(player->playing().value());

    // The finished clip plays again from its start.
    seen.clear();
    played = player->play(rig.word);
    ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000));
    played = player->play(rig.word);
    ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000));
    const auto restart =
        std::adjacent_find(seen.begin(), seen.end(), [](double a, double b) { return b < a - 0.2; });
    ASSERT_NE(restart, seen.end()) << "the second play started where the first ended";
    EXPECT_NEAR(seen.back(), 0.5, 0.05);

    // A playlist goes back to the start for its second clip, and ends at that clip's end.
    seen.clear();
    played = player->playAssetSequence({QStringLiteral("test_clips/clip.wav"), rig.word});
    ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000));
    const auto second =
        std::adjacent_find(seen.begin(), seen.end(), [](double a, double b) { return b < a - 0.2; });
    ASSERT_NE(second, seen.end()) << "no second clip";
    EXPECT_NEAR(*second, 0.8, 0.05) << "the first clip played out";
    EXPECT_NEAR(seen.back(), 0.5, 0.05) << "the second clip played out";
    EXPECT_FALSE(player->playing().value());
    EXPECT_EQ(rig.failures(), 0);
    EXPECT_TRUE(spinUntil([] { return openStreams() == 0; }, 8000)) << openStreams() << " streams left open";
}

// A player still held when the event loop ends (as by a continuation that never runs) has
// closed its stream by then, not during the process's exit.
TEST(PulsePlayback, APlayerStillHeldWhenTheLoopEndsHasClosedItsStream) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto player = rig.player();
    player->play(rig.take);
    ASSERT_TRUE(spinUntil([&] { return player->playing().value(); }, 8000));
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000));

    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const QString inputs = privatePulse()->pactl({"list", "short", "sink-inputs"});
    EXPECT_TRUE(inputs.trimmed().isEmpty()) << inputs.toStdString();
}

}  // namespace
}  // namespace tarvello::app
