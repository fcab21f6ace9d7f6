#include <gtest/gtest.h>

#include "services/exercises/syllable_sets.hpp"

namespace tarvello::app {
namespace syllable_sets_test {

// Rows of consonants by the columns a i u e o; each syllable's id is its romanization.
SyllableGrid gridOf(const QStringList& consonants, const QStringList& columns = {"a", "i", "u", "e", "o"}) {
    SyllableGrid g;
    g.language = "xx-XX";
    g.columns = {"a", "i", "u", "e", "o"};
    for (const QString& c : consonants) {
        g.rows << c;
        for (const QString& v : columns)
            g.entries.append({.id = c + v,
                              .grapheme = c + v,
                              .row = c,
                              .column = v,
                              .asset = "s/" + c + v + ".wav",
                              .expectedIpa = c + v,
                              .consonant = c});
    }
    return g;
}

QStringList ids(const QList<SyllableEntry>& entries) {
    QStringList out;
    for (const SyllableEntry& e : entries) out << e.id;
    return out;
}

TEST(SyllableSet, DealsRotatedRowsRoundRobinWithTheFocusFirst) {
    const SyllableGrid two = gridOf({"k", "s"});
    const struct {
        int count;
        QStringList focus;
        qint64 seed;
        QStringList expected;
    } cases[] = {
        // 20260214 mod 5 = 4: each row starts at its fifth syllable.
        {6, {}, 20260214, {"ko", "so", "ka", "sa", "ki", "si"}},
        {3, {"s"}, 0, {"sa", "ka", "si"}},
        {4, {}, -1, {"ki", "si", "ku", "su"}},  // the seed's magnitude
        {20, {}, 0, {"ka", "sa", "ki", "si", "ku", "su", "ke", "se", "ko", "so"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(buildSyllableSet(c.count, c.focus, two, c.seed).entries), c.expected) << c.count;
}

TEST(SyllableSet, SkipsEmptyCellsAndDealsExtraRowsAfterRows) {
    SyllableGrid g = gridOf({"k"}, {"a", "i"});
    g.extraRows = {"n"};
    g.entries.append({.id = "nu", .grapheme = "nu", .row = "n", .column = "u", .asset = "s/nu.wav"});
    g.entries.append({.id = "stray", .grapheme = "x", .row = "n", .column = "z", .asset = "s/x.wav"});
    EXPECT_EQ(ids(buildSyllableSet(9, {}, g, 0).entries), (QStringList{"ka", "nu", "ki"}));
    EXPECT_TRUE(buildSyllableSet(9, {}, SyllableGrid{}, 0).isEmpty());
}

QStringList texts(const std::optional<SentenceDrillSet>& set) {
    QStringList out;
    if (set)
        for (const SentenceDrillItem& item : set->items) out << item.text;
    return out;
}

TEST(StarterSet, ChunksEachConsonantsSyllablesWithinTheBudget) {
    const SyllableGrid g = gridOf({"k", "s"});
    const struct {
        QStringList focus;
        int count;
        qint64 seed;
        QStringList expected;
    } cases[] = {
        {{"k"}, 9, 0, {"ka ki ku", "ke ko"}},
        {{"k"}, 4, 0, {"ka ki ku"}},                            // the second chunk would hold one
        {{"k"}, 9, 7, {"ku ke ko", "ka ki"}},                   // rotated by 7 mod 5
        {{"k", "s"}, 9, 0, {"ka ki ku", "ke ko", "sa si su"}},  // the next s chunk would hold one
        {{" k "}, 2, 0, {"ka ki"}},
        {{"x"}, 9, 0, {}},
        {{"k"}, 1, 0, {}},
        {{" "}, 9, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(buildStarterSet(g, c.focus, c.count, c.seed)), c.expected)
            << c.focus.join(",").toStdString() << " " << c.count;
}

TEST(StarterSet, ItemsCarryTheSyllablesIdsIpaAndClips) {
    SyllableGrid g = gridOf({"k"});
    g.entries[1].expectedIpa.clear();
    g.promptMetadata = {.characterName = "Mina", .personaId = "p", .synthesisSeed = 3};
    const auto set = buildStarterSet(g, {"k"});
    ASSERT_TRUE(set);
    const SentenceDrillItem& first = set->items[0];
    EXPECT_EQ(first.id, "starter-ka-ki-ku");
    EXPECT_EQ(first.text, "ka ki ku");
    EXPECT_EQ(first.ipa, "ka ku");  // an empty IPA leaves no gap
    EXPECT_EQ(first.focusWords, (QStringList{"ka", "ki", "ku"}));
    EXPECT_EQ(first.promptAssets, (QStringList{"s/ka.wav", "s/ki.wav", "s/ku.wav"}));
    EXPECT_TRUE(first.analysisTargets.isEmpty());
    EXPECT_EQ(set->items[1].id, "starter-ke-ko");
    EXPECT_EQ(set->promptMetadata, g.promptMetadata);
    EXPECT_EQ(starterSyllableCount(g, {"k"}), 5);
    EXPECT_EQ(starterSyllableCount(SyllableGrid{}, {"k"}), 0);
}

TEST(StarterSet, StartersNeedTwoSyllablesOfAConsonant) {
    SyllableGrid single;
    single.columns = {"a"};
    single.rows = {"k", "s", "v"};
    single.entries = {
        {.id = "ka", .grapheme = "ka", .row = "k", .column = "a", .asset = "a", .consonant = "k"},
        {.id = "sa", .grapheme = "sa", .row = "s", .column = "a", .asset = "b", .consonant = "s"},
        {.id = "a", .grapheme = "a", .row = "v", .column = "a", .asset = "c"},
        {.id = "a2", .grapheme = "a", .row = "v", .column = "a", .asset = "d"}};
    EXPECT_FALSE(bankHasStarters(single));  // two vowel syllables have no consonant
    EXPECT_FALSE(buildStarterSet(single, {"k", "s"}));
    EXPECT_TRUE(bankHasStarters(gridOf({"k"})));
    // The default focus: rows holding a consonant syllable, rotated by the seed, three at most.
    EXPECT_EQ(defaultStarterFocus(single, 0), (QStringList{"k", "s"}));
    EXPECT_EQ(defaultStarterFocus(gridOf({"k", "s", "t", "n"}), 5), (QStringList{"s", "t", "n"}));
}

}  // namespace syllable_sets_test
}  // namespace tarvello::app
