/*
 * Checks how a kana practice set is dealt: which chart cells it takes, in what order, which rounds
 * a cell gives, and how a cell's IPA splits into onset and nucleus. The tests drive buildKanaSet
 * with a round limit, a predicate that says which cells can be played, a progress map, a seed and
 * the fixed time kNow. They then compare round ids or the cells that units() returns. Due dates
 * are set relative to kNow, so the results don't depend on the clock.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "services/exercises/kana_set.hpp"

namespace tarvello::app {
namespace kana_set_test {

bool everyRecording(const KanaChartCell& cell) {
    return kanaAudioBankId(cell).has_value();
}

// Captures the list by copy, so the predicate stays valid after the caller's temporary list is
// gone. An empty list refuses every cell.
std::function<bool(const KanaChartCell&)> only(const QStringList& kana) {
    return [kana](const KanaChartCell& cell) { return kana.contains(cell.kana); };
}

QStringList idsOf(const KanaSet& set) {
    QStringList out;
    for (const KanaRound& r : set.rounds) out << r.id;
    return out;
}

const FsrsTime kNow = std::chrono::sys_days(std::chrono::year(2026) / 3 / 1);

// A card is made only when a due time is given. Otherwise the unit keeps whatever fresh() gave it,
// and only its stage differs.
KanaUnitProgress at(const QString& kana, KanaUnitStage stage, std::optional<FsrsTime> due = std::nullopt) {
    KanaUnitProgress p = KanaUnitProgress::fresh(kana);
    p.stage = stage;
    if (due) {
        p.card = FsrsCard::initial(kNow);
        p.card->due = *due;
    }
    return p;
}

TEST(KanaSet, DealsTheFirstCellOfEachSectionThenTheNextWithThreeRoundsEach) {
    // Twelve rounds at three per cell make four cells: the first of each of the three sections,
    // then back to the first section for its second cell, い.
    const KanaSet set = buildKanaSet(12, everyRecording, {}, 20260301, kNow);
    ASSERT_EQ(set.rounds.size(), 12);
    EXPECT_EQ(idsOf(set).mid(0, 3), (QStringList{"あ-0-recognise", "あ-1-listen", "あ-2-say"}));
    QStringList units;
    for (const KanaChartCell& c : set.units()) units << c.kana;
    EXPECT_EQ(units, (QStringList{"あ", "が", "きゃ", "い"}));
    const QStringList sections{set.rounds[0].section(), set.rounds[3].section(), set.rounds[6].section()};
    EXPECT_EQ(sections, (QStringList{"KanaGojuon", "KanaDakuten", "KanaYoon"}));
    // A smaller limit cuts the same sequence short, even inside a cell: five rounds are あ's three
    // and the first two of が.
    EXPECT_EQ(idsOf(buildKanaSet(5, everyRecording, {}, 20260301, kNow)), idsOf(set).mid(0, 5));
    EXPECT_TRUE(buildKanaSet(12, only({}), {}, 1, kNow).isEmpty());
}

TEST(KanaSet, ChoicesHoldTheTargetAtItsIndexAndNeverTwoOfOneSound) {
    for (qint64 seed = 0; seed < 200; ++seed) {
        // The loop below retires the first seed % 40 chart cells, so the 200 seeds go through each
        // count from 0 to 39 five times.
        KanaProgressMap progress;
        // Move the early cells out of the way so that other sections' cells come up too.
        for (int i = 0; i < seed % 40; ++i) {
            const KanaChartCell& c = allKanaChartCells()[i];
            progress[c.kana] = at(c.kana, KanaUnitStage::retired);
        }
        const KanaSet set = buildKanaSet(12, everyRecording, progress, seed, kNow);
        for (const KanaRound& r : set.rounds) {
            if (!r.isTap()) {
                EXPECT_TRUE(r.choices.isEmpty());
                continue;
            }
            ASSERT_GE(r.choices.size(), 2) << r.id.toStdString();
            EXPECT_EQ(r.choices[r.answerIndex].kana, r.cell.kana) << r.id.toStdString();
            // Two kana can be written differently and sound the same, which would give a listening
            // round two right answers. One distinct IPA per choice rules that out.
            QSet<QString> sounds;
            for (const KanaChartCell& c : r.choices) sounds.insert(c.ipa);
            EXPECT_EQ(sounds.size(), r.choices.size()) << r.id.toStdString() << " seed " << seed;
        }
        EXPECT_EQ(idsOf(buildKanaSet(12, everyRecording, progress, seed, kNow)), idsOf(set));
    }
}

TEST(KanaSet, ACharacterWithoutAPlayableFoilIsOnlySaid) {
    // お and め (あ's look-alikes) and が (か's) have no recording.
    const KanaSet set = buildKanaSet(12, only({"あ", "か"}), {}, 3, kNow);
    // Each cell shrinks to a single say round, and the number in the id is the round's position in
    // the whole set, so か gets 1.
    EXPECT_EQ(idsOf(set), (QStringList{"あ-0-say", "か-1-say"}));
}

TEST(KanaSet, LeastAdvancedCellsComeFirstInTheirSection) {
    const FsrsTime past = kNow - std::chrono::hours(24);
    const FsrsTime later = kNow + std::chrono::hours(24);
    // In the second case う wins because it has no entry and so counts as untouched, ahead of い,
    // which was due yesterday, and あ, due tomorrow. In the third, an explicit untouched entry
    // ranks like a missing one, so chart order keeps あ first.
    const struct {
        KanaProgressMap progress;
        QString first;
    } cases[] = {
        {{{"あ", at("あ", KanaUnitStage::retired)}}, "い"},
        {{{"あ", at("あ", KanaUnitStage::read, later)}, {"い", at("い", KanaUnitStage::heard, past)}}, "う"},
        {{{"あ", at("あ", KanaUnitStage::untouched)}}, "あ"},
    };
    const QStringList gojuon{"あ", "い", "う"};
    for (const auto& c : cases) {
        const KanaSet set = buildKanaSet(12, only(gojuon), c.progress, 0, kNow);
        QStringList units;
        for (const KanaChartCell& cell : set.units()) units << cell.kana;
        // value(0) yields an empty string for an empty list, so a set without units fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(units.value(0), c.first) << units.join(" ").toStdString();
    }
    // Untouched, then due, then learning, then retired.
    KanaProgressMap ranked{{"あ", at("あ", KanaUnitStage::retired)},
                           {"い", at("い", KanaUnitStage::read, later)},
                           {"う", at("う", KanaUnitStage::heard, past)}};
    // え has no progress entry, so it is the untouched cell here. The expected order is the exact
    // reverse of the chart's, so chart order alone can't pass.
    const auto playable = only({"あ", "い", "う", "え"});
    QStringList units;
    for (const KanaChartCell& cell : buildKanaSet(12, playable, ranked, 0, kNow).units()) units << cell.kana;
    EXPECT_EQ(units, (QStringList{"え", "う", "い", "あ"}));
}

TEST(KanaCell, NucleusAndOnsetSplitTheIpa) {
    const struct {
        QString ipa;
        std::optional<QString> nucleus;
        QString onset;
    } cases[] = {
        {"ka", "a", "k"}, {"ɕi", "i", "ɕ"}, {"ɯ", "ɯ", ""}, {"kʲo", "o", "kʲ"}, {"ɴ", std::nullopt, "ɴ"}};
    for (const auto& c : cases) {
        // Only the IPA varies between cases. A reading without a vowel, ɴ, has no nucleus and is
        // all onset, while a bare vowel has an empty onset.
        const KanaChartCell cell{.kana = "x", .romaji = "x", .ipa = c.ipa};
        EXPECT_EQ(kanaNucleus(cell), c.nucleus) << c.ipa.toStdString();
        EXPECT_EQ(kanaOnset(cell), c.onset) << c.ipa.toStdString();
    }
    EXPECT_EQ(kanaReadingFoilPairs().size(), 44);
    EXPECT_EQ(kanaListeningFoilPairs().size(), 23);
}

}  // namespace kana_set_test
}  // namespace tarvello::app
