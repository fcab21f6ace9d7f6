// Tonight's pinyin rounds over the compiled-in chart: which units are dealt, in which order,
// which rounds each gets and how the learner's focus and schedule move them.
#include <gtest/gtest.h>

#include "screens/pinyin_practice/pinyin_set.hpp"

namespace tarvello::app {
namespace pinyin_set_test {

using namespace std::chrono_literals;

// Due dates below are offsets from this fixed instant, so whether a card is due does not depend on
// the day the tests run.
const FsrsTime now = fsrsTimeFrom(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));

bool everyUnit(const PinyinChartCell&) {
    return true;
}

// The returned filter holds its own copy of the labels, so it stays valid after the caller's list
// is gone. It compares the written pinyin, not the unit id.
std::function<bool(const PinyinChartCell&)> only(QStringList labels) {
    return [labels](const PinyinChartCell& c) { return labels.contains(c.pinyin); };
}

// An id carries the unit, the position in the set and the kind, as in init_b-2-say, so comparing
// ids checks the choice, the order and the kind at once.
QStringList idsOf(const PinyinSet& set) {
    QStringList out;
    for (const PinyinRound& r : set.rounds) out << r.id;
    return out;
}

PinyinUnitProgress record(const QString& unit, PinyinUnitStage stage, std::optional<FsrsTime> due) {
    PinyinUnitProgress p = PinyinUnitProgress::fresh(unit);
    p.stage = stage;
    // Without a due date the card stays as fresh() made it, which is how the "no card yet" case is
    // built.
    if (due) {
        FsrsCard card = FsrsCard::initial(now - 48h);
        card.due = *due;
        p.card = card;
    }
    return p;
}

// Ten rounds are allowed and six come out: four units are dealt, a tone giving one round and the
// initial and the final two each, so 1 + 2 + 2 + 1.
TEST(PinyinSet, WithEveryClipAndNoProgressTheSectionsAreDealtInTurn) {
    const PinyinSet set = buildPinyinSet(10, {}, everyUnit, {}, 20260301, now);
    QStringList units;
    for (const PinyinChartCell& c : set.units()) units << c.unitId;
    EXPECT_EQ(units, (QStringList{"tone_1", "init_b", "final_a", "tone_2"}));
    EXPECT_EQ(idsOf(set), (QStringList{"tone_1-0-listen", "init_b-1-listen", "init_b-2-say",
                                       "final_a-3-listen", "final_a-4-say", "tone_2-5-listen"}));
    for (const PinyinRound& r : set.rounds) {
        if (r.kind == PinyinRoundKind::say) {
            EXPECT_FALSE(r.isTone()) << r.id.toStdString();
            EXPECT_TRUE(r.choices.isEmpty());
            EXPECT_EQ(r.answerIndex, 0);
            continue;
        }
        // ASSERT leaves the test on failure, because answerIndex and 1 - answerIndex are valid
        // indices only for exactly two choices.
        ASSERT_EQ(r.choices.size(), 2) << r.id.toStdString();
        EXPECT_EQ(r.choices[r.answerIndex], r.cell) << r.id.toStdString();
        EXPECT_NE(r.choices[1 - r.answerIndex].unitId, r.cell.unitId);
    }
    EXPECT_EQ(set.rounds[0].section(), "Tones");
    EXPECT_EQ(set.rounds[2].section(), "Initials");
    EXPECT_EQ(set.rounds[4].section(), "Finals");
    // The partner of b is its contrast p, the only one it has.
    EXPECT_EQ(set.rounds[1].choices[1 - set.rounds[1].answerIndex].pinyin, "p");
    // The same content and seed give the same set.
    EXPECT_EQ(buildPinyinSet(10, {}, everyUnit, {}, 20260301, now).rounds, set.rounds);
}

// The result is a prefix of the six rounds above although the seed is 7 here, and the cut may fall
// right after a unit's last round.
TEST(PinyinSet, TheCountKeepsTheFirstRounds) {
    const PinyinSet set = buildPinyinSet(3, {}, everyUnit, {}, 7, now);
    EXPECT_EQ(idsOf(set), (QStringList{"tone_1-0-listen", "init_b-1-listen", "init_b-2-say"}));
}

// An initial keeps its spoken round when no partner is playable. A tone has only the listening
// round, so it disappears. Positions count the rounds that remain, hence init_b-0-say.
TEST(PinyinSet, UnitsWithoutAPlayablePartnerLoseTheirListeningRound) {
    const struct {
        const char* name;
        QStringList playable;
        QStringList rounds;
    } cases[] = {
        {"an initial alone is only said", {"b"}, {"init_b-0-say"}},
        {"a tone alone adds nothing", {"mā"}, {}},
        {"a tone beside an unrelated initial", {"mā", "f"}, {"init_f-0-say"}},
        {"a played pair gets its contrast",
         {"zh", "ch"},
         {"init_zh-0-listen", "init_zh-1-say", "init_ch-2-listen", "init_ch-3-say"}},
        {"nothing playable", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(buildPinyinSet(10, {}, only(c.playable), {}, 3, now)), c.rounds) << c.name;
}

TEST(PinyinSet, FocusAndScheduleOrderASection) {
    // Five initials are playable but four are dealt, so the expected lists also show which one
    // falls out.
    const QStringList initials{"b", "p", "m", "f", "sh"};
    const auto firstInitials = [&](const QStringList& focus, const PinyinProgressMap& progress) {
        QStringList out;
        for (const PinyinChartCell& c : buildPinyinSet(20, focus, only(initials), progress, 5, now).units())
            out << c.pinyin;
        return out;
    };
    EXPECT_EQ(firstInitials({}, {}), (QStringList{"b", "p", "m", "f"}));
    EXPECT_EQ(firstInitials({"ʂ"}, {}), (QStringList{"sh", "b", "p", "m"})) << "the focus comes first";
    const PinyinProgressMap progress{
        {"init_b", record("init_b", PinyinUnitStage::retired, now - 1h)},
        {"init_p", record("init_p", PinyinUnitStage::said, now + 24h)},
        {"init_m", record("init_m", PinyinUnitStage::heard, now - 1h)},
    };
    // b and m are both an hour overdue, yet b is the one dropped: the retired stage counts before
    // the date.
    EXPECT_EQ(firstInitials({}, progress), (QStringList{"f", "sh", "m", "p"}))
        << "untouched, then due, then not due, retired last";
    // Focus entries are IPA, so this one picks the unit written b, even though it is retired. The
    // unit written p, due tomorrow, takes the last rank and falls out.
    EXPECT_EQ(firstInitials({"p"}, progress), (QStringList{"b", "f", "sh", "m"}))
        << "the focus outranks the schedule: b's phoneme is p";
}

TEST(PinyinSet, RanksOfOneCell) {
    const auto cell = [](const QString& label) {
        for (const PinyinChartCell& c : allPinyinChartCells())
            if (c.pinyin == label) return c;
        // The type is spelled out because both returns of the lambda must deduce the same one.
        return PinyinChartCell{};
    };
    const QString an = pinyinSyllableIpa("an", 0);
    ASSERT_FALSE(an.isEmpty());
    const struct {
        const char* name;
        QString label;
        QStringList focus;
        int rank;
    } focusCases[] = {
        {"no focus", "sh", {}, 0},
        {"its phoneme", "sh", {"ʂ"}, 1},
        {"another phoneme", "sh", {"s"}, 0},
        {"a final without a phoneme by its IPA", "an", {an}, 1},
        {"a tone by its letters", "má", {"˧˥"}, 1},
    };
    for (const auto& c : focusCases) EXPECT_EQ(pinyinFocusRank(cell(c.label), c.focus), c.rank) << c.name;

    const PinyinChartCell b = cell("b");
    // Stage is looked at before date: untouched and retired both carry a card due an hour ago, yet
    // rank 0 and 3. For the stages between them the date chooses 1 or 2, and a record without a
    // card counts as due.
    const struct {
        const char* name;
        std::optional<PinyinUnitProgress> progress;
        int rank;
    } scheduleCases[] = {
        {"no record", std::nullopt, 0},
        {"untouched", record("init_b", PinyinUnitStage::untouched, now - 1h), 0},
        {"due", record("init_b", PinyinUnitStage::said, now - 1min), 1},
        {"no card yet", record("init_b", PinyinUnitStage::heard, std::nullopt), 1},
        {"not due", record("init_b", PinyinUnitStage::solid, now + 1h), 2},
        {"retired", record("init_b", PinyinUnitStage::retired, now - 1h), 3},
    };
    for (const auto& c : scheduleCases) {
        PinyinProgressMap map;
        // The first case leaves the map empty, so a missing record is tested apart from an
        // untouched one.
        if (c.progress) map.emplace("init_b", *c.progress);
        EXPECT_EQ(pinyinScheduleRank(b, map, now), c.rank) << c.name;
    }
}

}  // namespace pinyin_set_test
}  // namespace tarvello::app
