// The word coach on real peers: a queue that mixes words of two takes, the take spoken by
// espeak-ng into a private PulseAudio (a null sink whose monitor is the default source), the
// word repair recorder on the host's audio stream, the real engined with its scripted recogniser
// stand-ins, and a real SQLite file for the practice takes. The dialog moves with Shift+Right to
// the second take's word of the same index, practises it, leaves for the sound card stand-in,
// and the dialog reopened from there records and stores a second take of the same word.
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/word_coach/word_coach_dialog.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/word_recording/word_repair_recorder.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using e2e::spinUntil;

WordCoachDataPtr wordOf(const QString& text, const QString& ipa, std::int64_t take, int index) {
    auto w = std::make_shared<WordCoachData>();
    w->word = text;
    w->expectedIpa = ipa;
    w->heardIpa = QStringLiteral("h ɛ l o");
    w->language = QStringLiteral("en-US");
    w->nativeLanguage = QStringLiteral("de");
    w->captureId = take;
    w->wordIndex = index;
    w->score = 48;
    for (const QString& p : ipa.split(QLatin1Char(' ')))
        w->phonemes.push_back(WordCoachPhoneme{p, p, p == "ə" ? PhonemeKind::differ : PhonemeKind::match});
    return w;
}

// Records one take through the dialog's practice page: the word is said, the take ends by
// itself on the silence after it, is analysed, scored and stored.
void recordThroughPage(WordCoachDialog& dialog, WordRepairTakeRecorder& recorder,
                       const host::testing::PrivatePulse& pulse, const QString& speech) {
    SingleWordRepairPanel* panel = dialog.repairPanel();
    ASSERT_TRUE(panel);
    const std::size_t before = panel->attempts().size();
    panel->startRecording();
    ASSERT_TRUE(spinUntil([&] { return panel->stage() == RepairStage::recording; }, 20'000))
        << repairStageName(panel->stage()) << " " << panel->error().value_or(QString()).toStdString();
    ASSERT_TRUE(e2e::levelsFlow(recorder.amplitude(), 20'000)) << "the microphone's levels never came";
    QProcess speaker;
    ASSERT_TRUE(pulse.playWav(speaker, speech));
    ASSERT_TRUE(spinUntil([&] { return panel->stage() != RepairStage::recording; }, 10'000))
        << "the auto-stop never fired";
    ASSERT_TRUE(spinUntil(
        [&] { return panel->stage() == RepairStage::compare || panel->stage() == RepairStage::error; },
        120'000));
    speaker.waitForFinished(3000);
    ASSERT_EQ(panel->stage(), RepairStage::compare) << panel->error().value_or(QString()).toStdString();
    ASSERT_EQ(panel->attempts().size(), before + 1);
}

TEST(WordCoachEndToEnd, AMixedQueueIsPractisedAndTheDialogReopenedFromTheSoundCardRecordsAgain) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());
    testing_support::WordClipPadConfig pad(120);
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();
    QTemporaryDir dir;
    const QString speech = dir.filePath("hello.wav");
    ASSERT_EQ(e2e::writeSpeechWav(speech, QStringLiteral("hello"), 150), 0) << "espeak-ng failed";
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_word_coach")));

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log;
    ActiveAccount account;
    account.setKey("acct_word_coach_e2e");
    const ErrorLibraryHandleOpener open = [&account] {
        return ErrorLibrary::open(account, NotationServices{});
    };

    // One recorder for the whole opening, as the App makes it.
    auto launch = std::make_shared<WordCoachLaunch>();
    {
        WordRepairRecorderEnvironment r;
        r.host = &engine.app();
        r.analyze = wordRepairAnalyzeWith([&bridge] { return bridge.client; });
        r.log = &log;
        const QString folder = dir.filePath("takes");
        r.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
        launch->repairRecorder = engineWordRepairTakeRecorder(std::make_unique<EngineWordRepairRecorder>(
            QStringLiteral("en-US"), std::nullopt, std::nullopt, std::move(r)));
    }
    launch->onSaveRepairAttempt = [open](const WordRepairAttempt& attempt) {
        return withErrorLibrary<WordRepairAttempt>(
            open, [attempt](ErrorLibrary& library) { return library.addRepairAttempt(attempt); });
    };
    launch->onLoadRepairAttempts = [open](const QString& session, const WordRepairSeed& seed) {
        return withErrorLibrary<std::vector<WordRepairAttempt>>(
            open, [session = session.toStdString(), seed](ErrorLibrary& library) {
                return library.queryRepairAttempts(session, seed.l2Code, seed.word, seed.expectedIpa);
            });
    };
    launch->makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
    // The target is spoken by the engine's synthesiser, as in the App.
    launch->synthesizer = NativeSynthesizer::native(engine.app(), log);
    std::function<void()> comeBack;
    QString cardSymbol;
    launch->openSoundCard = [&](QWidget*, const QString&, const QString& symbol,
                                std::function<void()> returnTo) {
        cardSymbol = symbol;
        comeBack = std::move(returnTo);
        return QtFuture::makeReadyFuture();
    };

    QWidget window;
    tokens::TvThemeScope::install(&window, tokens::tvTheme());
    LocalizationScope texts(&window, AppLocale::fromTag(u"en"));
    window.resize(1100, 1000);
    window.show();
    QApplication::setActiveWindow(&window);
    QPointer<WordCoachDialog> current;
    launch->show = [&current](QWidget* context, WordCoachDialogInputs in) {
        current = new WordCoachDialog(std::move(in), context);
        current->resize(1100, 1000);
        current->show();
    };

    // Two stored takes: the first said "hello there", the second "hello"; index 0 of both is "hello".
    std::vector<std::int64_t> takes;
    for (const char* title : {"Hello there", "Hello"}) {
        Capture c;
        c.title = title;
        c.startedAt = QDateTime::currentDateTimeUtc().addSecs(-600 + 60 * qint64(takes.size()));
        c.durationS = 1.5;
        c.transcriptJson = "{}";
        c.l2Code = "en-US";
        auto stored =
            withErrorLibrary<Capture>(open, [c](ErrorLibrary& library) { return library.addCapture(c); });
        ASSERT_TRUE(e2e::settle(stored, 20'000));
        ASSERT_TRUE(stored.result().id);
        takes.push_back(*stored.result().id);
    }
    const auto a0 = wordOf(QStringLiteral("hello"), QStringLiteral("h ə l oʊ"), takes[0], 0);
    const auto a1 = wordOf(QStringLiteral("there"), QStringLiteral("ð ɛ ə ɹ"), takes[0], 1);
    const auto b0 = wordOf(QStringLiteral("hello"), QStringLiteral("h ə l oʊ"), takes[1], 0);
    WordCoachDialogInputs in;
    in.data = a0;
    in.reviewItems = {a0, a1, b0};
    in.launch = launch;
    in.onClose = [&current] {
        if (current) current->deleteLater();
    };
    launch->show(&window, in);
    ASSERT_TRUE(current);
    WordCoachDialog* first = current;
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(first, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(first->queue().index(), 2);
    ASSERT_EQ(first->current().captureId, takes[1]);

    QTest::mouseClick(first->findChild<QWidget*>(QStringLiteral("word-coach-practice-cta")), Qt::LeftButton);
    ASSERT_TRUE(first->practicePageShown());
    recordThroughPage(*first, *launch->repairRecorder, pulse, speech);
    const WordRepairAttempt take1 = first->repairPanel()->attempts().back();
    EXPECT_EQ(take1.sourceCaptureId, takes[1]);
    EXPECT_EQ(take1.sourceWordIndex, 0);
    const bool passed = take1.status == WordRepairStatus::passed;
    EXPECT_EQ(first->isPracticed(*b0), passed);
    EXPECT_FALSE(first->isPracticed(*a0)) << "the first take's word of the same index was not practised";

    // To the sound card of the selected sound and back: a new dialog on the same word.
    first->closePracticePage();
    ASSERT_TRUE(
        spinUntil([&] { return first->findChild<QWidget*>(QStringLiteral("word-coach-sound-card")); }, 2000));
    (void)first->openSoundCard();
    ASSERT_TRUE(comeBack);
    EXPECT_FALSE(cardSymbol.isEmpty());
    // No event loop runs here to delete what the shell's pop would delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(current.isNull()) << "the first dialog closed";
    comeBack();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->current().captureId, takes[1]);
    EXPECT_EQ(current->queue().entries().size(), 3u);
    EXPECT_FALSE(current->isPracticed(*b0)) << "practised marks are not handed on";
    current->openPracticePage();
    ASSERT_TRUE(current->practicePageShown());
    recordThroughPage(*current, *launch->repairRecorder, pulse, speech);
    const WordRepairAttempt take2 = current->repairPanel()->attempts().back();
    EXPECT_TRUE(take2.id.has_value());
    EXPECT_NE(take2.id, take1.id);

    // Both takes are rows of the database file, each under its dialog's session.
    {
        auto opened = open();
        ASSERT_TRUE(e2e::settle(opened, 20'000));
        std::shared_ptr<ErrorLibrary> library = opened.result();
        auto rows = library->queryRepairAttemptsForWord("en-US", "hello", 50, std::string("h ə l oʊ"));
        ASSERT_TRUE(e2e::settle(rows, 20'000));
        EXPECT_EQ(rows.result().size(), 2u);
        EXPECT_NE(take1.sessionId, take2.sessionId);
        e2e::settle(library->close(), 20'000);
    }
    delete current;
    launch.reset();
    auto closing = AppDatabase::closeAllShared();
    e2e::settle(closing, 20'000);
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
