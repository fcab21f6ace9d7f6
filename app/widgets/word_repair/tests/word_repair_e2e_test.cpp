// The repair page on real peers: espeak-ng says "hello" into a private PulseAudio (a null sink
// whose monitor is the default source), the word repair recorder takes it over the host's audio
// stream, the one-word auto-stop ends the take, the real engined with its scripted recogniser
// stand-ins analyses it, the panel scores it and the page stores it through the error library in
// a real SQLite file with its number; the comparison row shows it. A second page on the same word
// and session reads it back as take 1.
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/word_recording/word_repair_recorder.hpp"
#include "l10n/localization.hpp"
#include "services/account/active_account.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_word_result.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/repair_comparison.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using e2e::spinUntil;

QString takeOfN(const QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("repair-take-of-n")))
        if (auto* t = dynamic_cast<TvText*>(w); t && t->isVisibleTo(root)) return t->shownText();
    return {};
}

TEST(WordRepairEndToEnd, ATakeFromTheMicrophoneIsScoredStoredNumberedAndReadBackAsTakeOne) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());
    testing_support::WordClipPadConfig pad(120);
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();

    QTemporaryDir dir;
    const QString speech = dir.filePath("hello.wav");
    ASSERT_EQ(e2e::writeSpeechWav(speech, QStringLiteral("hello"), 150), 0) << "espeak-ng failed";
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_repair_word")));

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log;
    ActiveAccount account;
    account.setKey("acct_repair_e2e");
    const auto openLibrary = [&account] { return ErrorLibrary::open(account, NotationServices{}); };

    auto word = std::make_shared<WordCoachData>();
    word->word = QStringLiteral("hello");
    word->expectedIpa = QStringLiteral("h ə l oʊ");
    word->heardIpa = QStringLiteral("h ɛ l o");
    word->language = QStringLiteral("en-US");
    word->nativeLanguage = QStringLiteral("de");
    // No source take in this database: the attempt's take reference must stay empty.
    word->captureId = std::nullopt;
    word->wordIndex = 0;
    word->score = 48;
    const QString session = wordCoachRepairSessionId(1'700'000'000'000'000, word->captureId, word->wordIndex);

    QWidget window;
    tokens::TvThemeScope::install(&window, tokens::tvTheme());
    LocalizationScope texts(&window, AppLocale::fromTag(u"en"));
    window.resize(900, 1100);
    auto* column = new QVBoxLayout(&window);
    const auto pageEnv = [&] {
        WordRepairPageEnv env;
        env.word = word;
        env.sessionId = session;
        env.workspaceId = QStringLiteral("ws-en");
        env.makeRecorder = [&] {
            WordRepairRecorderEnvironment r;
            r.host = &engine.app();
            r.analyze = wordRepairAnalyzeWith([&bridge] { return bridge.client; });
            r.log = &log;
            const QString folder = dir.filePath("takes");
            r.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
            return engineWordRepairTakeRecorder(std::make_unique<EngineWordRepairRecorder>(
                QStringLiteral("en-US"), std::nullopt, std::nullopt, std::move(r)));
        };
        env.openLibrary = openLibrary;
        env.makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
        return env;
    };
    auto* page = new WordRepairPage(pageEnv(), &window);
    column->addWidget(page);
    window.show();
    SingleWordRepairPanel* panel = page->panel();

    panel->startRecording();
    ASSERT_TRUE(spinUntil([&] { return panel->stage() == RepairStage::recording; }, 20'000))
        << repairStageName(panel->stage()) << " " << panel->error().value_or(QString()).toStdString();
    QProcess speaker;
    ASSERT_TRUE(pulse.playWav(speaker, speech));
    // The take ends by itself after the word and is analysed, scored and stored.
    ASSERT_TRUE(spinUntil([&] { return panel->stage() != RepairStage::recording; }, 10'000))
        << "the auto-stop never fired";
    ASSERT_TRUE(spinUntil(
        [&] { return panel->stage() == RepairStage::compare || panel->stage() == RepairStage::error; },
        120'000));
    speaker.waitForFinished(3000);
    ASSERT_EQ(panel->stage(), RepairStage::compare) << panel->error().value_or(QString()).toStdString();
    ASSERT_EQ(panel->attempts().size(), 1u);
    const WordRepairAttempt shown = panel->attempts()[0];
    EXPECT_TRUE(shown.id.has_value()) << "the panel holds the stored attempt";
    EXPECT_EQ(shown.attemptNumber, 1);
    EXPECT_NE(shown.status, WordRepairStatus::unscored) << "the spoken word was scored";
    EXPECT_TRUE(shown.score.has_value());
    EXPECT_EQ(shown.sessionId, session.toStdString());
    ASSERT_TRUE(panel->analyses()[0]);
    EXPECT_TRUE(panel->analyses()[0]->recognized());
    e2e::spinUntil([] { return false; }, 200);  // the new row is shown on the next turn
    EXPECT_EQ(takeOfN(panel), "Take 1 of 1");
    ASSERT_TRUE(panel->comparison() && panel->comparison()->resultCard());
    EXPECT_EQ(panel->comparison()->resultCard()->config().score, shown.score);

    // The row in the database file.
    {
        auto opened = openLibrary();
        ASSERT_TRUE(e2e::settle(opened, 20'000));
        std::shared_ptr<ErrorLibrary> library = opened.result();
        auto rows = library->queryRepairAttempts(session.toStdString(), "en-US", "hello", "h ə l oʊ");
        ASSERT_TRUE(e2e::settle(rows, 20'000));
        ASSERT_EQ(rows.result().size(), 1u);
        EXPECT_EQ(rows.result()[0].attemptNumber, 1);
        EXPECT_EQ(rows.result()[0].id, shown.id);
        EXPECT_EQ(rows.result()[0].audioPath, shown.audioPath);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(shown.audioPath.value_or(""))));
        e2e::settle(library->close(), 20'000);
    }

    // A second page on the same word and session.
    delete page;
    auto* again = new WordRepairPage(pageEnv(), &window);
    column->addWidget(again);
    again->show();
    ASSERT_TRUE(spinUntil([&] { return again->panel()->stage() == RepairStage::compare; }, 20'000));
    ASSERT_EQ(again->panel()->attempts().size(), 1u);
    EXPECT_EQ(again->panel()->attempts()[0].attemptNumber, 1);
    EXPECT_EQ(again->panel()->attempts()[0].id, shown.id);
    EXPECT_FALSE(again->panel()->analyses()[0]) << "a stored take comes back without its analysis";
    e2e::spinUntil([] { return false; }, 200);
    EXPECT_EQ(takeOfN(again->panel()), "Take 1 of 1");
    // Done reports the session's result to the page's queue.
    again->panel()->done();
    EXPECT_EQ(again->queue().currentOutcome(), queueOutcomeFor(shown.status));
    delete again;
    auto closing = AppDatabase::closeAllShared();
    e2e::settle(closing, 20'000);
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
