// The five-second level check: the countdown, what is played back, where the recording is
// written and that it is always deleted, the logged failures, and the device drop-down.
#include "context_fixture.hpp"
#include "screens/context/check_files.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>

namespace tarvello::app {
namespace {

using namespace testing;

struct CheckTest : ::testing::Test {
    StoreAccount acct;
    ContextWindow window;
    FakeMic mic;
    CaptureLog log;
    QTemporaryDir scratch;
    std::shared_ptr<PlayerLog> player = std::make_shared<PlayerLog>();
    ChunkStream::Emitter feed;
    int streamStops = 0;
    bool streamFails = false;
    std::optional<std::optional<QString>> preview;  // what the engine answers; none: not asked
    std::vector<std::pair<QString, int>> previewAsks;
    std::function<QString()> folder;

    MicCheckEnv env() {
        MicCheckEnv e;
        e.devices = mic.env();
        e.log = &log;
        e.players = [p = player] { return std::make_unique<FakeCheckPlayer>(p); };
        e.scratchFolder = [this] { return folder ? folder() : scratch.path(); };
        e.startStream = [this](const std::optional<AudioInputDevice>&,
                               AudioRecorder&) -> QFuture<AudioStreamHandle> {
            if (streamFails)
                return QtFuture::makeExceptionalFuture<AudioStreamHandle>(
                    std::make_exception_ptr(std::runtime_error("device busy")));
            return QtFuture::makeReadyFuture(AudioStreamHandle{ChunkStream::fedBy(&feed), [this] {
                                                                   ++streamStops;
                                                                   return QtFuture::makeReadyFuture();
                                                               }});
        };
        e.previewDenoise = [this](const QString& path, int level) -> QFuture<std::optional<QString>> {
            previewAsks.emplace_back(path, level);
            std::optional<QString> answer = preview.value_or(std::nullopt);
            if (answer) {
                QFile f(*answer);
                f.open(QIODevice::WriteOnly);
                f.write(QFile(path).exists() ? QByteArray("RIFFpreview") : QByteArray());
            }
            return QtFuture::makeReadyFuture(answer);
        };
        return e;
    }
    MicLevelCheck* make() {
        auto* check = new MicLevelCheck(*acct.store, env(), &window);
        check->resize(420, 200);
        check->show();
        settle();
        return check;
    }
    QStringList scratchFiles() const { return QDir(scratch.path()).entryList(QDir::Files); }
    std::vector<QString> logged(const QString& event) {
        std::vector<QString> errs;
        for (const auto& e : log.snapshot())
            if (e.event == event)
                for (const auto& [k, v] : e.data)
                    if (k == "err") errs.push_back(v.toString());
        return errs;
    }
    void speak(int chunks) {
        QByteArray chunk;
        for (int i = 0; i < 160; ++i) {
            char b[2];
            qToLittleEndian<qint16>(i % 2 ? 8000 : -8000, b);
            chunk.append(b, 2);
        }
        for (int i = 0; i < chunks; ++i) feed.chunk(chunk);
    }
};

TEST_F(CheckTest, CountsDownFromFivePlaysTheRawTakeAtLevelZeroAndDeletesItAfterwards) {
    acct.store->denoiseLevel.set(0);
    auto* check = make();
    EXPECT_EQ(check->buttonLabel(), "Record 5s & play back");
    check->startCheck();
    settle();
    ASSERT_EQ(check->phase(), MicLevelCheck::Phase::recording);
    std::vector<int> seen{check->secondsLeft()};
    EXPECT_EQ(check->buttonLabel(), "Recording… 5s");
    EXPECT_FALSE(check->recordButton()->isEnabled());
    EXPECT_FALSE(check->dropDown()->isEnabled());
    speak(10);
    EXPECT_GT(check->level().level().value(), 0.0) << "the check's chunks move the meter";
    for (int i = 0; i < 4; ++i) {
        mic.clock.advance(1000);
        seen.push_back(check->secondsLeft());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2, 1}));
    speak(5);
    mic.clock.advance(1000);  // five seconds: the finish comes
    settle();
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::playing);
    EXPECT_EQ(check->hint(), "Playing back…");
    EXPECT_EQ(streamStops, 1);
    EXPECT_TRUE(previewAsks.empty()) << "level 0 asks the engine nothing";
    ASSERT_EQ(player->played.size(), 1u);
    const QString raw = player->played[0];
    EXPECT_EQ(QFileInfo(raw).absolutePath(), QFileInfo(scratch.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(raw).fileName().startsWith("tvl-mic-check-"));

    // A 16 kHz mono 16-bit header and every recorded sample.
    const QByteArray& wav = player->firstBytes;
    ASSERT_EQ(wav.size(), 44 + 15 * 320);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 15u * 320);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(raw).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Playback's end brings the meter back.
    const std::size_t meterStarts = mic.meter->startedOn.size();
    player->playing->set(false);
    settle();
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);
    EXPECT_FALSE(QFile::exists(raw)) << "deleted after playback";
    EXPECT_TRUE(scratchFiles().isEmpty());
    EXPECT_EQ(mic.meter->startedOn.size(), meterStarts + 1);
    EXPECT_EQ(mic.recorders->created, mic.recorders->disposed) << "every recorder is disposed";
}

// A stalled stream hands its backlog over at once: the check plays five seconds, its first, as
// soon as they are in.
TEST_F(CheckTest, ABurstPastTheFifthSecondIsCutThereAndEndsTheCheck) {
    acct.store->denoiseLevel.set(0);
    auto* check = make();
    check->startCheck();
    settle();
    ASSERT_EQ(check->phase(), MicLevelCheck::Phase::recording);
    const auto tone = [](int samples, qint16 amplitude) {
        QByteArray pcm(samples * 2, Qt::Uninitialized);
        for (int i = 0; i < samples; ++i)
            qToLittleEndian<qint16>(i % 2 ? amplitude : -amplitude, pcm.data() + 2 * i);
        return pcm;
    };
    const QByteArray first = tone(3 * 16000, 8000), backlog = tone(4 * 16000, 4000);
    feed.chunk(first);
    mic.clock.advance(1000);
    feed.chunk(backlog);
    settle();
    ASSERT_EQ(check->phase(), MicLevelCheck::Phase::playing)
        << "five seconds are in: the clock is not waited for";
    EXPECT_EQ(streamStops, 1);
    const QByteArray& wav = player->firstBytes;
    ASSERT_EQ(wav.size(), 44 + 5 * 32000);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(5 * 32000));
    EXPECT_EQ(wav.mid(44 + first.size()), backlog.left(2 * 32000));
    mic.clock.advance(5000);  // the clock's finish finds nothing more to do
    settle();
    EXPECT_EQ(player->played.size(), 1u);
}

TEST_F(CheckTest, AtLevelOneThePreviewPlaysAndBothFilesGoWhenTheViewDoes) {
    acct.store->denoiseLevel.set(1);
    preview = std::optional<QString>(scratch.filePath("preview-denoised.wav"));
    auto* check = make();
    check->startCheck();
    settle();
    speak(3);
    mic.clock.advance(5000);
    settle();
    ASSERT_EQ(previewAsks.size(), 1u);
    EXPECT_EQ(previewAsks[0].second, 1);
    ASSERT_EQ(player->played.size(), 1u);
    EXPECT_EQ(player->played[0], scratch.filePath("preview-denoised.wav"));
    EXPECT_EQ(scratchFiles().size(), 2);
    delete check;  // disposed while playing
    settle();
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(",").toStdString();

    // An engine without an answer falls back to the raw recording.
    preview = std::optional<QString>();
    check = make();
    check->startCheck();
    settle();
    speak(3);
    mic.clock.advance(5000);
    settle();
    ASSERT_EQ(player->played.size(), 2u);
    EXPECT_TRUE(QFileInfo(player->played[1]).fileName().startsWith("tvl-mic-check-"));
}

TEST_F(CheckTest, WriteAndStreamFailuresAreLoggedAndEndInIdleWithNothingLeft) {
    // The scratch folder cannot be made.
    folder = []() -> QString { throw ScratchFileError("no room for scratch files"); };
    auto* check = make();
    check->startCheck();
    settle();
    speak(3);
    mic.clock.advance(5000);
    settle();
    EXPECT_EQ(logged("onboarding.miccheck.write.failed"), std::vector<QString>{"no room for scratch files"});
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);
    EXPECT_TRUE(player->played.empty());

    // A "folder" that is a file: the file cannot be created there.
    QFile plain(scratch.filePath("not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    folder = [path = plain.fileName()] { return path; };
    check->startCheck();
    settle();
    speak(3);
    mic.clock.advance(5000);
    settle();
    EXPECT_EQ(logged("onboarding.miccheck.write.failed").size(), 2u);
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);
    QFile::remove(plain.fileName());

    // The stream cannot start.
    streamFails = true;
    check->startCheck();
    settle();
    EXPECT_EQ(logged("onboarding.miccheck.record.failed"), std::vector<QString>{"device busy"});
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);

    // No permission: back to idle, nothing logged.
    streamFails = false;
    mic.recorders->permission = false;
    check->startCheck();
    settle();
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);
    EXPECT_EQ(logged("onboarding.miccheck.record.failed").size(), 1u);
    EXPECT_EQ(mic.recorders->created, mic.recorders->disposed);

    // Nothing recorded: no file, back to idle.
    mic.recorders->permission = true;
    folder = {};
    check->startCheck();
    settle();
    mic.clock.advance(5000);
    settle();
    EXPECT_EQ(check->phase(), MicLevelCheck::Phase::idle);
    EXPECT_TRUE(scratchFiles().isEmpty());
}

TEST_F(CheckTest, LeavingWhileRecordingStopsTheStreamAndWritesNothing) {
    auto* check = make();
    check->startCheck();
    settle();
    speak(3);
    delete check;
    settle();
    EXPECT_EQ(streamStops, 1);
    EXPECT_EQ(mic.recorders->created, mic.recorders->disposed);
    mic.clock.advance(6000);
    settle();
    EXPECT_TRUE(scratchFiles().isEmpty());
    EXPECT_TRUE(player->played.empty());
}

TEST_F(CheckTest, TheDropDownOffersEachIdOnceAndOnlyTheLearnerWritesTheChoice) {
    // A failed listing leaves only the system default and never clears the stored device.
    await(acct.store->setMicDevice(QString("usb-9"), QString("Gone Mic")));
    mic.listingFails = true;
    auto* check = make();
    EXPECT_EQ(check->dropDown()->count(), 1);
    EXPECT_EQ(check->dropDown()->currentText(), "System default");
    EXPECT_EQ(acct.store->micDeviceId.value(), std::optional<QString>("usb-9"));
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-9"))
        << "the meter runs on a placeholder";

    // Refresh lists the devices, the first of each id only.
    mic.listingFails = false;
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic"), device("usb-1", "USB Mic (2)"),
                                          device("usb-9", "Gone Mic")};
    await(check->refreshDevicesAndMeter());
    settle();
    EXPECT_EQ(check->dropDown()->count(), 3);
    EXPECT_EQ(check->dropDown()->itemText(1), "USB Mic");
    EXPECT_EQ(check->dropDown()->currentText(), "Gone Mic");
    EXPECT_EQ(acct.store->micDeviceId.value(), std::optional<QString>("usb-9"));

    // The learner's choice writes id and label, and the meter follows.
    QTest::keyClick(check->dropDown(), Qt::Key_Up);
    settle();
    EXPECT_EQ(acct.store->micDeviceId.value(), std::optional<QString>("usb-1"));
    EXPECT_EQ(acct.store->micDeviceName.value(), std::optional<QString>("USB Mic"));
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-1"));

    // A change from elsewhere while playing waits for the end of playback.
    check->startCheck();
    settle();
    speak(2);
    mic.clock.advance(5000);
    settle();
    ASSERT_EQ(check->phase(), MicLevelCheck::Phase::playing);
    const std::size_t starts = mic.meter->startedOn.size();
    await(acct.store->setMicDevice(QString("usb-9"), QString("Gone Mic")));
    EXPECT_EQ(mic.meter->startedOn.size(), starts);
    player->playing->set(false);
    settle();
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-9"));
}

TEST(ScratchFiles, ArePrivateAndNeverFollowAPlantedLink) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("runtime/tarvello");
    ensurePrivateFolder(folder);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString a = writeScratchFile(folder, "tvl-mic-check-", ".wav", "abc");
    const QString b = writeScratchFile(folder, "tvl-mic-check-", ".wav", "abc");
    EXPECT_NE(a, b) << "each file gets a fresh, unguessable name";
    ASSERT_EQ(::lstat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder planted as a link to somewhere else is refused.
    QDir().mkpath(dir.filePath("elsewhere"));
    QFile::link(dir.filePath("elsewhere"), dir.filePath("planted"));
    EXPECT_THROW(ensurePrivateFolder(dir.filePath("planted")), ScratchFileError);

    // The runtime folder is preferred; the cache serves without one.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    QDir().mkpath(dir.filePath("run"));
    EXPECT_EQ(privateScratchFolder(), dir.filePath("run/tarvello"));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    EXPECT_EQ(privateScratchFolder(), dir.filePath("cache/tarvello/scratch"));
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("XDG_CACHE_HOME", oldCache);
}

}  // namespace
}  // namespace tarvello::app
