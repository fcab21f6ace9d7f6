// The one-word panel over the real recorder core on a scripted microphone and a fake
// clock: a word, then silence, ends the take by itself and shows the word's result.
#include "screens/word_take/word_take_panel.hpp"
#include "engine/word_recording/tests/recorder_fakes.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_coach/word_history_section.hpp"

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "util/core/host_channels.hpp"

#include "tv_design_tokens/gallery_stage.hpp"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace tarvello::app {
namespace {

using namespace practice_testing;
using namespace recording_testing;
using nlohmann::json;

// The canned analysis of one perfectly heard word. The word carries score 93 and its one timed
// phoneme carries 91, deliberately unequal values, so a test can tell whether a shown number came
// from the word or from its phonemes.
AnalyzeResponse heardCafe() {
    AnalyzeResponse r;
    r.transcript.text = QStringLiteral("café");
    r.reviewTimeline =
        json{{"source", "engine_forced_alignment"},
             {"words",
              {{{"word_index", 0},
                {"word", "café"},
                {"expected_ipa", "k a f e"},
                {"actual_ipa", "k a f e"},
                {"score_0_100", 93}}}},
             {"phonemes",
              {{{"word_index", 0}, {"ipa", "k"}, {"start_ms", 300}, {"end_ms", 360}, {"score_0_100", 91}}}}};
    return r;
}

// The environment's lambdas keep pointers and references into this rig, so a test declares the rig
// before its window: locals are destroyed in reverse order, and the window with its panel then
// goes first.
struct PanelRig {
    FakeClock clock;
    QTemporaryDir takes;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    std::vector<QString> analysed;
    PracticeAccount account;

    // Builds a new environment on each call, but every one of them works on the same clock,
    // settings, microphone script and list of analysed words, so a test can steer and inspect the
    // panel from outside.
    WordTakePanelEnv env() {
        WordTakePanelEnv e;
        e.settings = account.store.get();
        e.clock = &clock;
        // Playback reports success at once and makes no sound.
        e.play = [](const QByteArray&) { return QtFuture::makeReadyFuture(true); };
        // A recorder made later still reads the same microphone script, so a change to the script
        // between two takes reaches the next one.
        e.makeRecorder = [this] {
            WordRepairRecorderEnvironment r;
            r.recorders = recordersFor(mic);
            r.clock = &clock;
            r.log = &account.log;
            // Copied into the lambda below by value, so answering with the folder does not go
            // through the rig.
            const QString folder = takes.path();
            r.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
            // Notes the third argument, which the tests compare with the word, then answers with
            // an already finished future. A scored take therefore needs no real engine, and the
            // length of `analysed` tells how many takes were sent for scoring.
            r.analyze = [this](const QString& audio, const QString&, const QString& target) {
                analysed.push_back(target);
                (void)audio;
                return QtFuture::makeReadyFuture(heardCafe());
            };
            return std::make_unique<EngineWordRepairRecorder>(QStringLiteral("fr-FR"), std::nullopt,
                                                              std::nullopt, std::move(r));
        };
        return e;
    }
    // 80 ms of PCM at `value` every 80 ms of the fake clock.
    void speak(int chunks, qint16 value) {
        // 1280 samples for 80 ms make 16,000 samples a second. The chunk is delivered before the
        // clock moves, so audio and time stay in step: `speak(5, ...)` gives five chunks and moves
        // the clock by 400 ms.
        for (int i = 0; i < chunks; ++i) {
            mic->say(pcmOf(1280, value));
            clock.advance(80);
        }
    }
};

TEST(WordTakePanel, AWordThenSilenceEndsTheTakeByItselfAndShowsTheWord) {
    PanelRig rig;
    PracticeWindow window({480, 760});
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), rig.env(), &window));
    ASSERT_TRUE(buttonKeyed(panel, "practice-record"));
    QTest::mouseClick(buttonKeyed(panel, "practice-record"), Qt::LeftButton);
    // Checked straight after the click, with no events run in between: the press itself moves the
    // panel to `starting`, and the microphone opens later.
    EXPECT_EQ(panel->phase(), PracticeRecordPhase::starting);
    // Each poll hands over 160 zero samples, 10 ms of silence, without advancing the fake clock
    // here, so the number of polls needed does not eat into the auto-stop's timing below.
    ASSERT_TRUE(spinFor([&] {
        rig.mic->say(pcmOf(160, 0));
        return panel->phase() == PracticeRecordPhase::recording;
    }));
    EXPECT_TRUE(buttonKeyed(panel, "practice-stop"));

    // The three calls give 400 ms of room tone, 640 ms of voice and 1120 ms of silence. The
    // silence passes 900 ms at its twelfth chunk (960 ms), which leaves two chunks to spare.
    rig.speak(5, 20);    // room tone
    rig.speak(8, 9000);  // the word
    rig.speak(14, 20);   // silence: 900 ms after the last voiced level
    // Tested without spinning the event loop: the end of the take has to come from advancing the
    // fake clock, not from waiting in real time.
    EXPECT_NE(panel->phase(), PracticeRecordPhase::recording) << "the auto-stop did not end the take";
    ASSERT_TRUE(spinFor([&] { return panel->phase() == PracticeRecordPhase::result; }));
    // One entry means the take was sent for scoring once, so the auto-stop did not end it twice.
    ASSERT_EQ(rig.analysed, std::vector<QString>{"café"});
    ASSERT_TRUE(panel->analysis());
    // 93 is the word's own score in the canned response; the verdict checked below shows 91, which
    // comes from the phoneme.
    EXPECT_EQ(panel->analysis()->score, 93);
    // Looks the label up anew on each call and dereferences it without a check, so a missing key
    // ends the test with a crash rather than a failed expectation.
    const auto text = [&](const char* key) { return panel->findChild<QLabel*>(key)->text(); };
    // The repair scorer's verdict: the score derived from the word's phonemes, passed.
    EXPECT_EQ(text("word-take-verdict"), "Clear · 91");
    EXPECT_EQ(text("word-take-ipa"), "TARGET  /k a f e/\nYOU  /k a f e/");
    // All four sounds are in the IPA, but the canned timeline times and scores just the first, so
    // one entry is expected here.
    EXPECT_EQ(text("word-take-phonemes"), "k 91");
    // The word's sounds as chips under the word, the card of the first one open.
    QWidget* coach = panel->findChild<QWidget*>(QStringLiteral("word-take-coach"));
    // Has to be an ASSERT, since the following lines search inside `coach`.
    ASSERT_TRUE(coach);
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("phoneme-chip-0")));
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("phoneme-detail-card-surface")));
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("sound-cards-help-button")));
    EXPECT_TRUE(buttonKeyed(panel, "practice-record-again"));
    EXPECT_TRUE(buttonKeyed(panel, "word-take-play-yours"));

    const QString dir = tokens::galleryDirFor(QStringLiteral("practice"));
    QDir().mkpath(dir);
    // A focused control may draw a focus mark, which would make the saved image depend on where
    // the focus happened to be.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QApplication::processEvents();  // the layout shows the chips from the event loop
    EXPECT_TRUE(window.grab().save(QDir(dir).filePath("word-take-result-light-480.png")));
}

TEST(WordTakePanel, AMicrophoneThatDoesNotOpenShowsTheErrorRow) {
    PanelRig rig;
    // Set before the click, because the recorder reads the script when it opens the microphone.
    rig.mic->openError = QStringLiteral("Device or resource busy");
    PracticeWindow window({480, 760});
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), rig.env(), &window));
    QTest::mouseClick(buttonKeyed(panel, "practice-record"), Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return panel->phase() == PracticeRecordPhase::error; }));
    // The learner reads a plain sentence; the device's own message, "Device or resource busy", is
    // not what the label shows.
    EXPECT_EQ(panel->findChild<QLabel*>("word-take-verdict")->text(),
              "The microphone is not available right now.");
    // With the error cleared in the shared script, the same panel can open the microphone on
    // retry, which shows that the error phase is not a dead end.
    rig.mic->openError.reset();
    QTest::mouseClick(buttonKeyed(panel, "practice-error-retry"), Qt::LeftButton);
    EXPECT_TRUE(spinFor([&] {
        rig.mic->say(pcmOf(160, 0));
        return panel->phase() == PracticeRecordPhase::recording;
    }));
    delete panel;  // mid-take: the recorder is disposed, late answers dropped
    // Runs what is still queued while the rig is alive, so a late answer that touched the deleted
    // panel would show up in this test.
    flushEvents();
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// The word's target: the example buttons and the lanes of the target over the learner's word.
struct SpokenPanelRig : PanelRig {
    // Shared with the synthesizer, so the test can read in `calls` what the panel asked for.
    std::shared_ptr<testing_support::FakeSynthesisTransport> transport =
        std::make_shared<testing_support::FakeSynthesisTransport>();
    // Keeps a share of each player handed out, in the order the panel asked for them; the test
    // identifies a player by that position.
    std::vector<std::shared_ptr<testing::FakeHistoryPlayer>> players;
    QString targetWav;
    QString sourceWav;

    // The tone lengths match the data given elsewhere: 80 + 420 + 80 is the 580 ms reported for
    // the target, and 300 + 500 + 400 is the 1200 ms clip whose word runs from 300 to 800 ms.
    SpokenPanelRig() {
        targetWav = testing::writeFile(takes.filePath("target.wav"), testing::toneWav(80, 420, 80));
        sourceWav = testing::writeFile(takes.filePath("source.wav"), testing::toneWav(300, 500, 400));
        // Whatever is requested, the same file comes back. Normal, slow and single-sound requests
        // can therefore be told apart by the recorded request, not by the audio.
        transport->autoReply = [this](const SynthesizeRequest&) {
            return testing_support::audio(targetWav, 580);
        };
    }
    WordTakePanelEnv spokenEnv() {
        WordTakePanelEnv e = env();
        e.synthesizer = std::make_shared<NativeSynthesizer>(transport, account.log);
        e.makePlayer = [this] {
            players.push_back(std::make_shared<testing::FakeHistoryPlayer>());
            return players.back();
        };
        // The take the panel is opened from, with every sound heard as expected, so this data
        // alone holds no slip to coach.
        auto source = std::make_shared<WordCoachData>();
        source->word = QStringLiteral("café");
        source->expectedIpa = QStringLiteral("k a f e");
        source->language = QStringLiteral("fr-FR");
        source->audioPath = sourceWav;
        source->wordStart = std::chrono::milliseconds(300);
        source->wordEnd = std::chrono::milliseconds(800);
        source->clipDuration = std::chrono::milliseconds(1200);
        int at = 300;
        for (const char* ipa : {"k", "a", "f", "e"}) {
            PhonemeAlignment a;
            a.ipa = QString::fromUtf8(ipa);
            a.startMs = at;
            // `at` is raised first and the new value becomes the end, so each sound starts where
            // the previous one ended: k 300–425, a 425–550, f 550–675, e 675–800, which is exactly
            // the end of the word.
            a.endMs = at += 125;
            a.score = 88;
            source->alignments.append(a);
            WordCoachPhoneme p;
            p.expected = p.heard = a.ipa;
            source->phonemes.append(p);
        }
        e.source = source;
        return e;
    }
};

TEST(WordTakePanel, TheTargetSpeaksAtOnceAndItsLanesStandOverTheLearnersWord) {
    testing_support::WordClipPadConfig pad(40);
    SpokenPanelRig rig;
    PracticeWindow window({480, 760});
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), rig.spokenEnv(), &window));
    flushEvents();
    ASSERT_EQ(rig.players.size(), 2u);  // the target's, the learner's
    // A reference into the vector, so it relies on the panel making no further player during the
    // test.
    const auto& target = rig.players[0];
    // Opened: the target is heard once, in the reading voice.
    ASSERT_TRUE(spinFor([&] { return !target->playFroms.empty(); }));
    EXPECT_EQ(target->playFroms[0].path, rig.targetWav);
    DualWordWaveform* wave = panel->wordWave();
    ASSERT_TRUE(wave);
    // The target's lane needs the synthesized audio, which arrives later, so it is waited for; the
    // learner's lane comes from the source take.
    ASSERT_TRUE(spinFor([&] { return wave->targetLane() != nullptr; }));
    ASSERT_TRUE(wave->userLane());
    EXPECT_EQ(wave->userLane()->config().wavPath, rig.sourceWav);
    EXPECT_EQ(wave->targetLane()->config().segments.size(), 4u);

    // Slowly: a half-pace render of the word on the target's player.
    QTest::mouseClick(buttonKeyed(panel, "word-take-play-example-slow"), Qt::LeftButton);
    // Opening the panel already caused one request and one playback, so the slow button's effect
    // is the second of each.
    ASSERT_TRUE(spinFor([&] { return rig.transport->calls.size() >= 2 && target->playFroms.size() >= 2; }));
    EXPECT_LT(rig.transport->calls.back().request.paceScale, 1.0);

    const QString dir = tokens::galleryDirFor(QStringLiteral("practice"));
    QDir().mkpath(dir);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    flushEvents();
    EXPECT_TRUE(window.grab().save(QDir(dir).filePath("word-take-word-wave-light-480.png")));

    // A new take: the lanes follow the learner's new word.
    QTest::mouseClick(buttonKeyed(panel, "practice-record"), Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] {
        rig.mic->say(pcmOf(160, 0));
        return panel->phase() == PracticeRecordPhase::recording;
    }));
    rig.speak(5, 20);
    rig.speak(8, 9000);
    rig.speak(14, 20);
    ASSERT_TRUE(spinFor([&] { return panel->phase() == PracticeRecordPhase::result; }));
    ASSERT_TRUE(panel->analysis());
    // The lane can be missing for a while as the result comes in, so it is waited for before its
    // path is compared with that of the new take.
    ASSERT_TRUE(spinFor([&] { return wave->userLane() != nullptr; }));
    EXPECT_EQ(wave->userLane()->config().wavPath, QString::fromStdString(panel->analysis()->audioPath));

    // A chip's play button: the word rendered aligned, and (without engine timing) the sound alone.
    auto* hear = panel->findChild<QAbstractButton*>(QStringLiteral("phoneme-chip-play"));
    ASSERT_TRUE(hear);
    // Counted just before the click, so the two requests it causes sit at `asked` and `asked + 1`
    // whatever was requested earlier.
    const std::size_t asked = rig.transport->calls.size();
    QTest::mouseClick(hear, Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return rig.transport->calls.size() >= asked + 2; }));
    EXPECT_TRUE(rig.transport->calls[asked].request.align);
    // The search by name returns one of several chips, so any of the word's four sounds is
    // accepted.
    EXPECT_TRUE(QStringList({"k", "a", "f", "e"}).contains(rig.transport->calls[asked + 1].request.text));
    // The take just made shows as the small bars of a history entry beside its play button.
    auto* bars = panel->findChild<OccurrenceMiniWaveform*>(QStringLiteral("occurrence-mini-waveform"));
    ASSERT_TRUE(bars);
    // The bars are there before their levels, which are read from the take afterwards.
    EXPECT_TRUE(spinFor([&] { return !bars->envelope().empty(); }));
}

// The source word's earlier takes from the learner's database, the flag that reports a wrong
// verdict and the coaching of its slipped sound, whose on-device upgrade the host refuses.
TEST(WordTakePanel, TheSourceWordsHistoryFlagAndCoachingShowUnderItsLanes) {
    testing_support::WordClipPadConfig pad(40);
    SpokenPanelRig rig;
    WordTakePanelEnv env = rig.spokenEnv();
    // Works on a copy and puts it back into the environment, leaving the data built by `spokenEnv`
    // unchanged.
    auto source = std::make_shared<WordCoachData>(*env.source);
    // The first capture stored in the empty database gets id 1, so this ties the source to the
    // oldest of the three takes seeded below.
    source->captureId = 1;
    source->nativeLanguage = QStringLiteral("en");
    // A k heard as g makes the first sound a slip, which is what the coaching card with index 0 is
    // about.
    source->phonemes[0].heard = QStringLiteral("g");
    source->phonemes[0].kind = PhonemeKind::differ;
    env.source = source;
    QTemporaryDir data;
    const QString path = data.filePath(AppDatabase::fileName());
    int opens = 0;
    // Each call opens its own handle on the same file and counts it. Opening the library gives a
    // future inside a future, which `unwrap` flattens into one.
    env.openLibrary = [path, &opens] {
        ++opens;
        return AppDatabase::openAt(path)
            .then([](std::shared_ptr<AppDatabase> db) { return ErrorLibrary::openOn(std::move(db), {}); })
            .unwrap();
    };
    {
        auto opened = env.openLibrary();
        ASSERT_TRUE(spinFor([&] { return opened.isFinished(); }));
        std::shared_ptr<ErrorLibrary> library = opened.result();
        // The captures start three, two and one hours ago, so ids rise with time and capture 3 is
        // the newest. Waiting for each insert before the next keeps that order.
        for (int i = 0; i < 3; ++i) {
            Capture c;
            c.title = "Take";
            c.startedAt = QDateTime::currentDateTimeUtc().addSecs(-3600 * (3 - i));
            c.durationS = 1;
            c.l2Code = "fr-FR";
            c.transcriptJson =
                R"({"words":[{"text":"café","expected_ipa":"k a f e","actual_ipa":"g a f e"}]})";
            auto added = library->addCapture(c);
            ASSERT_TRUE(spinFor([&] { return added.isFinished(); }));
            // Needs the id of the stored capture, so it can run only after the insert has
            // finished.
            auto words = library->addWordOccurrencesForCapture(added.result());
            ASSERT_TRUE(spinFor([&] { return words.isFinished(); }));
        }
        // The seeding handle is closed before the panel exists, so what the panel shows was read
        // back from the file.
        auto closed = library->close();
        ASSERT_TRUE(spinFor([&] { return closed.isFinished(); }));
    }
    channels::LocalMessengerPair channels;
    std::vector<QString> asked;
    // The handler is registered with the host side of the messenger, so it goes on answering after
    // this temporary channel object is gone. It answers false to every method, meaning that no
    // on-device model is available.
    channels::MethodChannel(channels.host(), kEngineChannel)
        .setMethodCallHandler([&](const channels::MethodCall& call, const channels::MethodResult& result) {
            asked.push_back(call.method);
            result.respond(channels::MethodResponse::success(false));
        });
    env.messenger = &channels.app();
    PracticeWindow window({480, 900});
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), env, &window));
    // The take the word was opened from (capture 1) is no earlier take of it.
    ASSERT_TRUE(spinFor([&] { return panel->history()->tiles().size() == 2; }));
    EXPECT_EQ(panel->history()->tiles()[0]->objectName(), "word-history-3-0") << "newest first";
    ASSERT_TRUE(panel->findChild<QWidget*>("pronunciation-feedback-report-button"));
    ASSERT_TRUE(panel->findChild<QWidget*>("word-coach-coach-symbol-0"));
    auto* card = panel->findChild<CoachingCard*>("coaching-card-1-0");
    ASSERT_TRUE(card);
    // Waits for the upgrade attempt to end; before that, an empty `upgraded()` would merely mean
    // that no answer had come yet.
    ASSERT_TRUE(spinFor([&] { return !card->upgrading(); }));
    EXPECT_EQ(card->upgraded(), std::nullopt) << "no on-device model: the templated text stays";
    // After the refusal no second call follows, so the panel does not ask the host to generate
    // text.
    EXPECT_EQ(asked, std::vector<QString>{"coachingAvailable"});
    EXPECT_GE(opens, 3) << "the seeding, the history and the coaching cache each open a handle";
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// The word goes into My words from the panel, stored in the account's database: a panel opened
// on the word again starts with it marked.
TEST(WordTakePanel, TheWordGoesIntoMyWordsAndStaysThere) {
    PanelRig rig;
    // Opens the database of the rig's account, so both panels of this test reach the same stored
    // words.
    const auto open = [&rig] { return ErrorLibrary::open(rig.account.account, NotationServices{}); };
    const auto source = [] {
        auto d = std::make_shared<WordCoachData>();
        d->word = QStringLiteral("café");
        d->expectedIpa = QStringLiteral("k a f e");
        d->language = QStringLiteral("fr-FR");
        return d;
    };
    PracticeWindow window({480, 760});
    WordTakePanelEnv env = rig.env();
    env.source = source();
    env.openLibrary = open;
    env.workspaceId = QStringLiteral("fr-fr");
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), std::move(env), &window));
    // The toggle is null until the panel has made it, which happens some time after construction.
    ASSERT_TRUE(spinFor([&] { return panel->myWordsToggle() != nullptr; }));
    EXPECT_FALSE(panel->myWordsToggle()->shownEnabled());
    QTest::mouseClick(panel->myWordsToggle(), Qt::LeftButton);
    // The mark is written asynchronously. Deleting the panel before `storing()` turns false could
    // leave the second panel nothing to find, hence the wait, with a longer limit than elsewhere.
    ASSERT_TRUE(spinFor([&] { return !panel->myWordsToggle()->storing(); }, 10000));
    EXPECT_TRUE(panel->myWordsToggle()->shownEnabled());
    // With the first panel gone, the second can learn of the mark from the database but not from a
    // live widget.
    delete panel;
    flushEvents();

    // The first environment was moved into its panel, so a new one is built, with the same word,
    // expected IPA, language and workspace to refer to the same entry.
    WordTakePanelEnv again = rig.env();
    again.source = source();
    again.openLibrary = open;
    again.workspaceId = QStringLiteral("fr-fr");
    auto* reopened = window.add(new WordTakePanel(QStringLiteral("café"), std::move(again), &window));
    ASSERT_TRUE(spinFor([&] { return reopened->myWordsToggle() != nullptr; }));
    EXPECT_TRUE(reopened->myWordsToggle()->shownEnabled()) << "the stored mark";
    delete reopened;
    flushEvents();
}

}  // namespace
}  // namespace tarvello::app
