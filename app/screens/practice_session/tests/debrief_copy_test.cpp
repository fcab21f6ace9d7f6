// The debrief's words, the tile texts, the graphics' arithmetic and the reward strip.
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/practice_session/debrief_copy.hpp"
#include "screens/practice_session/debrief_graphics.hpp"
#include "screens/practice_session/practice_session_summary.hpp"

namespace tarvello::app {
namespace {

// Checks the debrief's wording and drawing by value, without opening the flow itself. A page, a
// facts record and a seed go into debriefCopyFor, and the headline and body that come back are
// compared with literals or with the English pools. mixedFacts is the baseline that tests copy
// before changing the fields they care about, and everyDebriefPool spreads it over the page and
// facts pairs that the seed and language sweeps walk. The graphics tests set the entrance progress
// or the confetti time by hand, so nothing waits for an animation. The last test follows ledger
// lines into reward entries and then into the summary's strip.
SessionDebriefFacts mixedFacts() {
    SessionDebriefFacts f;
    // Six credited attempts split into 3 passed, 1 close, 1 scored but neither, and 1 without a
    // score, so no part of the tally is empty in the baseline.
    f.credited = 6;
    f.passed = 3;
    f.scored = 5;
    f.close = 1;
    f.averageScore = 72;
    f.streakDays = 3;
    f.todayMinutes = 16;
    f.dailyTargetMinutes = 15;
    // The first member is a zero-based index: {1, 4} is the second of four sittings, just as {0,
    // 5} reads "Sitting 1 of 5 done." in a later test.
    f.sitting = DebriefSitting{1, 4};
    f.canTryAgain = true;
    f.counted = true;
    return f;
}

// Every pool the copy draws from, as a page and the facts that select it.
std::vector<std::pair<DebriefScreen, SessionDebriefFacts>> everyDebriefPool() {
    // The list ends with 27 pairs: three pages for six bands, four sitting positions, two closing
    // variants, and the reward, streak and milestone pages. A new pool has to be added here, or
    // the seed and language sweeps will not visit it.
    std::vector<std::pair<DebriefScreen, SessionDebriefFacts>> pools;
    const SessionDebriefFacts f = mixedFacts();
    for (DebriefBand band : {DebriefBand::flawless, DebriefBand::excellent, DebriefBand::solid,
                             DebriefBand::rough, DebriefBand::struggled, DebriefBand::unscored}) {
        pools.push_back({{DebriefScreenKind::verdict, band}, f});
        pools.push_back({{DebriefScreenKind::breakdown, band}, f});
        pools.push_back({{DebriefScreenKind::close, band}, f});
    }
    // The sitting page picks its words by position and not by band, so the band stays solid while
    // the index runs through last, next to last, second, and first of five.
    for (DebriefSitting s :
         {DebriefSitting{3, 4}, DebriefSitting{2, 4}, DebriefSitting{1, 4}, DebriefSitting{0, 5}}) {
        SessionDebriefFacts sitting = f;
        sitting.sitting = s;
        pools.push_back({{DebriefScreenKind::sitting, DebriefBand::solid}, sitting});
    }
    // The closing page also depends on facts: a session that did not count, and a rough one with
    // no retry, are added apart because the band loop keeps both flags true.
    SessionDebriefFacts uncounted = f;
    uncounted.counted = false;
    pools.push_back({{DebriefScreenKind::close, DebriefBand::solid}, uncounted});
    SessionDebriefFacts noRetry = f;
    noRetry.canTryAgain = false;
    pools.push_back({{DebriefScreenKind::close, DebriefBand::rough}, noRetry});
    for (DebriefScreenKind kind :
         {DebriefScreenKind::reward, DebriefScreenKind::streak, DebriefScreenKind::milestone})
        pools.push_back({{kind, DebriefBand::solid}, f});
    return pools;
}

// The handle is static, so the catalogue is looked up once and the returned reference stays valid
// for later calls.
const AppLocalizations& english() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// Takes the screen by value, so writing the seed leaves the caller's pool entry unchanged. It
// reads the English catalogue; tests of other languages call debriefCopyFor themselves.
DebriefCopy copyAt(DebriefScreen screen, const SessionDebriefFacts& f, std::int64_t seed) {
    screen.seed = seed;
    return debriefCopyFor(english(), screen, f);
}

// The headline index is the seed modulo the pool size, while the body index first divides the seed
// by 5. Seeds 0 to 4 therefore share a body while the headline moves on, so the two do not change
// in lockstep.
TEST(DebriefCopies, TheSeedPicksHeadlineAndBodyApart) {
    const QStringList four{"h0", "h1", "h2", "h3"}, three{"b0", "b1", "b2"};
    EXPECT_EQ(debriefPick(7, four, three), (DebriefCopy{"h3", "b1"})) << "7 mod 4, 7 / 5 mod 3";
    EXPECT_EQ(debriefPick(-7, four, three), debriefPick(7, four, three));
    EXPECT_EQ(debriefPick(0, four, three), (DebriefCopy{"h0", "b0"}));
    // Seeds 0 and 60 land on the first entry of every pool (60 is a multiple of 2, 3 and 4,
    // 60 / 5 = 12 too); seeds 0 and 1 share the body and differ in the headline.
    for (const auto& [screen, facts] : everyDebriefPool()) {
        // Seed 0 is the reference for the comparisons below. The empty check comes first because
        // two empty headlines would also compare equal.
        const DebriefCopy first = copyAt(screen, facts, 0);
        EXPECT_FALSE(first.headline.isEmpty());
        EXPECT_EQ(copyAt(screen, facts, 60), first) << first.headline.toStdString();
        EXPECT_EQ(copyAt(screen, facts, -60), first) << "a negative seed picks as its absolute value";
        EXPECT_EQ(copyAt(screen, facts, 1).body, first.body) << first.headline.toStdString();
        // Both sides are booleans, so the check works in two directions: the unscored closing pool
        // must repeat its headline, and the other pools must not. A pool cut down to one line
        // fails here.
        EXPECT_EQ(copyAt(screen, facts, 1).headline == first.headline,
                  screen.kind == DebriefScreenKind::close && screen.band == DebriefBand::unscored)
            << "only the one-line pool repeats its headline: " << first.headline.toStdString();
    }
}

// The reward page names what was given in the interface language: the same sentences from
// each catalogue, with the catalogue's own joining of the extras.
TEST(DebriefCopies, TheRewardBodyNamesTheMultiplierAndTheExtraLinesInTheInterfaceLanguage) {
    struct Case {
        const char16_t* locale;
        const char* plain;
        // Null skips the check of this sentence for the row, as the Russian row does.
        const char* multiplied;
        int crystals;
        // Compared as an ending, because the body still opens with the multiplier sentence when
        // the crystals are checked.
        const char* crystalsEnd;
        const char* headline;
    };
    // The crystal counts exercise plural forms: 3 in English and German, and 5 in Russian, where
    // the noun takes the form "кристаллов" that 3 would not take.
    const Case cases[] = {
        {u"en", "XP added for this practice session.",
         "Your accuracy and streak earned a ×1.5 multiplier. Plus +10 for the first session today, +20 for "
         "closing the daily goal and a crystal.",
         3, " Plus 3 crystals.", "Practice rewarded."},
        {u"de", "XP für diese Übungseinheit gutgeschrieben.",
         "Deine Genauigkeit und dein Streak haben einen ×1,5-Multiplikator gebracht. Dazu +10 für die erste "
         "Einheit heute, +20 für das erreichte Tagesziel und ein Kristall.",
         3, " Dazu 3 Kristalle.", "Übung belohnt."},
        {u"ru", "XP начислены за это занятие.", nullptr, 5, " Кроме того: 5 кристаллов.",
         "Практика вознаграждена."},
    };
    for (const Case& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(c.locale));
        SessionDebriefFacts f = mixedFacts();
        DebriefScreen reward{DebriefScreenKind::reward, DebriefBand::solid};
        // Seed 0 pins the first entry of the pool, which the headline literals in the table depend
        // on.
        reward.seed = 0;
        // With a multiplier of 1.0 and a plain completion line there is nothing extra to name, so
        // the body is the bare sentence and the 12 XP do not appear in it.
        f.multiplier = 1.0;
        f.rewardLines = {{"path_xp", 12, "session_completed"}};
        EXPECT_EQ(debriefCopyFor(*texts, reward, f).body, QString::fromUtf8(c.plain));
        EXPECT_EQ(debriefCopyFor(*texts, reward, f).headline, QString::fromUtf8(c.headline));
        f.multiplier = 1.5;
        // Two lines share the reason daily_goal_reached but differ in kind: the 20 XP become the
        // "+20" phrase, while the crystal is named apart at the end. This also checks the joining,
        // with a comma first and "and" before the last extra in English.
        f.rewardLines = {{"path_xp", 10, "first_session_today"},
                         {"path_xp", 20, "daily_goal_reached"},
                         {"crystal", 1, "daily_goal_reached"}};
        if (c.multiplied) EXPECT_EQ(debriefCopyFor(*texts, reward, f).body, QString::fromUtf8(c.multiplied));
        // The multiplier is still 1.5 here. With crystals as the sole extra, the "Plus" sentence
        // holds just their count.
        f.rewardLines = {{"crystal", c.crystals, "daily_goal_reached"}};
        EXPECT_TRUE(debriefCopyFor(*texts, reward, f).body.endsWith(QString::fromUtf8(c.crystalsEnd)))
            << debriefCopyFor(*texts, reward, f).body.toStdString();
    }
    // A whole multiplier drops its decimals: 2.0 reads ×2, not ×2.0.
    EXPECT_EQ(debriefMultiplierText(english(), 2.0), QString::fromUtf8("×2"));
}

// Every page of the debrief reads in the interface language: no pool keeps an English sentence
// (a German learner read the verdict, the breakdown, the sitting, streak, milestone and closing
// pages in English), and its counts agree with their words.
TEST(DebriefCopies, EveryPageReadsInTheInterfaceLanguage) {
    // Collects the English headlines and bodies first, so that the other catalogues can be
    // searched for sentences left untranslated.
    QSet<QString> englishTexts;
    // Seeds 0 to 59 reach the whole of a pool of up to four lines: the headline index runs through
    // its remainders, and the body's seed / 5 runs from 0 to 11.
    for (const auto& [screen, facts] : everyDebriefPool())
        for (std::int64_t seed = 0; seed < 60; ++seed) {
            const DebriefCopy copy = copyAt(screen, facts, seed);
            englishTexts << copy.headline << copy.body;
        }
    // A body may be empty, as the one beside "Sitting done." is. Left in the set, the empty string
    // would make a page without a body in another language count as untranslated.
    englishTexts.remove(QString());
    for (const char16_t* locale :
         {u"de", u"es", u"fr", u"it", u"ja", u"ko", u"lt", u"nl", u"pt", u"ru", u"tr", u"zh"}) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(locale));
        SCOPED_TRACE(texts->localeName().toStdString());
        for (const auto& [screen, facts] : everyDebriefPool())
            for (std::int64_t seed = 0; seed < 60; ++seed) {
                // The loop binds the pool entry as const, so the seed is written into a copy.
                DebriefScreen page = screen;
                page.seed = seed;
                const DebriefCopy copy = debriefCopyFor(*texts, page, facts);
                // Only the headline must have text; the body is merely checked against the English
                // set.
                EXPECT_FALSE(copy.headline.isEmpty());
                EXPECT_FALSE(englishTexts.contains(copy.headline)) << copy.headline.toStdString();
                EXPECT_FALSE(englishTexts.contains(copy.body)) << copy.body.toStdString();
            }
    }
    // Counts agree with their nouns, in the forms each language counts with.
    struct Counted {
        const char16_t* locale;
        DebriefScreenKind kind;
        DebriefBand band;
        // Fills both streakDays and credited, so one column serves the streak rows and the
        // breakdown rows.
        int count;
        // Pins the pool entry whose sentence carries the count: 2 for the streak headline, 0 for
        // the breakdown body.
        std::int64_t seed;
        // A null headline or body is not compared, so a row states just the half that holds its
        // count.
        const char* headline;
        const char* body;
    };
    // The counts sit where plural rules change. Russian uses one form for 3, another for 5, and
    // returns to the singular for 21 because it ends in 1 without being 11. Lithuanian 12 falls in
    // the teens, which take the genitive plural.
    const Counted counted[] = {
        {u"de", DebriefScreenKind::streak, DebriefBand::solid, 1, 2, "1 Tag am Stück.", nullptr},
        {u"de", DebriefScreenKind::streak, DebriefBand::solid, 4, 2, "4 Tage am Stück.", nullptr},
        {u"ru", DebriefScreenKind::streak, DebriefBand::solid, 3, 2, "3 дня подряд.", nullptr},
        {u"ru", DebriefScreenKind::streak, DebriefBand::solid, 5, 2, "5 дней подряд.", nullptr},
        {u"ru", DebriefScreenKind::streak, DebriefBand::solid, 21, 2, "21 день подряд.", nullptr},
        {u"lt", DebriefScreenKind::streak, DebriefBand::solid, 12, 2, "12 dienų iš eilės.", nullptr},
        {u"en", DebriefScreenKind::streak, DebriefBand::solid, 1, 2, "1 day running.", nullptr},
        {u"de", DebriefScreenKind::breakdown, DebriefBand::unscored, 1, 0, nullptr,
         "1 Versuch, keiner deutlich genug für eine Bewertung. Die Zeit zählt trotzdem für deinen Tag."},
        {u"ru", DebriefScreenKind::breakdown, DebriefBand::unscored, 2, 0, nullptr,
         "2 попытки, ни одна не была достаточно чёткой для оценки. Время всё равно засчитано в ваш день."},
    };
    for (const Counted& c : counted) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(c.locale));
        SessionDebriefFacts f = mixedFacts();
        f.streakDays = c.count;
        f.credited = c.count;
        DebriefScreen page{c.kind, c.band};
        page.seed = c.seed;
        const DebriefCopy copy = debriefCopyFor(*texts, page, f);
        if (c.headline) EXPECT_EQ(copy.headline, QString::fromUtf8(c.headline));
        if (c.body) EXPECT_EQ(copy.body, QString::fromUtf8(c.body));
    }
}

// The numbers of the reward page and the tiles are written as the language writes them (a
// percent sign after a no-break space in German, French and Russian, before the number in Turkish).
TEST(DebriefCopies, NumbersAndUnitsFollowTheInterfaceLanguage) {
    struct Case {
        const char16_t* locale;
        const char* multiplier;
        const char* percent;
        const char* oneDay;
        const char* fourDays;
        const char* minutes;
    };
    // The day columns hold the forms for 1 and 4: Russian changes from "день" to "дня", while
    // Turkish and Japanese keep one word for both.
    const Case cases[] = {
        {u"en", "×1.2", "67%", "day", "days", "min"},
        {u"de", "×1,2", "67\u00A0%", "Tag", "Tage", "Min."},
        {u"fr", "×1,2", "67\u00A0%", "jour", "jours", "min"},
        {u"tr", "×1,2", "%67", "gün", "gün", "dk"},
        {u"ru", "×1,2", "67\u00A0%", "день", "дня", "мин"},
        {u"ja", "×1.2", "67%", "日", "日", "分"},
    };
    for (const Case& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(c.locale));
        SCOPED_TRACE(texts->localeName().toStdString());
        EXPECT_EQ(debriefMultiplierText(*texts, 1.2), QString::fromUtf8(c.multiplier));
        EXPECT_EQ(debriefMultiplierText(*texts, 2.0), QString::fromUtf8("×2"));
        // Compares lengths, not digits. Rounding 1.04 to a bare ×1 would give two characters where
        // ×1.2 has four, so the check holds whichever decimal is shown.
        EXPECT_EQ(debriefMultiplierText(*texts, 1.04).size(), debriefMultiplierText(*texts, 1.2).size())
            << "a multiplier just above 1 keeps its decimal, never reads as ×1";
        // 2 of 3 is 66.67 percent and rounds up to 67; the languages differ in the spacing and the
        // side of the sign.
        EXPECT_EQ(debriefStatDetail(*texts, {DebriefStatKind::accuracy, 2, 3}), QString::fromUtf8(c.percent));
        EXPECT_EQ(debriefStatDetail(*texts, {DebriefStatKind::streak, 1}), QString::fromUtf8(c.oneDay));
        EXPECT_EQ(debriefStatDetail(*texts, {DebriefStatKind::streak, 4}), QString::fromUtf8(c.fourDays));
        // The detail is just the unit. The numbers 12 and 15 belong to the tile's value, which
        // debriefStatValue writes.
        EXPECT_EQ(debriefStatDetail(*texts, {DebriefStatKind::minutesToday, 12, 15}),
                  QString::fromUtf8(c.minutes));
        EXPECT_EQ(debriefTallyLabels(*texts, debriefTallyCounts(3, 1, 5, 6, {})).size(), 4);
    }
}

// The tally's legend names each part with its count, the word in the count's form.
TEST(DebriefCopies, TheTallyLegendAgreesWithEachCount) {
    // The unscored part is 6 credited minus scored, so the French rows with 4 and 5 scored leave 2
    // and 1 and check the plural and the singular of "non noté".
    const struct {
        const char16_t* locale;
        int passed, scored;
        const char* landed;
        const char* unscored;
    } cases[] = {
        {u"en", 2, 3, "2 landed", "3 couldn’t score"}, {u"fr", 1, 4, "1 réussi", "2 non notés"},
        {u"fr", 2, 5, "2 réussis", "1 non noté"},      {u"it", 1, 5, "1 riuscita", "1 non valutabile"},
        {u"pt", 2, 2, "2 acertos", "4 sem pontuação"},
    };
    for (const auto& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(c.locale));
        const DebriefTallyCounts counts = debriefTallyCounts(c.passed, 0, c.scored, 6, {});
        const QStringList labels = debriefTallyLabels(*texts, counts);
        SCOPED_TRACE(QString::fromUtf16(c.locale).toStdString() + " " + c.landed);
        // Labels are indexed by part even when a count is 0: close is 0 in these rows, yet the
        // unscored label stays at index 3. On a list that is too short, value() returns an empty
        // string, so the comparison fails instead of reading out of range.
        EXPECT_EQ(labels.value(0), QString::fromUtf8(c.landed));
        EXPECT_EQ(labels.value(3), QString::fromUtf8(c.unscored));
    }
}

TEST(DebriefCopies, CountsAreWrittenIntoTheSentences) {
    SessionDebriefFacts f = mixedFacts();
    // One credited attempt must read "1 attempt", in the singular.
    f.credited = 1;
    const DebriefCopy unscored = copyAt({DebriefScreenKind::breakdown, DebriefBand::unscored}, f, 0);
    EXPECT_TRUE(unscored.body.startsWith("1 attempt, none clear")) << unscored.body.toStdString();
    f.sitting = DebriefSitting{0, 5};
    EXPECT_EQ(copyAt({DebriefScreenKind::sitting, DebriefBand::solid}, f, 0).headline,
              "Sitting 1 of 5 done.");
    // Without a sitting there is no number to write, so the page falls back to a plain headline
    // and an empty body.
    f.sitting.reset();
    EXPECT_EQ(copyAt({DebriefScreenKind::sitting, DebriefBand::solid}, f, 0),
              (DebriefCopy{"Sitting done.", {}}));
}

TEST(DebriefCopies, StatTilesFormatTheirValueAndDetail) {
    struct Row {
        DebriefStat stat;
        const char* value;
        // No value means the tile has no detail at all, which the comparison below keeps distinct
        // from an empty string.
        std::optional<const char*> detail;
    };
    // Two rows show rules that are easy to miss. Sittings without a second number repeat the
    // first, so 2 gives 2/2. Spoken time is rounded to whole seconds before it is split, so 59,500
    // ms becomes 60 seconds and reads 1:00, not 0:59 or 0:60.
    const std::vector<Row> rows = {
        {{DebriefStatKind::accuracy, 2, 3}, "2/3", "67%"},
        {{DebriefStatKind::sittings, 2}, "2/2", std::nullopt},
        {{DebriefStatKind::minutesToday, 12, 15}, "12/15", "min"},
        {{DebriefStatKind::spokenTime, debriefSpokenSeconds(59'500)}, "1:00", "min:sec"},
        {{DebriefStatKind::spokenTime, debriefSpokenSeconds(61'000)}, "1:01", "min:sec"},
        {{DebriefStatKind::streak, 1}, "1", "day"},
        {{DebriefStatKind::streak, 4}, "4", "days"},
        {{DebriefStatKind::bestItem, 93, std::nullopt, "rue"}, "93", "rue"},
        {{DebriefStatKind::averageScore, 71}, "71", std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(debriefStatValue(r.stat), QString::fromUtf8(r.value));
        EXPECT_EQ(debriefStatDetail(english(), r.stat),
                  r.detail ? std::optional<QString>(QString::fromUtf8(*r.detail)) : std::nullopt)
            << r.value;
    }
}

TEST(DebriefGraphics, TheTallySplitsTheWholeIntoFourParts) {
    // The inputs contradict each other on purpose: 5 passed out of 4 scored. Passed is capped at
    // 4, which leaves nothing for close or for the third part, and 6 - 4 = 2 remain unscored, so
    // the parts still add up to the whole.
    const DebriefTallyCounts mixed = debriefTallyCounts(5, 2, 4, 6, {});
    EXPECT_EQ(mixed.whole, 6);
    ASSERT_EQ(mixed.segments.size(), 4u);
    EXPECT_EQ(mixed.segments[0].count, 4);
    EXPECT_EQ(mixed.segments[1].count, 0);
    EXPECT_EQ(mixed.segments[2].count, 0);
    EXPECT_EQ(mixed.segments[3].count, 2);
    // The legend leaves out parts with a count of 0, so two of the four segments remain.
    EXPECT_EQ(mixed.legend().size(), 2u);

    // With nothing credited the whole is 1 rather than 0, so a share of the whole stays defined.
    DebriefTally empty({.passed = 0, .close = 0, .scored = 0, .credited = 0});
    EXPECT_EQ(empty.counts().whole, 1);
    EXPECT_TRUE(empty.counts().legend().empty());
    EXPECT_EQ(empty.heightForWidth(400), 22) << "the bar alone, no legend";
    DebriefTally full({.passed = 3, .close = 1, .scored = 5, .credited = 6});
    // Compared as taller than the bar, since the height a legend adds depends on the font.
    EXPECT_GT(full.heightForWidth(400), 22);
}

TEST(DebriefGraphics, NumbersCountUpWithTheEntrance) {
    DebriefStreakFlame flame(9);
    flame.setProgress(0);
    EXPECT_EQ(flame.shownNumber(), 1) << "never 0";
    flame.setProgress(1);
    EXPECT_EQ(flame.shownNumber(), 9);
    DebriefScoreRing ring({80});
    // The ring counts in proportion to progress: half of 80 is 40.
    ring.setProgress(0.5);
    EXPECT_EQ(ring.shownNumber(), 40);

    // Done 5 of 4 puts the sitting being filled at index 4, past the last segment, so the four
    // real ones are full even at half progress.
    DebriefSittingTrack track({5, 4});
    track.setProgress(0.5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(track.segmentFill(i), 1.0) << "done above count: all full";
    // The flag depends on the entrance as well as on the count: it is dark at 0.5 and lit by 0.95,
    // although the segments are full at both.
    EXPECT_FALSE(track.flagLit());
    track.setProgress(0.95);
    EXPECT_TRUE(track.flagLit());
    // With 2 of 4 done, segment 0 was finished earlier and is full at once, segment 1 follows the
    // progress, and segment 2 stays empty.
    DebriefSittingTrack midway({2, 4});
    midway.setProgress(0.25);
    EXPECT_EQ(midway.segmentFill(0), 1.0);
    EXPECT_EQ(midway.segmentFill(1), 0.25) << "the sitting just done fills as the page enters";
    EXPECT_EQ(midway.segmentFill(2), 0.0);
}

QImage confettiImage(int seed, double t) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Without this fill, two images of the same seed
    // could differ where no piece was painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintDebriefConfetti(p, image.size(), seed, 40, t);
    return image;
}

TEST(DebriefGraphics, ConfettiOfOneSeedIsTheSameAndGoneAtTheEnd) {
    EXPECT_EQ(debriefConfettiPieces(77, 40, 0.4, {400, 300}), debriefConfettiPieces(77, 40, 0.4, {400, 300}));
    EXPECT_NE(debriefConfettiPieces(77, 40, 0.4, {400, 300}), debriefConfettiPieces(78, 40, 0.4, {400, 300}));
    EXPECT_TRUE(debriefConfettiPieces(77, 40, 0, {400, 300}).empty());
    // Repeats the comparison on painted pixels, so the drawing has to be repeatable as well as the
    // list of pieces.
    EXPECT_EQ(confettiImage(77, 0.4), confettiImage(77, 0.4));
    EXPECT_NE(confettiImage(77, 0.4), confettiImage(78, 0.4));
    EXPECT_EQ(debriefConfettiOpacity(1), 0.0);
    QImage clear(400, 300, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(confettiImage(77, 1), clear) << "fully transparent at t = 1";
    // Late in the fall a piece may have left the 300-pixel area, but its centre lies at most 10
    // pixels below the bottom edge.
    for (const auto& piece : debriefConfettiPieces(77, 40, 0.9, {400, 300})) EXPECT_LE(piece.centre.y(), 310);
}

TEST(PracticeRewards, LedgerLinesBecomeXpThenCrystals) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // The two XP lines are added up, 20 + 5 = 25, whatever their reason, and XP comes first
    // although a crystal line stands between them.
    const auto both = practiceRewardsFromLedger(
        *texts,
        {{"path_xp", 20, "session_completed"}, {"crystal", 1, "daily_goal_reached"}, {"path_xp", 5, "x"}});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].label, "XP");
    EXPECT_EQ(both[0].value, "+25");
    EXPECT_EQ(both[1].label, texts->homeCrystalBalance());
    EXPECT_EQ(both[1].value, "+1");
    // Without XP lines there is no XP entry at all, rather than one reading +0.
    const auto crystals = practiceRewardsFromLedger(*texts, {{"crystal", 2, "daily_goal_reached"}});
    ASSERT_EQ(crystals.size(), 1u);
    EXPECT_EQ(crystals[0].icon, TvIcon::diamond);
    EXPECT_TRUE(practiceRewardsFromLedger(*texts, {}).empty());

    // A summary given just a headline builds no strip widget, which the count of direct children
    // confirms.
    PracticeSessionSummary bare({"3 of 5 landed"});
    EXPECT_EQ(bare.rewardStrip(), nullptr) << "no lines, no strip";
    EXPECT_EQ(bare.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "only the headline";
    PracticeSessionSummary rewarded({"3 of 5 landed", "Nice", {}, both});
    ASSERT_NE(rewarded.rewardStrip(), nullptr);
    // The accessible name puts the value before the label and joins the entries with a comma, so
    // the strip is read out as one phrase.
    EXPECT_EQ(rewarded.rewardStrip()->accessibleName(), "+25 XP, +1 " + texts->homeCrystalBalance());
}

}  // namespace
}  // namespace tarvello::app
