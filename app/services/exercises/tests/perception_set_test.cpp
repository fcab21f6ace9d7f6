/*
 * Checks how listening items are built from minimal pairs, word groups and pitch accent groups.
 * buildPerceptionSet alternates same-different items with identify items, and the seed decides
 * order while equal inputs give equal lists. Focus sounds narrow the sets by their contrast and
 * shut pitch groups out. Pitch accent entries first go through pitchAccentPerceptionGroups, which
 * turns them into the same PerceptionGroup form the builder takes.
 */
#include <gtest/gtest.h>

#include "data/content/minimal_pairs.hpp"
#include "data/content/pitch_accent.hpp"
#include "services/exercises/perception_set.hpp"

namespace tarvello::app {
namespace {

// The default contrast belongs to the ship / sheep vowels. Focus sounds are matched against this
// list, so a set of other sounds must pass its own.
MinimalPairSet pairSet(const QString& id, QList<MinimalPairItem> pairs, QStringList contrast = {"ɪ", "iː"}) {
    MinimalPairSet s;
    s.id = id;
    s.contrast = std::move(contrast);
    s.pairs = std::move(pairs);
    return s;
}

MinimalPairCatalog shipSheep() {
    return {1, "en-US", {pairSet("vowels-1", {{"ship", "sheep", "ʃɪp", "ʃiːp"}})}};
}

TEST(PerceptionSet, OnePairAlternatesSameDifferentAndIdentifyFromThatPair) {
    // Zero and a negative number are valid seeds too. The alternation of tasks must hold for each
    // of them.
    for (std::int64_t seed : {0, 1, 20261219, -7}) {
        const PerceptionSet set = buildPerceptionSet(shipSheep(), 4, {}, seed);
        ASSERT_EQ(set.items.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const PerceptionItem& item = set.items[i];
            EXPECT_EQ(item.task, i % 2 ? PerceptionTask::identify : PerceptionTask::sameDifferent);
            if (item.task == PerceptionTask::identify) {
                EXPECT_EQ(item.choices, QStringList({"ship", "sheep"}));
                // An identify item plays a single word, and answerIndex points at that same word
                // among the choices.
                EXPECT_EQ(item.prompt, QStringList{item.choices[item.answerIndex]});
                EXPECT_EQ(item.label, "ship / sheep");
            } else {
                ASSERT_EQ(item.prompt.size(), 2);
                EXPECT_TRUE(item.choices.isEmpty());
                // "different" always plays both words; "same" one word twice.
                EXPECT_EQ(item.answerIndex == 0, item.prompt[0] == item.prompt[1]);
                // The label follows what is played, so a "same" item reads like ship / ship.
                EXPECT_EQ(item.label, item.prompt[0] + " / " + item.prompt[1]);
            }
        }
        EXPECT_EQ(set.items[3].id, "vowels-1-3-id");
        EXPECT_EQ(set.items[0].id, "vowels-1-0-sd");
    }
}

TEST(PerceptionSet, TheSameInputsGiveTheSameListAndAnotherSeedMayReorder) {
    MinimalPairCatalog c = shipSheep();
    c.sets.append(
        pairSet("cons-1", {{"thin", "sin", "θɪn", "sɪn"}, {"think", "sink", "θɪŋk", "sɪŋk"}}, {"θ", "s"}));
    EXPECT_EQ(buildPerceptionSet(c, 10, {}, 20261219), buildPerceptionSet(c, 10, {}, 20261219));
    // One other seed could happen to give the same order as seed 0, so up to nineteen are tried
    // and the loop stops at the first difference.
    bool differs = false;
    for (std::int64_t seed = 1; seed < 20 && !differs; ++seed)
        differs = buildPerceptionSet(c, 10, {}, seed) != buildPerceptionSet(c, 10, {}, 0);
    EXPECT_TRUE(differs) << "the seed decides the order";
}

TEST(PerceptionSet, FocusSoundsPickSetsAndKeepPitchGroupsOutAndNoGroupsIsEmpty) {
    MinimalPairCatalog c = shipSheep();
    c.sets.append(pairSet("cons-1", {{"thin", "sin", "θɪn", "sɪn"}}, {"θ", "s"}));
    const QList<PerceptionGroup> pitch{{"pitch-hashi",
                                        {"atamadaka", "odaka"},
                                        {"箸が", "橋が"},
                                        {"chopsticks", "bridge"},
                                        PerceptionContrast::pitchPattern}};

    // Only cons-1 has θ in its contrast. The vowel set and the pitch group are both on offer, and
    // neither may contribute an item.
    const PerceptionSet focused = buildPerceptionSet(c, 6, {"θ"}, 3, pitch);
    for (const auto& item : focused.items) {
        EXPECT_TRUE(item.id.startsWith("cons-1-"));
        EXPECT_EQ(item.kind, PerceptionContrast::phoneme);
    }
    const PerceptionSet pitchOnly = buildPerceptionSet(MinimalPairCatalog{}, 4, {}, 3, pitch);
    ASSERT_EQ(pitchOnly.items.size(), 4);
    // Odd positions are identify items, and their glosses follow the order of the group's words.
    EXPECT_EQ(pitchOnly.items[1].glosses, QStringList({"chopsticks", "bridge"}));
    EXPECT_TRUE(pitchOnly.items[0].glosses.isEmpty()) << "same-different items carry no glosses";
    // Pitch patterns are shown as they stand, while phonemes are put between slashes. The
    // separator can be replaced by the caller.
    EXPECT_EQ(pitchOnly.items[1].contrastLabel(), "atamadaka · odaka");
    EXPECT_EQ(focused.items[0].contrastLabel("  ·  "), "/θ/  ·  /s/");

    EXPECT_TRUE(buildPerceptionSet(MinimalPairCatalog{}, 10, {}, 1).isEmpty());
    EXPECT_TRUE(buildPerceptionSet(c, 10, {"ʒ"}, 1, pitch).isEmpty()) << "focus sounds that no set has";
}

TEST(PerceptionSet, GroupsOfASetJoinAfterItsPairsAndPitchGroupsJoinTheParticle) {
    MinimalPairSet s = pairSet("v", {});
    // A group may hold more than two words, and identify then offers all of them in group order,
    // here three. The set has no pairs, so both items come from the group.
    s.groups = {{{{"cot", "kɑt"}, {"caught", "kɔt"}, {"cut", "kʌt"}}}};
    const PerceptionSet set = buildPerceptionSet({1, "en-US", {s}}, 2, {}, 5);
    EXPECT_EQ(set.items[1].choices, QStringList({"cot", "caught", "cut"}));

    PitchAccentCatalog catalog;
    PitchAccentEntry a, b;
    a.word = "箸";
    // Both entries carry the same particle. It is joined to each word in the result, giving 箸が and
    // 橋が.
    a.particle = b.particle = "が";
    a.pattern = "atamadaka";
    a.accentMora = 1;
    a.gloss = "chopsticks";
    a.status = b.status = "verified";
    b.word = "橋";
    b.pattern = "odaka";
    b.accentMora = 2;
    b.gloss = "bridge";
    catalog.groups = {{"hashi", {a, b}}};
    const auto groups = pitchAccentPerceptionGroups(catalog);
    ASSERT_EQ(groups.size(), 1);
    // The group id gains the prefix pitch-, and patterns, words and glosses stay parallel:
    // position 0 of each list belongs to the same entry.
    EXPECT_EQ(groups[0], (PerceptionGroup{"pitch-hashi",
                                          {"atamadaka", "odaka"},
                                          {"箸が", "橋が"},
                                          {"chopsticks", "bridge"},
                                          PerceptionContrast::pitchPattern}));
}

}  // namespace
}  // namespace tarvello::app
