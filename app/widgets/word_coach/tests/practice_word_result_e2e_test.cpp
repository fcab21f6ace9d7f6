// The result card on real peers: a one-word repair take recorded from a private PulseAudio
// (espeak-ng saying the word into a null sink's monitor), analysed by the real engined with the
// engine's scripted recogniser stand-ins, built into the word coach's data by the repair builder
// and shown as the card with its score, chips and take waveform; "Play yours" plays the WAV
// through a real Qt Multimedia player on the private null sink.
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "services/audio/audio_stage.hpp"
#include "services/word_recording/tests/pulse_word_take.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_result.hpp"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using e2e::spinUntil;

// One path joins the steps: the take recorded as word.wav comes back as the analysis's audioPath,
// and that path then serves the repair builder, the waveform and the player. The ASSERTs stop the
// test at the first step that fails, because later steps dereference what earlier ones produced.
TEST(PracticeWordResultEndToEnd, ARepairTakeOfTheEngineBecomesTheCardAndPlaysOnTheSoundServer) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    // Declared first and so destroyed last, after the onset cache and the player, which are given
    // paths inside this directory.
    QTemporaryDir dir;
    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log;
    e2e::PulseWordTake recorded;
    e2e::recordWordFromPulse(recorded, engine, bridge, log, QStringLiteral("hello"), dir.filePath("word.wav"),
                             "tv_practice_word");
    // Must come before the analysis is dereferenced; the failure text says which part of the
    // recording went wrong.
    ASSERT_TRUE(recorded.failure.isEmpty()) << recorded.failure.toStdString();
    const WordAttemptAnalysis a = *recorded.analysis;
    ASSERT_FALSE(a.audioPath.empty());
    ASSERT_TRUE(a.expectedIpa);

    // The repair builder's data of the take.
    RepairTakeOptions options;
    options.stressMarker = a.stressMarker;
    options.recordingQuality = a.quality;
    const QString path = QString::fromStdString(a.audioPath);
    // A take without a heard IPA goes in as an empty string, while the expected IPA has to be
    // present, hence the check above.
    const WordCoachDataPtr data =
        wordCoachDataForRepairTake(QString::fromStdString(a.heardIpa.value_or(std::string())), a.phonemes,
                                   QString::fromStdString(*a.expectedIpa), QStringLiteral("en"), a.score,
                                   QStringLiteral("en-US"), path, QStringLiteral("hello"), options);
    ASSERT_TRUE(data) << "the repair builder made nothing of the take";
    ASSERT_TRUE(data->score.has_value());
    ASSERT_FALSE(data->phonemes.isEmpty());

    AudioStage stage;
    OnsetSafeCache onset(8, dir.filePath("onset"));
    // The player keeps working with the stage, log and cache it gets by address, so all three are
    // declared before it and outlive it.
    TapedeckHistoryPlayer player(
        TapedeckOptions{.stage = &stage, .log = &log, .onsetCache = &onset, .lowVolumeCheck = false});

    QWidget window;
    tokens::TvThemeScope::install(&window, tokens::tvTheme());
    LocalizationScope texts(&window, AppLocale::fromTag(u"en"));
    window.resize(900, 1000);
    auto* column = new QVBoxLayout(&window);
    PracticeWordResult::Config c;
    c.word = data->word;
    c.expectedIpa = data->expectedIpa;
    c.heardIpa = data->heardIpa;
    c.languageCode = data->language;
    c.nativeLanguage = data->nativeLanguage;
    c.recordingQuality = data->recordingQuality;
    c.profile = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    c.score = data->score;
    c.scoreBreakdown = data->scoreBreakdown;
    c.verdict = QStringLiteral("Scored");
    c.phonemes = data->phonemes;
    auto* take =
        new PracticeTakeWaveform({.audioPath = path, .label = data->word, .scored = true, .player = &player});
    c.footer = take;
    // Set by the listener below and read by the waits at the end. It also lets the listener tell
    // the stop after playback from a "not playing" reported before the sound has started.
    bool played = false;
    c.onPlayYours = [&] {
        // Done when the take has played to its end.
        auto done = std::make_shared<Completer<void>>();
        // The listener holds the shared pointer to its own subscription, so the subscription
        // outlives this callback. The reset after the end acts on the Subscription, not on the
        // shared pointer, and stops the listening.
        auto watch = std::make_shared<Subscription>();
        *watch = player.playing().listen([done, watch, &played](const bool& playing) {
            if (playing) played = true;
            if (!playing && played) {
                done->complete();
                watch->reset();
            }
        });
        (void)player.play(path);
        return done->future();
    };
    // The config is moved into the card, so the checks below read data and take and no longer c.
    auto* card = new PracticeWordResult(std::move(c), &window);
    column->addWidget(card);
    window.show();

    auto* chip = card->findChild<viz::ScoreChip*>(QStringLiteral("practice-score"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QString::number(*data->score));
    ASSERT_NE(card->phonemeChips(), nullptr);
    EXPECT_EQ(card->phonemeChips()->config().phonemes.size(), data->phonemes.size());
    // The envelope is not there as soon as the window shows, so the test keeps events running
    // until it arrives.
    ASSERT_TRUE(spinUntil([&] { return !take->lane()->view().envelope.empty(); }, 10'000)) << "no envelope";

    // Keeps the maximum rather than the last value, so a position that falls back to the start
    // when the take ends cannot hide that it moved.
    double highest = 0;
    Subscription position =
        player.position().listen([&](const double& s) { highest = std::max(highest, s); });
    auto* yours = childOfType<CallbackHearItButton>(card, QStringLiteral("practice-play-yours"));
    ASSERT_NE(yours, nullptr);
    QTest::mouseClick(yours, Qt::LeftButton);
    // Waits for the start before the end: an idle button alone would not prove that anything had
    // been played.
    ASSERT_TRUE(spinUntil([&] { return played; }, 10'000)) << "the take never started playing";
    ASSERT_TRUE(spinUntil([&] { return !yours->busy(); }, 15'000)) << "the take never ended";
    EXPECT_GT(highest, 0.2) << "the position moved through the take";

    // The card goes first because the waveform inside it still points at the player, which is shut
    // down next.
    delete card;
    player.dispose();
    // The active model config is static and would otherwise carry over into later tests of the
    // same process.
    ModelConfig::setActive(std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
