// The syllable-grid screen on a themed window with a shell navigator, over a recorder the test
// settles and a clip player that logs what it plays: the table and its peeks, takes, the summary
// of scored syllables and reviewing one of them.
#include <gtest/gtest.h>

#include <QTest>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/syllable_practice/syllable_grid_screen.hpp"
#include "screens/syllable_practice/syllable_practice_launchers.hpp"
#include "screens/syllable_practice/tests/clip_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"

namespace tarvello::app {
namespace syllable_grid_screen_test {

using session_testing::spinUntil;
using syllable_testing::takeOf;

// Rows g and n by columns a, i, o; "no" is missing.
SyllableGrid smallGrid() {
    // Two rows by three columns give six places for five entries. The ids double as parts of
    // widget names and clip paths: "ga" is the cell "syllable-cell-ga" and the clip
    // "clips/ga.wav".
    SyllableGrid g;
    g.language = "ko-KR";
    g.rows = {"ㄱ", "ㄴ"};
    g.columns = {"ㅏ", "ㅣ", "ㅗ"};
    const auto add = [&g](const char* id, const char* grapheme, const char* rr, const char* row,
                          const char* column) {
        g.entries.append({.id = id,
                          .grapheme = QString::fromUtf8(grapheme),
                          .romanization = rr,
                          .row = QString::fromUtf8(row),
                          .column = QString::fromUtf8(column),
                          .asset = QString("clips/%1.wav").arg(id)});
    };
    add("ga", "가", "ga", "ㄱ", "ㅏ");
    add("gi", "기", "gi", "ㄱ", "ㅣ");
    add("go", "고", "go", "ㄱ", "ㅗ");
    add("na", "나", "na", "ㄴ", "ㅏ");
    add("ni", "니", "ni", "ㄴ", "ㅣ");
    return g;
}

// Drives the grid screen over the small grid, with the chosen entries as the prompts in the order
// given. As in the kana tests, callbacks become lines in `reports` and capture `this`.
struct Harness : syllable_testing::ScreenDriver {
    explicit Harness(QList<SyllableEntry> entries) {
        SyllableGridScreen::Config c;
        c.set = {smallGrid(), std::move(entries)};
        c.language = "ko-KR";
        c.onSpoken = [this](const SyllableEntry& e, const SentenceScore& s) {
            reports << "said " + e.id + " " + QString::number(s.overallScore.value_or(-1));
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int passed, int total) {
            reports << QString("finished %1 of %2").arg(passed).arg(total);
        };
        // No stop log is passed, so a stop asked of this player settles at once.
        c.makePlayer = [this] { return std::make_unique<syllable_testing::ClipPlayer>(&clips, &holdClips); };
        c.makeRecorder = [this] { return recorder; };
        screen = new SyllableGridScreen(std::move(c));
        (void)window.nav->push(screen);
        // The first clip marks the screen as ready, since the first prompt plays on arrival. A
        // test may therefore count that clip as already logged.
        spinUntil([&] { return !clips.isEmpty(); }, 5000);
    }
    const PracticeSessionScaffold::Config& frame() const { return screen->scaffold()->config(); }
    QStringList reports;
    SyllableGridScreen* screen = nullptr;
};

// Looks the ids up in the order given and keeps repeats. The result is dereferenced unchecked, so
// each id must be in the small grid; "no" is not.
QList<SyllableEntry> entriesOf(const QStringList& ids) {
    QList<SyllableEntry> out;
    const SyllableGrid g = smallGrid();
    for (const QString& id : ids) out.append(*g.entryById(id));
    return out;
}

TEST(SyllableGridScreen, PeeksPlayOtherCellsWithoutMovingThePrompt) {
    Harness h(entriesOf({"gi", "na"}));
    EXPECT_EQ(h.clips, QStringList{"clips/gi.wav"});  // the first syllable plays on arrival
    EXPECT_EQ(h.textOf("syllable-prompt"), "기");
    EXPECT_EQ(h.textOf("syllable-romanization"), "gi");
    EXPECT_EQ(h.textOf("syllable-verdict"), "Listen, then say it.");
    // Five cells and one blank placeholder.
    auto* table = dynamic_cast<SyllableTable*>(h.shown("syllable-table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cellFor("no"), nullptr);
    // The blank place is not a button, so the six places hold five.
    EXPECT_EQ(table->findChildren<QAbstractButton*>().size(), 5);

    ASSERT_TRUE(h.press("syllable-cell-ga"));
    spinUntil([&] { return h.screen->peekedId().has_value(); }, 1000);
    EXPECT_EQ(h.screen->peekedId(), "ga");
    EXPECT_EQ(h.clips.last(), "clips/ga.wav");
    EXPECT_EQ(h.textOf("syllable-prompt"), "기");
    // Pressing the prompt's own cell plays it and ends the peek, so no cell counts as peeked
    // afterwards.
    ASSERT_TRUE(h.press("syllable-cell-gi"));
    spinUntil([&] { return !h.screen->peekedId().has_value(); }, 1000);
    EXPECT_EQ(h.clips.last(), "clips/gi.wav");
    ASSERT_TRUE(h.press("syllable-play"));
    // The four clips are "gi" on arrival, the peek at "ga", "gi" from its cell and "gi" from the
    // play button.
    EXPECT_EQ(h.clips.size(), 4);
}

// Three syllables end in three ways: "ga" is scored and passes, "ni" is left without a take, and
// "go" gets a silent take. The total still counts all three, hence "finished 1 of 3".
TEST(SyllableGridScreen, OnlyScoredSyllablesReachTheSummaryAndOneCanBeReviewed) {
    Harness h(entriesOf({"ga", "ni", "go"}));
    h.take(h.screen->controller(), takeOf("가", "ka"));
    EXPECT_EQ(h.textOf("syllable-verdict"), "Clear");
    ASSERT_TRUE(h.press("practice-next"));
    EXPECT_EQ(h.clips.last(), "clips/ni.wav");
    // The second syllable is passed by without a take (its score is not asked for again).
    h.screen->next();
    test_wait::waitForRest();
    EXPECT_EQ(h.textOf("syllable-prompt"), "고");
    SentenceAttemptAnalysis silent;
    silent.targetText = "고";
    silent.recordingQuality = RecordingQuality::silent;
    h.take(h.screen->controller(), silent);
    EXPECT_EQ(h.textOf("syllable-verdict"), "Not enough of that take was clear to score");
    ASSERT_TRUE(h.frame().finishOnClose);  // the last syllable with a result finishes on close
    ASSERT_TRUE(h.press("practice-next"));

    EXPECT_TRUE(h.screen->summaryShowing());
    syllable_testing::galleryShot(&h.window, "grid-summary");
    EXPECT_NE(h.shown("syllable-summary-row-0"), nullptr);
    // Rows are named by the syllable's place in the set, not by their place in the summary: the
    // skipped "ni" leaves a gap at 1, and "go" stays at 2 although its take could not be scored.
    EXPECT_EQ(h.shown("syllable-summary-row-1"), nullptr);
    EXPECT_NE(h.shown("syllable-summary-row-2"), nullptr);
    EXPECT_TRUE(h.reports.contains("finished 1 of 3")) << h.reports.join("|").toStdString();

    // Reopened: its stored verdict, the controls in their result phase, and the way back.
    ASSERT_TRUE(h.press("syllable-summary-row-0"));
    spinUntil([&] { return h.screen->reviewing(); }, 1000);
    EXPECT_EQ(h.textOf("syllable-prompt"), "가");
    EXPECT_EQ(h.textOf("syllable-verdict"), "Clear");
    syllable_testing::galleryShot(&h.window, "grid-reviewing");
    EXPECT_NE(h.shown("practice-record-again"), nullptr);
    ASSERT_TRUE(h.frame().finishOnClose);
    // While a syllable is being reviewed, closing leads back to the summary instead of leaving the
    // screen.
    h.frame().finishOnClose();
    test_wait::waitForRest();
    EXPECT_TRUE(h.screen->summaryShowing());
    EXPECT_FALSE(h.screen->reviewing());
}

TEST(SyllableGridScreen, ARetakeWhileReviewingReplacesTheStoredScore) {
    Harness h(entriesOf({"na"}));
    h.take(h.screen->controller(), takeOf("나", "na"));
    ASSERT_TRUE(h.press("practice-next"));
    ASSERT_TRUE(h.press("syllable-summary-row-0"));
    spinUntil([&] { return h.screen->reviewing(); }, 1000);
    // `takeOf` uses "ma" as both the expected and the heard sound, so it is the engine score of
    // 20, not a mismatch between the two, that marks this take as poor.
    h.take(h.screen->controller(), takeOf("나", "ma", 20), "practice-record-again");
    EXPECT_EQ(h.reports.size(), 3);  // two takes reported and the one finish
    // Scores are looked up by the syllable's index. The earlier take under 0 had the default
    // engine score of 95, so a failed status here means the retake took its place.
    EXPECT_EQ(h.screen->scores().at(0).status, SentenceStatus::failed);
    EXPECT_EQ(h.textOf("syllable-verdict"), "Not quite");
    ASSERT_TRUE(h.press("practice-next"));  // "Back to summary"
    EXPECT_TRUE(h.screen->summaryShowing());
}

TEST(SyllableAttempts, ATakeCarriesTheSyllable) {
    SentenceScore score;
    score.status = SentenceStatus::passed;
    score.overallScore = 91;
    score.durationMs = 420;
    // The grid is a temporary that lives until the end of this statement, long enough for the
    // builder to read the entry; the attempt comes back by value.
    const PracticeAttempt a = syllableSpokenAttempt(*smallGrid().entryById("ni"), score);
    EXPECT_EQ(a.target, "니");
    EXPECT_EQ(a.status, "passed");
    EXPECT_TRUE(a.passed && a.scored);
    EXPECT_EQ(a.payload.at("syllable_id"), "ni");
    EXPECT_EQ(a.payload.at("row"), "ㄴ");
    EXPECT_EQ(a.payload.at("evidence"), "production");
}

}  // namespace syllable_grid_screen_test
}  // namespace tarvello::app
