// The audio panel over a real settings store and faked microphone parts: the saved device
// against a listing, the level strip's pace, the storage drop-downs and clean-up on a real
// database file, and the five-second check from the button to playback.
#include "engine/db/app_database.hpp"
#include "engine/db/capture_files.hpp"
#include "engine/library_events/library_events.hpp"
#include "screens/context/tests/context_fixture.hpp"
#include "screens/practice_settings/practice_settings_panels.hpp"
#include "services/audio/mic_input_status.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/set_card.hpp"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace tarvello::app {
namespace {

using namespace testing;

QByteArray tone(int samples, qint16 amplitude) {
    QByteArray out;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = (i % 2) ? amplitude : qint16(-amplitude);
        out.append(reinterpret_cast<const char*>(&v), 2);
    }
    return out;
}

template <typename T>
T* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w); t && w->isVisibleTo(root)) return t;
    return nullptr;
}

QStringList itemsOf(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

class AudioPanelTest : public ::testing::Test {
  protected:
    StoreAccount acct;
    ContextWindow window{{900, 1400}};
    FakeMic mic;
    CaptureLog log;
    QTemporaryDir scratch;
    std::shared_ptr<PlayerLog> player = std::make_shared<PlayerLog>();
    ChunkStream::Emitter feed;
    int streamStops = 0;
    std::optional<QString> preview;  // the engine's answer; none: the preview fails
    std::vector<std::pair<QString, int>> previewAsks;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::optional<bool> confirmAnswer = true;

    AudioPanelEnv env() {
        AudioPanelEnv e;
        e.settings = acct.store.get();
        e.check.devices = mic.env();
        e.check.log = &log;
        e.check.players = [p = player] { return std::make_unique<FakeCheckPlayer>(p); };
        e.check.scratchFolder = [this] { return scratch.path(); };
        e.check.startStream = [this](const std::optional<AudioInputDevice>&, AudioRecorder&) {
            return QtFuture::makeReadyFuture(AudioStreamHandle{ChunkStream::fedBy(&feed), [this] {
                                                                   ++streamStops;
                                                                   return QtFuture::makeReadyFuture();
                                                               }});
        };
        e.check.previewDenoise = [this](const QString& path, int level) -> QFuture<std::optional<QString>> {
            previewAsks.emplace_back(path, level);
            if (!preview)
                return QtFuture::makeExceptionalFuture<std::optional<QString>>(
                    std::make_exception_ptr(std::runtime_error("engine unavailable")));
            QFile f(*preview);
            (void)f.open(QIODevice::WriteOnly);
            f.write("RIFFdenoised");
            return QtFuture::makeReadyFuture(preview);
        };
        e.openLibrary = openLibrary;
        e.confirm = [this](QWidget*, const TvConfirmDialog&) {
            return QtFuture::makeReadyFuture(confirmAnswer.value_or(false));
        };
        return e;
    }
    AudioPanel* make() {
        auto* panel = new AudioPanel(env(), &window);
        panel->resize(900, 1400);
        panel->show();
        settle();
        return panel;
    }
    QString checkDir() const { return QDir(scratch.path()).filePath("mic-check"); }
    QStringList recordings() const { return QDir(checkDir()).entryList({"mic-check-*.wav"}, QDir::Files); }
    QString snack(QWidget* panel) const {
        auto* bar = TvSnackBar::shownIn(panel);
        return bar ? bar->text() : QString();
    }
    bool logged(const QString& event) const {
        for (const auto& e : log.snapshot())
            if (e.event == event) return true;
        return false;
    }
};

// ---- the saved device against the listing ------------------------------------------------------

struct Reconcile {
    const char* what;
    std::optional<QString> savedId, savedName;
    QList<AudioInputDevice> listed;
    std::optional<QString> storedId;  // afterwards
    MicInputStatus status;
    std::optional<QString> statusMessage;
    QString pickerText;
};

TEST_F(AudioPanelTest, TheSavedDeviceIsMovedKeptOrClearedAgainstTheListing) {
    const std::vector<Reconcile> cases{
        {"id listed",
         "usb-1",
         "USB Mic",
         {device("usb-1", "USB Mic"), device("bt", "Headset")},
         "usb-1",
         MicInputStatus::ok,
         std::nullopt,
         "USB Mic"},
        {"came back under a new id",
         "usb-1",
         "USB Mic",
         {device("usb-7", "USB Mic"), device("bt", "Headset")},
         "usb-7",
         MicInputStatus::ok,
         std::nullopt,
         "USB Mic"},
        {"name listed twice",
         "usb-1",
         "USB Mic",
         {device("usb-7", "USB Mic"), device("usb-8", "USB Mic")},
         std::nullopt,
         MicInputStatus::stale,
         "USB Mic · disconnected",
         "System default"},
        {"unplugged",
         "usb-1",
         "USB Mic",
         {device("bt", "Headset")},
         std::nullopt,
         MicInputStatus::stale,
         "USB Mic · disconnected",
         "System default"},
        {"no name saved",
         "usb-1",
         std::nullopt,
         {device("bt", "Headset")},
         std::nullopt,
         MicInputStatus::stale,
         "usb-1 · disconnected",
         "System default"},
        {"nothing saved",
         std::nullopt,
         std::nullopt,
         {device("bt", "Headset")},
         std::nullopt,
         MicInputStatus::systemDefault,
         std::nullopt,
         "System default"},
    };
    for (const auto& c : cases) {
        await(acct.store->setMicDevice(c.savedId, c.savedName));
        setMicInputStatus({});
        mic.listing = c.listed;
        auto* panel = make();
        ASSERT_TRUE(spinUntil([&] { return named<QComboBox>(panel, "microphone-selector") != nullptr; }))
            << c.what;
        settle();
        EXPECT_EQ(acct.store->micDeviceId.value(), c.storedId) << c.what;
        EXPECT_EQ(micInputStatus().value().status, c.status) << c.what;
        if (c.statusMessage) {
            EXPECT_EQ(micInputStatus().value().message, c.statusMessage) << c.what;
        }
        EXPECT_EQ(named<QComboBox>(panel, "microphone-selector")->currentText(), c.pickerText) << c.what;
        delete panel;
        settle();
    }
}

TEST_F(AudioPanelTest, ChoosingADeviceStoresItAndRestartsTheMeterOnIt) {
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic"), device("bt", "Headset")};
    auto* panel = make();
    auto* box = named<QComboBox>(panel, "microphone-selector");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(itemsOf(box), QStringList({"System default", "USB Mic", "Headset"}));
    ASSERT_TRUE(spinUntil([&] { return !mic.meter->startedOn.empty(); }));
    EXPECT_EQ(mic.meter->startedOn.back(), std::nullopt);
    box->setCurrentIndex(2);
    emit box->activated(2);
    settle();
    EXPECT_EQ(acct.store->micDeviceId.value(), QString("bt"));
    EXPECT_EQ(acct.store->micDeviceName.value(), QString("Headset"));
    ASSERT_TRUE(spinUntil([&] { return mic.meter->startedOn.back() == std::optional<QString>("bt"); }));
    EXPECT_EQ(named<QComboBox>(panel, "microphone-selector")->currentText(), "Headset");

    // Opening the menu lists again, without the progress indicator, into the open menu.
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic"), device("bt", "Headset"),
                                          device("hdmi", "Monitor")};
    const int before = mic.listings;
    box = named<QComboBox>(panel, "microphone-selector");
    box->showPopup();
    EXPECT_FALSE(panel->loadingDevices());
    settle();
    EXPECT_EQ(mic.listings, before + 1);
    EXPECT_EQ(named<QComboBox>(panel, "microphone-selector"), box) << "the open menu stays";
    EXPECT_EQ(itemsOf(box), QStringList({"System default", "USB Mic", "Headset", "Monitor"}));
    EXPECT_EQ(box->currentText(), "Headset");
    box->hidePopup();

    // Unplugged: the refreshed listing no longer has it, so the system default takes over.
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic")};
    await(panel->refreshDevicesAndMeter());
    settle();
    EXPECT_EQ(acct.store->micDeviceId.value(), std::nullopt);
    EXPECT_EQ(micInputStatus().value().message, QString("Headset · disconnected"));
    EXPECT_EQ(named<QComboBox>(panel, "microphone-selector")->currentText(), "System default");
}

TEST_F(AudioPanelTest, AFailedListingOffersOnlyRefreshAndTheMeterStillOpensTheSavedId) {
    await(acct.store->setMicDevice(QString("usb-1"), QString("USB Mic")));
    mic.listingFails = true;
    auto* panel = make();
    ASSERT_TRUE(spinUntil([&] { return panel->deviceError().has_value(); }));
    EXPECT_EQ(*panel->deviceError(), "Could not list mic devices: listing failed");
    EXPECT_EQ(named<QComboBox>(panel, "microphone-selector"), nullptr);
    EXPECT_NE(named<QWidget>(panel, "audio-panel-refresh-devices"), nullptr);
    EXPECT_NE(named<QWidget>(panel, "audio-panel-no-devices"), nullptr);
    ASSERT_NE(named<TvText>(panel, "audio-panel-device-error"), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !mic.meter->startedOn.empty(); }));
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-1"));
    // The stored choice survives a failed listing.
    EXPECT_EQ(acct.store->micDeviceId.value(), QString("usb-1"));
}

// ---- the level strip ------------------------------------------------------------------------

TEST_F(AudioPanelTest, TheLevelIsSmoothedAndPublishedAtMostEvery90Ms) {
    auto* panel = make();
    std::vector<double> published;
    auto sub = panel->level().listen([&](double v) { published.push_back(v); });
    const QByteArray loud = tone(480, 16384);  // RMS 0.5
    panel->onMeterBytes(loud);                 // the first is published at once
    ASSERT_EQ(published.size(), 1u);
    EXPECT_NEAR(published[0], 0.5 * 0.15, 1e-6);
    mic.clock.advance(89);
    panel->onMeterBytes(loud);
    EXPECT_EQ(published.size(), 1u) << "a chunk within 90 ms is only smoothed";
    mic.clock.advance(1);
    panel->onMeterBytes(loud);
    ASSERT_EQ(published.size(), 2u);
    const double second = 0.5 * 0.15 * 0.85 + 0.5 * 0.15;
    EXPECT_NEAR(published[1], second * 0.85 + 0.5 * 0.15, 1e-6);
    // A chunk without a whole sample changes nothing.
    mic.clock.advance(200);
    panel->onMeterBytes(QByteArray(1, 'x'));
    EXPECT_NEAR(panel->level().value(), published[1], 1e-9);
}

// A meter without permission: its text is the level row's hint and the level drops to 0;
// the next start that succeeds clears it.
class DeniedMeter final : public MeterRecorder {
  public:
    explicit DeniedMeter(bool* allowed) : allowed_(allowed) {}
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(*allowed_); }
    QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>&) override {
        return QtFuture::makeReadyFuture(ChunkStream());
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> dispose() override { return QtFuture::makeReadyFuture(); }

  private:
    bool* allowed_;
};

TEST_F(AudioPanelTest, AMeterFailureIsTheLevelHintUntilTheNextStart) {
    bool allowed = false;
    auto e = env();
    e.check.devices.meterRecorders = [&allowed] { return std::make_unique<DeniedMeter>(&allowed); };
    auto* panel = new AudioPanel(std::move(e), &window);
    panel->show();
    auto hint = [&] {
        auto* row = named<SetRow>(panel, "audio-panel-level-row");
        return row && row->hint() ? row->hint()->config().text : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return panel->meterError().has_value(); }));
    settle();
    EXPECT_EQ(hint(), "No mic permission");
    EXPECT_EQ(panel->level().value(), 0.0);
    allowed = true;
    await(panel->refreshDevicesAndMeter());
    ASSERT_TRUE(spinUntil([&] { return !panel->meterError().has_value(); }));
    settle();
    EXPECT_EQ(hint(), "Speak into the mic — bars should move");
}

// ---- storage -------------------------------------------------------------------------------

TEST_F(AudioPanelTest, TheRetentionDropDownsListTheirLabelsInOrder) {
    auto* panel = make();
    auto* keep = named<QComboBox>(panel, "audio-panel-keep-dropdown");
    auto* cleanup = named<QComboBox>(panel, "audio-panel-cleanup-dropdown");
    ASSERT_TRUE(keep && cleanup);
    const QStringList labels{"1 day",  "2 days", "4 days", "7 days", "14 days", "30 days",
                             "2 mths", "3 mths", "4 mths", "6 mths", "1 yr"};
    EXPECT_EQ(itemsOf(keep), labels + QStringList{"Forever"});
    EXPECT_EQ(itemsOf(cleanup), labels + QStringList{"Everything"});
    EXPECT_EQ(cleanup->currentText(), "6 mths");
    EXPECT_EQ(keep->currentText(), "6 mths");  // the stored default of 180 days
    keep->setCurrentIndex(11);
    emit keep->activated(11);
    settle();
    EXPECT_EQ(acct.store->keepCapturesDays.value(), 0);
}

TEST(CaptureRetentionLabel, OtherValuesReadAsDaysOrWeeksInTheLanguagesUnits) {
    const std::vector<std::tuple<const char*, int, QString>> cases{
        {"en", 3, "3 days"},  {"en", 10, "10 days"}, {"en", 21, "3 wks"},
        {"en", 28, "4 wks"},  {"en", 0, "All"},      {"ru", 7, "7 дн."},
        {"ru", 60, "2 мес."}, {"ru", 365, "1 г."},   {"ja", 180, "6 か月"},
    };
    for (const auto& [locale, days, label] : cases)
        EXPECT_EQ(captureRetentionLabel(QString::fromLatin1(locale), days, "All"), label)
            << locale << " " << days;
}

TEST_F(AudioPanelTest, CleaningUpNothingSaysSoAndLeavesTheRevisionAlone) {
    openLibrary = [this] { return ErrorLibrary::open(acct.account, NotationServices{}); };
    LibraryEvents events;
    auto e = env();
    e.events = &events;
    auto* panel = new AudioPanel(std::move(e), &window);
    panel->show();
    settle();
    panel->setCleanupRange(0);
    await(panel->cleanUpCaptureAudio());
    settle();
    EXPECT_EQ(snack(panel), "No stored audio matched that cleanup range.");
    EXPECT_EQ(events.libraryRevision.value(), 0);
    EXPECT_FALSE(panel->cleaning());
}

// Stored audio of known ages on the account's real database file: "6m" takes what is older than
// 180 days from takes, drill attempts and word-repair attempts; "Everything" takes the rest.
TEST_F(AudioPanelTest, CleaningUpRemovesStoredAudioOlderThanTheRangeAndThenEverything) {
    auto db = await(AppDatabase::openForActiveAccount(acct.account));
    const QString captures = QFileInfo(db->path()).absoluteDir().filePath("captures");
    const QString drills = practiceTakeFolder("drills"), repairs = practiceTakeFolder("word-repair");
    for (const QString& d : {captures, drills, repairs}) QDir().mkpath(d);
    auto file = [](const QString& folder, const char* name) {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        (void)f.open(QIODevice::WriteOnly);
        f.write("RIFF");
        return path;
    };
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch(), day = 86'400'000;
    const QString oldTake = file(captures, "old.wav"), youngTake = file(captures, "young.wav");
    const QString oldDrill = file(drills, "drill.wav"), oldRepair = file(repairs, "repair.wav");
    auto sql = [&](const std::string& text, std::vector<SqlValue> args) {
        await(db->run<void>([text, args](Connection& c) { c.execute(text, args); }));
    };
    const std::string take =
        "INSERT INTO captures (sync_id, title, started_at, duration_s, transcript_json, audio_path, "
        "created_at,"
        " updated_at) VALUES (?, 't', ?, 1, '{}', ?, 0, 0)";
    sql(take, {SqlValue("c1"), SqlValue(now - 200 * day), SqlValue(oldTake.toStdString())});
    sql(take, {SqlValue("c2"), SqlValue(now - 2 * day), SqlValue(youngTake.toStdString())});
    sql("INSERT INTO drill_attempts (sync_id, phoneme, started_at, sentence_text, audio_path, created_at,"
        " updated_at) VALUES ('d1', 'θ', ?, 's', ?, 0, 0)",
        {SqlValue(now - 365 * day), SqlValue(oldDrill.toStdString())});
    sql("INSERT INTO word_repair_attempts (sync_id, session_id, l2_code, token, expected_ipa, entry_point,"
        " attempt_number, status, audio_path, created_at, updated_at)"
        " VALUES ('r1', 's', 'en-US', 'w', 'w', 'word_coach', 1, 'passed', ?, ?, 0)",
        {SqlValue(oldRepair.toStdString()), SqlValue(now - 190 * day)});

    openLibrary = [this] { return ErrorLibrary::open(acct.account, NotationServices{}); };
    LibraryEvents events;
    auto e = env();
    e.events = &events;
    auto* panel = new AudioPanel(std::move(e), &window);
    panel->show();
    settle();
    EXPECT_EQ(panel->cleanupRange(), 180);
    await(panel->cleanUpCaptureAudio());
    settle();
    EXPECT_EQ(snack(panel), "Removed 3 audio files · saved records cleaned: 3");
    EXPECT_EQ(events.libraryRevision.value(), 1);
    for (const QString& gone : {oldTake, oldDrill, oldRepair})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFile::exists(youngTake));

    auto* everything = named<QComboBox>(panel, "audio-panel-cleanup-dropdown");
    ASSERT_NE(everything, nullptr);
    everything->setCurrentIndex(everything->count() - 1);
    emit everything->activated(everything->count() - 1);
    settle();
    EXPECT_EQ(panel->cleanupRange(), 0);
    await(panel->cleanUpCaptureAudio());
    settle();
    EXPECT_EQ(snack(panel), "Removed 1 audio file · saved records cleaned: 1");
    EXPECT_FALSE(QFile::exists(youngTake));
    const auto left = await(db->run<std::int64_t>([](Connection& c) {
        const auto rows = c.select(
            "SELECT (SELECT COUNT(*) FROM captures WHERE audio_path IS NOT NULL) +"
            " (SELECT COUNT(*) FROM drill_attempts WHERE audio_path IS NOT NULL) +"
            " (SELECT COUNT(*) FROM word_repair_attempts WHERE audio_path IS NOT NULL)");
        return std::get<std::int64_t>(rows.at(0).values().at(0));
    }));
    EXPECT_EQ(left, 0);
    // Nothing left: the range matches nothing and the revision stays.
    await(panel->cleanUpCaptureAudio());
    settle();
    EXPECT_EQ(snack(panel), "No stored audio matched that cleanup range.");
    EXPECT_EQ(events.libraryRevision.value(), 2);
}

TEST_F(AudioPanelTest, ACancelledCleanUpOpensNothing) {
    int opened = 0;
    openLibrary = [&] {
        ++opened;
        return ErrorLibrary::open(acct.account, NotationServices{});
    };
    confirmAnswer = false;
    auto* panel = make();
    await(panel->cleanUpCaptureAudio());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(snack(panel), QString());
}

TEST_F(AudioPanelTest, AFailedCleanUpSaysSoInTheLearnersWordsAndClearsTheCleaningFlag) {
    openLibrary = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("disk gone")));
    };
    auto* panel = make();
    await(panel->cleanUpCaptureAudio());
    settle();
    EXPECT_EQ(snack(panel), "Could not clean up the audio. Please try again later.");
    const CaptureLogEntry logged = log.snapshot().front();
    EXPECT_EQ(logged.event, QStringLiteral("audio.cleanup.failed"));
    EXPECT_TRUE(logged.data.value(0).second.toString().contains(QStringLiteral("disk gone")));
    EXPECT_FALSE(panel->cleaning());
    EXPECT_NE(named<QWidget>(panel, "audio-panel-cleanup"), nullptr);
}

// ---- the five-second check --------------------------------------------------------------------

TEST_F(AudioPanelTest, TheCheckCountsDownRecordsFiveSecondsAndPlaysTheDenoisedCopy) {
    await(acct.store->setDenoiseLevel(2));
    preview = QDir(scratch.path()).filePath("denoised.wav");
    auto* panel = make();
    ASSERT_TRUE(spinUntil([&] { return !mic.meter->startedOn.empty(); }));
    const int meterStarts = int(mic.meter->startedOn.size());
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    EXPECT_EQ(panel->checkPhase(), AudioPanel::CheckPhase::recording);
    EXPECT_GE(mic.meter->stops, 1) << "the meter lets go of the microphone first";
    const QByteArray chunk = tone(1600, 8000);
    feed.chunk(chunk);
    mic.clock.advance(1000);
    EXPECT_EQ(panel->countdown(), 4);
    feed.chunk(chunk);
    mic.clock.advance(3999);
    EXPECT_EQ(panel->checkPhase(), AudioPanel::CheckPhase::recording);
    mic.clock.advance(1);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::playing; }));
    settle();  // the player is asked on a turn of its own
    // The recording: a 44-byte header that counts both chunks, then the chunks as they came.
    ASSERT_EQ(previewAsks.size(), 1u);
    EXPECT_EQ(previewAsks[0].second, 2);
    QFile wav(previewAsks[0].first);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_EQ(bytes.size(), 44 + 2 * chunk.size());
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(2 * chunk.size()));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);
    EXPECT_EQ(bytes.mid(44, chunk.size()), chunk);
    ASSERT_EQ(player->played.back(), *preview);
    EXPECT_TRUE(logged("mic.check.denoise.done"));
    EXPECT_TRUE(logged("mic.check.play.invoked"));
    // Playback ends: idle again with the meter back on.
    player->playing->set(false);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::idle; }));
    ASSERT_TRUE(spinUntil([&] { return int(mic.meter->startedOn.size()) > meterStarts; }));
    // Both files go when the panel closes; the prewarm silence stays.
    const std::vector<QString> files = panel->checkFiles();
    EXPECT_EQ(files.size(), 2u);
    delete panel;
    for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_EQ(QFileInfo(QDir(checkDir()).filePath("prewarm-silence.wav")).size(), 3884);
}

// A device that takes a moment to open: the five seconds start with its first bytes, so the
// recording holds all of them.
TEST_F(AudioPanelTest, TheFiveSecondsCountFromTheFirstBytes) {
    preview.reset();
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    mic.clock.advance(310);
    feed.chunk(QByteArray());  // nothing heard yet
    mic.clock.advance(1000);
    const QByteArray second = tone(1600, 16000);
    for (int i = 0; i < 5; ++i) {
        feed.chunk(second);
        if (i == 0) {
            EXPECT_EQ(panel->countdown(), 5);
        }
        mic.clock.advance(i < 4 ? 1000 : 999);
        EXPECT_EQ(panel->checkPhase(), AudioPanel::CheckPhase::recording) << i;
    }
    mic.clock.advance(1);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::playing; }));
    ASSERT_EQ(previewAsks.size(), 1u);
    EXPECT_EQ(QFileInfo(previewAsks[0].first).size(), 44 + 5 * second.size());
}

// A stalled stream hands its backlog over at once: the check keeps five seconds, its first.
TEST_F(AudioPanelTest, ABurstPastTheFifthSecondIsCutThere) {
    preview.reset();
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    const QByteArray first = tone(3 * 16000, 8000), backlog = tone(4 * 16000, 4000);
    feed.chunk(first);
    feed.chunk(backlog);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::playing; }));
    ASSERT_EQ(previewAsks.size(), 1u);
    QFile wav(previewAsks[0].first);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_EQ(bytes.size(), 44 + 5 * 32000);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(5 * 32000));
    EXPECT_EQ(bytes.mid(44 + first.size()), backlog.left(2 * 32000));
}

TEST_F(AudioPanelTest, StopWhileRecordingWritesNoFileAndPlaysNothing) {
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    feed.chunk(tone(1600, 8000));
    mic.clock.advance(2000);
    panel->stopMicCheck();
    mic.clock.advance(5000);
    settle();
    EXPECT_EQ(panel->checkPhase(), AudioPanel::CheckPhase::idle);
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_TRUE(previewAsks.empty());
    for (const QString& p : player->played) EXPECT_TRUE(p.endsWith("prewarm-silence.wav")) << p.toStdString();
    EXPECT_EQ(streamStops, 1);
}

TEST_F(AudioPanelTest, ASilentMicrophoneFailsTheCheckWithTheReason) {
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    mic.clock.advance(5000);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::idle; }));
    settle();
    EXPECT_EQ(snack(panel), "Mic test failed: No audio bytes were captured.");
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_TRUE(previewAsks.empty());
}

TEST_F(AudioPanelTest, WithoutTheDenoisePreviewTheRawRecordingPlays) {
    preview.reset();
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    feed.chunk(tone(1600, 8000));
    mic.clock.advance(5000);
    ASSERT_TRUE(spinUntil([&] { return panel->checkPhase() == AudioPanel::CheckPhase::playing; }));
    EXPECT_TRUE(logged("mic.check.denoise.failed"));
    ASSERT_FALSE(player->played.empty());
    EXPECT_TRUE(QFileInfo(player->played.back()).fileName().startsWith("mic-check-"));
    EXPECT_EQ(panel->checkFiles().size(), 1u);
}

TEST_F(AudioPanelTest, APlayerThatWillNotStartFailsTheCheck) {
    preview.reset();
    player->refuse = true;
    auto* panel = make();
    panel->runMicCheck();
    ASSERT_TRUE(spinUntil([&] { return panel->countdown() == 5 && !panel->checkFiles().empty(); }));
    feed.chunk(tone(1600, 8000));
    mic.clock.advance(5000);
    ASSERT_TRUE(spinUntil([&] { return logged("mic.check.play.failed"); }));
    settle();
    EXPECT_EQ(panel->checkPhase(), AudioPanel::CheckPhase::idle);
    EXPECT_TRUE(snack(panel).startsWith("Mic test failed: "));
}

}  // namespace
}  // namespace tarvello::app
