// The drill as a session on a themed window: the prompt queue its arguments give, the take cycle
// (permission, the toggle key, analysis in the drill's language, the failure banner), the header
// by take state, advancing and finishing a bounded session, and the take files a drill deletes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "screens/home/desktop_header.hpp"
#include "screens/home/exercise_player_scaffold.hpp"
#include "screens/sound_drill/drill_views.hpp"
#include "screens/sound_drill/tests/drill_fixture.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/volume/small_volume.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/notice/low_volume_notice.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using drill_testing::catalog;
using drill_testing::DrillRig;
using drill_testing::spinUntil;
using session_testing::SessionWindow;

QStringList soundsOf(const QList<DrillPrompt>& queue) {
    QStringList out;
    for (const DrillPrompt& p : queue) out << p.phoneme;
    return out;
}

TEST(DrillQueue, ArgumentsGiveTheirPrompts) {
    struct Case {
        const char* name;
        std::optional<QStringList> phonemes;
        std::optional<int> maxPrompts;
        QStringList sounds;
    } cases[] = {
        {"one sound, five sentences", std::nullopt, std::nullopt, {"θ", "θ", "θ", "θ", "θ"}},
        {"a list: distinct normalised sounds, three at most, one each",
         QStringList{"/θ/", "θ", "ð", "s", "z"},
         std::nullopt,
         {"θ", "ð", "s"}},
        {"a bound over two sounds: three each, cut to five",
         QStringList{"θ", "ð"},
         5,
         {"θ", "θ", "θ", "ð", "ð"}},
        {"a bound past the content: round again to it",
         QStringList{"θ", "z"},
         9,
         {"θ", "θ", "θ", "θ", "θ", "z", "θ", "θ", "θ"}},
        {"an empty list: the one sound, one sentence", QStringList{}, std::nullopt, {"θ"}},
        {"a sound without content", QStringList{"ŋ"}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soundsOf(buildDrillQueue(catalog(), QStringLiteral("/θ/"), c.phonemes, c.maxPrompts)),
                  c.sounds);
    }
    EXPECT_EQ(drillInitialIndex(99, 5), 4);
    EXPECT_EQ(drillInitialIndex(-3, 5), 0);
    EXPECT_EQ(drillInitialIndex(7, 0), 0);
}

struct DrillScreenTest : ::testing::Test {
    DrillRig rig;
    std::unique_ptr<SessionWindow> window = std::make_unique<SessionWindow>(nullptr, QSize(1200, 820));
    DrillScreen* screen = nullptr;

    DrillScreen* open(DrillScreen::Config c) {
        c.services = rig.services();
        screen = new DrillScreen(std::move(c));
        window->nav->push(screen);
        spinUntil([&] { return screen->isVisible(); });
        return screen;
    }
    DrillScreen* open(const QString& phoneme = QStringLiteral("θ"),
                      const QString& language = QStringLiteral("en-US")) {
        DrillScreen::Config c;
        c.phoneme = phoneme;
        c.catalog = catalog(language);
        return open(std::move(c));
    }
    // A take whose microphone delivers its first audio as it opens.
    void record() {
        const std::size_t opened = rig.recorder->emitters.size();
        screen->startRecording();
        ASSERT_TRUE(spinUntil([&] { return rig.recorder->emitters.size() > opened; }));
        rig.feed();
        ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
    }
    QString headerTitle() const {
        auto* header = screen->scaffold()->header();
        return header->titleText()->shownText();
    }
};

TEST_F(DrillScreenTest, AnEmptyQueueShowsTheFallbackAndStartIndexBeyondOpensTheLast) {
    open(QStringLiteral("/ŋ/"));
    EXPECT_EQ(screen->prompt().sentence.text, QStringLiteral("I think this thing is thick."));
    EXPECT_EQ(screen->prompt().phoneme, QStringLiteral("ŋ"));
    EXPECT_EQ(screen->eyebrowText(), QStringLiteral("PRACTICE · SOUND /ŋ/ · practice 1 of 1"));
    DrillScreen::Config c;
    c.phoneme = QStringLiteral("θ");
    c.catalog = catalog();
    c.startIndex = 12;
    open(std::move(c));
    EXPECT_EQ(screen->index(), 4);
    EXPECT_EQ(screen->current(), 5);
}

// Every spoken example first checks the output volume, and a muted one shows the notice.
TEST_F(DrillScreenTest, SpeakingAnExampleChecksTheVolumeFirst) {
    int reads = 0;
    LowVolumeNotice::reset();
    LowVolumeNotice::setOverlayHost(window.get());
    LowVolumeNotice::setReader([&reads](SystemVolumeCallback done) {
        ++reads;
        done(SystemVolumeReading{0.5, true});
    });
    open();
    auto* play = dynamic_cast<QAbstractButton*>(window->shown(QStringLiteral("drill-play-word")));
    ASSERT_NE(play, nullptr);
    play->click();
    EXPECT_EQ(reads, 1);
    EXPECT_NE(LowVolumeNotice::banner(), nullptr);
    EXPECT_FALSE(rig.speech.empty()) << "the speech was asked for all the same";
    LowVolumeNotice::reset();
}

TEST_F(DrillScreenTest, AFrenchTakeIsAnalysedInFrenchWithItsSentence) {
    open(QStringLiteral("θ"), QStringLiteral("fr-FR"));
    record();
    screen->stopAndAnalyze();
    ASSERT_TRUE(spinUntil([&] { return !rig.analyses.empty(); }));
    EXPECT_EQ(rig.analyses[0].options.languageCode, QStringLiteral("fr-FR"));
    EXPECT_EQ(rig.analyses[0].options.targetText, QStringLiteral("I think this thing is thick."));
    // The take is a WAV in the drills folder.
    EXPECT_TRUE(rig.analyses[0].wav.startsWith(rig.dir.filePath("drills/drill-")));
    EXPECT_TRUE(QFile::exists(rig.analyses[0].wav));
    // Reference speech speaks the drill's language too.
    EXPECT_EQ(rig.ttsLanguages, QStringList{QStringLiteral("fr-FR")});
}

// Reference speech that plays until `played` completes.
void holdSpeechUntil(DrillScreen::Config& c, Completer<void> played) {
    c.services.makeTts = [played](const QString& language) {
        struct Held final : DrillTtsPlayer {
            QFuture<void> playing;
            QFuture<void> play(const QString&) override { return playing; }
            QFuture<void> stop() override { return doneFuture(); }
        };
        return std::make_unique<DrillTts>(
            [](const ReadingRequest&) {
                SynthesizeResponse r;
                r.wavPath = QStringLiteral("/nonexistent/reference.wav");
                return QtFuture::makeReadyFuture(r);
            },
            language,
            [played] {
                auto p = std::make_unique<Held>();
                p->playing = played.future();
                return p;
            });
    };
}

TEST_F(DrillScreenTest, PlayWordShowsItPlaysForAsLongAsTheReferenceSpeaks) {
    Completer<void> played;
    DrillScreen::Config c;
    c.phoneme = QStringLiteral("θ");
    c.catalog = catalog();
    c.services = rig.services();
    holdSpeechUntil(c, played);
    screen = new DrillScreen(std::move(c));
    window->nav->push(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->isVisible(); }));
    const auto button = [&] {
        return dynamic_cast<HearItButton*>(screen->findChild<QWidget*>("drill-play-word"));
    };
    ASSERT_NE(button(), nullptr);
    EXPECT_FALSE(button()->isPlaying());
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return button() && button()->isPlaying(); }));
    played.complete();
    EXPECT_TRUE(spinUntil([&] { return button() && !button()->isPlaying(); }));
}

// Closing the window while the drill's reference speaks stops the speech; the screen, going with
// its window, is not rebuilt by the speech's end.
TEST_F(DrillScreenTest, TheScreenGoesWhileItsReferenceSpeaks) {
    Completer<void> played;
    DrillScreen::Config c;
    c.phoneme = QStringLiteral("θ");
    c.catalog = catalog();
    c.services = rig.services();
    holdSpeechUntil(c, played);
    screen = new DrillScreen(std::move(c));
    window->nav->push(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->isVisible(); }));
    auto* button = dynamic_cast<HearItButton*>(screen->findChild<QWidget*>("drill-play-word"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        auto* b = dynamic_cast<HearItButton*>(screen->findChild<QWidget*>("drill-play-word"));
        return b && b->isPlaying();
    }));
    // The window closes with the drill in it: the screen goes while its parents do.
    QPointer<DrillScreen> gone(screen);
    window.reset();
    screen = nullptr;
    EXPECT_TRUE(gone.isNull());
    played.complete();
    QCoreApplication::processEvents();
}

TEST_F(DrillScreenTest, AMicrophoneThatCannotStartSaysSoInTheLearnersWords) {
    rig.recorder->failStream = true;
    open();
    screen->startRecording();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
    EXPECT_EQ(screen->errorText(),
              QStringLiteral("We couldn't reach the microphone. Check its permission and try again."));
}

// A full disk, made real (the drill's takes on a 64 KiB tmpfs): a take the disk has no room for,
// full before it starts or filled during it, is named as a full disk in the learner's language,
// reaches no engine and leaves no file.
TEST_F(DrillScreenTest, ATakeTheDiskHasNoRoomForSaysSoInTheLearnersLanguage) {
    const testsupport::SmallVolume volume(rig.dir.filePath("drills"), "64k");
    if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
    window = std::make_unique<SessionWindow>(nullptr, QSize(1200, 820), tokens::ThemeMode::light, u"de");
    open();
    const QString full = QStringLiteral(
        "Dein Datenträger ist voll, daher konnte dieser Take nicht gespeichert werden: Schaffe etwas Platz "
        "und "
        "versuch es dann noch einmal.");
    const auto takeFiles = [&] { return QDir(volume.path()).entryList({"*.wav*"}, QDir::Files); };

    volume.fill();
    screen->startRecording();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
    EXPECT_EQ(screen->errorText(), full) << "full before the take";
    EXPECT_TRUE(takeFiles().isEmpty());
    ASSERT_TRUE(QFile::remove(QDir(volume.path()).filePath("filler")));

    record();
    for (int i = 0; i < 30; ++i) rig.feed();  // 3 s, 96 KB
    screen->stopAndAnalyze();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
    EXPECT_EQ(screen->errorText(), full) << "filled during the take";
    EXPECT_TRUE(rig.analyses.empty());
    EXPECT_TRUE(takeFiles().isEmpty());
}

TEST_F(DrillScreenTest, RefusedPermissionFailsWithItsText) {
    rig.recorder->permission = false;
    open();
    screen->startRecording();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Microphone permission is required for training."));
}

// Each take opens the microphone the learner chose in the settings, as it stands at that take:
// a choice changed in the settings while the drill is open holds from the next take on, and a
// chosen device that is no longer there records from the system default instead of failing.
TEST_F(DrillScreenTest, EveryTakeRecordsFromTheChosenMicrophoneAsItStandsThen) {
    const testsupport::ScopedDataHome home;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    const std::shared_ptr<SettingsStore> settings =
        testing_support::await(SettingsStore::load(prefs, account, testing_support::noLibrary(), log));
    const AudioInputDevice usb{"usb-2", "USB Mic", AudioInputDeviceKind::unknown, {}};
    const AudioInputDevice builtIn{"hda-1", "Built-in", AudioInputDeviceKind::unknown, {}};
    rig.recorder->devices = QList<AudioInputDevice>{builtIn, usb};
    DrillScreen::Config c;
    c.phoneme = QStringLiteral("θ");
    c.catalog = catalog();
    c.settings = settings.get();
    open(std::move(c));

    struct Case {
        const char* name;
        std::optional<QString> id, label;
        bool listingFails;
        std::optional<AudioInputDevice> opened;
    };
    const Case cases[] = {
        {"nothing chosen", std::nullopt, std::nullopt, false, std::nullopt},
        {"a listed device", "hda-1", "Built-in", false, builtIn},
        {"found by its name under a new identifier", "usb-1", "USB Mic", false, usb},
        {"no listing to judge by: the choice stands", "usb-9", "Desk Mic", true,
         AudioInputDevice{"usb-9", "Desk Mic", AudioInputDeviceKind::unknown, {}}},
        {"a device that is gone: the system default", "usb-9", "Headset", false, std::nullopt},
        {"back to the system default", std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing_support::await(settings->setMicDevice(k.id, k.label));
        if (k.listingFails) rig.recorder->devices.reset();
        record();
        EXPECT_EQ(rig.recorder->configs.back().device, k.opened);
        // A gone device's choice is dropped, as start-up drops it; every other choice is kept.
        const std::optional<QString> kept = k.opened ? std::optional(k.opened->id) : std::nullopt;
        EXPECT_EQ(settings->micDeviceId.value(), kept);
        screen->restartTake();
        rig.recorder->devices = QList<AudioInputDevice>{builtIn, usb};
    }
}

TEST_F(DrillScreenTest, TheHeaderFollowsTheTakeAndTheToggleKeyStopsOnce) {
    open();
    EXPECT_EQ(headerTitle(), QStringLiteral("Say it your best"));
    ASSERT_TRUE(screen->toggleShortcut());
    // The default toggle is Enter.
    QApplication::setActiveWindow(window.get());
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
    EXPECT_EQ(headerTitle(), QStringLiteral("Your turn"));
    EXPECT_TRUE(screen->eyebrowText().endsWith(QStringLiteral("recording")));
    EXPECT_TRUE(childOfType<viz::RecDot>(screen));
    EXPECT_FALSE(window->shown(QStringLiteral("drill-skip")));
    // Space stops a take however it was started.
    auto* stop = dynamic_cast<PracticeStopButton*>(window->shown(QStringLiteral("drill-stop")));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->config().label, QStringLiteral("Stop · Space"));
    rig.feed();
    screen->handleToggle();
    screen->handleToggle();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::analyzing; }));
    test_wait::waitForRest();
    EXPECT_EQ(rig.analyses.size(), 1u);
    EXPECT_EQ(headerTitle(), QStringLiteral("Compare the target to your take"));
    EXPECT_TRUE(window->shown(QStringLiteral("drill-skip")));
}

// The hint says "hold Space to go without" and the live strip "press Space sooner": Space
// starts the take at once, the repeats of a held Space change nothing, and a new press stops it.
TEST_F(DrillScreenTest, SpaceStartsATakeHeldSpaceKeepsItAndAPressStopsIt) {
    open();
    ASSERT_TRUE(screen->spaceShortcut());
    QApplication::setActiveWindow(window.get());
    screen->setFocus();
    QTest::keyPress(screen, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
    for (int i = 0; i < 5; ++i)
        QTest::simulateEvent(screen, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             /*repeat=*/true);
    QTest::keyRelease(screen, Qt::Key_Space);
    rig.feed();
    // Asserts that nothing happens (a released repeat must not end the take): a fixed wait.
    spinUntil([&] { return false; }, 100);
    EXPECT_EQ(screen->takeState(), YourTakeState::recording);
    QTest::keyClick(screen, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::analyzing; }));
    EXPECT_EQ(rig.analyses.size(), 1u);
}

// A microphone that opens late: the take starts without its audio, and its window counts from
// the first audio, so the take holds the whole window whatever the device's delay.
TEST_F(DrillScreenTest, TheTakesWindowRunsFromItsFirstAudio) {
    open();
    const std::size_t opened = rig.recorder->emitters.size();
    screen->startRecording();
    ASSERT_TRUE(spinUntil([&] { return rig.recorder->emitters.size() > opened; }));
    // The recorder runs without audio once its first-audio wait is over; the audio comes later,
    // then as much as the clock says it heard, 20 ms at a time, as a device delivers it.
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
    // Asserts that nothing happens (the audio comes late: the pause is the case, not a wait for a result): a
    // fixed wait.
    spinUntil([] { return false; }, 300);
    QElapsedTimer heard;
    heard.start();
    qint64 fedMs = 0;
    const auto deliver = [&] {
        for (; fedMs <= heard.elapsed(); fedMs += 20)
            rig.recorder->emitters.back().chunk(QByteArray(640, '\x10'));
    };
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, deliver);
    deliver();
    device.start(20);
    ASSERT_TRUE(spinUntil([&] { return !rig.analyses.empty(); }, 20'000));
    device.stop();
    QFile take(rig.analyses[0].wav);
    ASSERT_TRUE(take.open(QIODevice::ReadOnly));
    EXPECT_GE(wavDurationMs(take.readAll()), targetTakeDurationForSentence(screen->prompt().sentence).count())
        << "the take is short of its window";
}

TEST_F(DrillScreenTest, AFailedAnalysisShowsTheBannerWhichStartsANewTakeAndDropsTheFile) {
    open();
    record();
    screen->stopAndAnalyze();
    ASSERT_TRUE(spinUntil([&] { return !rig.analyses.empty(); }));
    const QString wav = rig.analyses[0].wav;
    rig.analyses[0].reply.fail(std::make_exception_ptr(std::runtime_error("engine down")));
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
    // In the learner's words; the engine's own go to the log.
    EXPECT_EQ(screen->errorText(), QStringLiteral("Analysis failed."));
    EXPECT_FALSE(QFile::exists(wav));
    QWidget* banner = window->shown(QStringLiteral("drill-error-banner"));
    ASSERT_TRUE(banner);
    auto* title = banner->findChild<QLabel*>(QStringLiteral("drill-error-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Could not score that take"));
    auto* again = dynamic_cast<QAbstractButton*>(window->shown(QStringLiteral("drill-try-again")));
    ASSERT_TRUE(again);
    // A phone's banner reads across its width with the button under the texts; a wide one keeps the
    // button beside them; each width decides again, both ways.
    auto* message = banner->findChild<QLabel*>(QStringLiteral("drill-error-message"));
    ASSERT_TRUE(message);
    for (const int width : {390, 1600, 390, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 844);
        testing::spin();
        const bool phone = width < 600;
        EXPECT_EQ(static_cast<DrillErrorBanner*>(banner)->stacked(), phone);
        const QRect m = message->geometry();
        const QRect b = again->geometry();
        if (phone) {
            EXPECT_GE(b.top(), m.bottom()) << "the button goes under the message";
            EXPECT_GE(m.width(), banner->width() - 40) << "the message runs across the banner";
        } else {
            EXPECT_GT(b.left(), m.right()) << "the button stands beside the texts";
        }
        const int line = title->fontMetrics().lineSpacing();
        EXPECT_LT(title->height(), 2 * line) << "the title reads on one line";
        EXPECT_LE(message->height(), 2 * message->fontMetrics().lineSpacing() + 2);
    }
    again->click();
    ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
}

// A take with no speech, or clipped at full scale, is never scored or stored: a silent or clipped
// file is not even analysed, and one the engine finds no speech in opens no result; the learner
// reads why (a clipped take in phrase practice's words) and records again.
TEST_F(DrillScreenTest, ATakeWithoutSpeechIsNeitherScoredNorStoredAndCanBeRecordedAgain) {
    struct Case {
        const char* name;
        QByteArray audio;
        bool engineHearsSpeech;
        std::size_t analyses;
        QString why;
    };
    // A square wave at full scale, every sample at the rail.
    QByteArray clipped;
    for (int i = 0; i < 12000; ++i) clipped.append("\xFF\x7F\x01\x80", 4);
    const QString nothing = QStringLiteral("We heard nothing from your microphone");
    AnalyzeResponse quiet;
    quiet.recordingQuality = nlohmann::json{{"quality", "poor"}, {"clipped", false}, {"reason", "too_quiet"}};
    open();
    std::size_t analysed = 0;
    for (const Case& c : {Case{"silent file", QByteArray(48000, '\0'), true, 0, nothing},
                          Case{"room noise only", QByteArray(48000, '\x10'), false, 1, nothing},
                          Case{"clipped at full scale", clipped, true, 0,
                               QStringLiteral("Too loud — move back or lower your input volume")}}) {
        SCOPED_TRACE(c.name);
        screen->startRecording();
        ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
        rig.recorder->emitters.back().chunk(c.audio);
        const QString wav = *screen->takePath();
        screen->stopAndAnalyze();
        if (c.analyses) {
            ASSERT_TRUE(spinUntil([&] { return rig.analyses.size() == analysed + 1; }));
            rig.analyses.back().reply.complete(quiet);
        }
        analysed += c.analyses;
        ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::failed; }));
        EXPECT_EQ(rig.analyses.size(), analysed);
        EXPECT_EQ(screen->errorText(), c.why);
        EXPECT_FALSE(screen->score());
        EXPECT_FALSE(QFile::exists(wav));
        testing::spin();
        EXPECT_TRUE(rig.pushed.empty()) << "a result screen stores the take";
        auto* again = dynamic_cast<QAbstractButton*>(window->shown(QStringLiteral("drill-try-again")));
        ASSERT_TRUE(again);
        again->click();
        ASSERT_TRUE(spinUntil([&] { return screen->takeState() == YourTakeState::recording; }));
        screen->restartTake();
    }
}

TEST_F(DrillScreenTest, ARestartedTakeIsDeletedAndALateScoreStaysWithItsOwnPrompt) {
    open();
    record();
    const QString first = *screen->takePath();
    screen->restartTake();
    EXPECT_EQ(screen->takeState(), YourTakeState::idle);
    EXPECT_FALSE(QFile::exists(first));

    record();
    screen->stopAndAnalyze();
    ASSERT_TRUE(spinUntil([&] { return rig.analyses.size() == 1; }));
    const QString late = rig.analyses[0].wav;
    screen->skip();
    EXPECT_EQ(screen->index(), 1);
    rig.analyses[0].reply.complete(drill_testing::analysis());
    spinUntil([&] { return !QFile::exists(late); });
    EXPECT_EQ(screen->takeState(), YourTakeState::idle);
    EXPECT_FALSE(screen->score());
    EXPECT_FALSE(QFile::exists(late));
    EXPECT_TRUE(rig.pushed.empty());

    // A source that hands over its end only once its stop has answered, as the live microphone
    // does: the take's file goes when it is closed, also when the drill has closed by then.
    rig.recorder->holdStop = true;
    for (const bool closeDrill : {false, true}) {
        SCOPED_TRACE(closeDrill ? "the drill closed" : "restarted");
        record();
        const QString held = *screen->takePath();
        if (closeDrill)
            window.reset();
        else
            screen->restartTake();
        EXPECT_TRUE(QFile::exists(WavFileSink::partialPath(held))) << "closed before the source's end";
        ASSERT_FALSE(rig.recorder->heldStops.empty());
        for (const auto& stop : std::exchange(rig.recorder->heldStops, {})) stop->finish();
        testing::spin();
        EXPECT_FALSE(QFile::exists(held));
        EXPECT_FALSE(QFile::exists(WavFileSink::partialPath(held)));
    }
}

TEST_F(DrillScreenTest, NextDrillOnTheFourthOfFourFinishesTheSession) {
    int finished = 0;
    int scored = 0;
    DrillScreen::Config c;
    c.phoneme = QStringLiteral("θ");
    c.phonemes = QStringList{QStringLiteral("θ")};
    c.catalog = catalog();
    c.maxPrompts = 4;
    c.embedded = true;
    c.onScored = [&](const DrillScoreModel&, const DrillSentence&) { ++scored; };
    c.onFinished = [&] { ++finished; };
    open(std::move(c));
    ASSERT_EQ(screen->queue().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        record();
        screen->stopAndAnalyze();
        ASSERT_TRUE(spinUntil([&] { return rig.analyses.size() == std::size_t(i + 1); }));
        rig.analyses.back().reply.complete(drill_testing::analysis());
        ASSERT_TRUE(spinUntil([&] { return rig.pushed.size() == 1 && rig.pushed.back(); }));
        auto* result = static_cast<DrillResultScreen*>(rig.pushed.back().data());
        auto* next =
            dynamic_cast<QAbstractButton*>(result->findChild<QWidget*>(QStringLiteral("drill-result-next")));
        ASSERT_TRUE(next);
        next->click();
        ASSERT_TRUE(spinUntil([&] { return rig.pushed.empty(); }));
    }
    EXPECT_EQ(scored, 4);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(screen->index(), 3);
}

// At a phone's width the drill fits its page before a take and while it records: the page's
// scroller never scrolls sideways, so nothing may be wider than it (its bar is off, and a wider
// card ran past the window's edge, its texts and buttons cut).
TEST_F(DrillScreenTest, APhonesWidthHoldsTheDrillBeforeAndDuringATake) {
    window->resize(390, 844);
    open();
    const auto overflow = [&] {
        test_wait::waitForRest();
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("exercise-player-scroll"));
        if (!scroll) return std::string("no page");
        std::string out;
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
            if (w->isVisible() &&
                w->mapTo(scroll->viewport(), QPoint(w->width(), 0)).x() > scroll->viewport()->width())
                out += w->objectName().toStdString() + "(" + w->metaObject()->className() + ") ";
        return out;
    };
    EXPECT_EQ(overflow(), "") << "before the take";
    record();
    EXPECT_EQ(overflow(), "") << "while recording";
}

}  // namespace
}  // namespace tarvello::app
