// The one-word panel over the real recorder core on a scripted microphone and a fake
// clock: a word, then silence, ends the take by itself and shows the word's result.
#include "screens/word_take/word_take_panel.hpp"
#include "engine/word_recording/tests/recorder_fakes.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"

#include "tv_design_tokens/gallery_stage.hpp"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace tarvello::app {
namespace {

using namespace practice_testing;
using namespace recording_testing;
using nlohmann::json;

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

struct PanelRig {
    FakeClock clock;
    QTemporaryDir takes;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    std::vector<QString> analysed;
    PracticeAccount account;

    WordTakePanelEnv env() {
        WordTakePanelEnv e;
        e.settings = account.store.get();
        e.clock = &clock;
        e.play = [](const QByteArray&) { return QtFuture::makeReadyFuture(true); };
        e.makeRecorder = [this] {
            WordRepairRecorderEnvironment r;
            r.recorders = recordersFor(mic);
            r.clock = &clock;
            r.log = &account.log;
            const QString folder = takes.path();
            r.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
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
    EXPECT_EQ(panel->phase(), PracticeRecordPhase::starting);
    ASSERT_TRUE(spinFor([&] {
        rig.mic->say(pcmOf(160, 0));
        return panel->phase() == PracticeRecordPhase::recording;
    }));
    EXPECT_TRUE(buttonKeyed(panel, "practice-stop"));

    rig.speak(5, 20);    // room tone
    rig.speak(8, 9000);  // the word
    rig.speak(14, 20);   // silence: 900 ms after the last voiced level
    EXPECT_NE(panel->phase(), PracticeRecordPhase::recording) << "the auto-stop did not end the take";
    ASSERT_TRUE(spinFor([&] { return panel->phase() == PracticeRecordPhase::result; }));
    ASSERT_EQ(rig.analysed, std::vector<QString>{"café"});
    ASSERT_TRUE(panel->analysis());
    EXPECT_EQ(panel->analysis()->score, 93);
    const auto text = [&](const char* key) { return panel->findChild<QLabel*>(key)->text(); };
    // The repair scorer's verdict: the score derived from the word's phonemes, passed.
    EXPECT_EQ(text("word-take-verdict"), "Clear · 91");
    EXPECT_EQ(text("word-take-ipa"), "TARGET  /k a f e/\nYOU  /k a f e/");
    EXPECT_EQ(text("word-take-phonemes"), "k 91");
    // The word's sounds as chips under the word, the card of the first one open.
    QWidget* coach = panel->findChild<QWidget*>(QStringLiteral("word-take-coach"));
    ASSERT_TRUE(coach);
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("phoneme-chip-0")));
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("phoneme-detail-card-surface")));
    EXPECT_TRUE(coach->findChild<QWidget*>(QStringLiteral("sound-cards-help-button")));
    EXPECT_TRUE(buttonKeyed(panel, "practice-record-again"));
    EXPECT_TRUE(buttonKeyed(panel, "word-take-play-yours"));

    const QString dir = tokens::galleryDirFor(QStringLiteral("practice"));
    QDir().mkpath(dir);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QApplication::processEvents();  // the layout shows the chips from the event loop
    EXPECT_TRUE(window.grab().save(QDir(dir).filePath("word-take-result-light-480.png")));
}

TEST(WordTakePanel, AMicrophoneThatDoesNotOpenShowsTheErrorRow) {
    PanelRig rig;
    rig.mic->openError = QStringLiteral("Device or resource busy");
    PracticeWindow window({480, 760});
    auto* panel = window.add(new WordTakePanel(QStringLiteral("café"), rig.env(), &window));
    QTest::mouseClick(buttonKeyed(panel, "practice-record"), Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return panel->phase() == PracticeRecordPhase::error; }));
    EXPECT_EQ(panel->findChild<QLabel*>("word-take-verdict")->text(),
              "The microphone is not available right now.");
    rig.mic->openError.reset();
    QTest::mouseClick(buttonKeyed(panel, "practice-error-retry"), Qt::LeftButton);
    EXPECT_TRUE(spinFor([&] {
        rig.mic->say(pcmOf(160, 0));
        return panel->phase() == PracticeRecordPhase::recording;
    }));
    delete panel;  // mid-take: the recorder is disposed, late answers dropped
    flushEvents();
}

}  // namespace
}  // namespace tarvello::app
