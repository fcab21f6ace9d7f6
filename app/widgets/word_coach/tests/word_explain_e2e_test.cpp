// What the coach says about a word, on real peers: a learner database file seeded through the
// error library with 20 stored occurrences of "think" in takes spoken by espeak-ng and 5 practice
// takes, shown newest first with their bars, and a slice played by a real player on a private
// PulseAudio null sink; and the real engined answering that no on-device model is here, so the
// coaching card shows its templated text at once.
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/audio/audio_stage.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/word_history_section.hpp"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using e2e::spinUntil;
using nlohmann::ordered_json;

// The tiles' bars, by key: OccurrenceMiniWaveform has no Q_OBJECT, so findChildren cannot cast to it.
std::vector<const OccurrenceMiniWaveform*> historyWaves(const QWidget& section) {
    std::vector<const OccurrenceMiniWaveform*> out;
    for (const QWidget* w : section.findChildren<QWidget*>("word-history-wave"))
        if (const auto* wave = dynamic_cast<const OccurrenceMiniWaveform*>(w)) out.push_back(wave);
    return out;
}

// A stored take whose word "think" (the word at `index`) lies at 300..800 ms of its audio.
Capture thinkTake(const QString& wav, const QDateTime& at, int index, bool slipped) {
    Capture c;
    c.title = "Take";
    c.startedAt = at;
    c.durationS = 2;
    c.l2Code = "en-US";
    c.workspaceId = "en-us";
    c.audioPath = wav.toStdString();
    ordered_json words = ordered_json::array();
    ordered_json alignments = ordered_json::array();
    for (int i = 0; i <= index; ++i) {
        const bool think = i == index;
        words.push_back({{"text", think ? "think" : "I"},
                         {"expected_ipa", think ? "θ ɪ ŋ k" : "aɪ"},
                         {"actual_ipa", think ? (slipped ? "s ɪ ŋ k" : "θ ɪ ŋ k") : "aɪ"}});
    }
    const char* sounds[] = {"θ", "ɪ", "ŋ", "k"};
    for (int k = 0; k < 4; ++k)
        alignments.push_back({{"word_index", index},
                              {"ipa", k == 0 && slipped ? "s" : sounds[k]},
                              {"start_ms", 300 + 125 * k},
                              {"end_ms", 425 + 125 * k},
                              {"score_0_100", k == 0 && slipped ? 40 : 92}});
    c.transcriptJson = ordered_json{{"words", words}, {"phoneme_alignments", alignments}}.dump();
    return c;
}

TEST(WordExplainEndToEnd, TheHistoryOfAStoredWordShowsNewestFirstAndPlaysItsSliceOnPulse) {
    TV_REQUIRE_PULSE();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    QStringList speech;
    for (const char* text : {"I think so.", "think", "Think again.", "I think it works.", "think twice"}) {
        const QString wav = home.filePath(QStringLiteral("speech%1.wav").arg(speech.size()));
        ASSERT_EQ(e2e::writeSpeechWav(wav, QString::fromLatin1(text)), 0) << "espeak-ng is needed";
        speech << wav;
    }
    const QString path = home.filePath(AppDatabase::fileName());
    const auto open = [path] {
        return AppDatabase::openAt(path)
            .then([](std::shared_ptr<AppDatabase> db) { return ErrorLibrary::openOn(std::move(db), {}); })
            .unwrap();
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        std::shared_ptr<ErrorLibrary> library = e2e::settledResult(open());
        ASSERT_TRUE(library);
        for (int i = 0; i < 20; ++i) {
            const Capture stored = e2e::settledResult(library->addCapture(
                thinkTake(speech[i % 5], now.addSecs(-3600 * (i + 1)), i % 2, i % 3 == 0)));
            ASSERT_TRUE(stored.id);
            ASSERT_TRUE(e2e::settle(library->addWordOccurrencesForCapture(stored), 20'000));
        }
        for (int i = 0; i < 5; ++i) {
            WordRepairAttempt a;
            a.sessionId = "wc-1#1#0";
            a.l2Code = "en-US";
            a.workspaceId = "en-us";
            a.token = "think";
            a.expectedIpa = "θ ɪ ŋ k";
            a.status = i == 2 ? WordRepairStatus::unscored : WordRepairStatus::passed;
            a.score = 80 + i;
            a.audioPath = speech[1].toStdString();
            a.createdAt = now.addSecs(-1800 - 7200 * i);
            ASSERT_TRUE(e2e::settledResult(library->addRepairAttempt(a)).id);
        }
        ASSERT_TRUE(e2e::settle(library->close(), 20'000));
    }

    // Read back as the word coach's host reads them: every load on a handle of its own.
    WordHistoryQuery query;
    query.token = "think";
    query.expectedIpa = "θ ɪ ŋ k";
    query.l2Code = "en-US";
    query.limit = 50;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(open());
    const std::vector<WordOccurrenceRow> rows = e2e::settledResult(library->queryWordHistory(query));
    const std::vector<WordRepairAttempt> attempts =
        e2e::settledResult(library->queryRepairAttemptsForWord("en-US", "think", 50, "θ ɪ ŋ k"));
    ASSERT_TRUE(e2e::settle(library->close(), 20'000));
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_EQ(attempts.size(), 5u);
    ASSERT_TRUE(rows[0].canPlaySlice());

    CaptureLog log([] { return std::int64_t{0}; });
    AudioStage stage;
    OnsetSafeCache onset(8, home.filePath("onset"));
    auto player = std::make_shared<TapedeckHistoryPlayer>(
        TapedeckOptions{.stage = &stage, .log = &log, .onsetCache = &onset, .lowVolumeCheck = false});
    QWidget window;
    LocalizationScope texts(&window, AppLocale::fromTag(u"en"));
    auto* layout = new QVBoxLayout(&window);
    auto* section = new WordHistorySection(
        {.occurrences = rows, .attempts = attempts, .player = player, .language = QStringLiteral("en-US")},
        &window);
    layout->addWidget(section);
    window.resize(520, 2400);
    window.show();

    // Newest first across both kinds: the practice take of 30 minutes ago, then the take of 1 h ago.
    const std::vector<QWidget*> tiles = section->tiles();
    ASSERT_EQ(tiles.size(), 15u);
    EXPECT_TRUE(tiles[0]->objectName().startsWith("word-history-attempt-"))
        << tiles[0]->objectName().toStdString();
    EXPECT_EQ(tiles[1]->objectName(),
              QStringLiteral("word-history-%1-%2").arg(rows[0].captureId).arg(rows[0].wordIndex));
    QDateTime previous = now.addSecs(60);
    const std::vector<WordTimelineEntry> merged = mergeTimeline(attempts, rows);
    for (const auto& entry : merged) {
        EXPECT_LE(timelineTime(entry), previous);
        previous = timelineTime(entry);
    }
    // Every shown tile with audio gets its bars from the stored take's file.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto* wave : historyWaves(*section))
                if (wave->isVisibleTo(section) && wave->envelope().empty()) return false;
            return true;
        },
        20'000));
    EXPECT_GE(historyWaves(*section).size(), 15u);

    // The newest occurrence's slice, 300..800 ms of its take, on the null sink.
    double highest = 0, lowest = 10;
    Subscription watch = player->position().listen([&](const double& seconds) {
        if (!player->playing().value() || seconds <= 0.001) return;
        highest = std::max(highest, seconds);
        lowest = std::min(lowest, seconds);
    });
    auto* play = tiles[1]->findChild<QWidget*>("word-history-play");
    ASSERT_TRUE(play && play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return player->playing().value(); }, 8'000));
    ASSERT_TRUE(spinUntil([&] { return !player->playing().value(); }, 8'000));
    EXPECT_GT(highest, 0.35) << "the position passes the slice's start";
    EXPECT_GE(lowest, 0.25) << "nothing before the word is heard";
    // The player stops a slice on the first position report past its end; under a loaded
    // machine those reports come up to about 200 ms apart, so that is the bound here.
    EXPECT_LT(highest, 0.8 + 0.25) << "playback stops at the word's end";
    EXPECT_TRUE(play->isEnabled()) << "a played slice keeps its tile playable";
    player->dispose();
}

TEST(WordExplainEndToEnd, TheRealEngineSaysNoOnDeviceModelAndTheCardShowsTemplatedCoachingAtOnce) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    e2e::EnginedProcess engine;
    QTemporaryDir home;
    // Opened once: AppDatabase::openAt hands concurrent callers one pending future.
    const std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(home.filePath(AppDatabase::fileName())));
    const CoachingLibraryOpener open = [db] { return ErrorLibrary::openOn(db, {}); };
    auto word = std::make_shared<WordCoachData>();
    word->word = QStringLiteral("think");
    word->expectedIpa = QStringLiteral("θ ɪ ŋ k");
    word->heardIpa = QStringLiteral("s ɪ ŋ k");
    word->language = QStringLiteral("en-US");
    word->nativeLanguage = QStringLiteral("fr");
    for (const auto& [e, h] : {std::pair{"θ", "s"}, {"ɪ", "ɪ"}, {"ŋ", "ŋ"}, {"k", "k"}}) {
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(e);
        p.heard = QString::fromUtf8(h);
        p.kind = p.expected == p.heard ? PhonemeKind::match : PhonemeKind::differ;
        word->phonemes.append(p);
    }
    const std::optional<CoachingEvidence> evidence = slippedSoundEvidence(*word, QStringLiteral("en"));
    ASSERT_TRUE(evidence);
    const CoachingUpgrade upgrade =
        appleCoachingUpgrader(slippedSoundEvidence, open, AppleIntelligenceLlmProvider(engine.app()));
    CoachingCardConfig c;
    c.content = templatedCoachingFor(*evidence, nullptr);
    c.upgrade = [upgrade, word] { return upgrade(*word, QStringLiteral("en")); };
    c.makePlayer = []() -> std::shared_ptr<HistoryAudioPlayer> { return nullptr; };
    QWidget window;
    LocalizationScope texts(&window, AppLocale::fromTag(u"en"));
    auto* layout = new QVBoxLayout(&window);
    QElapsedTimer shown;
    shown.start();
    auto* card = new CoachingCard(c, &window);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return !card->upgrading(); }, 6'500));
    EXPECT_LT(shown.elapsed(), 1000) << "the engine answers at once that no model is here";
    EXPECT_EQ(card->upgraded(), std::nullopt);
    const auto* text = card->findChild<QLabel*>("coaching-explanation");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text().toStdString(), c.content.explanation);
}

}  // namespace
}  // namespace tarvello::app
