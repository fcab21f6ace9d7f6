// The word's history: the merged timeline, its pages and the page kept across new inputs, the
// tiles' texts, keys and playback, and the two date formats.
#include "widgets/word_coach/word_history_section.hpp"

#include "engine/client/async.hpp"
#include "l10n/local_dates.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/tv_button.hpp"

#include <QLabel>
#include <QTest>
#include <QTimeZone>

namespace tarvello::app {
namespace {

using namespace practice_testing;

// A fixed instant in UTC from which the fixtures count back, so ages such as "5m ago" do not
// depend on when the tests run.
const QDateTime kHistoryNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

// A larger minutesAgo makes an older row. With the word index fixed at 2, capture 9 gets the tile
// key "word-history-9-2". No audio path or slice is set, so a test that plays the row must add
// them.
WordOccurrenceRow occurrenceAt(std::int64_t capture, qint64 minutesAgo) {
    WordOccurrenceRow o;
    o.captureId = capture;
    o.wordIndex = 2;
    o.token = "think";
    o.expectedIpa = "θ ɪ ŋ k";
    o.actualIpa = "s ɪ ŋ k";
    o.score = 61;
    o.captureStartedAt = kHistoryNow.addSecs(-60 * minutesAgo);
    return o;
}

// An empty id stands for an attempt not yet saved. The session and the attempt number then make up
// its key, which is why the number can be chosen.
WordRepairAttempt attemptAt(std::optional<std::int64_t> id, qint64 minutesAgo, int number = 1) {
    WordRepairAttempt a;
    a.id = id;
    a.sessionId = "wc-1#7#2";
    a.attemptNumber = number;
    a.token = "think";
    a.status = WordRepairStatus::passed;
    a.score = 88;
    a.createdAt = kHistoryNow.addSecs(-60 * minutesAgo);
    return a;
}

// Rows come newest first, 5, 15, 25 minutes old and so on, with captures counting up from 100. No
// two share a time, so the order never rests on a tie.
std::vector<WordOccurrenceRow> occurrences(int n) {
    std::vector<WordOccurrenceRow> out;
    for (int i = 0; i < n; ++i) out.push_back(occurrenceAt(100 + i, 10 * i + 5));
    return out;
}

// A missing label gives a text that no expectation uses, so the check fails with a readable
// message instead of dereferencing null. Hidden labels are still read.
QString labelText(const QWidget* root, const QString& key) {
    const auto* l = root->findChild<QLabel*>(key);
    return l ? l->text() : QStringLiteral("<none>");
}

// The attempts are passed older first, so the merge has to sort them. Ages 30 and 5 against 30 and
// 60 give 5, 30, 30, 60, and at the tie of 30 occurrence 7 precedes attempt 1.
TEST(WordHistoryTimeline, NewestFirstWithTheOccurrenceBeforeAPracticeTakeOfTheSameTime) {
    const auto merged =
        mergeTimeline({attemptAt(1, 30), attemptAt(2, 5)}, {occurrenceAt(7, 30), occurrenceAt(8, 60)});
    QStringList keys;
    for (const auto& e : merged) keys << wordHistoryEntryKey(e);
    EXPECT_EQ(keys, (QStringList{"word-history-attempt-2", "word-history-7-2", "word-history-attempt-1",
                                 "word-history-8-2"}));
    // Unsaved attempts of one repair run keep apart by session and attempt number.
    EXPECT_EQ(wordHistoryEntryKey(WordTimelineRepairAttempt{attemptAt(std::nullopt, 1, 3)}),
              "word-history-attempt-wc-1#7#2#3");
    EXPECT_NE(wordHistoryEntryKey(WordTimelineRepairAttempt{attemptAt(std::nullopt, 1, 3)}),
              wordHistoryEntryKey(WordTimelineRepairAttempt{attemptAt(std::nullopt, 1, 4)}));
}

// The cases sit on the edge of the page size: 15 entries fill one page without a pager, and 16 are
// the first to need it. The tile count is that of the shown page, so 50 entries still give 15.
TEST(WordHistorySection, PagesOfFifteenWithAPagerOnlyBeyondOnePage) {
    const struct {
        int entries;
        bool empty;
        int tiles;
        bool pager;
        const char* range;
    } cases[] = {
        {0, true, 0, false, ""},
        {1, false, 1, false, ""},
        {15, false, 15, false, ""},
        {16, false, 15, true, "1-15 of 16"},
        {50, false, 15, true, "1-15 of 50"},
    };
    for (const auto& c : cases) {
        PracticeWindow window({480, 900});
        auto* section = window.add(new WordHistorySection({.occurrences = occurrences(c.entries)}));
        // The message and the pager are looked up and used without a null check in all cases, so
        // the section must create both and hide them rather than leave them out.
        EXPECT_EQ(section->findChild<QWidget*>("word-history-empty")->isVisibleTo(section), c.empty)
            << c.entries;
        if (c.empty) {
            EXPECT_EQ(labelText(section, "word-history-empty"), "No earlier takes of this word yet.");
        }
        EXPECT_EQ(static_cast<int>(section->tiles().size()), c.tiles) << c.entries;
        EXPECT_EQ(section->findChild<QWidget*>("word-history-pager")->isVisibleTo(section), c.pager)
            << c.entries;
        if (c.pager) {
            EXPECT_EQ(labelText(section, "word-history-page-label"), c.range);
        }
    }
}

// With 16 entries the second page holds a single tile, so one click reaches the end and both
// arrows must swap their enabled state.
TEST(WordHistorySection, ThePagerStepsAndTheLastPageHasNoForwardArrow) {
    PracticeWindow window({480, 900});
    auto* section = window.add(new WordHistorySection({.occurrences = occurrences(16)}));
    EXPECT_EQ(labelText(section, "word-history-page-number"), "1/2");
    auto* back = section->findChild<TvButton*>("word-history-prev");
    auto* forward = section->findChild<TvButton*>("word-history-next");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(forward->toolTip(), "Next history page");
    QTest::mouseClick(forward, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(labelText(section, "word-history-page-label"), "16-16 of 16");
    EXPECT_EQ(labelText(section, "word-history-page-number"), "2/2");
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    // Asserted rather than expected, because the next line indexes the first tile.
    ASSERT_EQ(section->tiles().size(), 1u);
    // The sixteenth row has capture 100 + 15 = 115 and is 10 * 15 + 5 = 155 minutes old.
    EXPECT_EQ(section->tiles()[0]->objectName(), "word-history-115-2") << "the oldest entry";
}

// 45 entries make three full pages, numbered 0 to 2. With 44 or 46 entries page 2 would still
// exist, so going back to page 0 follows from the changed count and not from the page running out.
TEST(WordHistorySection, TheSameNumberOfEntriesKeepsThePageAnotherNumberGoesBackToTheFirst) {
    const struct {
        int after;
        int page;
    } cases[] = {{45, 2}, {46, 0}, {44, 0}, {0, 0}};
    for (const auto& c : cases) {
        PracticeWindow window({480, 900});
        auto* section = window.add(new WordHistorySection({.occurrences = occurrences(45)}));
        section->showPage(2);
        ASSERT_EQ(section->page(), 2);
        // Starting from the section's current config leaves the occurrences as the one input that
        // differs.
        WordHistorySectionConfig next = section->config();
        next.occurrences = occurrences(c.after);
        // The new score shows that changed content with an unchanged count does not move the
        // reader off the page.
        if (c.after == 45) next.occurrences[3].score = 90;  // a rescored take
        section->setConfig(next);
        EXPECT_EQ(section->page(), c.page) << c.after;
    }
}

TEST(WordHistorySection, AttemptTilesShowTheirScoreOrCouldntScoreAndHowLongAgo) {
    // The section is given this clock by address, so it is declared before the window and outlives
    // it.
    FakeClock clock(kHistoryNow);
    WordRepairAttempt unscored = attemptAt(1, 61);
    unscored.status = WordRepairStatus::unscored;  // with a stored score all the same
    unscored.score = 77;
    WordRepairAttempt scored = attemptAt(2, 5);
    WordRepairAttempt noScore = attemptAt(3, 60 * 24);
    // The status stays passed, so this covers the other way to "couldn't score": a missing score,
    // not an unscored status.
    noScore.score.reset();
    PracticeWindow window({480, 900});
    auto* section =
        window.add(new WordHistorySection({.attempts = {unscored, scored, noScore}, .clock = &clock}));
    // The label names repeat from tile to tile, so the search starts inside one tile. A missing
    // tile and a hidden or missing label give different texts, which tells the two failures apart.
    const auto tileText = [&](const QString& key, const QString& label) {
        const QWidget* tile = section->findChild<QWidget*>(key);
        if (!tile) return QStringLiteral("<no tile>");
        const auto* l = tile->findChild<QLabel*>(label);
        return l && l->isVisibleTo(tile) ? l->text() : QStringLiteral("<hidden>");
    };
    EXPECT_EQ(tileText("word-history-attempt-1", "word-history-unscored"), "couldn't score");
    EXPECT_EQ(tileText("word-history-attempt-1", "word-history-score"), "<hidden>");
    // 61 minutes round down to one whole hour. The attempt 24 hours old below no longer gets an
    // "ago" text but its month and day.
    EXPECT_EQ(tileText("word-history-attempt-1", "word-history-when"), "1h ago");
    EXPECT_EQ(tileText("word-history-attempt-2", "word-history-score"), "88");
    EXPECT_EQ(tileText("word-history-attempt-2", "word-history-when"), "5m ago");
    EXPECT_EQ(tileText("word-history-attempt-3", "word-history-unscored"), "couldn't score");
    EXPECT_EQ(tileText("word-history-attempt-3", "word-history-when"),
              l10n::localMonthDay(QStringLiteral("en"), noScore.createdAt));
    EXPECT_EQ(tileText("word-history-attempt-2", "word-history-practice-label"), "Practice take");
}

TEST(WordHistorySection, OccurrenceTileLinesAndTheStampTooltip) {
    WordOccurrenceRow o = occurrenceAt(9, 30);
    // One of the two failed phonemes is an empty string, and the test still expects two chips
    // below.
    o.failedPhonemes = {"θ", ""};
    WordOccurrenceRow unheard = occurrenceAt(10, 40);
    // A heard IPA of spaces alone counts as blank and hides the heard line. The stamp's outer
    // spaces must likewise be gone from the tooltip.
    unheard.actualIpa = "  ";
    unheard.targetNotationStamp = " espeak-1.52 ";
    PracticeWindow window({480, 900});
    auto* section = window.add(
        new WordHistorySection({.occurrences = {o, unheard}, .language = QStringLiteral("en-US")}));
    const QWidget* tile = section->findChild<QWidget*>("word-history-9-2");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->findChild<QLabel*>("word-history-date")->text(), formatHistoryDate(o.captureStartedAt));
    EXPECT_EQ(tile->findChild<QLabel*>("word-history-score")->text(), "61");
    const QLabel* target = tile->findChild<QLabel*>("word-history-target");
    EXPECT_EQ(target->toolTip(), "Target · target_notation_stamp=null");
    // The label holds rich text, so these checks match its markup: non-breaking spaces after
    // "Target", and a bold style directly before θ, which was heard as s.
    EXPECT_TRUE(target->text().startsWith("Target&nbsp;&nbsp;/")) << target->text().toStdString();
    EXPECT_TRUE(target->text().contains("font-weight:700;\">θ<")) << "the differing sound is bold";
    EXPECT_TRUE(tile->findChild<QLabel*>("word-history-heard")->isVisibleTo(tile));
    EXPECT_EQ(tile->findChildren<QLabel*>("word-history-failed-chip").size(), 2);
    EXPECT_FALSE(tile->findChild<QWidget*>("word-history-wave")->isVisibleTo(tile)) << "no audio, no bars";
    const QWidget* second = section->findChild<QWidget*>("word-history-10-2");
    EXPECT_FALSE(second->findChild<QLabel*>("word-history-heard")->isVisibleTo(second)) << "blank heard IPA";
    EXPECT_EQ(second->findChild<QLabel*>("word-history-target")->toolTip(),
              "Target · target_notation_stamp=espeak-1.52");
}

// A player whose plays fail (a missing file, a dead device).
class RefusingHistoryPlayer final : public HistoryAudioPlayer {
  public:
    // Counts play and playFrom alike, since both go through refuse, so a test need not know which
    // one the tile calls.
    int plays = 0;
    QFuture<void> play(const QString&) override { return refuse(); }
    QFuture<void> playFrom(const QString&, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return refuse();
    }
    // This and the remaining calls succeed, so that starting a take is the one thing that fails.
    QFuture<void> playAsset(const QString&) override { return doneFuture(); }
    QFuture<void> playAssetSequence(const QStringList&) override { return doneFuture(); }
    QFuture<void> preload(const QString&) override { return doneFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return doneFuture(); }
    QFuture<void> stop() override { return doneFuture(); }
    QFuture<void> seek(PlayerMicros) override { return doneFuture(); }
    QFuture<void> setSpeed(double) override { return doneFuture(); }
    QFuture<void> setVolume(double) override { return doneFuture(); }
    void dispose() override {}

  private:
    QFuture<void> refuse() {
        ++plays;
        // The error travels in the returned future and is not thrown from the call, so the tile
        // learns of it by handling the future's failure.
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no device")));
    }
};

// The first half checks which part of a file is asked for, the second what a refused play does to
// its tile.
TEST(WordHistorySection, PlaysTheWordsSliceAndAFailedPlayMutesTheTileForGood) {
    WordOccurrenceRow o = occurrenceAt(9, 30);
    o.audioPath = "/takes/9.wav";
    o.start = std::chrono::milliseconds(400);
    o.end = std::chrono::milliseconds(900);
    WordRepairAttempt a = attemptAt(4, 10);
    a.audioPath = "/takes/practice.wav";
    auto fine = std::make_shared<testing::FakeHistoryPlayer>();
    {
        // The inner scope destroys the first window before the second is built. The player is
        // shared and declared outside, so it lives on.
        PracticeWindow window({480, 900});
        auto* section =
            window.add(new WordHistorySection({.occurrences = {o}, .attempts = {a}, .player = fine}));
        // Both tiles have a button of this name, so the tile is found first and the button within
        // it.
        auto* play =
            section->findChild<QWidget*>("word-history-9-2")->findChild<QWidget*>("word-history-play");
        EXPECT_EQ(play->accessibleName().isEmpty() ? play->toolTip() : play->accessibleName(),
                  "Play this take");
        QTest::mouseClick(play, Qt::LeftButton);
        flushEvents();
        ASSERT_EQ(fine->playFroms.size(), 1u);
        EXPECT_EQ(fine->playFroms[0].path, "/takes/9.wav");
        // The row stores milliseconds and the player takes microseconds: 400 ms becomes 400'000
        // and 900 ms becomes 900'000.
        EXPECT_EQ(fine->playFroms[0].start, PlayerMicros(400'000));
        EXPECT_EQ(fine->playFroms[0].end, PlayerMicros(900'000));
        QTest::mouseClick(
            section->findChild<QWidget*>("word-history-attempt-4")->findChild<QWidget*>("word-history-play"),
            Qt::LeftButton);
        flushEvents();
        ASSERT_EQ(fine->playFroms.size(), 2u);
        EXPECT_EQ(fine->playFroms[1].path, "/takes/practice.wav") << "the whole practice file";
        // An attempt has no slice, so the end is left open and the file plays through.
        EXPECT_EQ(fine->playFroms[1].end, std::nullopt);
    }
    auto refusing = std::make_shared<RefusingHistoryPlayer>();
    PracticeWindow window({480, 900});
    auto* section = window.add(new WordHistorySection({.occurrences = {o}, .player = refusing}));
    auto* play = section->findChild<QWidget*>("word-history-9-2")->findChild<QWidget*>("word-history-play");
    QTest::mouseClick(play, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(refusing->plays, 1);
    // The refusal reaches the tile through the event loop, so the button is read after the events
    // have been flushed.
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(play->toolTip(), "No audio for this take");
    QTest::mouseClick(play, Qt::LeftButton);
    flushEvents();
    // The count staying at 1 proves that the second click did not reach the player at all, which
    // the disabled look alone would not show.
    EXPECT_EQ(refusing->plays, 1) << "a muted tile stays silent";
}

TEST(WordHistorySection, TappingATileOpensItsEntry) {
    std::vector<std::int64_t> opened;
    PracticeWindow window({480, 900});
    auto* section = window.add(new WordHistorySection(
        {.occurrences = {occurrenceAt(9, 30)},
         .onOpenOccurrence = [&](const WordOccurrenceRow& row) { opened.push_back(row.captureId); }}));
    QWidget* tile = section->findChild<QWidget*>("word-history-9-2");
    // The click lands 8 pixels in from the top right corner. Without a point QTest clicks the
    // centre, where a child widget could take the press instead of the tile.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() - 8, 8));
    flushEvents();
    EXPECT_EQ(opened, (std::vector<std::int64_t>{9}));
}

// The cases sit on both sides of the steps: 59 and 60 seconds part "just now" from "1m ago", and
// 23 h 59 min and 24 h part the hours from the date.
TEST(HistoryDates, RelativeAndAbsolute) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const struct {
        qint64 secondsAgo;
        const char* text;  // empty: the short month and day
    } cases[] = {
        {-300, "just now"},
        {0, "just now"},
        {59, "just now"},
        {60, "1m ago"},
        {59 * 60, "59m ago"},
        {61 * 60, "1h ago"},
        {(23 * 60 + 59) * 60, "23h ago"},
        {24 * 3600, ""},
        {40 * 24 * 3600, ""},
    };
    for (const auto& c : cases) {
        // A negative age gives a time after now: -300 lies five minutes ahead, as when clocks
        // disagree, and still reads "just now".
        const QDateTime at = kHistoryNow.addSecs(-c.secondsAgo);
        // The dated cases take their text from the same helper instead of a fixed string.
        const QString expected =
            *c.text ? QString::fromUtf8(c.text) : l10n::localMonthDay(QStringLiteral("en"), at);
        EXPECT_EQ(relativeHistoryDate(*texts, at, kHistoryNow), expected) << c.secondsAgo;
    }
    // A QDateTime built without a zone is in local time, so "Mar 7" and 09:05 hold in whichever
    // zone the test runs. The second format pads the month, day and hour with zeros.
    EXPECT_EQ(l10n::localMonthDay(QStringLiteral("en"), QDateTime(QDate(2025, 3, 7), QTime(9, 5))), "Mar 7");
    EXPECT_EQ(formatHistoryDate(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), "2025-03-07 09:05");
}

}  // namespace
}  // namespace tarvello::app
