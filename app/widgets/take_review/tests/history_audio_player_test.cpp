/*
 * Drives TapedeckHistoryPlayer and OnsetSafeCache over a fake backend whose loads, plays,
 * positions and failures the tests settle by hand. A request passes from the player through the
 * onset cache to a backend load and then a play. The outcome is read from the backend's recorded
 * calls, the player's pending, playing and position values, and the capture log. Players of one
 * rig share a stage, so starting one can stop another. Results arrive through the event loop, so a
 * test has to spin it before looking at them.
 */
#include "widgets/take_review/history_audio_player.hpp"

#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using testing::FakeAudio;
using testing::makeFakeBackend;
using testing::spin;
using testing::spinUntil;

// A player over a fake backend, a stage, a log and an onset cache of the test's own.
struct Rig {
    // The players get these members as raw pointers. The tests declare the rig before their
    // players, so the players are destroyed first and the pointers stay valid throughout.
    AudioStage stage;
    CaptureLog log;
    OnsetSafeCache onset{4};
    FakeClock clock;
    QTemporaryDir dir;

    // Players from one rig differ only in the backend passed in. Sharing the rest is what lets two
    // of them compete for the stage or reuse one padded copy.
    std::unique_ptr<TapedeckHistoryPlayer> player(const std::shared_ptr<FakeAudio>& audio) {
        return std::make_unique<TapedeckHistoryPlayer>(TapedeckOptions{.backend = makeFakeBackend(audio),
                                                                       .stage = &stage,
                                                                       .log = &log,
                                                                       .onsetCache = &onset,
                                                                       .clock = &clock,
                                                                       .lowVolumeCheck = false});
    }
    // A take that already starts with 200 ms of silence plays unchanged.
    QString quietStart(const QString& name) {
        return testing::writeFile(dir.filePath(name), testing::toneWav(200, 300));
    }
    int failures() const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String("audio.playback.failed")) ++n;
        return n;
    }
    // Returns the first match in snapshot order. The callers wait for a count of exactly one
    // failure first, so there is only one entry to find.
    std::optional<CaptureLogEntry> lastFailure() const {
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String("audio.playback.failed")) return e;
        return std::nullopt;
    }
};

// Values are compared as text. An absent key gives an empty string, so a check against a non-empty
// text also proves that the key is there.
QString dataValue(const CaptureLogEntry& e, const char* key) {
    for (const auto& [k, v] : e.data)
        if (k == QLatin1String(key)) return v.toString();
    return {};
}

TEST(HistoryAudioPlayer, OverlappingRequestsOnOnePlayerLeaveOnlyTheNewestPlaying) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    auto player = rig.player(audio);
    const QString a = rig.quietStart("a.wav"), b = rig.quietStart("b.wav");
    audio->holdLoads = true;

    auto first = player->play(a);
    spin();
    auto second = player->play(b);
    spin();
    audio->releaseLoads();
    // One play for two released loads shows that the overtaken load is dropped when it arrives.
    // The count is still 1 at the end of the test, after the stopped third request.
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 1; }));
    spin();
    EXPECT_TRUE(first.isFinished()) << "the overtaken request ends silently";
    EXPECT_EQ(player->loadedSourceKey(), b);
    // Pending covers the whole request and not just its loading: it stays true while the clip
    // plays and falls when the clip ends, fails or is stopped.
    EXPECT_TRUE(player->pending().value());
    EXPECT_TRUE(player->playing().value());
    EXPECT_EQ(rig.failures(), 0);

    // A stop while a new request still loads: the load finishes, playback never starts.
    audio->finishPlays();
    audio->setPlaying(false);
    auto third = player->play(a);
    spin();
    player->stop();
    audio->releaseLoads();
    spin(20);
    EXPECT_EQ(audio->count("play"), 1);
    EXPECT_FALSE(player->pending().value());
    EXPECT_TRUE(third.isFinished());
}

// A clip's playback fails after a newer request replaced it. The backend sends no state
// news with the failure (as an output given up no longer does): the player's state must
// still be what really plays, never the failed clip's "playing".
TEST(HistoryAudioPlayer, AnOvertakenClipsFailureLeavesTheStateOfWhatReallyPlays) {
    // How far the second request has got when the first clip's failure arrives.
    enum class Newer { none, loading, playing, ended };
    struct Case {
        const char* name;
        Newer newer;
        bool playing, pending;
        int failures;
    };
    // A failure is logged in the first row only, because a replaced clip's failure is no longer
    // news to the learner's request. A newer request that still loads is pending without playing,
    // which is the row where the two flags differ.
    const Case cases[] = {
        {"no newer play", Newer::none, false, false, 1},
        {"the newer play still loads", Newer::loading, false, true, 0},
        {"the newer play plays", Newer::playing, true, true, 0},
        {"the newer play has ended", Newer::ended, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto audio = std::make_shared<FakeAudio>();
        auto player = rig.player(audio);
        const QString a = rig.quietStart("a.wav"), b = rig.quietStart("b.wav");
        player->play(a);
        ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 1; }));
        ASSERT_TRUE(player->playing().value());

        if (c.newer != Newer::none) {
            audio->holdLoads = true;
            player->play(b);
            ASSERT_TRUE(spinUntil([&] { return audio->heldLoads.size() == 1; }));
            if (c.newer != Newer::loading) {
                audio->releaseLoads();
                ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 2; }));
            }
            if (c.newer == Newer::ended) {
                // The newer clip started last, so back() is its play, while front() is still the
                // first clip's and stays unsettled until it fails below.
                audio->plays.back().complete();
                audio->setPlaying(false);
                spin();
            }
        }
        // The first clip fails; only a newer clip that plays keeps the backend playing.
        if (c.newer != Newer::playing) audio->isPlaying = false;
        // The flag above is written directly and not through setPlaying, so no change is announced
        // and the player has to find the backend's real state itself when the failure lands.
        audio->plays.front().fail(std::make_exception_ptr(std::runtime_error("device lost")));
        spin(20);
        EXPECT_EQ(player->playing().value(), c.playing);
        EXPECT_EQ(player->pending().value(), c.pending);
        EXPECT_EQ(rig.failures(), c.failures);
    }
}

TEST(HistoryAudioPlayer, TheStageStopsTheFirstPlayerAndRefusesDuringARecording) {
    Rig rig;
    auto audioA = std::make_shared<FakeAudio>(), audioB = std::make_shared<FakeAudio>();
    auto first = rig.player(audioA);
    auto second = rig.player(audioB);
    const QString path = rig.quietStart("take.wav");

    first->play(path);
    ASSERT_TRUE(spinUntil([&] { return audioA->count("play") == 1; }));
    EXPECT_EQ(rig.stage.owner(), first.get());

    second->play(path);
    ASSERT_TRUE(spinUntil([&] { return audioB->count("play") == 1; }));
    // Nobody called stop on the first player: losing the stage is enough to stop its backend and
    // clear both of its flags.
    EXPECT_EQ(audioA->count("stop"), 1);
    EXPECT_FALSE(first->pending().value());
    EXPECT_FALSE(first->playing().value());
    EXPECT_EQ(rig.stage.owner(), second.get());

    // While a recording runs nothing starts, not even the pending flag.
    second->stop();
    spin();
    (void)rig.stage.beginRecording();
    // Nothing is playing by now, so the refusal comes from the recording alone. The refused
    // request still finishes, so a caller waiting on it does not hang, and no failure is logged
    // for it.
    auto blocked = first->play(path);
    spin(20);
    EXPECT_TRUE(blocked.isFinished());
    EXPECT_FALSE(first->pending().value());
    EXPECT_EQ(audioA->count("play"), 1);
    EXPECT_EQ(rig.failures(), 0);
}

TEST(HistoryAudioPlayer, RangedPlaybackStopsAtItsEndBoundAndAnEmptyRangePlaysNothing) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    auto player = rig.player(audio);
    const QString path = rig.quietStart("take.wav");

    // Start and end are equal, so the range is empty: the file is loaded and sought to 1000 ms,
    // then the backend is stopped instead of played.
    player->playFrom(path, 1000ms, 1000ms);
    ASSERT_TRUE(spinUntil([&] { return audio->count("stop") == 1; }));
    spin();
    EXPECT_EQ(audio->count("play"), 0);
    EXPECT_TRUE(audio->calls.contains("seek:1000"));

    player->playFrom(path, 200ms, 500ms);
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 1; }));
    // The stop count is cumulative and stands at 1 from the empty range. At 499 ms it does not
    // move; at 500 ms, the bound itself, it becomes 2. The position value is in seconds, hence
    // 0.499.
    audio->emitPosition(499ms);
    EXPECT_EQ(audio->count("stop"), 1) << "not before the bound";
    EXPECT_DOUBLE_EQ(player->position().value(), 0.499);
    audio->emitPosition(500ms);
    EXPECT_EQ(audio->count("stop"), 2);
    EXPECT_FALSE(player->pending().value());
    // Replaying the same file does not reload it.
    EXPECT_EQ(audio->loads().size(), 1);
}

TEST(HistoryAudioPlayer, AStalledBackendFailsTheRequestAndTheNextPlayReloads) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    auto player = rig.player(audio);
    const QString path = rig.quietStart("take.wav");

    auto request = player->play(path);
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 1; }));
    // Moving positions keep the watch quiet; a repeated one does not re-arm it.
    rig.clock.advance(4000);
    audio->emitPosition(100ms);
    rig.clock.advance(3000);
    audio->emitPosition(100ms);
    rig.clock.advance(1500);
    spin();
    EXPECT_EQ(rig.failures(), 0);
    // The last new position came at 4000 ms on the clock, so the silence now lasts 3000 + 1500 +
    // 600 = 5100 ms, while 4500 ms was still accepted. Had the repeated position re-armed the
    // watch, only 2100 ms would count and nothing would fail here.
    rig.clock.advance(600);
    ASSERT_TRUE(spinUntil([&] { return rig.failures() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return request.isFinished(); }));
    const auto failure = *rig.lastFailure();
    EXPECT_EQ(dataValue(failure, "kind"), "file");
    EXPECT_TRUE(dataValue(failure, "error").contains("Audio playback stopped advancing"));
    EXPECT_GE(audio->count("stop"), 1);
    EXPECT_FALSE(player->pending().value());
    // The failure clears the loaded key. With no key to match, the play below loads the same path
    // again, which makes two loads in all.
    EXPECT_FALSE(player->loadedSourceKey().has_value());

    audio->setPlaying(false);
    player->play(path);
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 2; }));
    EXPECT_EQ(audio->loads().size(), 2) << "a failure makes the next request reload";
}

TEST(HistoryAudioPlayer, AFailingAssetIsReportedWithItsKind) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    audio->playFailure = std::make_exception_ptr(std::runtime_error("no such asset"));
    auto player = rig.player(audio);
    player->playAsset("sounds/ah.wav");
    ASSERT_TRUE(spinUntil([&] { return rig.failures() == 1; }));
    EXPECT_EQ(dataValue(*rig.lastFailure(), "kind"), "asset");
    EXPECT_EQ(dataValue(*rig.lastFailure(), "error"), "no such asset");

    // Sequences: empty does nothing, one path is a single asset, more are a playlist.
    audio->playFailure.reset();
    audio->calls.clear();
    player->playAssetSequence({});
    spin();
    EXPECT_TRUE(audio->calls.isEmpty());
    player->playAssetSequence({"sounds/ah.wav"});
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 1; }));
    EXPECT_TRUE(audio->calls.contains("asset:sounds/ah.wav"));
    // A path may itself contain the bar. Joined plainly, these two paths would give the same key
    // as the three paths a, b.wav and c.wav, and one sequence could be taken for the other.
    player->playAssetSequence({"a|b.wav", "c.wav"});
    ASSERT_TRUE(spinUntil([&] { return audio->count("play") == 2; }));
    EXPECT_TRUE(audio->calls.contains("playlist:a|b.wav,c.wav"));
    // The key of ["a|b", "c"] is not that of ["a", "b|c"].
    EXPECT_NE(player->loadedSourceKey(), QString("assets:a|b.wav|c.wav"));
}

TEST(HistoryAudioPlayer, VolumeIsClampedToTheUnitRange) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    auto player = rig.player(audio);
    // 1.7 becomes 1.0, -0.2 becomes 0.0 and 0.4 passes unchanged. NaN is a case of its own: every
    // ordering comparison with it is false, so a plain clamp would hand it on, and here it has to
    // become 0.0.
    for (double v : {1.7, -0.2, 0.4, std::nan("")}) player->setVolume(v);
    EXPECT_EQ(audio->volumes, (std::vector<double>{1.0, 0.0, 0.4, 0.0}));
}

TEST(HistoryAudioPlayer, AnAbruptStartIsPlayedFromAPaddedCopyThatIsReusedUntilTheFileChanges) {
    Rig rig;
    const QString abrupt = testing::writeFile(rig.dir.filePath("abrupt.wav"), testing::toneWav(0, 300));
    const QString played = rig.onset.playablePath(abrupt);
    EXPECT_NE(played, abrupt);
    EXPECT_TRUE(QFileInfo(played).dir().dirName().startsWith("tvl-onset"));
    EXPECT_EQ(QFileInfo(played).fileName(), "abrupt.wav");
    QFile copy(played);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_GE(wavLeadSilenceMs(copy.readAll()).value_or(0), 140);

    // Two players share the cached copy: the file is read once.
    auto audioA = std::make_shared<FakeAudio>(), audioB = std::make_shared<FakeAudio>();
    auto a = rig.player(audioA);
    auto b = rig.player(audioB);
    a->play(abrupt);
    ASSERT_TRUE(spinUntil([&] { return audioA->count("play") == 1; }));
    b->play(abrupt);
    ASSERT_TRUE(spinUntil([&] { return audioB->count("play") == 1; }));
    // The one read belongs to the direct playablePath call above; both players then found the copy
    // in the cache.
    EXPECT_EQ(rig.onset.fileReads(), 1);
    EXPECT_EQ(audioB->loads(), QStringList{"load:" + played});
    EXPECT_EQ(b->loadedSourceKey(), abrupt) << "the key is the caller's path";

    // A file rewritten under the same path is read again.
    QThread::msleep(15);
    // The new content has 300 ms of silence in front, so the path itself comes back instead of a
    // copy, and the read count goes from 1 to 2 because the cached answer no longer holds.
    testing::writeFile(abrupt, testing::toneWav(300, 300));
    EXPECT_EQ(rig.onset.playablePath(abrupt), abrupt);
    EXPECT_EQ(rig.onset.fileReads(), 2);

    // The cache is bounded: the least recently used path goes first.
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav"})
        rig.onset.playablePath(rig.quietStart(name));
    // Quiet files take up entries too, although they need no copy. With the abrupt path that makes
    // five for four places, so the abrupt one, used longest ago, drops out and costs a new read
    // below.
    EXPECT_EQ(rig.onset.size(), 4u);
    const int reads = rig.onset.fileReads();
    rig.onset.playablePath(abrupt);
    EXPECT_EQ(rig.onset.fileReads(), reads + 1);
    // An unreadable path plays as given.
    EXPECT_EQ(rig.onset.playablePath(rig.dir.filePath("missing.wav")), rig.dir.filePath("missing.wav"));
}

TEST(HistoryAudioPlayer, PaddedCopiesStayInThePrivateFolderAndGoWithTheirEntryAndTheCache) {
    QTemporaryDir sources;
    QTemporaryDir cacheRoot;
    const QString folder = QDir(cacheRoot.path()).filePath("onset-safe");
    std::vector<QString> copies;
    {
        OnsetSafeCache cache(2, folder);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            const QString abrupt =
                testing::writeFile(QDir(sources.path()).filePath(name), testing::toneWav(0, 300));
            copies.push_back(cache.playablePath(abrupt));
            EXPECT_EQ(QFileInfo(copies.back()).dir().dirName().left(10), "tvl-onset-");
            // Two steps up from the file, through the copy's own folder, lead to the given folder.
            // Because no two copies share a folder, eviction can remove a whole folder without
            // touching another entry.
            EXPECT_EQ(QFileInfo(QFileInfo(copies.back()).absolutePath()).absolutePath(), folder);
        }
        // Only the owner may look into the folder.
        EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeGroup | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        // The least recently used copy was evicted with its folder; the sources are untouched.
        EXPECT_FALSE(QFileInfo::exists(copies[0]));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copies[0]).absolutePath()));
        EXPECT_TRUE(QFileInfo::exists(copies[1]) && QFileInfo::exists(copies[2]));
        EXPECT_TRUE(QFileInfo::exists(QDir(sources.path()).filePath("a.wav")));
    }
    // The cache's end takes the remaining copies.
    EXPECT_TRUE(QDir(folder).entryList({"tvl-onset-*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(sources.path()).entryList(QDir::Files).size(), 3);
}

TEST(HistoryAudioPlayer, LateResultsAfterDisposeOrDestructionAreDropped) {
    Rig rig;
    const QString path = rig.quietStart("take.wav");

    // Disposed while loading: nothing plays, nothing is logged, the backend goes once.
    auto audio = std::make_shared<FakeAudio>();
    audio->holdLoads = true;
    auto player = rig.player(audio);
    player->play(path);
    ASSERT_TRUE(spinUntil([&] { return audio->heldLoads.size() == 1; }));
    player->dispose();
    player->dispose();
    EXPECT_EQ(rig.stage.owner(), nullptr) << "a disposed player gives the stage back";
    audio->releaseLoads();
    // This position comes after the disposal and must not get through: the player's position stays
    // at 0.0.
    audio->emitPosition(300ms);
    spin(20);
    EXPECT_EQ(audio->count("play"), 0);
    EXPECT_FALSE(player->loadedSourceKey().has_value());
    EXPECT_DOUBLE_EQ(player->position().value(), 0.0);
    EXPECT_EQ(audio->disposals, 1);
    EXPECT_EQ(rig.failures(), 0);

    // Destroyed while loading and while owning the stage: the next player's take never
    // reaches it.
    auto gone = std::make_shared<FakeAudio>();
    gone->holdLoads = true;
    auto doomed = rig.player(gone);
    // A QPointer turns null when its object is destroyed, which shows below that the held load
    // does not keep the player alive.
    QPointer<QObject> watch(doomed.get());
    doomed->play(path);
    ASSERT_TRUE(spinUntil([&] { return gone->heldLoads.size() == 1; }));
    doomed.reset();
    EXPECT_TRUE(watch.isNull());
    gone->releaseLoads();
    auto next = std::make_shared<FakeAudio>();
    // The destroyed player owned the stage. A new owner stops the one before it, so a pointer left
    // behind on the stage would make this play reach a dead object.
    auto survivor = rig.player(next);
    survivor->play(path);
    ASSERT_TRUE(spinUntil([&] { return next->count("play") == 1; }));
    EXPECT_EQ(gone->count("play"), 0);
    EXPECT_EQ(gone->disposals, 1);
}

TEST(HistoryAudioPlayer, DisposeDuringAPreloadDisposesTheBackendOnceThePreloadSettled) {
    Rig rig;
    auto audio = std::make_shared<FakeAudio>();
    audio->holdLoads = true;
    auto player = rig.player(audio);
    player->preload(rig.quietStart("take.wav"));
    ASSERT_TRUE(spinUntil([&] { return audio->heldLoads.size() == 1; }));
    player->dispose();
    spin();
    // The preload is still using the backend, so the disposal waits and takes effect only when
    // that load has settled.
    EXPECT_EQ(audio->disposals, 0);
    audio->releaseLoads();
    ASSERT_TRUE(spinUntil([&] { return audio->disposals == 1; }));
}

}  // namespace
}  // namespace tarvello::app
