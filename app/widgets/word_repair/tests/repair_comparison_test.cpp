// The correction row of the selected take: its number and arrows, the best badge and frame by
// window width, the verdicts under the learner's tolerance, the messages of a take without word
// data, the score change and the phoneme chips.
#include "widgets/word_repair/repair_comparison.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_word_result.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QAccessible>
#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using namespace practice_testing;
using namespace repair_testing;

// Walks the whole subtree and keeps the text of each TvText that isVisibleTo(root). That call
// looks for explicit hiding between the widget and root, so a hidden label is left out even though
// it is still in the tree. Callers should test for membership and not rely on the order.
QStringList visibleTexts(const QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w); t && t->isVisibleTo(root)) out << t->shownText();
    return out;
}

// The seed shared by the row tests. Its l1Code "de" comes back as nativeLanguage in the coach data
// test, and that test replaces the word with a punctuated one.
WordRepairSeed catSeed() {
    WordRepairSeed s;
    s.word = "cat";
    s.expectedIpa = kCat.toStdString();
    s.l2Code = "en-US";
    s.l1Code = "de";
    return s;
}

// Builds an attempt by hand, with no recorder or store. An empty score stands for a take without a
// score, and leaving out audio leaves audioPath empty. Phoneme scores stay unset, so a test that
// wants chips without an analysis has to add them itself.
WordRepairAttempt attemptOf(std::int64_t number, WordRepairStatus status, std::optional<std::int64_t> score,
                            std::optional<std::string> audio = std::nullopt) {
    WordRepairAttempt a;
    a.attemptNumber = number;
    a.status = status;
    a.score = score;
    a.audioPath = std::move(audio);
    a.l2Code = "en-US";
    a.token = "cat";
    return a;
}

// Declare the rig before any PracticeWindow. Locals are destroyed in reverse order, so the rows
// are gone before the temporary directory removes the WAV files they were given.
struct RowRig {
    testing_support::WordClipPadConfig pad{120};
    QTemporaryDir dir;
    // Leaving out analysis gives the row what a take read back from storage has: the attempt
    // alone. Each call makes two new fake players, so rows share no playback state, and the
    // aligned drawing checked further down needs both of them. The fixed 3 is the "of 3" in the
    // header test.
    ComparisonRows::Config config(WordRepairAttempt attempt,
                                  std::optional<WordAttemptAnalysis> analysis = {}) {
        ComparisonRows::Config c;
        c.seed = catSeed();
        c.attempt = std::move(attempt);
        c.analysis = std::move(analysis);
        c.originalScore = 52;
        c.attemptCount = 3;
        c.correctionPlayer = std::make_shared<testing::FakeHistoryPlayer>();
        c.referencePlayer = std::make_shared<testing::FakeHistoryPlayer>();
        return c;
    }
};

// The badge depends on the take alone, while the border depends on the take and the width
// together: at 840 the best take gets 2 and another take 1, and at 839 both get 0.
TEST(RepairComparison, TheBestTakeAloneCarriesTheBadgeAndOnlyWideWindowsDrawTheFrame) {
    RowRig rig;
    const WordRepairAttempt best = attemptOf(2, WordRepairStatus::passed, 94);
    struct Case {
        int width;
        std::int64_t shown;
        bool badge;
        int border;
    };
    // 840 and 839 sit on the two sides of the width limit, so moving it by one pixel fails a case.
    // The 1200 case shows that a much wider window still gives an ordinary take the thin border
    // and no badge.
    for (const Case& c : {Case{840, 2, true, 2}, Case{840, 1, false, 1}, Case{839, 2, true, 0},
                          Case{839, 1, false, 0}, Case{1200, 3, false, 1}}) {
        PracticeWindow window({c.width, 900});
        ComparisonRows::Config config = rig.config(attemptOf(c.shown, WordRepairStatus::failed, 60));
        // Take 2 must be the very attempt passed as best. The attempt built above has the same
        // number but is failed with 60, so it would not be equal to the best one.
        if (c.shown == 2) config.attempt = best;
        config.best = best;
        auto* row = window.add(new ComparisonRows(std::move(config), &window));
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("repair-best-badge")) != nullptr, c.badge)
            << c.width << " take " << c.shown;
        EXPECT_EQ(row->borderWidth(), c.border) << c.width << " take " << c.shown;
        if (c.border == 2) {
            EXPECT_EQ(row->borderColor(), 0xFF16D488u);
        }
        if (c.border) {
            // The frame as painted: its colour at the row's left edge, half way down.
            const QImage shot = row->row()->grab().toImage();
            // A grab shows what was really painted, where borderColor() only tells what was asked
            // for. The mask drops the alpha byte on both sides, leaving red, green and blue to
            // compare.
            EXPECT_EQ(QColor(shot.pixel(0, shot.height() / 2)).rgb() & 0xFFFFFF,
                      row->borderColor() & 0xFFFFFF)
                << c.width << " take " << c.shown;
        }
    }
}

// A callback is passed only where the take has a neighbour: take 1 gets onNext, take 2 both, take
// 3 onPrevious. Both buttons must exist in every case, so an arrow that leads nowhere is disabled
// and not removed.
TEST(RepairComparison, TheHeaderNumbersTheTakeAndItsArrowsFollowThePosition) {
    RowRig rig;
    struct Case {
        std::int64_t number;
        bool previous, next;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, true, true}, Case{3, true, false}}) {
        PracticeWindow window({840, 900});
        ComparisonRows::Config config = rig.config(attemptOf(c.number, WordRepairStatus::failed, 60));
        // The callbacks are empty because no arrow is pressed here; it is enough that they are
        // set.
        if (c.previous) config.onPrevious = [] {};
        if (c.next) config.onNext = [] {};
        auto* row = window.add(new ComparisonRows(std::move(config), &window));
        EXPECT_TRUE(visibleTexts(row).contains(QStringLiteral("Take %1 of 3").arg(c.number)));
        auto* prev = buttonKeyed(row, "repair-attempt-prev");
        auto* next = buttonKeyed(row, "repair-attempt-next");
        ASSERT_TRUE(prev && next);
        EXPECT_EQ(prev->isEnabled(), c.previous) << c.number;
        EXPECT_EQ(next->isEnabled(), c.next) << c.number;
        EXPECT_EQ(prev->toolTip(), "Previous take");
        EXPECT_EQ(next->accessibleName(), "Next correction take");
    }
}

// Verdict text and colour are checked apart: 60 and 80 are both failed and share "Keep
// practicing", but 60 is drawn in 0xFFFF5B5B and 80 in 0xFFF0B429. A change that ties the colour
// to the status alone would break the last case.
TEST(RepairComparison, TheResultCardSaysHowTheTakeWentUnderTheLearnersTolerance) {
    RowRig rig;
    PracticeAccount account;
    const QFuture<void> set = account.store->setFeedbackTolerance(FeedbackTolerance::strict);
    // The rows take their settings from this account, so the strict tolerance has to be stored
    // before the first row is built. Otherwise the colours could be judged under another
    // tolerance.
    ASSERT_TRUE(spinFor([&] { return set.isFinished(); }));
    const QString wav = takeWav(rig.dir.path(), "take");
    struct Case {
        WordRepairStatus status;
        int score;
        const char* verdict;
        QRgb color;
    };
    for (const Case& c : {Case{WordRepairStatus::passed, 96, "Nicely done", 0xFF16D488},
                          Case{WordRepairStatus::failed, 60, "Keep practicing", 0xFFFF5B5B},
                          Case{WordRepairStatus::failed, 80, "Keep practicing", 0xFFF0B429}}) {
        PracticeWindow window({840, 1000});
        // The analysis passed as second argument is what gives the row a result card; the storage
        // test below leaves it out and expects none.
        ComparisonRows::Config config =
            rig.config(attemptOf(1, c.status, c.score, wav.toStdString()), takeOf(kCat, kCat, c.score, wav));
        config.settings = account.store.get();
        auto* row = window.add(new ComparisonRows(std::move(config), &window));
        ASSERT_TRUE(row->resultCard()) << c.verdict;
        EXPECT_EQ(row->resultCard()->config().verdict, QString::fromUtf8(c.verdict));
        EXPECT_EQ(row->resultCard()->config().verdictColor, c.color) << c.score;
        EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("repair-score-delta")));
    }
}

// Three rows on the same WAV: an unscored take without analysis, a failed take without analysis,
// and an unscored take that still has one. Only the last shows a card, so the card follows the
// analysis and not the status.
TEST(RepairComparison, ATakeReadBackFromStorageHasNoCardButItsWaveformAndScores) {
    RowRig rig;
    const QString wav = takeWav(rig.dir.path(), "take");
    {
        PracticeWindow window({840, 900});
        auto* row = window.add(new ComparisonRows(
            rig.config(attemptOf(1, WordRepairStatus::unscored, std::nullopt, wav.toStdString())), &window));
        EXPECT_FALSE(row->resultCard());
        auto* message = dynamic_cast<TvText*>(row->findChild<QWidget*>(QStringLiteral("repair-unscored")));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->shownText(), "We couldn't hear that clearly. Give it another go.");
        EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("repair-correction-waveform")));
        EXPECT_FALSE(row->findChild<QWidget*>(QStringLiteral("repair-score-delta")));
    }
    {
        PracticeWindow window({840, 900});
        WordRepairAttempt failed = attemptOf(2, WordRepairStatus::failed, 64, wav.toStdString());
        // The scores are listed with æ first, yet the chips must read k then æ, so 90 comes before
        // 48. The t of the target has no score here and gets no chip.
        failed.targetPhonemeScores = {{"æ", 48}, {"k", 90}};
        auto* row = window.add(new ComparisonRows(rig.config(failed), &window));
        EXPECT_FALSE(row->resultCard());
        EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("repair-correction-waveform")));
        auto* delta =
            dynamic_cast<ScoreDelta*>(row->findChild<QWidget*>(QStringLiteral("repair-score-delta")));
        ASSERT_TRUE(delta);
        EXPECT_EQ(delta->newText(), "64");
        auto* chips = dynamic_cast<PhonemeDeltaChips*>(
            row->findChild<QWidget*>(QStringLiteral("repair-phoneme-delta-chips")));
        ASSERT_TRUE(chips);
        EXPECT_EQ(chips->values(), (QList<int>{90, 48}));
    }
    // A heard take that could not be scored shows the card with its own verdict.
    PracticeWindow window({840, 1000});
    // takeOf fills in heard phones and a score of 70, and only scoreable is then switched off. The
    // take therefore still has something to show, unlike a silent one, and the verdict must follow
    // the flag and not the 70 left behind.
    WordAttemptAnalysis heardButUnscored = takeOf(kCat, kCat, 70, wav);
    heardButUnscored.scoreable = false;
    auto* row = window.add(new ComparisonRows(
        rig.config(attemptOf(1, WordRepairStatus::unscored, std::nullopt, wav.toStdString()),
                   heardButUnscored),
        &window));
    ASSERT_TRUE(row->resultCard());
    EXPECT_EQ(row->resultCard()->config().verdict,
              QString::fromUtf8("Heard you — but couldn't score this clearly"));
    EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("repair-correction-aligned")))
        << "a heard take is drawn under the target when both players exist";
}

// A missing score is drawn as a dash on either side. The accessible name differs: a missing new
// score is spoken as "not scored", while a missing earlier one keeps the dash.
TEST(RepairComparison, TheScoreChangeShowsDashesForMissingScores) {
    PracticeWindow window({840, 400});
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    struct Case {
        std::optional<int> was, now;
        const char* earlier;
        const char* shown;
        const char* spoken;
    };
    for (const Case& c : {Case{52, 91, "52", "91", "Score: was 52, now 91"},
                          Case{52, std::nullopt, "52", "—", "Score: was 52, now not scored"},
                          Case{std::nullopt, 40, "—", "40", "Score: was —, now 40"}}) {
        auto* delta = window.add(new ScoreDelta({c.was, c.now, profile, QString()}, &window));
        EXPECT_EQ(delta->earlierText(), QString::fromUtf8(c.earlier));
        EXPECT_EQ(delta->newText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(delta->accessibleName(), QString::fromUtf8(c.spoken));
    }
}

TEST(RepairComparison, PhonemeChipsShowTheirValuesInsideTheScale) {
    PracticeWindow window({840, 400});
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    // The last argument is added to each score and the sum is kept within 0 to 100. With 10, k
    // goes from 20 to 30 and t from 60 to 70, while æ would reach 107 and stops at 100.
    auto* chips =
        window.add(new PhonemeDeltaChips({{{"æ", 97}, {"k", 20}, {"t", 60}}, profile, 10}, &window));
    EXPECT_EQ(chips->chipTexts(), (QStringList{QString::fromUtf8("æ · 100"), QString::fromUtf8("k · 30"),
                                               QString::fromUtf8("t · 70")}));
    // The lower end of the same rule: 5 with a shift of -40 would be -35, and the chip holds 0.
    auto* low = window.add(new PhonemeDeltaChips({{{"æ", 5}}, profile, -40}, &window));
    EXPECT_EQ(low->values(), QList<int>{0});
}

// The seed's word has quotes and an exclamation mark around it, and the coach data must carry
// plain "cat". The phones differ in one place, ɛ for æ.
TEST(RepairComparison, ARepairTakeBecomesCoachDataOfTheBareWord) {
    testing_support::WordClipPadConfig pad(120);
    WordRepairSeed seed = catSeed();
    seed.word = "«cat!»";
    WordAttemptAnalysis a = takeOf(kCat, QStringLiteral("k ɛ t"), 55, QStringLiteral("/takes/1.wav"));
    const WordCoachDataPtr data = repairTakeCoachData(seed, a);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->word, "cat");
    EXPECT_EQ(data->nativeLanguage, "de");
    // The phones and the heard IPA are removed but a.score keeps its 55. The builder must still
    // return data, and that leftover number must not turn up as its score.
    a.scoreable = false;
    a.phonemes.clear();
    a.heardIpa.reset();
    const WordCoachDataPtr unscored = repairTakeCoachData(seed, a);
    ASSERT_TRUE(unscored);
    EXPECT_FALSE(unscored->score) << "an unscoreable take lends the builder no fallback score";
}

}  // namespace
}  // namespace tarvello::app
